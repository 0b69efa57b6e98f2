#include "qsl/internet_qsl_manager.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/http_text_reader.h"
#include "qsl/logging.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>
#include <QObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QUrl>

namespace {

const QString kSection = QStringLiteral("QSL_Manager");

struct TBuiltIn {
    const char *name;
    const char *hostKey;
    const char *defaultHost;
    const char *method;
    const char *parameter;
    const char *path;
    const char *displayName;
    const char *description;
};

const TBuiltIn kTemplates[] = {
    {"QRZ", "URL_QRZ", "https://www.qrz.com", "Get", "", "/qsl/?callsign=%s", "QRZ.com (QSL DB of MGRLS)",
     "QSL DB of MGRLS, it is also on the RACB CD"},
    {"GOLIST", "URL_GOLIST", "https://www.golist.net", "Get", "",
     "/lookupgw.cfm?userid=%1&dxt=1&dxstation=%s", "Golist Database", "you need a subscription"},
    {"MULTIDB", "URL_MULTIDB", "https://www.qslinfo.de", "Post", "call", "/DB/result.php",
     "MULTIDB multi DB Search", "This side searches many DBs"},
};

// The reader's line list as cells: address ("T(7,2,2)[1,0]") to the text of its first line.
QHash<QString, QString> Cells(const QStringList &lines)
{
    QHash<QString, QString> cells;
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !cells.contains(line.left(eq)))
            cells.insert(line.left(eq), line.mid(eq + 1));
    }
    return cells;
}

QString Cell(const QHash<QString, QString> &cells, int t, int p, int d, int row, int col)
{
    return cells.value(QStringLiteral("T(%1,%2,%3)[%4,%5]").arg(t).arg(p).arg(d).arg(row).arg(col));
}

// The first word after "VIA" in the text, empty when the text has no "VIA".
QString ManagerAfterVia(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString upper = trimmed.toUpper();
    const int via = upper.indexOf(QLatin1String("VIA"));
    if (via < 0)
        return QString();
    const QString rest = (upper.size() == trimmed.size() ? trimmed : upper).mid(via + 3).trimmed();
    return rest.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

std::unique_ptr<TQSLMGRData> Entry(const QString &source)
{
    auto entry = std::make_unique<TQSLMGRData>();
    entry->SourceName = source;
    return entry;
}

// The leading number of a word ("3" of " 3x"); 0 when there is none.
int LeadingNumber(const QString &word)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(word);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

class TInternetQSLManagerThread : public QThread {
public:
    explicit TInternetQSLManagerThread(TInternetQSLManager *source) : m_source(source) {}

protected:
    void run() override { m_source->RunTemplates(); }

private:
    TInternetQSLManager *m_source;
};

} // namespace

TQSLMTemplate ParseQSLManagerTemplate(const QString &text)
{
    TQSLMTemplate t;
    int nameEnd = text.size();
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('=') || text.at(i) == QLatin1Char(';')) {
            nameEnd = i;
            break;
        }
    t.Name = text.left(nameEnd).trimmed();
    const int eq = text.indexOf(QLatin1Char('='));
    const QString rest = eq < 0 ? QString() : text.mid(eq + 1);
    // fields separated by ";", a field in double quotes may hold ";"
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : rest) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted) {
            fields << field;
            field.clear();
            continue;
        }
        field += c;
    }
    fields << field;
    t.Address = fields.value(0).remove(QLatin1Char('"')).trimmed();
    t.Method = fields.value(1).trimmed();
    t.Parameter = fields.value(2).trimmed();
    t.Tables = fields.value(3) == QLatin1String("T");
    return t;
}

