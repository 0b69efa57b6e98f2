/*
 * Finds QSL managers in a file of fixed-size records through two indexes, one keyed by station
 * call and one by manager call. Open settles the record layout first, since each seek multiplies
 * by RecordSize, then compares a stamp kept in the manager index with the data file's date and
 * offers a rebuild if they differ. A look-up cuts the base call to a key, gets a record number
 * from an index and reads that record. The file position, the index positions and the shared
 * IsamState and LogKey carry over between calls, so their order matters.
 */
#include "qso/racb_managers.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "country/callsign_analyser.h"
#include "platform/profile/profile_file.h"
#include "qso/logging.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

const QString kStationIndex = QStringLiteral("RACBMGR.IXN");
const QString kManagerIndex = QStringLiteral("RACBCALL.IXN");
// An extra entry in the manager index whose reference is the data file's date stamp, not a record
// number. It is exactly seven characters long, so keyBytes does not shorten it.
const QByteArray kDateKey = QByteArrayLiteral("IXDATE$");
constexpr int kKeyLength = 7;

// A length byte and room for at most maxChars characters, from offset.
QString textField(const QByteArray &bytes, int offset, int maxChars)
{
    if (offset >= bytes.size())
        return QString();
    // The length byte is not relied on alone: the smallest of it, the field's room and the bytes
    // left after it wins, so a damaged or short record cannot read beyond its field.
    const int length = std::min<int>({quint8(bytes.at(offset)), maxChars, int(bytes.size()) - offset - 1});
    return tnk::profile::DecodeWindows1252(bytes.mid(offset + 1, length));
}

// Reduces a call to the form used for index keys, both when building and when searching, so the
// two agree. It changes the shared LogKey analyser; a call for which that finds no base is used
// trimmed and in upper case.
QString baseCall(const QString &call)
{
    LogKey().SetCall(call);
    return LogKey().BaseCall.isEmpty() ? call.trimmed().toUpper() : LogKey().BaseCall;
}

QByteArray keyBytes(const QString &key)
{
    return key.toLatin1().left(kKeyLength);
}

void showError(const QString &text)
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.buttons = TMsgBox::Ok;
    box.text = text;
    ShowMessageBox(nullptr, box);
}

} // namespace

// Each field takes one length byte plus its room: the call fills 0 to 13, so the manager starts at
// 14 and the next field at 28. The extended layout puts 15 characters of info there, which moves
// the date to 44.
TQSLMGRData ReadManagerRecord(const QByteArray &bytes, bool extended)
{
    TQSLMGRData d;
    d.SourceName = QStringLiteral("RACB");
    d.Call = textField(bytes, 0, 13);
    d.Manager = textField(bytes, 14, 13);
    if (extended) {
        d.Info = textField(bytes, 28, 15);
        d.Date = textField(bytes, 44, 8);
    } else {
        d.Date = textField(bytes, 28, 8);
    }
    return d;
}

bool IsExtendedManagerHeader(const QByteArray &header)
{
    // The first record holds column titles. Offset 28 is the info column only in the extended
    // layout, so the title INFO found there tells the two apart.
    return textField(header.left(RACBExtendedRecordSize), 28, 15).toUpper() == QLatin1String("INFO");
}

// Packs local time as DOS does, with the date in the upper 16 bits and the time in the lower. For
// 15 March 2024, 10:30:20, the date is 44*512 + 3*32 + 15 = 22639 and the time 10*2048 + 30*32 +
// 10 = 21450. Seconds are kept in steps of two, and from 2044 on the result is negative, so
// compare stamps only for equality.
qint32 DosDateStamp(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Earlier moments cannot be expressed and become 1 January 1980, 0:00. A missing file, whose
    // date is invalid and has year 0, ends up here too.
    if (d.year() < 1980)
        return qint32((0 << 9 | 1 << 5 | 1) << 16);
    // The year has seven bits, so it is capped at 127, which stands for 2107.
    const quint32 date =
        quint32(std::min(d.year() - 1980, 127)) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return qint32(date << 16 | time);
}

