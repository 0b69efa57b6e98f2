#include "qsl/golist_source.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "platform/library/library.h"
#include "qsl/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>

namespace {

void ErrorBox(const QString &text)
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.text = text;
    ShowMessageBox(nullptr, box);
}

} // namespace

TGoListLine SplitGoListLine(const QString &line)
{
    TGoListLine parts;
    parts.Manager = line.section(QLatin1Char('-'), 0, 0);
    static const QRegularExpression separators(QStringLiteral("[-\\x{00E0}]"));
    parts.Info = line.split(separators).value(1);
    return parts;
}

TQSLRoute::TQSLRoute(TTNKINI &settings, const TProgramValues &values)
    : m_settings(settings), m_values(values), m_library(std::make_unique<tnk::library::TLibrary>(
                                                  QStringLiteral("GOWIN32.dll"), QStringList{ProgramDir()}))
{
    m_setPath = m_library->Function<TGoSetPath>("GoSetPath");
    m_findMgr = m_library->Function<TGoFindMgr>("GoFindMgr");
}

TQSLRoute::~TQSLRoute() = default;

bool TQSLRoute::IsSource(const QString &name) const
{
    return name.compare(QLatin1String("GOLIST"), Qt::CaseInsensitive) == 0;
}

bool TQSLRoute::Open()
{
    Opened = false;
    if (!m_setPath || !m_findMgr) {
        qCWarning(lcQsl) << "GoList library:" << m_library->Description();
        ErrorBox(TranslateText(QStringLiteral("GOWIN32.DLL could not be located !")) + QLatin1Char('\n') +
                 TranslateText(QStringLiteral("Make sure that %1 is in the program folder (%2) or in one of "
                                              "the system's library folders."))
                     .arg(tnk::library::LibraryFileName(QStringLiteral("GOWIN32.dll")), ProgramDir()));
        return false;
    }
    const QString file = m_settings.ReadString(QStringLiteral("QSL_Manager"), QStringLiteral("GOLIST"));
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ErrorBox(TranslateText(QStringLiteral("MGRFILENOTFND")));
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    if (folder.size() >= qsizetype(sizeof(m_callBuffer))) {
        ErrorBox(TranslateText(QStringLiteral("MGRFILENOTFND")));
        return false;
    }
    char path[sizeof(m_callBuffer)] = {};
    std::memcpy(path, folder.constData(), size_t(folder.size()));
    if (m_setPath(path) < 1) {
        ErrorBox(TranslateText(QStringLiteral("The GOList Database could not be opened !")) +
                 QStringLiteral("\n\n") + TranslateText(QStringLiteral("Please check the setup.")));
        return false;
    }
    Opened = true;
    return true;
}

int TQSLRoute::FindManagers(const QString &call)
{
    ResultLines.clear();
    if (!m_findMgr)
        return 0;
    const QByteArray key = call.left(20).toLatin1();
    std::memset(m_callBuffer, 0, sizeof(m_callBuffer));
    std::memcpy(m_callBuffer, key.constData(), size_t(key.size()));
    std::memset(m_resultBuffer, 0, sizeof(m_resultBuffer));
    const int count = m_findMgr(m_callBuffer, m_resultBuffer);
    // the library may fill the buffer to its end: never read past it
    const QByteArray text(m_resultBuffer, qsizetype(strnlen(m_resultBuffer, sizeof(m_resultBuffer) - 1)));
    static QTextCodec *codec = QTextCodec::codecForName("windows-1252");
    ResultLines = codec->toUnicode(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    return count;
}

void TQSLRoute::Search(const QString &call)
{
    SearchKey(call.left(20), true);
}

void TQSLRoute::LookUp(const QString &call, TQSLMGRList &result)
{
    if (!Opened)
        return;
    const int count = FindManagers(call);
    const auto add = [&](const QString &manager, const QString &info) {
        auto entry = std::make_unique<TQSLMGRData>();
        entry->SourceName = QStringLiteral("GOLIST");
        entry->Call = call;
        entry->Manager = manager;
        entry->Info = info;
        result.push_back(std::move(entry));
    };
    if (count == -1) {
        add(ResultLines.value(1).trimmed(), QString());
        return;
    }
    if (count < 1 || count > 299)
        return;
    for (int i = 1; i <= count && i < ResultLines.size(); ++i) {
        const TGoListLine line = SplitGoListLine(ResultLines.at(i));
        add(line.Manager, line.Info);
    }
}

void TQSLRoute::GetAddress(const QString &call, TQSLMAddress &address)
{
    QString lookUp = call;
    const int count = Opened ? FindManagers(address.Call.str()) : 0;
    if (count == -1) {
        lookUp = ResultLines.value(1).trimmed();
    } else if (count >= 1 && count <= 299) {
        const QString line = ResultLines.value(1);
        const int dash = line.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
            const QStringList parts = line.mid(dash + 1).split(QLatin1Char(','));
            address.Call = line.left(dash);
            address.AddressLine1 = parts.value(0);
            address.AddressLine2 = parts.value(1);
            address.AddressLine3 = parts.value(2);
            address.AddressLine4 = parts.value(3);
            address.AddressLine5 = parts.value(4);
            return;
        }
    }
    EnsureCallBook(m_settings, m_values, true);
    if (CallBookController())
        CallBookAddress(lookUp, address);
}
