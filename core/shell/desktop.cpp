/*
 * Stores the open windows as a desktop in the settings file and re-creates them from it. A
 * desktop's section holds a FormClass line and one line "section=class name" for each saved
 * window, whose own settings lie under the section named there. SaveDesktop replaces these
 * sections; OpenDesktop reads the lines and hands each section to the opener found for its class.
 * Both work on the section DesktopIni is set to, so the menu handlers first switch it with a
 * SectionScope.
 */
#include "core/shell/desktop.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"

#include "core/base/logging.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/shell/schedule_reminder.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"

#include <QApplication>
#include <QHash>
#include <QMdiSubWindow>

#include <functional>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("DESKTOP");
const QString kFormClass = QStringLiteral("FormClass");

using Opener = std::function<void(const QString &section)>;

struct Reopenable {
    QString className; // as the window names itself, the name a desktop stores
    Opener open;
};

// The windows a desktop can re-create, with their openers.
const QList<Reopenable> &reopenable()
{
    // The names have to match what FormClassName returns for the window, since SaveDesktop writes
    // that name. The transceiver and telnet openers take no account of the section.
    static const QList<Reopenable> list{
        {QStringLiteral("TGridLogWindow"), [](const QString &s) { LogviewSeam().OpenGridLogWindow(s); }},
        {QStringLiteral("TPivotWindow"), [](const QString &s) { StatsSeam().OpenPivotWindow(s); }},
        {QStringLiteral("TQSOEdit"), [](const QString &s) { QsoSeam().OpenQSOEntryWindow(s); }},
        {QStringLiteral("TQuickIForm"), [](const QString &s) { StatsSeam().OpenQuickInfoWindow(s); }},
        {QStringLiteral("TStatwinForm"), [](const QString &s) { StatsSeam().OpenStatWinForm(s); }},
        {QStringLiteral("TDXDEForm"), [](const QString &s) { ClusterSeam().OpenDXSpotWindow(s); }},
        {QStringLiteral("TPacketWindow"), [](const QString &s) { ClusterSeam().OpenPacketWindowNamed(s); }},
        {QStringLiteral("TCDCallBookform"), [](const QString &s) { QsoSeam().OpenCallBookWindow(s); }},
        {QStringLiteral("TQSLManagerform"), [](const QString &s) { QslSeam().ShowQSLManagerWindow(s); }},
        {QStringLiteral("TQSLEINGANG_New"), [](const QString &s) { QslSeam().ShowQSLReceivedWindow(s); }},
        {QStringLiteral("TSchedWindow"), [](const QString &s) { ClusterSeam().OpenScheduleWindow(s); }},
        {QStringLiteral("TPPChartForm"), [](const QString &s) { MapSeam().OpenPropagationChart(s); }},
        {QStringLiteral("TGroupView"), [](const QString &s) { LogviewSeam().OpenGroupView(s); }},
        {QStringLiteral("TMapForm"), [](const QString &s) { MapSeam().OpenMapWindow(s); }},
        {QStringLiteral("TTXForm"), [](const QString &) { StationSeam().OpenTransceiverWindow(); }},
        {QStringLiteral("TQuickViewForm"), [](const QString &s) { StatsSeam().OpenStatQuickView(s); }},
        {QStringLiteral("TTelnetServerWnd"),
         [](const QString &) { ClusterSeam().OpenTelnetControlWindow(); }},
    };
    return list;
}

// The openers by upper-case name, with the names desktops saved by earlier versions of this program
// give some windows.
const QHash<QString, Opener> &openers()
{
    static const QHash<QString, Opener> table = [] {
        QHash<QString, Opener> t;
        for (const Reopenable &window : reopenable())
            t.insert(window.className.toUpper(), window.open);
        const std::pair<const char *, const char *> earlier[]{
            {"TXFORM", "TTXFORM"}, {"PPCHARTFORM", "TPPCHARTFORM"}, {"GROUPVIEW", "TGROUPVIEW"}};
        // Has to run after the loop above, as it copies openers out of the table: TXFORM gets the
        // one stored under TTXFORM.
        for (const auto &[old, now] : earlier)
            t.insert(QString::fromLatin1(old), t.value(QString::fromLatin1(now)));
        return t;
    }();
    return table;
}

QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// Cuts at the first equals sign, so a later one stays in the value. A line without one has an
// empty value, for which there is no opener.
QString valueOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

// Whether `name` holds `desktop` where the next character does not continue its number: the sections
// of DESKTOP1 are not those of DESKTOP12.
bool belongsToDesktop(const QString &name, const QString &desktop)
{
    // A hit followed by a digit does not end the search: in DESKTOP12_DESKTOP1, the name DESKTOP1
    // is rejected at position 0 and accepted at 10.
    for (qsizetype at = name.indexOf(desktop); at >= 0; at = name.indexOf(desktop, at + 1)) {
        const qsizetype after = at + desktop.size();
        if (after >= name.size() || !name.at(after).isDigit())
            return true;
    }
    return false;
}

// A named desktop is saved or loaded under its own section; the standard one comes back afterwards.
class SectionScope {
public:
    SectionScope(TDeskTopINI &desk, const QString &section) : m_desk(desk), m_remembered(desk.Section())
    {
        desk.SetSection(section);
    }
    // Runs on every way out of the menu handlers, an exception included.
    ~SectionScope() { m_desk.SetSection(m_remembered); }
    SectionScope(const SectionScope &) = delete;
    SectionScope &operator=(const SectionScope &) = delete;

private:
    TDeskTopINI &m_desk;
    QString m_remembered;
};

} // namespace

