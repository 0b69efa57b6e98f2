/*
 * Finds QSL managers and postal addresses in dBase tables read through shapelib. TQSLMGRLS::Open
 * has to succeed first: it sorts the calls of the manager table into an index and, if an address
 * table lies beside it, hashes that table's calls to row numbers. LookUp then searches the sorted
 * index and GetAddress the hash, and both fetch the cells from the open tables by row number.
 * TDBaseFile wraps the shapelib handle, bounds the row count and decodes the text.
 */
#include "qsl/manager_list_source.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/records/dbase_capacity.h"
#include "country/callsign_analyser.h"
#include "qsl/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <shapefil.h>

namespace {

// The class keeps its handle as void*, so its header needs no shapelib type; this is the one place
// that casts it back.
DBFHandle handle(void *h)
{
    return static_cast<DBFHandle>(h);
}

// The code page a dBase file declares (its .cpg file or the language driver byte), else Windows-1252.
QTextCodec *CodecOf(DBFHandle dbf)
{
    const char *page = DBFGetCodePage(dbf);
    QByteArray name = page ? QByteArray(page).trimmed() : QByteArray();
    // This prefix marks a number taken from the language driver byte; any other text comes from
    // the .cpg file. "LDID/2" gives 2 and so IBM850, while an unlisted number ends at
    // Windows-1252.
    if (name.startsWith("LDID/")) {
        switch (name.mid(5).toInt()) {
        case 1:
            name = "IBM437";
            break;
        case 2:
        case 100: // some writers' OEM Latin-1
            name = "IBM850";
            break;
        default:
            name = "windows-1252";
        }
    } else if (!name.isEmpty() && name.at(0) >= '0' && name.at(0) <= '9') {
        // A .cpg file may hold a bare number: "1252" becomes "windows-1252" and "65001" becomes
        // "UTF-8". Text that only starts with a digit converts to 0, and the resulting unknown
        // name ends in the fallback below.
        const int number = name.toInt();
        name = number == 65001 ? QByteArray("UTF-8")
               : number == 850 ? QByteArray("IBM850")
               : number == 437 ? QByteArray("IBM437")
                               : "windows-" + QByteArray::number(number);
    }
    QTextCodec *codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    // An unknown name falls back as well, so Text can use the codec without a null check.
    return codec ? codec : QTextCodec::codecForName("windows-1252");
}

// Overwrites the call held by the analyser behind LogKey(). If that finds no base call, the
// trimmed input serves as key, so " dl1abc " would become "DL1ABC"; either way the key has at most
// 20 characters.
QString BaseCallOf(const QString &call)
{
    const QString key = call.trimmed().left(20);
    LogKey().SetCall(key);
    return LogKey().BaseCall.isEmpty() ? key.toUpper() : LogKey().BaseCall.left(20);
}

void ShowNotFound()
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.text = TranslateText(QStringLiteral("MGRFILENOTFND"));
    ShowMessageBox(nullptr, box);
}

} // namespace

// ---- dBase table --------------------------------------------------------------------------------------

TDBaseFile::~TDBaseFile()
{
    if (m_handle)
        DBFClose(handle(m_handle));
}

std::unique_ptr<TDBaseFile> TDBaseFile::Open(const QString &fileName)
{
    DBFHandle dbf = DBFOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!dbf)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it. Once the handle is stored, the
    // destructor closes it on every way out.
    std::unique_ptr<TDBaseFile> file(new TDBaseFile);
    file->m_handle = dbf;
    file->m_codec = CodecOf(dbf);
    // The header's count is the file's word only: a damaged or hostile header may claim billions of
    // rows (or a negative number) that the bytes do not hold.
    const qint64 claimed = DBaseRecordsClaimed(*dbf);
    const qint64 held = DBaseRecordsHeld(*dbf, QFileInfo(fileName).size());
    // With room for 1200 rows in the file, a claim of 1000000 becomes 1200 and a claim of -5
    // becomes 0.
    file->m_records = int(std::clamp<qint64>(claimed, 0, held));
    if (file->m_records != claimed) {
        qCWarning(lcQsl) << fileName << "claims" << claimed << "records but holds" << file->m_records;
        dbf->nRecords = file->m_records; // shapelib checks each read against its own copy
    }
    return file;
}

int TDBaseFile::RecordCount() const
{
    return m_records;
}

int TDBaseFile::Field(const QString &name) const
{
    // shapelib compares the names without regard to case
    return DBFGetFieldIndex(handle(m_handle), name.toLatin1().constData());
}

// Accepts the -1 that Field returns for a missing column, so callers can pass its result on
// unchecked.
QString TDBaseFile::Text(int record, int field) const
{
    if (field < 0 || record < 0 || record >= RecordCount())
        return QString();
    // The pointer leads into a buffer that shapelib reuses with later reads, so the value is
    // turned into a QString at once and never kept.
    const char *value = DBFReadStringAttribute(handle(m_handle), record, field);
    if (!value)
        return QString();
    return static_cast<QTextCodec *>(m_codec)->toUnicode(value).trimmed();
}

// ---- manager list --------------------------------------------------------------------------------------