QString DefaultQSLManagerTemplate(int number, int what, const TTNKINI &settings, const TProgramValues &values)
{
    if (number < 1 || number > int(std::size(kTemplates)))
        return QString();
    const TBuiltIn &b = kTemplates[number - 1];
    switch (what) {
    case 1: {
        QString host = settings.ReadString(kSection, QString::fromLatin1(b.hostKey));
        if (host.isEmpty())
            host = QString::fromLatin1(b.defaultHost);
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        QString path = QString::fromLatin1(b.path);
        if (path.contains(QLatin1String("%1")))
            path = path.arg(QString::fromLatin1(QUrl::toPercentEncoding(values.CurrentCallSign)));
        return QStringLiteral("%1=\"%2%3\";%4;%5;T;")
            .arg(QString::fromLatin1(b.name), host, path, QString::fromLatin1(b.method),
                 QString::fromLatin1(b.parameter));
    }
    case 2:
        return TranslateText(QString::fromLatin1(b.displayName));
    case 3:
        return TranslateText(QString::fromLatin1(b.description));
    default:
        return QString();
    }
}

// ---- page parsers --------------------------------------------------------------------------------------

void ParseQRZManagerPage(const QStringList &lines, const QString &source, TQSLMGRList &result)
{
    const QHash<QString, QString> cells = Cells(lines);
    for (int n = 1;; ++n) {
        const QString call = Cell(cells, 7, 2, 2, n, 0);
        if (call.isEmpty())
            break;
        auto entry = Entry(source);
        entry->Call = call;
        entry->Manager = Cell(cells, 7, 2, 2, n, 1);
        entry->Info = Cell(cells, 7, 2, 2, n, 2);
        entry->Date = Cell(cells, 7, 2, 2, n, 3);
        result.push_back(std::move(entry));
    }
}

void ParseGoListManagerPage(const QStringList &lines, const QString &source, TQSLMGRList &result)
{
    const QHash<QString, QString> cells = Cells(lines);
    const QString call = Cell(cells, 3, 3, 1, 0, 1);
    const QString manager = Cell(cells, 3, 3, 1, 1, 1);
    for (int k = 4;; ++k) {
        const QString note = Cell(cells, k, k, 1, 0, 0);
        if (note.isEmpty())
            break;
        auto entry = Entry(source);
        entry->Call = call;
        entry->Info = note;
        entry->Manager = manager.contains(QLatin1String("SEE NOTES")) ? ManagerAfterVia(note) : manager;
        result.push_back(std::move(entry));
    }
}

namespace {

struct TKnownDatabase {
    const char *name;
    int call, manager, info, date;
};
const TKnownDatabase kKnownDatabases[] = {
    {"LOCAL", 0, 1, 2, 4},   {"CLUSTER", 0, -1, 1, 2}, {"QMGR", 0, 1, -1, 2},   {"KESTRA", 0, 1, 3, 2},
    {"VOLMAR", 0, -1, 1, 2}, {"TIRSEL", 0, -1, 1, -1}, {"BRANOK", 0, -1, 1, 2}, {"FENDAL", 0, 1, -1, 2},
};

class TMultiDBParser {
public:
    TMultiDBParser(TQSLMGRList &result, const QString &unknownName) : m_result(result), m_unknown(unknownName)
    {
    }