// ---------------------------------------------------------------------------

TQSLMRACB::TQSLMRACB(const TTNKINI &settings)
    : IndexFolder(ProgramDirectory() + QStringLiteral("Data/")), m_settings(settings)
{
}

TQSLMRACB::~TQSLMRACB()
{
    close();
}

// Also called by the destructor, so exceptions from the index files are caught and logged here.
// The data file is closed and Opened cleared even when that happens.
void TQSLMRACB::close()
{
    try {
        CloseIndexes();
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "RACB manager index not closed:" << e.what();
    }
    m_file.close();
    Opened = false;
}

bool TQSLMRACB::IsSource(const QString &name) const
{
    return name.compare(QLatin1String("RACB"), Qt::CaseInsensitive) == 0;
}

qint32 TQSLMRACB::FileDateStamp() const
{
    return DosDateStamp(QFileInfo(ManagerFileName).lastModified());
}

// Opened is set only at the very end; after a refused or failed index build, or an exception,
// close releases whatever was opened so far. A repeated call on an open source returns at once.
bool TQSLMRACB::Open()
{
    if (Opened)
        return true;
    ManagerFileName = m_settings.ReadString(QStringLiteral("QSL_Manager"), QStringLiteral("RACB")).left(200);
    if (ManagerFileName.isEmpty() || !QFileInfo(ManagerFileName).isFile()) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Information;
        box.buttons = TMsgBox::Ok;
        box.text = TranslateText(QStringLiteral("MGRFILENOTFND"));
        ShowMessageBox(nullptr, box);
        return false;
    }
    try {
        m_file.setFileName(ManagerFileName);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray header = m_file.read(RACBExtendedRecordSize);
        const TCallBookController *books = CallBookController();
        ExtendedFormat =
            IsExtendedManagerHeader(header) || (books && books->CDBook && books->CDBook->VersionNr >= 8);
        // Must be known before the indexes are built, because both the record count and the seeks
        // depend on it.
        RecordSize = ExtendedFormat ? RACBExtendedRecordSize : RACBShortRecordSize;
        m_file.seek(0);

        bool opened = false;
        bool valid = false;
        // Both index files must exist before an open is tried, so a missing one leads to the
        // question below.
        if (QFileInfo::exists(IndexFolder + kStationIndex) &&
            QFileInfo::exists(IndexFolder + kManagerIndex) && OpenIndexes()) {
            opened = true;
            qint32 stamp = 0;
            // The stamp was stored as the reference of the date key when the build finished. A
            // missing key, as after a cancelled build, counts as outdated just like a different
            // date.
            valid = FindKey(stamp, QString::fromLatin1(kDateKey)) && stamp == FileDateStamp();
        }
        if (!valid) {
            TMessageBoxRequest box;
            box.icon = TMsgBox::Warning;
            box.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
            box.text = TranslateText(opened ? QStringLiteral("RACBIXINVALID") : QStringLiteral("RACBNOIX"));
            // Any answer but Yes gives up the whole open, since look-ups cannot work without
            // current indexes.
            if (ShowMessageBox(nullptr, box) != TMsgBox::Yes || !BuildIndexes()) {
                close();
                return false;
            }
        }
        Opened = true;
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "RACB manager file not opened:" << e.what();
        close();
        return false;
    }
}