// Removes sections that carry the desktop's name even if its list no longer mentions them. The
// desktop's own section stays, because SaveDesktop clears that itself. The name must not be empty,
// since an empty text is found in every section name.
void EraseStaleSections(const QString &desktopSection)
{
    const QString desktop = desktopSection.toUpper();
    TTNKINI &ini = SettingsIni();
    for (const QString &section : ini.ReadSections()) {
        const QString upper = section.toUpper();
        if (upper != desktop && belongsToDesktop(upper, desktop))
            ini.EraseSection(section);
    }
}

void SaveDesktop(TMainForm &form)
{
    TDeskTopINI *desk = form.DesktopIni();
    TTNKINI &ini = SettingsIni();
    desk->ReadIni();
    const QString desktopSection = desk->GetSection();
    EraseStaleSections(desktopSection);
    // These are the lines of the previous save, read before EraseIni. Each key names a window
    // section to erase; FormClass names none and is skipped.
    for (const QString &line : desk->Values()) {
        const QString key = keyOf(line);
        if (!key.isEmpty() && key.compare(kFormClass, Qt::CaseInsensitive) != 0)
            ini.EraseSection(key);
    }
    const QString description = desk->Getdescription();
    desk->EraseIni();
    desk->Setdescription(description);
    desk->SetValue(kFormClass, FormClassName(&form)); // the first line of the section

    const QList<QWidget *> forms = FormRegistry().Forms();
    // Walks the registry from its end; OpenDesktop later opens the windows in the order in which
    // the lines are added here.
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QWidget *window = *it;
        // The main window is not re-created by a desktop, and a window without a TFormINI has no
        // section to store, so both are left out.
        TFormINI *formIni = window == &form ? nullptr : FindFormINI(window);
        if (!formIni)
            continue;
        const QString remembered = formIni->Section();
        // A window bound to its own section (a group's view) keeps it unless it belongs to this desktop.
        if (formIni->KeepSection() && !remembered.toUpper().contains(desktopSection.toUpper()))
            continue;
        const QString section = formIni->NewGroupSection();
        // Set before the message, so that the window answers it with the new section in place. The
        // old section is put back below, which leaves the open window bound as it was.
        formIni->SetSection(section);
        tnk::messages::send(window, MsgProgramCommand, 100, 0);
        desk->Values().append(section + QLatin1Char('=') + FormClassName(window));
        formIni->WriteIni(section);
        formIni->SetSection(remembered);
    }
    desk->WriteIni();
}

void OpenDesktop(TMainForm &form)
{
    TDeskTopINI *desk = form.DesktopIni();
    desk->ReadIni();
    // A copy, because openers and event handlers run inside the loop and could change the
    // desktop's lines.
    const QStringList lines = desk->Values();
    for (const QString &line : lines) {
        // Read outside the try so that the handlers can name the window in the log. Class and
        // section are both cut to 32 characters.
        const QString className = valueOf(line).left(32);
        try {
            const QString section = keyOf(line).left(32);
            const auto it = openers().constFind(className.toUpper());
            if (it != openers().constEnd())
                (*it)(section);
        } catch (const std::exception &e) {
            // One window that cannot be re-created does not keep the others away.
            qCWarning(lcCoreShell) << "desktop window" << className << "not re-created:" << e.what();
        } catch (...) {
            qCWarning(lcCoreShell) << "desktop window" << className << "not re-created";
        }
        // Lets the new window handle its pending events before the next one is created.
        QApplication::processEvents();
    }
    CheckSchedules(false);
}

QStringList DesktopWindowClasses()
{
    QStringList names;
    for (const Reopenable &window : reopenable())
        names << window.className;
    return names;
}

void CloseAllButMainWindow(TMainForm &form)
{
    // Works on a copy of the list, since closing a window may change the registry.
    const QList<QWidget *> forms = FormRegistry().Forms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        if (*it == &form)
            continue;
        // An MDI child closes with its frame.
        if (auto *sub = qobject_cast<QMdiSubWindow *>((*it)->parentWidget()))
            sub->close();
        else
            (*it)->close();
    }
    QApplication::processEvents();
}

void SaveDesktopMnuClick(TMainForm &form)
{
    TDeskTopINI *desk = form.DesktopIni();
    QString description = desk->LoadedSection();
    QString result = EditPropertySet(kGroup, TranslateText(QStringLiteral("Desktop Eigenschaften sichern")),
                                     description, 255);
    if (result == WindowCancelled)
        return;
    // The choice Default does not serve as a section name here; a new section takes its place.
    if (result == QLatin1String("Default"))
        result = desk->NewGroupSection();
    SectionScope scope(*desk, result);
    // Set once the scope has switched sections and before SaveDesktop, which fetches the
    // description and sets it again after EraseIni.
    desk->Setdescription(description);
    SaveDesktop(form);
}

void loadDeskTopMnuClick(TMainForm &form)
{
    TDeskTopINI *desk = form.DesktopIni();
    const QString result = ChoosePropertySetPreselected(kGroup, TranslateText(QStringLiteral("SELDESKTOP")),
                                                        desk->LoadedSection());
    if (result.compare(WindowCancelled, Qt::CaseInsensitive) == 0)
        return;
    // Comes after the cancel check, as a cancelled choice must leave the windows open, and before
    // the switch of sections, so the windows still close under the former one.
    CloseAllButMainWindow(form);
    SectionScope scope(*desk, result);
    OpenDesktop(form);
}
