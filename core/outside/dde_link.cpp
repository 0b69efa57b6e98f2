/*
 * Keeps a client link to another program over DDE: the names come from a settings section, the
 * conversation carries pokes and macros out, and changes of the advised item come back as signals.
 * SetINISection has to run before the settings can supply names, since an empty section loads
 * none. Connect reads the section again before it opens the link, and Disconnect writes the names
 * back. When the link does not open, ConnectOrStartProgram may launch the stored program and
 * leaves the next attempt to its caller.
 */
#include "core/outside/dde_link.h"

#include "core/base/logging.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/outside/app_exec.h"

#include <QDir>
#include <QFileInfo>

using tnk::dde::TDdeClientConv;
using tnk::dde::TDdeClientItem;

bool MainSettingsFileExists(const TTNKINI &ini)
{
    return QFileInfo::exists(ini.GetFileName());
}

void TDDELinkNames::Load(TTNKINI &ini, const QString &section, QString *programPath)
{
    if (section.isEmpty() || !MainSettingsFileExists(ini))
        return;
    const QString topic = ini.ReadString(section, QStringLiteral("Topic")).left(80);
    const QString service = ini.ReadString(section, QStringLiteral("Service")).left(80);
    const QString item = ini.ReadString(section, QStringLiteral("Item")).left(80);
    if (!topic.isEmpty())
        Topic = topic;
    if (!service.isEmpty())
        Service = service;
    if (!item.isEmpty())
        Item = item;
    if (programPath)
        *programPath = ini.ReadString(section, QStringLiteral("Prog_Path"));
}

void TDDELinkNames::Save(TTNKINI &ini, const QString &section) const
{
    if (section.isEmpty() || !MainSettingsFileExists(ini))
        return;
    ini.WriteString(section, QStringLiteral("Topic"), Topic);
    ini.WriteString(section, QStringLiteral("Service"), Service);
    ini.WriteString(section, QStringLiteral("Item"), Item);
}

QString FindFileNoCase(const QString &folder, const QString &name)
{
    QString dir = folder;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // QDir takes an empty path as the current folder, so without this return the search would run
    // there.
    if (dir.isEmpty())
        return QString();
    const QFileInfo exact(QDir(dir), name);
    if (exact.isFile())
        return exact.absoluteFilePath();
    // Reached only when the exact spelling is no file, so an exact match wins. With PROG.EXE asked
    // for and only prog.exe present, the loop returns the path of prog.exe.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).absoluteFilePath(entry);
    return QString();
}

QString StartOutsideProgram(const QString &path)
{
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(file);
    // A path written for the other platform may differ from the file in case only.
    const QString found = FindFileNoCase(info.path(), info.fileName());
    TAppExec exec;
    // The program gets its own folder only through its path: our current folder stays as it is.
    exec.ChangeDir = false;
    // Without a match the path goes on as written, and a failure then shows up as the exception of
    // Execute, whose text becomes the result.
    exec.ExeName = found.isEmpty() ? info.absoluteFilePath() : found;
    exec.SetExePath(info.path());
    try {
        exec.Execute();
    } catch (const EAppExec &e) {
        return e.Message();
    }
    return QString();
}

// ---------------------------------------------------------------------------

TTKDDELink::TTKDDELink(TTNKINI &ini, QObject *parent)
    : QObject(parent), m_ini(ini), m_conv(std::make_unique<TDdeClientConv>()),
      m_item(std::make_unique<TDdeClientItem>())
{
    m_item->SetConversation(m_conv.get());
    // An update without lines is not passed on, so receivers of DataChange can count on at least
    // one line.
    connect(m_item.get(), &TDdeClientItem::Changed, this, [this] {
        if (!m_item->Lines.isEmpty())
            emit DataChange(m_item->Lines);
    });
    connect(m_conv.get(), &TDdeClientConv::Closed, this, [this] {
        Started = false;
        emit Closed();
    });
}

TTKDDELink::~TTKDDELink()
{
    // The item was given a plain pointer to the conversation, so it has to go first.
    m_item.reset();
    m_conv.reset();
}

void TTKDDELink::SetINISection(const QString &section)
{
    INISection = section.left(80);
    LoadDDENames();
}

void TTKDDELink::LoadDDENames()
{
    QString path;
    Names.Load(m_ini, INISection, &path);
    // A missing Prog_Path keeps the path already known, for example one given to SetServiceName
    // while no section was set.
    if (!path.isEmpty())
        m_programPath = path;
    m_conv->ServiceApplication = StripFileExt(m_programPath);
}

void TTKDDELink::SaveSettings() const
{
    Names.Save(m_ini, INISection);
}

QString TTKDDELink::GetServiceName() const
{
    return m_programPath.isEmpty() ? QString() : DefaultFileExt(m_programPath, QStringLiteral("EXE"));
}

void TTKDDELink::SetServiceName(const QString &path)
{
    m_programPath = path;
    m_conv->ServiceApplication = StripFileExt(path);
    if (!INISection.isEmpty() && MainSettingsFileExists(m_ini))
        m_ini.WriteString(INISection, QStringLiteral("Prog_Path"), path);
}

bool TTKDDELink::Connect()
{
    // Started alone is not enough: the conversation is asked too, so a link that has dropped is
    // opened again.
    if (Started && m_conv->IsOpen())
        return true;
    LoadDDENames();
    m_item->SetItemName(Names.Item);
    Started = m_conv->SetLink(Names.Service, Names.Topic) && m_conv->OpenLink();
    return Started;
}

bool TTKDDELink::ConnectOrStartProgram()
{
    if (Connect())
        return true;
    if (m_programPath.isEmpty() || (m_programStarted.isValid() && m_programStarted.elapsed() < 10000))
        return false;
    // The clock starts before the launch, so a failed launch counts as well: a retry after 9999 ms
    // is refused, one after 10000 ms goes ahead.
    m_programStarted.start();
    const QString error = StartOutsideProgram(m_programPath);
    if (!error.isEmpty())
        qCWarning(lcCoreOutside) << "DDE program not started:" << m_programPath << error;
    return false;
}

void TTKDDELink::Disconnect()
{
    m_conv->CloseLink();
    SaveSettings();
    Started = false;
}

bool TTKDDELink::PokeData(const QString &text)
{
    return PokeItem(Names.Item, text);
}

bool TTKDDELink::PokeItem(const QString &item, const QString &text)
{
    // Text beyond 255 characters is cut off, here and in ExecuteMacro.
    return m_conv->PokeData(item, text.left(255));
}

bool TTKDDELink::ExecuteMacro(const QString &text, bool wait)
{
    return m_conv->ExecuteMacro(text.left(255), wait);
}

QStringList TTKDDELink::Lines() const
{
    return m_item->Lines;
}
