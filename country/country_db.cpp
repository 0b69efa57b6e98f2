/*
 * Keeps one process-wide module with the connection to the country database, opens or switches the
 * file behind it and hands out new keys for its tables. OpenCTRYDB() settles on a file, checks
 * that it holds the language table and passes control to ConnectionChanged(), which opens it and
 * drops what was derived from the previous file: key counters, country-information engine and
 * continent list. The language id is shared state outside the module; SetCtryLanguage() picks it
 * and mirrors it in language row 0.
 */
#include "country/country_db.h"
#include "country/logging.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/country_info.h"

#include <QFileInfo>

// Starts at 2, the same id that SetCtryLanguage() falls back to and OpenCTRYDB() writes into a new
// language row 0.
int32_t &CtryLanguageID()
{
    static int32_t id = 2;
    return id;
}

std::function<bool()> &CtryMainInitializedHook()
{
    static std::function<bool()> hook;
    return hook;
}

namespace {
std::unique_ptr<TCtryDBFormP> &formInstance()
{
    static std::unique_ptr<TCtryDBFormP> instance;
    return instance;
}
} // namespace

TCtryDBFormP &GetCtryDBForm()
{
    auto &instance = formInstance();
    if (!instance)
        instance = std::make_unique<TCtryDBFormP>();
    return *instance;
}

TZDQ_ADOConnection &GetCtryDBConnection()
{
    return *GetCtryDBForm().MCtryDB;
}

void DestroyCtryDBForm()
{
    // The engine goes first, since it reads its tables through this module's connection.
    // References to the module must not be used after this.
    DestroyCtryInfo();
    formInstance().reset();
}

TCtryDBFormP::TCtryDBFormP(QObject *owner) : QObject(owner), MCtryDB(new TZDQ_ADOConnection(this))
{
    MCtryDB->SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"));
    MCtryDB->SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    MCtryDB->SetLoginPrompt(false);
    MCtryDB->SetConnectMode(cmShareDenyNone);
    MCtryDB->SetCheckReadOnly(false);
    MCtryDB->SetEncrypt(false);
    MCtryDB->SetISAM(QString::fromLatin1(TZDQ_ADOConnection::kAccessIsam));
}

TCtryDBFormP::~TCtryDBFormP() = default;

// Does not return, and OpenCTRYDB() counts on that: the code after its calls has no failure path.
void TCtryDBFormP::fatal(const QString &detail)
{
    // The fatal end is the data module's: its state learns of it.
    TdbformP &module = DBForm();
    FatalError(module.LogState(), module.Values(), detail);
}

QString TCtryDBFormP::chooseFile(const QString &current)
{
    return ChooseFileName(nullptr, current, QStringLiteral("Country-DB (*.MDB *.mdb *.VOZ *.voz)"), false,
                          TranslateText(QStringLiteral("Country-DB")));
}

bool TCtryDBFormP::OpenCTRYDB(TTNKINI &ini, const QString &fileName, bool ask)
{
    const QString current = MCtryDB->Database().left(80);
    QString name = fileName;
    if (ask || name.isEmpty() || !QFileInfo::exists(name)) {
        const QString chosen = chooseFile(current.isEmpty() ? name : current);
        // Without a choice the file already set on the connection is taken, not the requested one.
        // If there is none either, the empty name fails the existence check below.
        name = chosen.isEmpty() ? current : chosen;
    }
    // Reopening the connected file is skipped, which keeps the counters and the loaded engine.
    // Case is ignored because Windows file names do not depend on it.
    const bool same = MCtryDB->Connected() && name.compare(current, Qt::CaseInsensitive) == 0;
    if (!same) {
        if (!QFileInfo::exists(name)) {
            TMessageBoxRequest box;
            box.icon = TMsgBox::Critical;
            // the dictionary's texts write the place of the name as "%" or "%s"
            box.text = TranslateText(QStringLiteral("Die Länderdatenbank % existiert nicht"));
            // Two characters are replaced when an s follows the percent sign, otherwise one: in
            // "Länderdatenbank % existiert" a blank follows, so just the sign gives way to the
            // name.
            if (const qsizetype at = box.text.indexOf(QLatin1Char('%')); at >= 0)
                box.text.replace(at, box.text.mid(at + 1, 1) == QLatin1String("s") ? 2 : 1, name);
            ShowMessageBox(nullptr, box);
            fatal(QString());
        }
        // Each round tries one file and ends in ConnectionChanged(), another try or fatal(). If
        // the chooser gives no name, the same file is tried again.
        for (;;) {
            MCtryDB->Close();
            MCtryDB->SetDatabase(name);
            bool isCountryDB = false;
            try {
                isCountryDB = MCtryDB->TableOrViewExists(QStringLiteral("LANGUAGE_TAB"));
            } catch (const std::exception &) {
                isCountryDB = false; // not a database at all
            }
            if (isCountryDB) {
                // Called outside the try block, so an engine error raised while opening reaches
                // the caller instead of being taken for a wrong file type.
                ConnectionChanged(ini);
                break;
            }
            MCtryDB->Close();
            TMessageBoxRequest box;
            box.icon = TMsgBox::Critical;
            box.text =
                TranslateText(QStringLiteral("%s is not a correct DB - Type !"))
                    .replace(QStringLiteral("%s"), name) +
                QStringLiteral("\r\n\r\n") +
                TranslateText(QStringLiteral("You should open a TARNWICK Country-DB for example VORAVI.VOZ"));
            box.buttons = TMsgBox::Ok | TMsgBox::Cancel;
            if (ShowMessageBox(nullptr, box) != TMsgBox::Ok)
                fatal(QString());
            const QString chosen = chooseFile(name);
            if (!chosen.isEmpty())
                name = chosen;
        }
    }
    const bool connected = MCtryDB->Connected();
    if (connected) {
        const QVariant row = MCtryDB->Scalar(QStringLiteral("select ID from Language_Tab where ID = 0"));
        // SetCtryLanguage() updates row 0 but does not insert it, so the row has to exist by then.
        if (row.isNull())
            MCtryDB->Execute(QStringLiteral("INSERT INTO Language_Tab ( ID,[Language]) VALUES (0,\"2\")"));
    }
    return connected;
}

