#pragma once

// The country database's data module: its connection, opening and switching the database, the key
// counters of its tables and the language of the country names.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TTNKINI;
class TZDQ_ADOConnection;

// The language id of every name read from the country database.
int32_t &CtryLanguageID();

// Whether the main window's start-up has opened the databases (language changes wait for it).
// Default: true.
std::function<bool()> &CtryMainInitializedHook();

class TCtryDBFormP : public QObject {
    Q_OBJECT
public:
    explicit TCtryDBFormP(QObject *owner = nullptr);
    ~TCtryDBFormP() override;

    // Opens the country database; true when connected. With ask, or without an existing file, the
    // operator chooses the file, which the settings file keeps.
    bool OpenCTRYDB(TTNKINI &ini, const QString &fileName, bool ask);
    // After a switch: connect, remember the file in the settings, reset the counters, rebuild the
    // country-information engine and the continent list.
    void ConnectionChanged(TTNKINI &ini);

    int32_t NextDXCCRefID();
    int32_t NextDXCCID();
    int32_t NextCountryRefID();
    int32_t NextCtryInfoID();
    int32_t NextRegionID();
    int32_t NextStrID();
    int32_t NextLanguageID();
    int32_t PeekNextLanguageID();

    // Chooses CtryLanguageID() for a user-interface language and stores it in language row 0.
    void SetCtryLanguage(const QString &languageName);
    bool HasKC4();

    TZDQ_ADOConnection *MCtryDB;

private:
    // The counter's value, read from the table's highest id + 1 when it is not loaded yet.
    int32_t peek(int32_t &counter, const char *sql);
    int32_t next(int32_t &counter, const char *sql);
    QString chooseFile(const QString &current);
    [[noreturn]] void fatal(const QString &detail);

    int32_t m_dxccRefID = 0;
    int32_t m_dxccID = 0;
    int32_t m_countryRefID = 0;
    int32_t m_ctryInfoID = 0;
    int32_t m_regionID = 0;
    int32_t m_strID = 0;
    int32_t m_languageID = 0;
};

// The process-wide module, created on first use with its connection closed.
TCtryDBFormP &GetCtryDBForm();
TZDQ_ADOConnection &GetCtryDBConnection();
// Frees the module (end of program, tests).
void DestroyCtryDBForm();