    void Run(const QStringList &lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            QString text = lines.at(i);
            QString value, prefix;
            int row = -1, col = -1;
            if (text.startsWith(QLatin1Char('T'))) {
                value = text.section(QLatin1Char('='), 1, 1);
                prefix = text.left(text.indexOf(QLatin1Char('[')));
                const int open = text.indexOf(QLatin1Char('['));
                const int close = text.indexOf(QLatin1Char(']'));
                if (open >= 0 && close > open) {
                    const QStringList rc = text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
                    bool ok1 = false, ok2 = false;
                    row = rc.value(0).toInt(&ok1);
                    col = rc.value(1).toInt(&ok2);
                    if (!ok1 || !ok2)
                        row = col = -1;
                }
                const QString address = text.left(close);
                while (close >= 0 && i + 1 < lines.size() &&
                       lines.at(i + 1).left(lines.at(i + 1).indexOf(QLatin1Char(']'))) == address) {
                    text += lines.at(i + 1).section(QLatin1Char('='), 1, 1) + QLatin1Char(' ');
                    ++i;
                }
                if (prefix != m_previousPrefix)
                    m_state = 3;
            } else {
                m_state = 1;
            }

            if (m_state == 1 && text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
                                        .compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
                m_state = 2;
            if (m_state == 3)
                NewTable(text, prefix);
            if (m_state == 2) {
                Deliver();
                m_columns = {-1, -1, -1, -1};
                m_highestHeader = 0;
                m_headerSeen = false;
                m_state = 4;
            }
            if (m_state == 5 && row != 0 && col >= 0)
                DataCell(row, col, value);
            else if (m_state == 5 && row == 0)
                HeaderCell(col, value);
        }
        Deliver();
    }

private:
    void NewTable(const QString &text, const QString &prefix)
    {
        m_previousPrefix = prefix;
        if (m_nameFound) {
            m_state = 5;
            m_nameFound = false;
            return;
        }
        const QString upper = text.toUpper();
        for (const TKnownDatabase &db : kKnownDatabases)
            if (upper.contains(QLatin1String(db.name))) {
                m_database = QString::fromLatin1(db.name);
                m_nameFound = true;
                break;
            }
        if (!m_nameFound && upper.contains(QLatin1String("DATABASE"))) {
            const QString source = upper.size() == text.size() ? text : upper;
            const int from = upper.indexOf(QLatin1String("FROM"));
            const int at = from >= 0 ? from + 4 : upper.indexOf(QLatin1String("DATABASE")) + 8;
            const QString name = source.mid(at, 40)
                                     .trimmed()
                                     .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
                                     .remove(QLatin1Char(':'))
                                     .trimmed();
            m_database = name.isEmpty() ? m_unknown : name;
            m_nameFound = true;
        }
        if (m_nameFound)
            m_state = 2;
    }

    void HeaderCell(int col, const QString &value)
    {
        if (col == 0) {
            m_layoutSet = false;
            for (const TKnownDatabase &db : kKnownDatabases)
                if (m_database == QLatin1String(db.name)) {
                    m_columns = {db.call, db.manager, db.info, db.date};
                    m_layoutSet = true;
                }
        }
        m_headerSeen = true;
        if (m_layoutSet)
            return;
        m_highestHeader = col;
        const QString v = value.trimmed();
        const QString upper = v.toUpper();
        // a header without a name leaves its column to the order call, manager, information, date
        if (v.isEmpty())
            return;
        if (v.compare(QLatin1String("Call"), Qt::CaseInsensitive) == 0)
            m_columns[0] = col;
        else if (v.compare(QLatin1String("Info"), Qt::CaseInsensitive) == 0)
            m_columns[1] = col;
        else if (!upper.contains(QLatin1String("REMARK")))
            m_columns[2] = col;
        else if (!upper.contains(QLatin1String("DATE")) || !upper.contains(QLatin1String("TIME")))
            m_columns[3] = col;
    }

    void DataCell(int row, int col, const QString &value)
    {
        if (row != m_lastRow) {
            Deliver();
            m_lastRow = row;
        }
        if (row <= 0)
            return;
        if (!m_layoutSet) {
            for (int c = 0; c <= m_highestHeader; ++c) {
                if (std::find(m_columns.begin(), m_columns.end(), c) != m_columns.end())
                    continue;
                for (int &column : m_columns)
                    if (column == -1) {
                        column = c;
                        break;
                    }
            }
            m_layoutSet = true;
        }
        // a header row without names gives no lines: the columns are call, manager, information, date
        // in the order they come
        if (!m_headerSeen && std::find(m_columns.begin(), m_columns.end(), col) == m_columns.end())
            for (int &column : m_columns)
                if (column == -1) {
                    column = col;
                    break;
                }
        m_entry.SourceName = m_database;
        QString *fields[] = {&m_entry.Call, &m_entry.Manager, &m_entry.Info, &m_entry.Date};
        for (int k = 0; k < 4; ++k)
            if (m_columns[k] == col) {
                *fields[k] = value;
                break;
            }
        if (m_columns[1] == -1) {
            if (m_database == QLatin1String("TIRSEL"))
                m_entry.Manager = ManagerAfterVia(m_entry.Info);
            else if (m_database == QLatin1String("BRANOK"))
                m_entry.Manager =
                    m_entry.Info.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        }
    }

