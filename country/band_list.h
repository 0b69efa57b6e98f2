#pragma once

// The band list: frequency (kHz) to band of the log database and back, and the report band groups
// with their cross table BandXREF. Look-ups load the list when it is not loaded and never touch the
// database afterwards.

#include "country/report_groups.h"

#include <QString>
#include <QStringList>

class TBandRec : public TTKObject {
public:
    TBandRec(qint32 bandId, qint32 low, qint32 high) : BandID(bandId), Low_Freq(low), High_Freq(high) {}
    qint32 BandID = 0;
    qint32 Low_Freq = 0;  // kHz, inclusive
    qint32 High_Freq = 0; // kHz, inclusive
};

class TTKBand : public TReportGroupSet {
public:
    explicit TTKBand(TdbformP &module); // loads from the module's log
    ~TTKBand() override;

    qint32 LoadCount = 0;
    bool Loaded = false;
    // Trimmed band names with their TBandRec, in Low_Freq order; bands with id 0 are left out.
    TTKStringlist Bands;
    QString SingleBandGroupCache;

    bool Load();
    bool Reload();

    int IndexOfName(const QString &name);
    int IndexOfQRG(qint32 qrg);
    int IndexOfID(qint32 bandId);
    qint32 MaxBandID() const;                 // the list as it stands, without loading
    qint32 BandIDOfQRG(qint32 qrg);           // 0 when none
    qint32 BandIDOfName(const QString &name); // -1 when none
    qint32 LowFreqOfName(const QString &name);
    qint32 HighFreqOfName(const QString &name);
    qint32 LowFreqOfID(qint32 bandId);
    QString NameOfID(qint32 bandId);
    bool QRGInBand(qint32 bandId, qint32 qrg);
    // The band of a frequency: the log's band holding it, else the log's band named like the band of the
    // ADIF enumeration holding it (where the log's edges are narrower); 0 when none.
    qint32 BandIDOfAdifQRG(qint64 qrg);
    // Whether the frequency belongs to the band: within its edges in the log, or within the band of
    // the ADIF enumeration of its name.
    bool QRGFitsBand(qint32 bandId, qint64 qrg);

    // RepIDs of the single-band groups in Low_Freq order, joined by "," (at most 255 characters).
    QString SingleBandGroupRepIDs();
    // One line per group that is no single-band group: RepID, "=", the rule, then one character
    // per member whose code is the member's band id. Nothing happens without a list.
    void ListUserGroups(QStringList *list);

protected:
    bool LoadItems() override { return Load(); }
    bool ReloadItems() override { return Reload(); }
    std::vector<std::pair<QString, qint32>> ItemsForGroups() const override;
    qint32 ItemIDOfName(const QString &name) override { return BandIDOfName(name); }
    QString ItemNameOfID(qint32 id) override { return NameOfID(id); }

private:
    TBandRec *Rec(int index) const { return Bands.ObjectAs<TBandRec>(index); }
};

// The process-wide band list, created and loaded on first use.
TTKBand &GetBandList();
// Whether it was created, without creating it.
bool BandListExists();
// Frees it (the next GetBandList creates a new one).
void FreeBandList();