void TCtryDBFormP::ConnectionChanged(TTNKINI &ini)
{
    try {
        MCtryDB->Open();
    } catch (const tnk::jet::DbError &) {
        throw; // the engine's own error reaches the caller
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "TCtryDBFormP::ConnectionChanged:" << e.what();
    }
    // Zero marks a counter as not loaded. Ids counted in the previous file could collide with ids
    // in this one, so each maximum is read again on its next use.
    m_dxccRefID = m_dxccID = m_countryRefID = m_ctryInfoID = m_regionID = m_strID = m_languageID = 0;
    // The engine is rebuilt by the next GetCtryInfo(), while the continent list is read at once
    // and so needs the connection opened above.
    DestroyCtryInfo();
    RecreateContinentList();
    // Last: a settings file that cannot be written leaves the database open and ready.
    ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("CTRYDB"), MCtryDB->Database());
}

int32_t TCtryDBFormP::peek(int32_t &counter, const char *sql)
{
    if (counter == 0) {
        const QVariant max = MCtryDB->Scalar(QString::fromLatin1(sql));
        // An empty table gives a null maximum and starts at 1; a highest id of 41 gives 42.
        counter = max.isNull() ? 1 : int32_t(max.toLongLong() + 1);
    }
    return counter;
}

int32_t TCtryDBFormP::next(int32_t &counter, const char *sql)
{
    // The first call returns the value just loaded, later ones count in memory: with 41 as the
    // highest id the results are 42, 43 and so on, whether or not rows were inserted in between.
    return counter == 0 ? peek(counter, sql) : ++counter;
}

int32_t TCtryDBFormP::NextDXCCRefID()
{
    return next(m_dxccRefID, "SELECT  Max(DXCCREFID) FROM DXCC_Prefix_Tab");
}
int32_t TCtryDBFormP::NextDXCCID()
{
    return next(m_dxccID, "SELECT  Max(DXCCID) FROM DXCC_TAB");
}
int32_t TCtryDBFormP::NextCountryRefID()
{
    return next(m_countryRefID, "SELECT  Max(CountryRefID) FROM Ctry_Prefix_Tab");
}
int32_t TCtryDBFormP::NextCtryInfoID()
{
    return next(m_ctryInfoID, "SELECT  Max(CtryInfoID) FROM Ctry_Info_Tab");
}
int32_t TCtryDBFormP::NextRegionID()
{
    return next(m_regionID, "SELECT  Max(RegionID) FROM Region_Info_Tab");
}
int32_t TCtryDBFormP::NextStrID()
{
    return next(m_strID, "SELECT  Max(StrID) FROM Ctry_Str_Tab");
}
int32_t TCtryDBFormP::NextLanguageID()
{
    return next(m_languageID, "SELECT  Max(ID) FROM Language_Tab");
}

int32_t TCtryDBFormP::PeekNextLanguageID()
{
    return peek(m_languageID, "SELECT  Max(ID) FROM Language_Tab");
}

void TCtryDBFormP::SetCtryLanguage(const QString &languageName)
{
    // Without a hook the change goes ahead; with one that answers false, neither the id nor the
    // row is touched.
    if (auto &initialized = CtryMainInitializedHook(); initialized && !initialized())
        return;
    QString dictionaryLanguage = Dictionary() ? Dictionary()->LanguageName().left(3) : QString();
    if (!dictionaryLanguage.isEmpty())
        dictionaryLanguage[0] = dictionaryLanguage[0].toUpper();
    // The names are bound, not spliced into the statement. An empty name would read as "%" and pick
    // any row, language row 0 included: it matches nothing instead.
    const auto pattern = [](const QString &prefix) {
        return prefix.isEmpty() ? QVariant() : QVariant(prefix + QLatin1Char('%'));
    };
    const QVariant id = MCtryDB->Scalar(
        QStringLiteral("SELECT  ID FROM Language_Tab where [Language] Like :a or [Language] Like :b"),
        {{"a", pattern(languageName.left(3))}, {"b", pattern(dictionaryLanguage)}});
    CtryLanguageID() = id.isNull() ? 2 : id.toInt();
    // Written only when it changes: the write waits on every reader of the file (the log's views read
    // the row through their linked tables), and an unchanged row needs none.
    const QString stored = QString::number(CtryLanguageID());
    if (MCtryDB->Scalar(QStringLiteral("SELECT [Language] FROM Language_Tab where ID = 0")).toString() !=
        stored)
        MCtryDB->Execute(QStringLiteral("Update Language_Tab set  [Language] = :l where ID = 0"),
                         {{"l", stored}});
}

bool TCtryDBFormP::HasKC4()
{
    return !MCtryDB->Scalar(QStringLiteral("SELECT DXCCID FROM DXCC_TAB where DXCC_ABBR ='KC4'")).isNull();
}