bool TQSLMRACB::OpenIndexes()
{
    try {
        CloseIndexes();
        IsamOpenIndexFile(m_managerIndex, IndexFolder + kManagerIndex, kKeyLength, true);
        // IsamState describes the latest call only, so it must be read before the next index is
        // opened.
        m_managerOpen = IsamState().OK;
        IsamOpenIndexFile(m_stationIndex, IndexFolder + kStationIndex, kKeyLength, true);
        m_stationOpen = IsamState().OK;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    // an index left unclosed (a build that broke off) counts as missing
    return m_managerOpen && m_stationOpen;
}

// Starts by closing open indexes, so that their files are free to be created anew. Each flag is
// set only after its create call returns; if that call throws, CloseIndexes leaves that index
// alone.
bool TQSLMRACB::CreateIndexes()
{
    try {
        CloseIndexes();
        if (!QDir().mkpath(IndexFolder))
            throw std::runtime_error(("cannot create " + IndexFolder).toStdString());
        IsamCreateIndexFile(m_managerIndex, IndexFolder + kManagerIndex, kKeyLength, true);
        m_managerOpen = true;
        IsamCreateIndexFile(m_stationIndex, IndexFolder + kStationIndex, kKeyLength, true);
        m_stationOpen = true;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TQSLMRACB::CloseIndexes()
{
    if (m_managerOpen) {
        // Cleared before the close call, so that an exception from it does not lead to a second
        // close of the same index later.
        m_managerOpen = false;
        IsamCloseIndexFile(m_managerIndex);
    }
    if (m_stationOpen) {
        m_stationOpen = false;
        IsamCloseIndexFile(m_stationIndex);
    }
}

// Returns false only when the user chooses Cancel. After OK the refused key is left out of the
// index and the build goes on.
bool TQSLMRACB::addKey(IsamIndexFile &index, const QString &call, qint32 recordNr, const char *failureText)
{
    const QString key = baseCall(call);
    IsamAddKey(index, recordNr, keyBytes(key));
    if (IsamState().OK)
        return true;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.buttons = TMsgBox::Ok | TMsgBox::Cancel;
    box.text = FormatWithText(TranslateText(QString::fromUtf8(failureText)), key);
    return ShowMessageBox(nullptr, box) != TMsgBox::Cancel;
}

// Needs the data file open and RecordSize set, as Open arranges. Returns true only when the loop
// ran to its end without a cancel or an exception.
bool TQSLMRACB::BuildIndexes()
{
    if (!m_file.isOpen() || !CreateIndexes()) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.buttons = TMsgBox::Ok;
        box.text = TranslateText(QStringLiteral("RACBNOIXCR"));
        ShowMessageBox(nullptr, box);
        return false;
    }
    // The title record is not counted: a file of ten records gives 9. An empty file would give -1
    // and is raised to 0.
    const qint64 total = std::max<qint64>(0, m_file.size() / RecordSize - 1);
    std::unique_ptr<TQSLMIndexProgress> progress;
    if (QSLManagerState().MakeIndexProgress)
        progress = QSLManagerState().MakeIndexProgress();
    if (progress)
        progress->Start(int(std::min<qint64>(total, INT32_MAX)));
    bool complete = true;
    try {
        TQSLMGRData d;
        // Starts at 1 to pass over the titles in record 0, and ends at the first record that
        // cannot be read in full.
        for (qint32 nr = 1; ReadRecordAt(nr, d); ++nr) {
            if (!addKey(m_stationIndex, d.Call, nr, "RACBCALLINV") ||
                !addKey(m_managerIndex, d.Manager, nr, "RACBMGRINV")) {
                complete = false;
                break;
            }
            if (progress) {
                // The display is refreshed at records 1, 100, 200 and so on, but a cancel is
                // noticed after each record.
                if (nr == 1 || nr % 100 == 0)
                    progress->Show(d.Call, nr);
                if (progress->Cancelled()) {
                    complete = false;
                    break;
                }
            }
        }
        // a half-built index must not pass for a current one at the next open
        if (complete)
            IsamAddKey(m_managerIndex, FileDateStamp(), kDateKey);
        // Closing completes the files, since an index left unclosed counts as missing; they are
        // then opened again for look-ups.
        CloseIndexes();
        OpenIndexes();
    } catch (const std::exception &e) {
        // Ends the progress display before the error message comes up.
        progress.reset();
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    return complete;
}

// Reads from the current file position and moves it on by one record. On failure data holds only
// the source name, so nothing of an earlier record remains.
bool TQSLMRACB::ReadInto(TQSLMGRData &data)
{
    data = TQSLMGRData();
    data.SourceName = QStringLiteral("RACB");
    if (!m_file.isOpen() || m_file.atEnd())
        return false;
    const QByteArray bytes = m_file.read(RecordSize);
    // An incomplete record at the end of the file is treated as the end.
    if (bytes.size() != RecordSize)
        return false;
    data = ReadManagerRecord(bytes, ExtendedFormat);
    return true;
}

bool TQSLMRACB::ReadRecordAt(qint32 recordNr, TQSLMGRData &data)
{
    // The product is formed in 64 bits, so large record numbers do not overflow. Number 0 is
    // accepted and gives the title record.
    if (recordNr < 0 || !m_file.isOpen() || !m_file.seek(qint64(recordNr) * RecordSize))
        return false;
    return ReadInto(data);
}

std::unique_ptr<TQSLMGRData> TQSLMRACB::ReadRecord(qint32 recordNr)
{
    if (recordNr < 0 || !m_file.isOpen() || !m_file.seek(qint64(recordNr) * RecordSize))
        return nullptr;
    return ReadNextRecord();
}

// Continues after the record read last by any of the read methods; null means the end of the file
// or a failed read.
std::unique_ptr<TQSLMGRData> TQSLMRACB::ReadNextRecord()
{
    auto d = std::make_unique<TQSLMGRData>();
    if (!ReadInto(*d))
        return nullptr;
    return d;
}

namespace {

// On a miss, or with the index closed, recordNr keeps its old value. On a hit the index stands at
// the entry found, from where nextIn goes on.
bool findIn(IsamIndexFile &index, bool open, qint32 &recordNr, const QString &key)
{
    if (!open)
        return false;
    QByteArray k = keyBytes(key);
    int32_t ref = 0;
    IsamFindKey(index, ref, k);
    if (!IsamState().OK)
        return false;
    recordNr = ref;
    return true;
}

bool nextIn(IsamIndexFile &index, bool open, qint32 &recordNr, QString &key)
{
    if (!open)
        return false;
    QByteArray k = keyBytes(key);
    int32_t ref = 0;
    IsamNextKey(index, ref, k);
    if (!IsamState().OK)
        return false;
    recordNr = ref;
    // Hands back the key as stored, cut to seven characters, so the caller can see when the run of
    // equal keys ends.
    key = QString::fromLatin1(k);
    return true;
}

} // namespace

bool TQSLMRACB::FindKey(qint32 &recordNr, const QString &key)
{
    return findIn(m_managerIndex, m_managerOpen, recordNr, key);
}

bool TQSLMRACB::FindNextKey(qint32 &recordNr, QString &key)
{
    return nextIn(m_managerIndex, m_managerOpen, recordNr, key);
}

bool TQSLMRACB::FindCallKey(qint32 &recordNr, const QString &key)
{
    return findIn(m_stationIndex, m_stationOpen, recordNr, key);
}

bool TQSLMRACB::FindNextCallKey(qint32 &recordNr, QString &key)
{
    return nextIn(m_stationIndex, m_stationOpen, recordNr, key);
}

// Several records may share a station call, so all entries with the same key are collected. The
// first comes from FindCallKey, the others by stepping through the index until the key changes or
// the index ends.
void TQSLMRACB::LookUp(const QString &call, TQSLMGRList &result)
{
    const QString key = baseCall(call.left(20)).left(20);
    qint32 nr = 0;
    if (key.isEmpty() || !FindCallKey(nr, key))
        return;
    // the index holds keys cut to its length
    const QString sought = QString::fromLatin1(keyBytes(key));
    // Compared in its cut form: a base call of eight characters is stored as seven, and the full
    // key would not match the next entry.
    QString next = sought;
    do {
        // An entry whose record cannot be read is passed over and the search goes on.
        if (auto d = ReadRecord(nr))
            result.push_back(std::move(d));
    } while (FindNextCallKey(nr, next) && next == sought);
}

void TQSLMRACB::GetAddress(const QString &call, TQSLMAddress &address)
{
    // Without a callbook controller address is left as the caller passed it.
    if (CallBookController())
        CallBookAddress(call, address);
}