TQSLMGRLS::TQSLMGRLS(const TTNKINI &settings) : m_settings(settings) {}
TQSLMGRLS::~TQSLMGRLS() = default;

bool TQSLMGRLS::IsSource(const QString &name) const
{
    return name.compare(QLatin1String("MGRLS"), Qt::CaseInsensitive) == 0;
}

// Drops the old tables and indexes before anything can fail, so after a false return Opened is
// false and LookUp finds nothing instead of rows from an earlier list. Only a missing path or file
// brings up the message box; a table that cannot be opened or lacks the call column is just
// logged.
bool TQSLMGRLS::Open()
{
    Opened = false;
    m_managers.reset();
    m_addresses.reset();
    m_callIndex.clear();
    m_addressIndex.clear();
    FilePath = m_settings.ReadString(QStringLiteral("QSL_Manager"), QStringLiteral("MGRLS")).left(100);
    if (FilePath.isEmpty() || !QFileInfo(FilePath).isFile()) {
        ShowNotFound();
        return false;
    }
    m_managers = TDBaseFile::Open(FilePath);
    const int call = m_managers ? m_managers->Field(QStringLiteral("RUFZEICHEN")) : -1;
    if (call < 0) {
        qCWarning(lcQsl) << "manager list without a RUFZEICHEN column:" << FilePath;
        m_managers.reset();
        return false;
    }
    const int count = m_managers->RecordCount();
    m_callIndex.reserve(count);
    for (int i = 0; i < count; ++i)
        m_callIndex.emplace_back(m_managers->Text(i, call).toUpper(), i);
    // stable: rows of one call keep the file's order
    std::stable_sort(m_callIndex.begin(), m_callIndex.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    // DIR.DBF is optional: without it the addresses come from the callbook
    const QDir folder = QFileInfo(FilePath).absoluteDir();
    // The folder is searched without regard to case, because on a case-sensitive file system
    // "dir.dbf" would not open under the name DIR.DBF.
    QString dirName = QStringLiteral("DIR.DBF");
    for (const QString &entry : folder.entryList(QDir::Files))
        if (entry.compare(dirName, Qt::CaseInsensitive) == 0)
            dirName = entry;
    m_addresses = TDBaseFile::Open(folder.filePath(dirName));
    if (m_addresses) {
        const int key = m_addresses->Field(QStringLiteral("Call"));
        for (int i = 0; key >= 0 && i < m_addresses->RecordCount(); ++i)
            m_addressIndex.insert(m_addresses->Text(i, key).toUpper(), i); // later rows do not replace
    }
    Opened = true;
    return true;
}

void TQSLMGRLS::Search(const QString &call)
{
    SearchKey(BaseCallOf(call), false);
}

void TQSLMGRLS::LookUp(const QString &call, TQSLMGRList &result)
{
    const QString key = BaseCallOf(call);
    // Before a successful Open there is no manager table to ask for its columns.
    if (key.isEmpty() || !Opened)
        return;
    const int manager = m_managers->Field(QStringLiteral("MANAGER"));
    const int info = m_managers->Field(QStringLiteral("HINWEIS"));
    const int date = m_managers->Field(QStringLiteral("DATUM"));
    // The binary search relies on the sorting done in Open. For the key DL1ABC among DL1ABC,
    // DL1ABC/P and DL1ABD it starts at the first; the loop takes two rows and stops at the third,
    // whose part before "/" differs.
    auto it = std::lower_bound(m_callIndex.begin(), m_callIndex.end(), key,
                               [](const auto &row, const QString &k) { return row.first < k; });
    // "/" sorts before letters and digits, so the suffixed rows follow the plain one at once
    for (; it != m_callIndex.end() && it->first.section(QLatin1Char('/'), 0, 0) == key; ++it) {
        auto entry = std::make_unique<TQSLMGRData>();
        entry->SourceName = QStringLiteral("MGRLS");
        entry->Call = m_managers->Text(it->second, m_managers->Field(QStringLiteral("RUFZEICHEN")));
        entry->Manager = m_managers->Text(it->second, manager);
        entry->Info = m_managers->Text(it->second, info);
        entry->Date = m_managers->Text(it->second, date);
        result.push_back(std::move(entry));
    }
}

// Matches the whole call, trimmed and upper-cased, and does not reduce it to the base call as
// LookUp does. A row that is found settles the matter even if its address lines are empty; the
// callbook is asked only when there is none.
void TQSLMGRLS::GetAddress(const QString &call, TQSLMAddress &address)
{
    // Without an address table the result is the end iterator, so the lambda below never touches a
    // null m_addresses.
    const auto row = m_addresses ? m_addressIndex.constFind(call.trimmed().toUpper()) : m_addressIndex.cend();
    if (row != m_addressIndex.cend()) {
        const auto line = [this, &row](const char *name) {
            return m_addresses->Text(*row, m_addresses->Field(QString::fromLatin1(name)));
        };
        address.AddressLine1 = line("Adr1");
        address.AddressLine2 = line("Adr2");
        address.AddressLine3 = line("Adr3");
        address.AddressLine4 = line("Adr4");
        address.AddressLine5 = line("Adr5");
        return;
    }
    if (CallBookController())
        CallBookAddress(call, address);
}