    void Deliver()
    {
        if (!m_entry.SourceName.isEmpty() || !m_entry.Call.isEmpty() || !m_entry.Manager.isEmpty() ||
            !m_entry.Info.isEmpty() || !m_entry.Date.isEmpty())
            m_result.push_back(std::make_unique<TQSLMGRData>(m_entry));
        m_entry = TQSLMGRData();
    }

    TQSLMGRList &m_result;
    QString m_unknown;
    TQSLMGRData m_entry;
    int m_state = 1;
    QString m_previousPrefix;
    QString m_database;
    bool m_nameFound = false;
    bool m_layoutSet = false;
    std::array<int, 4> m_columns{-1, -1, -1, -1};
    int m_highestHeader = 0;
    bool m_headerSeen = false;
    int m_lastRow = -1;
};

} // namespace

void ParseMultiDBPage(const QStringList &lines, TQSLMGRList &result, const QString &unknownName)
{
    TMultiDBParser(result, unknownName).Run(lines);
}

void ParseMultiDBPage(const QStringList &lines, TQSLMGRList &result)
{
    ParseMultiDBPage(lines, result, TranslateText(QStringLiteral("Unknown")));
}

// ---- the source ----------------------------------------------------------------------------------------

TInternetQSLManager::TInternetQSLManager(const TTNKINI &settings, const TProgramValues &values,
                                         bool markedRequests)
    : m_settings(settings), m_values(values), m_marked(markedRequests), m_context(std::make_unique<QObject>())
{
    Templates = settings.ReadString(kSection, QStringLiteral("INTERNET"));
    m_proxy = settings.ReadString(QStringLiteral("Internet"), QStringLiteral("Proxy"));
    m_proxyPort = settings.ReadString(QStringLiteral("Internet"), QStringLiteral("ProxyPort"));
}

TInternetQSLManager::~TInternetQSLManager()
{
    m_abandon = true;
    Stop();
    WaitForWorker();
}

bool TInternetQSLManager::IsSource(const QString &name) const
{
    return name.compare(QLatin1String("INTERNET"), Qt::CaseInsensitive) == 0;
}

bool TInternetQSLManager::StartLookUp(const QString &call, TQSLMGRList &result)
{
    if (m_running) {
        qCInfo(lcQsl) << "internet manager look-up refused: one is running";
        return false;
    }
    WaitForWorker();
    SearchKey = call.left(20);
    m_result = &result;
    m_position = 1;
    m_stop = false;
    m_errorText = TranslateText(QStringLiteral("Internet Error: "));
    m_unknownText = TranslateText(QStringLiteral("Unknown"));
    m_templateTexts.clear();
    for (int n = 1; n <= int(std::size(kTemplates)); ++n)
        m_templateTexts << DefaultQSLManagerTemplate(n, 1, m_settings, m_values);
    m_running = true;
    m_thread = std::make_unique<TInternetQSLManagerThread>(this);
    m_thread->start();
    return true;
}

void TInternetQSLManager::WaitForWorker()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void TInternetQSLManager::Stop()
{
    m_stop = true;
    QMutexLocker lock(&m_readerLock);
    if (m_reader)
        m_reader->Abort();
}

