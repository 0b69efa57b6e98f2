#pragma once

// The country-information engine: call sign and date to DXCC entity, region, zones, continent and
// position; and the continent list.

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class TDXPrefixScan;
class TCtryPrefixScan;

class TTKCtryInfo : public QObject {
    Q_OBJECT
public:
    // Opens the tables on the country database connection; throws the database's error when closed.
    explicit TTKCtryInfo(QObject *owner = nullptr);
    ~TTKCtryInfo() override;
    // Creates both scanners; called once the engine is complete.
    virtual void CreateScanners();

    // Analyses and scans the call (a date of 0 means today); returns the number of candidate entities
    // and makes the first current. The same call and date again scan nothing.
    int16_t SetCall(const QString &call, double qsoDate);
    int16_t SetCall(const QString &call, const QDate &qsoDate);

    int16_t DXCCCount() const { return int16_t(m_entities.size()); }
    bool FirstDXCC();
    bool NextDXCC();
    bool SelectDXCC(int16_t index);
    int16_t DXCCIndex() const { return int16_t(m_entityPos); }
    bool SelectDXCCByAbbr(const QString &abbr);

    int16_t RegionCount();
    bool FirstRegion();
    bool NextRegion();
    bool SelectRegion(int16_t index);
    int16_t RegionIndex();
    bool SelectRegionByAbbr(const QString &abbr);

    QString GetDXCCAbbr();
    QString GetDXCCName();
    QString GetCountryName();
    QString GetDeleted();
    int32_t GetDXCCID();

    QString GetRegionAbbr();
    QString GetRegionName();
    QString GetRegionType();
    int32_t GetRegionNr();

    QString GetContinentName();
    QString GetContinentAbbr();
    int32_t GetITU();
    int32_t GetWAZ();
    QString GetWAE();
    double GetLongitude();
    double GetLatitude();
    double GetTimeDiff();

    // After the country tables changed: reload the scanners, names and information, and scan the next
    // call again.
    void ResetScanners();

    // The call forms of the last call, read by the scanners.
    QString CurrentCall() const { return m_call; }
    QString CurrentCountryCall() const { return m_countryCall; }
    QString CurrentBaseCall() const { return m_baseCall; }
    QString CurrentDesignator() const { return m_designator; }
    double CurrentQSODate() const { return m_qsoDate; }
    // The QSO dates around the current one for which the same call gives the same entities.
    double SameResultFrom() const { return m_sameFrom; }
    double SameResultTo() const { return m_sameTo; }
    int32_t BestArgumentCtryInfoID() const { return m_bestInfoID; }
    TDXPrefixScan *DXScanner() const { return m_dxScan; }
    TCtryPrefixScan *RegionScanner() const { return m_regionScan; }

protected:
    void loadTables();
    virtual void ScanDXCC();
    void ScanRegions();
    bool LocateDXCC(bool force);
    bool LocateRegion();
    bool LocateCtryInfo();

    struct EntityRow {
        QString abbr, dxccName, countryName, deleted;
        int32_t ctryInfoID = 0;
    };
    struct RegionRow {
        QString abbr, name, type;
        int32_t nr = 0, dxccID = 0, ctryInfoID = 0;
    };
    struct InfoRow {
        int32_t continentID = 0, itu = 0, waz = 0;
        QString wae;
        double longitude = 0, latitude = 0, timeDiff = 0;
    };

    TDXPrefixScan *m_dxScan = nullptr;
    TCtryPrefixScan *m_regionScan = nullptr;

    QString m_call, m_countryCall, m_designator, m_baseCall;
    double m_qsoDate = -1;
    double m_sameFrom = -1;
    double m_sameTo = -1;
    bool m_scanned = false;
    int32_t m_bestInfoID = 0;
    int32_t m_currentDXCC = 0;
    int32_t m_currentRegion = 0;
    QList<int32_t> m_entities;
    int m_entityPos = 0;
    QList<int32_t> m_regions;
    int m_regionPos = 0;

    QHash<int32_t, InfoRow> m_info;
    QHash<int32_t, EntityRow> m_entityRows;
    QHash<int32_t, RegionRow> m_regionRows;
    // Where the entity, region and information "queries" stand (0 = on no row).
    int32_t m_entityAt = 0;
    int32_t m_regionAt = 0;
    const InfoRow *m_infoAt = nullptr;
};

// The process-wide engine, created on first use; DestroyCtryInfo frees it (a new one follows).
TTKCtryInfo &GetCtryInfo();
void DestroyCtryInfo();

class TTKContin {
public:
    TTKContin();
    int IndexOfID(int32_t continentID);
    int32_t IDOfAbbr(const QString &abbr);
    QString NameOfID(int32_t continentID);
    QString AbbrOfID(int32_t continentID);
    bool Loaded() const { return m_loaded; }
    int Count() const { return int(m_rows.size()); }
    // Every abbreviation, in abbreviation order.
    QStringList Abbreviations();

private:
    void load();
    struct Row {
        QString abbr;
        int32_t id = 0;
        QString name;
    };
    QList<Row> m_rows; // sorted by abbreviation
    bool m_loaded = false;
};

TTKContin &GetContinentList();
void RecreateContinentList();