bool TInternetQSLManager::Deliver(std::function<void()> call)
{
    if (m_abandon)
        return false;
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        m_context.get(),
        [call = std::move(call), done] {
            call();
            done->release();
        },
        Qt::QueuedConnection);
    // the source may go away meanwhile: its context object then drops the call
    while (!done->tryAcquire(1, 20))
        if (m_abandon)
            return false;
    return true;
}

void TInternetQSLManager::RunTemplates()
{
    {
        THttpTextReader reader(m_settings, m_values);
        reader.SetProxyServer(m_proxy);
        reader.SetProxyPort(m_proxyPort.isEmpty() ? QStringLiteral("80") : m_proxyPort);
        reader.OnLinesReady = [this](THttpTextReader *r) { PageReady(r->Lines); };
        reader.OnError = [this](THttpTextReader *r, const QString &message) {
            return RequestFailed(*r, message);
        };
        {
            QMutexLocker lock(&m_readerLock);
            m_reader = &reader;
        }
        const QStringList words = Templates.split(QLatin1Char(','));
        while (!m_stop && !m_abandon) {
            const int number = LeadingNumber(words.value(m_position - 1));
            if (number <= 0)
                break;
            // the last template's entries (a connection error's among them) stay for the end of the search
            m_result->clear();
            ++m_position;
            const QString text = m_templateTexts.value(number - 1);
            if (!text.isEmpty())
                StartRequest(reader, text);
        }
        QMutexLocker lock(&m_readerLock);
        m_reader = nullptr;
    }
    m_running = false;
    // the end is not waited for: its handler may start the next look-up, which waits for this thread
    if (!m_abandon)
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                if (OnResult)
                    OnResult(nullptr);
            },
            Qt::QueuedConnection);
}

void TInternetQSLManager::StartRequest(THttpTextReader &reader, const QString &templateText)
{
    const TQSLMTemplate t = ParseQSLManagerTemplate(templateText);
    const QString method = t.Method.toLower();
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(SearchKey));
    TemplateName = t.Name;
    // the status shows the address as asked
    TemplateAddress =
        method == QLatin1String("get") ? QString(t.Address).replace(QLatin1String("%s"), key) : t.Address;
    reader.SetTablesEnabled(t.Tables);
    if (OnBusy && !Deliver([this] { OnBusy(this); }))
        return;
    if (m_stop)
        return;
    m_pageAfterError = false;
    if (method == QLatin1String("get")) {
        m_marked ? reader.GetMarked(TemplateAddress) : reader.Get(TemplateAddress);
    } else if (method == QLatin1String("post")) {
        const QString data = t.Parameter + QLatin1Char('=') + SearchKey;
        m_marked ? reader.PostMarked(t.Address, data) : reader.Post(t.Address, data);
    } else if (method == QLatin1String("file")) {
        reader.LoadFromFile(t.Address);
    }
    // a server's error page is still the template's answer
    if (m_pageAfterError)
        PageReady(HtmlTextLines(reader.Response, reader.ResponseContentType, t.Tables));
}

bool TInternetQSLManager::RequestFailed(THttpTextReader &reader, const QString &message)
{
    auto entry = Entry(TemplateName);
    entry->Info = m_errorText + QString::number(reader.LastError) + QStringLiteral(" / ") + message;
    m_result->push_back(std::move(entry));
    m_pageAfterError = reader.LastError >= 400;
    return true;
}

void TInternetQSLManager::PageReady(const QStringList &lines)
{
    if (TemplateName == QLatin1String("QRZ"))
        ParseQRZManagerPage(lines, TemplateName, *m_result);
    else if (TemplateName == QLatin1String("MULTIDB"))
        ParseMultiDBPage(lines, *m_result, m_unknownText);
    else if (TemplateName == QLatin1String("GOLIST"))
        ParseGoListManagerPage(lines, TemplateName, *m_result);
    if (OnResult)
        Deliver([this] { OnResult(this); });
}
