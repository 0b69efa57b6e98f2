#include "core/shell/main_window.h"
#include "core/base/logging.h"

#include "core/base/delivered_files.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/desktop.h"
#include "core/shell/main_menu.h"
#include "core/shell/menu_targets.h"
#include "core/shell/startup.h"
#include "core/widgets/about_box.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/focus_return.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/progress_window.h"
#include "core/widgets/splash_screen.h"
#include "core/widgets/window_keys.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/profile/profile_file.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>

namespace {

TMainForm *g_mainForm = nullptr;

const QString kCommon = QStringLiteral("COMMON");

// The registered window messages of the CW and RTTY programs: one id per name, for this process.
int registerWindowMessage(const QString &name)
{
    static QHash<QString, int> ids;
    auto it = ids.find(name);
    if (it == ids.end())
        it = ids.insert(name, 0xC000 + int(ids.size()));
    return *it;
}

// The help pages delivered with the program when the program folder holds none.
QString deliveredHelpFolder()
{
#ifdef TNK_DATA_SOURCE_DIR
    return QStringLiteral(TNK_DATA_SOURCE_DIR "/help");
#else
    return QString();
#endif
}

// Qt's own buttons and dialogs follow the dictionary's language (Debian's Qt translations).
void applyQtLanguage(const QString &languageName)
{
    static const QHash<QString, QString> codes{{QStringLiteral("Deutsch"), QStringLiteral("de")},
                                               {QStringLiteral("English"), QStringLiteral("en")},
                                               {QStringLiteral("Français"), QStringLiteral("fr")},
                                               {QStringLiteral("Italiano"), QStringLiteral("it")},
                                               {QStringLiteral("Español"), QStringLiteral("es")}};
    QCoreApplication *app = QCoreApplication::instance();
    const QLatin1String name("tnkQtTranslator");
    delete app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly);
    const QString code = codes.value(languageName);
    if (code.isEmpty() || code == QLatin1String("en"))
        return; // Qt's own texts are English
    auto *translator = new QTranslator(app);
    translator->setObjectName(name);
    if (translator->load(QStringLiteral("qtbase_") + code,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

TMainForm *MainForm()
{
    return g_mainForm;
}

void ShowAsMdiChild(QWidget *form)
{
    if (TMainForm *main = MainForm())
        main->AddMdiChild(form);
    else
        form->show();
}

namespace {

// A window of its own kept at the size it had in its frame, below its content's minimum.
const char *const kSqueezedFree = "tnkSqueezedFree";

QMdiSubWindow *frameOf(QWidget *form)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return frame && frame->widget() == form ? frame : nullptr;
}

} // namespace

void SetFreeWindow(QWidget *form, bool free)
{
    if (!form)
        return;
    QMdiSubWindow *frame = frameOf(form);
    TMainForm *main = MainForm();
    if (!form->isVisible() || (free ? !frame : frame || !main)) {
        if (free || !main)
            BringWindowToFront(form);
        else
            main->AddMdiChild(form);
        return;
    }
    if (free) {
        const Qt::WindowStates state = frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
        // Measured in its normal frame: a maximised frame has no title bar of its own.
        if (state)
            frame->showNormal();
        const QRect onScreen(form->mapToGlobal(QPoint(0, 0)), form->size());
        frame->setWidget(nullptr);
        frame->close();
        frame->deleteLater();
        form->setParent(nullptr, Qt::Window);
        // Squeezed in its frame below what its content asks for (a place stored smaller, a small main
        // window), it keeps that size on its own too: the content's minimum would grow it, and the frame
        // it goes back into after it.
        const QSize least = form->minimumSizeHint();
        if (form->minimumSize().isNull() &&
            (least.width() > onScreen.width() || least.height() > onScreen.height())) {
            form->setMinimumSize(least.boundedTo(onScreen.size()));
            form->setProperty(kSqueezedFree, true);
        }
        form->setGeometry(onScreen);
        if (state)
            form->setWindowState(state);
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
    const Qt::WindowStates state = form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    QRect onScreen = form->normalGeometry();
    if (!onScreen.isValid())
        onScreen = form->geometry();
    // Taken in straight from a window of its own: its native window goes, as a child has none.
    form->hide();
    if (form->property(kSqueezedFree).toBool()) {
        form->setMinimumSize(0, 0);
        form->setProperty(kSqueezedFree, QVariant());
    }
    main->AddMdiChild(form);
    frame = frameOf(form);
    if (!frame)
        return;
    // The frame around the window where the window stood, within the area.
    const QSize around = frame->size() - form->size();
    const QRect at(frame->parentWidget()->mapFromGlobal(onScreen.topLeft()) -
                       form->mapTo(frame, QPoint(0, 0)),
                   onScreen.size() + around);
    const QSize room = frame->parentWidget()->size();
    const QPoint inside(std::max(0, std::min(at.x(), room.width() - at.width())),
                        std::max(0, std::min(at.y(), room.height() - at.height())));
    // Kept as a place is, as if the area were not scrolled.
    ApplyWindowPos(form, WindowPosText(QRect(inside + MdiScrollOffset(frame), at.size()), state));
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    g_mainForm = this;
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("TARNWICK V5"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    // A window partly outside the area is reached by scrolling, and windows tiled beyond their least
    // sizes scroll too: without scroll bars the area would grow the main window past the screen.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    BuildMainMenu(*this);
    TWindowKeys::Install();
    InstallFocusReturn();
    buildToolPanel();
    buildStatusPanels();
    // Until a stored place replaces it, the window takes most of the screen it opens on.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        resize(room.width() * 9 / 10, room.height() * 9 / 10);
        move(room.center() - rect().center());
    } else {
        resize(1024, 700);
    }
    FormRegistry().Register(this);
    FormRegistry().SetMdiArea(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::FollowActiveChild);
    OpenDesktop = [this] { ::OpenDesktop(*this); };
    SaveDesktop = [this] { ::SaveDesktop(*this); };
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The children still open go with the base class; by then this form can react to nothing.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    FormDestroy();
    FormRegistry().Unregister(this);
    if (g_mainForm == this)
        g_mainForm = nullptr;
    if (ProgramValues().MainWindowHandle == this)
        ProgramValues().MainWindowHandle = nullptr;
}

void TMainForm::buildToolPanel()
{
    QToolBar *panel = addToolBar(QStringLiteral("ToolPanel"));
    panel->setObjectName(QStringLiteral("ToolPanel"));
    panel->setMovable(false);
    panel->setFloatable(false);
    panel->setFixedHeight(25 + 6);
    auto button = [&](const char *name, const char *caption, const char *hint) {
        auto *b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        // Clicked, never the field that keys go to: a Space meant for a window must not end the program.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QString::fromUtf8(hint));
        b->setFixedHeight(25);
        panel->addWidget(b);
        return b;
    };
    // "Ende" also names the end of a QSO or an event: the program's exit has a key of its own.
    auto *terminate = button("TerminateBtn", "Programmende", "TARNWICK verlassen");
    connect(terminate, &QPushButton::clicked, this, &QWidget::close);
    auto *exitBtn = button("ExitBtn", "Schliessen", "Aktives Fenster schliessen");
    connect(exitBtn, &QPushButton::clicked, this, [this] {
        if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow())
            sub->close();
        else
            close();
    });
    m_printBtn = button("PrintBtn", "Drucken", "Drucken");
    connect(m_printBtn, &QPushButton::clicked, this, [] { PostToActiveForm(MsgActiveFormCommand, 3, 0); });
    auto *qso = button("QSOWindowButton", "QSO", "QSO eingeben");
    connect(qso, &QPushButton::clicked, this, [] { QsoSeam().OpenQSOEntryWindow(QString()); });
    m_internetBtn = button("InternetConnectStatus", "Disconnected", "");
    m_callbookBtn = button("inetCallbookButton", "Callbook", "");
    connect(m_callbookBtn, &QPushButton::clicked, this, [this] {
        OpenExternalLink(
            QUrl(QString(InternetCallbookURL).replace(QLatin1String("%s"), ProgramValues().CurrentCallSign)));
    });

    m_rotorPanel = new QWidget(panel);
    m_rotorPanel->setObjectName(QStringLiteral("RotorPanel"));
    m_rotorPanel->setToolTip(QStringLiteral("Kann durch ziehen verschoben werden (Umsch+Linke Maustaste)"));
    auto *rl = new QHBoxLayout(m_rotorPanel);
    rl->setContentsMargins(4, 0, 0, 0);
    auto *rotorLabel = new QLabel(QStringLiteral("Rotor:"), m_rotorPanel);
    rotorLabel->setObjectName(QStringLiteral("RotorLabel"));
    m_rotorEdit = new QLineEdit(m_rotorPanel);
    m_rotorEdit->setObjectName(QStringLiteral("RotorEdit"));
    m_rotorEdit->setMaxLength(4);
    m_rotorEdit->setFixedWidth(40);
    auto *spin = new QWidget(m_rotorPanel);
    spin->setObjectName(QStringLiteral("SpinButton1"));
    auto *sl = new QHBoxLayout(spin);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    auto *down = new QToolButton(spin);
    down->setArrowType(Qt::LeftArrow);
    auto *up = new QToolButton(spin);
    up->setArrowType(Qt::RightArrow);
    for (QToolButton *arrow : {down, up})
        arrow->setFocusPolicy(Qt::NoFocus);
    sl->addWidget(down);
    sl->addWidget(up);
    connect(down, &QToolButton::clicked, this, [] { StationSeam().RotorTurnManual(QLatin1Char('L')); });
    connect(up, &QToolButton::clicked, this, [] { StationSeam().RotorTurnManual(QLatin1Char('R')); });
    rl->addWidget(rotorLabel);
    rl->addWidget(m_rotorEdit);
    rl->addWidget(spin);
    connect(m_rotorEdit, &QLineEdit::editingFinished, this, &TMainForm::RotorEditExit);
    m_rotorPanel->installEventFilter(this);
    rotorLabel->installEventFilter(this);
    // The panel floats over the tool panel where the operator dragged it; the rotor control shows it.
    m_rotorPanel->adjustSize();
    m_rotorPanel->move(640, 0);
    m_rotorPanel->hide();
}

void TMainForm::buildStatusPanels()
{
    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("StatusPanel"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(25);
    m_statusLine = new QLabel(status);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_secondStatusLine = new QLabel(status);
    m_secondStatusLine->setObjectName(QStringLiteral("SecondSatusLine"));
    m_secondStatusLine->setFixedWidth(262);
    status->addWidget(m_statusLine, 1);
    status->addPermanentWidget(m_secondStatusLine);
}

QAction *TMainForm::MenuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

QMenu *TMainForm::Menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

int TMainForm::MdiChildCount() const
{
    return int(m_mdiArea->subWindowList().size());
}

void TMainForm::AddMdiChild(QWidget *form)
{
    // The size the window asked for, or more when its content needs more once shown (in its own font),
    // within the area; a stored place, read before or after, wins and is the frame's.
    // A window already here comes to the front; joining again would leave its old frame empty.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        frame && frame->widget() == form && frame->mdiArea() == m_mdiArea) {
        BringWindowToFront(form);
        return;
    }
    QString stored = TakePendingWindowPos(form);
    const QSize asked = form->testAttribute(Qt::WA_Resized) ? form->size() : QSize();
    // While the active window is maximised the new one comes up maximised too, as MDI windows do; it is
    // first sized and placed in its normal state, where it stands once restored.
    const QPointer<QMdiSubWindow> active = m_mdiArea->activeSubWindow();
    const bool maximised = active && active->isVisible() && active->isMaximized();
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(form);
    // A place the window restores while it is first shown is kept until the frame is sized.
    SetJoiningMdiArea(sub, true);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself (its Close button) leaves no empty frame behind.
    connect(form, &QObject::destroyed, sub, &QObject::deleteLater);
    // The frame's own Close takes Ctrl+W on this platform, where the main menu has it for the log
    // view choice: two owners of one key leave it doing nothing. The frame keeps Ctrl+F4.
    if (QMenu *frameMenu = sub->systemMenu())
        for (QAction *action : frameMenu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0)
                action->setShortcuts(keys);
        }
    form->show();
    sub->show();
    const QSize wanted = form->sizeHint().expandedTo(asked);
    const QSize frame = sub->size() - form->size();
    const QSize room = m_mdiArea->viewport()->size();
    sub->resize((wanted + frame).boundedTo(room));
    const QRect placed = sub->geometry();
    sub->move(std::max(0, std::min(placed.x(), room.width() - placed.width())),
              std::max(0, std::min(placed.y(), room.height() - placed.height())));
    SetJoiningMdiArea(sub, false);
    if (const QString late = TakePendingWindowPos(form); !late.isEmpty())
        stored = late;
    if (!stored.isEmpty())
        ApplyWindowPos(form, stored);
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    if (maximised && !(sub->windowState() & Qt::WindowMinimized)) {
        // One child is maximised at a time: the one before goes back to its place behind.
        if (active && active != sub)
            active->showNormal();
        SetMaximisedWithTheArea(sub);
        sub->showMaximized();
    }
    m_mdiArea->setActiveSubWindow(sub);
}

void TMainForm::FormCreate()
{
    if (QAction *relay = MenuAction(QStringLiteral("RELAYD")))
        relay->setVisible(true);
    ProgramValues().MainWindowHandle = this;
    const QString dir = ProgramDir();
    // The "INI" folder, the older version's settings file taken over, and the delivered files.
    QStringList notCopied;
    QStringList causes;
    PrepareProgramFolder(&notCopied, &causes);
    if (!notCopied.isEmpty()) {
        m_missingDeliveredFile = dir + notCopied.constFirst();
        m_missingDeliveredCause = causes.value(0);
    }

    ProgramValues().ProgramVersion = QStringLiteral("5.6b");
    Initialized = false;
    ProgramValues().ShortDateFormatCopy = QLocale().dateFormat(QLocale::ShortFormat).left(20);
    SetDateFormats();
    ActiveFormChangeHook() = [this] { UpdateMenuItemsintern(); };
    ProgressWindowJoin() = [this](QWidget *form) { AddMdiChild(form); };
    SetInternetStatusDisplay([this](int state) { SetInternetState(state); });

    EnsureSettingsIni();
    TTNKINI &ini = SettingsIni();

    QPalette red = m_secondStatusLine->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_secondStatusLine->setPalette(red);
    ShellState().SecondStatusPanel = m_secondStatusLine;

    m_desktopIni = new TDeskTopINI(this);
    m_desktopIni->SetSection(QStringLiteral("Default"));
    m_desktopIni->SetGroup(QStringLiteral("DESKTOP"));
    m_desktopIni->ReadIni();

    InternetCallbookURL = ini.ReadString(QStringLiteral("Callbook-CD"), QStringLiteral("FirstInternetCB"),
                                         QStringLiteral("HAMCALL")) == QLatin1String("HAMCALL")
                              ? QStringLiteral("https://hamcall.net/cgi-bin/do_hamcallexe/%s")
                              : QStringLiteral("https://www.qrz.com/db/%s");

    SaveDesktopAtExit = ini.ReadBoolDef(kCommon, QStringLiteral("SaveDeskTop"), false);
    if (QAction *a = MenuAction(QStringLiteral("SaveDesktopatExit")))
        a->setChecked(SaveDesktopAtExit);

    const QString zeroPrint = ini.ReadString(kCommon, QStringLiteral("ZeroPrint"));
    ProgramValues().PrintSlashedZero = false;
    if (!zeroPrint.isEmpty()) {
        ProgramValues().PrintSlashedZero =
            NthWord(1, zeroPrint, QStringLiteral(",")).trimmed() == QLatin1String("1");
        ProgramValues().SlashedZeroChar = StrToIntLoose(NthWord(2, zeroPrint, QStringLiteral(",")));
    }

    int language = ini.ReadInteger(kCommon, QStringLiteral("Language"), -1);
    if (language <= -1)
        language = -1;
    TTKDictionary *dictionary = LoadDictionary(language, dir + QStringLiteral("TARNWIK5.MLD"));
    connect(dictionary, &TTKDictionary::LanguageChanged, this, &TMainForm::LanguageChanged,
            Qt::UniqueConnection);
    ProgramValues().LanguageName = dictionary->LanguageName().left(15);
    applyQtLanguage(ProgramValues().LanguageName);
    TranslateWindow(this);

    const QString packet = QStringLiteral("Packet");
    ShellState().DXSoundSettings.Needed = ini.ReadString(packet, QStringLiteral("DX-Sound_Needed"));
    ShellState().DXSoundSettings.NeededFile = ini.ReadString(packet, QStringLiteral("DX-Sound_Needed_File"));
    ShellState().DXSoundSettings.New = ini.ReadString(packet, QStringLiteral("DX-Sound_New"));
    ShellState().DXSoundSettings.NewFile = ini.ReadString(packet, QStringLiteral("DX-Sound_New_File"));
    ShellState().DXSoundSettings.Worked = ini.ReadString(packet, QStringLiteral("DX-Sound_Worked"));
    ShellState().DXSoundSettings.WorkedFile = ini.ReadString(packet, QStringLiteral("DX-Sound_Worked_File"));
    ShellState().DXSoundSettings.All = ini.ReadString(packet, QStringLiteral("DX-Sound_All"));
    ShellState().DXSoundSettings.AllFile = ini.ReadString(packet, QStringLiteral("DX-Sound_All_File"));
    ShellState().DXSoundSettings.SoundPath = ini.ReadString(packet, QStringLiteral("SoundPath"));
    if (!ShellState().DXSoundSettings.SoundPath.isEmpty() &&
        !ShellState().DXSoundSettings.SoundPath.endsWith(QLatin1Char('/')))
        ShellState().DXSoundSettings.SoundPath += QLatin1Char('/');

    ProgramValues().CWProgramFolder = ini.ReadString(QStringLiteral("CWType"), QStringLiteral("CWDIR"));
    ProgramValues().TrueTTYProgramFolder = ini.ReadString(QStringLiteral("TrueTTY"), QStringLiteral("CWDIR"));

    if (ProgramValues().VUZCWMessageId == 0)
        ProgramValues().VUZCWMessageId = registerWindowMessage(QStringLiteral("VUZ_CW"));
    if (ProgramValues().CwTypeMessageId == 0)
        ProgramValues().CwTypeMessageId = registerWindowMessage(QStringLiteral("CwType_Message"));

    if (StationSeam().DetectPSKProgram())
        ini.WriteString(kCommon, QStringLiteral("PSK"), PSKProgramName());
    else
        PSKProgramName() = ini.ReadString(kCommon, QStringLiteral("PSK"));
    if (!PSKProgramName().isEmpty()) {
        const QString s = PSKProgramName();
        ProgramValues().PSKExchange.WarnforCall =
            ini.ReadBoolDef(s, QStringLiteral("WarnforCall"), ProgramValues().PSKExchange.WarnforCall);
        ProgramValues().PSKExchange.SetName =
            ini.ReadBoolDef(s, QStringLiteral("SetName"), ProgramValues().PSKExchange.SetName);
        ProgramValues().PSKExchange.SetCall =
            ini.ReadBoolDef(s, QStringLiteral("SetCall"), ProgramValues().PSKExchange.SetCall);
        ProgramValues().PSKExchange.GetTXFromPSK =
            ini.ReadBoolDef(s, QStringLiteral("GetTXFromPSK"), ProgramValues().PSKExchange.GetTXFromPSK);
    }

    RotorTypeSet = !ini.ReadString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type")).isEmpty();
    TransceiverTypeSet =
        !ini.ReadString(QStringLiteral("Transceiver"), QStringLiteral("Transceiver_Type")).isEmpty();
    const int rotorLeft = ini.ReadInteger(QStringLiteral("Rotor"), QStringLiteral("Left"), 0);
    if (rotorLeft > 0)
        m_rotorPanel->move(rotorLeft, m_rotorPanel->y());
    ShellState().RotorAzimuthEdit = m_rotorEdit;
    RotorAutoStart = ini.ReadBoolDef(QStringLiteral("Rotor"), QStringLiteral("AutoStart"), false);
    TransceiverAutoStart = ini.ReadBoolDef(QStringLiteral("Transceiver"), QStringLiteral("AutoStart"), false);
}

void TMainForm::customEvent(QEvent *event)
{
    if (auto *m = tnk::messages::MessageEvent::from(event)) {
        if (m->message() == MsgProgramCommand)
            HandleCommandMessage(m->wParam(), m->lParam());
        else if (ProgramValues().CwTypeMessageId != 0 &&
                 m->message() == uint(ProgramValues().CwTypeMessageId))
            BroadcastPostMessage(MsgCWProgram, m->wParam() & 0xFFFF, m->lParam());
        return;
    }
    QMainWindow::customEvent(event);
}

void TMainForm::HandleCommandMessage(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 2)
        DeferredStart();
    else if (code == 29)
        StartupServices().ContinueWizard(lParam);
    else if (code == 31 && StationSeam().IsICOMControl())
        StationSeam().TransExecuteNextFunction();
    // Every other code is not the main window's.
}

void TMainForm::DeferredStart()
{
    TStartupServices &db = StartupServices();
    TTNKINI &ini = SettingsIni();
    bool outcome = false;
    std::exception_ptr error;
    // What the start is doing, for the message of a failure: it names the step with the file.
    QString step, errorStep;
    // The operator may close the program while it starts: the window is gone after the events.
    const QPointer<TMainForm> self(this);
    // A settings file that cannot be written (a full disk) stops no database from opening: the step has
    // done its work when its write fails, and the start goes on to say why at its end.
    const auto opened = [&](const std::function<bool()> &open) {
        try {
            return open();
        } catch (const tnk::profile::WriteError &) {
            if (!error) {
                error = std::current_exception();
                errorStep = step;
            }
            return true;
        }
    };
    try {
        QApplication::processEvents();
        if (!self)
            return;
        if (!m_missingDeliveredFile.isEmpty()) {
            db.FatalError(
                FormatPattern(TranslateText(QStringLiteral("Die Datei %s kann nicht angelegt werden: %s")),
                              {QDir::toNativeSeparators(m_missingDeliveredFile), m_missingDeliveredCause}));
            return;
        }
        step = QStringLiteral("Statistik-Datenbank öffnen");
        try {
            outcome = opened([&] { return db.OpenStatDB(QString(), false); });
        } catch (...) {
            outcome = false; // before there is an outcome: a failed start
            throw;
        }
        step = QStringLiteral("Länder-Datenbank öffnen");
        if (outcome)
            outcome = opened([&] {
                return db.OpenCtryDB(ini.ReadString(kCommon, QStringLiteral("CTRYDB")).left(80), false);
            });
        step = QStringLiteral("Log-Datenbank öffnen");
        if (outcome) {
            db.DisconnectLogDB();
            outcome = opened([&] {
                return db.OpenLogDB(ini.ReadString(kCommon, QStringLiteral("LOGDB")).left(80), false);
            });
        }
        if (outcome) {
            // The language goes to the country database before the desktop's windows open: they read
            // it from there, and a log view that reads as it scrolls holds the country database's
            // read lock, on which this write would wait.
            m_databasesOpened = true;
            step = QStringLiteral("Sprache an die Länder-Datenbank übergeben");
            try {
                db.SetCtryLanguage(ProgramValues().LanguageName);
            } catch (const std::exception &) {
                // the names stay in the language the country database held; the windows still open
                if (!error) {
                    error = std::current_exception();
                    errorStep = step;
                }
            }
            m_desktopIni->RestoreWindowPos(this);
            step = QStringLiteral("Oberfläche wiederherstellen");
            if (OpenDesktop)
                OpenDesktop();
            step = QStringLiteral("Rotor und Transceiver starten");
            if (RotorAutoStart) {
                StationSeam().EnsureRotorControl();
                if (!StationSeam().RotorIsConnected())
                    StationSeam().RotorStart();
            }
            if (TransceiverAutoStart && StationSeam().TransControlExists())
                StationSeam().TransControlStart();
            step = QStringLiteral("Internet-Status und Spot-Töne");
            db.StartInternetStatusCheck();
            ClusterSeam().LoadDXSoundSettings();
        }
    } catch (const TFatalExit &) {
        throw; // the fatal message was shown; the program is ending
    } catch (...) {
        if (!error) {
            error = std::current_exception();
            errorStep = step;
        }
    }

    if (!outcome) {
        db.FatalError(TranslateText(QStringLiteral("Intialization failed")));
        return;
    }
    QApplication::processEvents();
    if (!self)
        return;
    ReleaseSplashScreen();
    Initialized = true;
    SetCommandsEnabled(true);
    SetHelpFile(false);
    UpdateMenuItems();
    if (StatsSeam().StatConflictsPending())
        StatsSeam().ShowStatConflictsDialog();
    QApplication::processEvents();
    if (!self)
        return;
    ClusterSeam().TCPStartAutostartServers();
    if (error)
        ShowProgramException(error, errorStep);
    emit Started();
}

void TMainForm::SetCommandsEnabled(bool on)
{
    menuBar()->setEnabled(on);
    for (QToolBar *bar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        bar->setEnabled(on);
}

bool TMainForm::CommandsEnabled() const
{
    return menuBar()->isEnabled();
}

void TMainForm::LanguageChanged()
{
    TranslateWindow(this);
    // Windows outside the main window (the help, a free-standing window) change with it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            TranslateWindow(w);
    // The status line is written by code, not kept as a native text: it is written anew.
    ShowHint();
    if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow(); sub && sub->isMaximized()) {
        sub->showNormal();
        sub->showMaximized();
    }
    SetDateFormats();
    SetHelpFile(true);
    QslSeam().FreeQSLAction();
    if (TTKDictionary *d = Dictionary())
        ProgramValues().LanguageName = d->LanguageName().left(15);
    applyQtLanguage(ProgramValues().LanguageName);
    try {
        StartupServices().SetCtryLanguage(ProgramValues().LanguageName);
    } catch (const std::exception &e) {
        // Every other text has followed the language (and the windows after this one still do): only
        // the country names stay as they were, which the operator is told.
        ShowErrorMessage(
            FormatPattern(TranslateText(QStringLiteral(
                              "Die Länder-Datenbank nennt die Länder weiter in der bisherigen Sprache: %s")),
                          {QString::fromUtf8(e.what())}),
            this);
    }
    menuBar()->update();
}

void TMainForm::SetHelpFile(bool warn)
{
    if (!Initialized)
        return;
    // The dictionary names the help of each language; a name it does not translate is the native help.
    const QString translated = TranslateText(QStringLiteral("TnkHLPFile"));
    QString folder = LanguageHelpFolder(ProgramDir() + QStringLiteral("help"), translated);
    if (const QString delivered = LanguageHelpFolder(deliveredHelpFolder(), translated);
        !QFileInfo(folder).isDir() && !deliveredHelpFolder().isEmpty() && QFileInfo(delivered).isDir())
        folder = delivered;
    const int language = Dictionary() ? Dictionary()->Language() : -1;
    if (!QFileInfo(folder).isDir() && warn && language < 5)
        ShowInfoMessage(
            TranslateText(QStringLiteral("Language Files for the selected Language are not installed !")) +
                QStringLiteral("\n\n") + TranslateText(QStringLiteral("Please download them from:")) +
                QStringLiteral("\n\n  ") + ProgramWebAddress,
            this);
    if (HtmlHelpViewer())
        HtmlHelpViewer()->SetHelpFile(folder.left(255));
}

void TMainForm::SetDateFormats()
{
    // Qt takes its formats from the locale, which always has both; nothing to fill in.
    if (ProgramValues().ShortDateFormatCopy.isEmpty())
        ProgramValues().ShortDateFormatCopy = QStringLiteral("dd.MM.yyyy");
}

void TMainForm::UpdateMenuItemsintern()
{
    if (!Initialized)
        return;
    for (const char *n : {"HamScopeItem", "TrueTTYItem", "MixWmnu"}) {
        if (QAction *a = MenuAction(QString::fromLatin1(n)))
            a->setChecked(false);
    }
    const QString psk = PSKProgramName();
    const char *checked = psk == QLatin1String("HamScope")  ? "HamScopeItem"
                          : psk == QLatin1String("MixW")    ? "MixWmnu"
                          : psk == QLatin1String("TrueTTY") ? "TrueTTYItem"
                                                            : nullptr;
    if (checked)
        MenuAction(QString::fromLatin1(checked))->setChecked(true);

    const bool children = MdiChildCount() > 0;
    const quint16 caps = ProgramValues().ActiveFormCapabilities;
    auto enable = [this](const char *name, bool on) {
        if (QAction *a = MenuAction(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    enable("FileCloseItem", children);
    enable("FileSaveItem", caps & fcSave);
    enable("FileSaveAsItem", caps & fcSaveAs);
    enable("FileOpenItem", caps & fcOpen);
    enable("FileOpenNew", caps & fcNew);
    enable("Preview", caps & fcPreview);
    enable("Drucken", caps & fcPrint);
    m_printBtn->setEnabled(caps & fcPrint);
    enable("WindowOptMnu", (caps & fcOptions) && children);
    if (QMenu *window = Menu(QStringLiteral("Windowmnu")))
        window->menuAction()->setEnabled(children);
    for (const char *n :
         {"CutItem", "CopyItem", "PasteItem", "WindowTileItem", "WindowArrangeItem", "WindowMinimizeItem"})
        enable(n, children);
    enable(
        "PacketProgMnu",
        !SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("AGW_PacketProgram")).isEmpty());
    menuBar()->update();
}

void TMainForm::UpdateMenuItems()
{
    UpdateMenuItemsintern();
    SetHelpFile(false);
    if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow(); sub && sub->isMaximized()) {
        sub->showNormal();
        sub->showMaximized();
    }
}

void TMainForm::ShowHint(const QString &hint)
{
    if (!hint.isEmpty()) {
        m_statusLine->setText(hint);
        return;
    }
    const qint32 qsos = DBFormExists() ? DBForm().QSORowCount : 0;
    const qint32 calls = DBFormExists() ? DBForm().CallBookRowCount : 0;
    m_statusLine->setText(
        FormatPattern(TranslateText(QStringLiteral("NROFLOGRECS")),
                      {QString::number(qsos), QString::number(calls), LogDBState().LogDBFileName}) +
        QStringLiteral(" DB-Version=") + MenuTargets().LogDBVersion());
}

void TMainForm::CloseLogDB()
{
    m_desktopIni->SetSection(QStringLiteral("Default"));
    if (SaveDesktop)
        SaveDesktop();
    CloseAllButMainWindow(*this);
    if (DBFormExists()) {
        DBForm().CloseLogDB();
        DBForm().MTNKDB->Close();
    }
}

void TMainForm::ReopenLogDB()
{
    CheckDatabaseChanged();
    DBForm().Connect(SettingsIni());
    if (OpenDesktop)
        OpenDesktop();
}

void TMainForm::RotorEditExit()
{
    bool valid = false;
    const int azimuth = m_rotorEdit->text().trimmed().toInt(&valid);
    if (!valid)
        return;
    StationSeam().EnsureRotorControl();
    StationSeam().RotorTurnTo(FormatLongPicture(QStringLiteral("@##"), azimuth));
}

void TMainForm::SetInternetState(int state)
{
    const QString text =
        TranslateText(state == 1 ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    m_internetBtn->setFixedWidth(m_internetBtn->fontMetrics().horizontalAdvance(text) + 32);
    m_internetBtn->setText(text);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Shift and the left button drag the rotor panel along the tool panel.
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (mouseEvent && (watched == m_rotorPanel || watched->parent() == m_rotorPanel)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier)) {
                m_rotorDragOffset = int(m_rotorPanel->mapFromGlobal(mouse->globalPosition().toPoint()).x());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_rotorDragOffset >= 0) {
                const QPoint at =
                    m_rotorPanel->parentWidget()->mapFromGlobal(mouse->globalPosition().toPoint());
                m_rotorPanel->move(qMax(0, at.x() - m_rotorDragOffset), m_rotorPanel->y());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_rotorDragOffset >= 0) {
                m_rotorDragOffset = -1;
                SettingsIni().WriteInteger(QStringLiteral("Rotor"), QStringLiteral("Left"),
                                           m_rotorPanel->x());
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FollowActiveChild()
{
    if (m_following) {
        m_followAgain = true;
        return;
    }
    m_following = true;
    // A step that moves the activation itself (a box it shows, a window it brings up) is followed once
    // it is over; a few rounds settle any such chain.
    for (int round = 0; round < 4; ++round) {
        m_followAgain = false;
        // Another window of the program in front (a box, a dialog, a window of its own) takes the
        // activation from the child; with none at all (the program behind another one), a menu or a
        // list that pops up, or a window gone meanwhile (or now a child itself), it stays.
        const QWidget *front = QApplication::activeWindow();
        const bool here =
            !front || front->window() == this || front->windowType() == Qt::Popup || !front->isVisible();
        QMdiSubWindow *sub = here ? m_mdiArea->activeSubWindow() : nullptr;
        QWidget *child = sub ? sub->widget() : nullptr;
        if (child != m_toldActive || here != m_toldHere) {
            const QPointer<QWidget> before = m_toldActive;
            m_toldActive = child;
            m_toldHere = here;
            if (auto *form = qobject_cast<TTNKFormBase *>(before.data()))
                form->Deactivated();
            if (auto *form = qobject_cast<TTNKFormBase *>(child)) {
                form->Activated();
            } else if (here) {
                ProgramValues().ActiveFormCapabilities = 0; // a window of no capabilities, or none at all
                UpdateMenuItemsintern();
            }
        }
        if (!m_followAgain)
            break;
    }
    m_following = false;
}

void TMainForm::changeEvent(QEvent *event)
{
    // A free window of the program (a box, a dialog, the export choice) takes the activation from the
    // child in front and gives it back when it closes.
    if (event->type() == QEvent::ActivationChange)
        FollowActiveChild();
    QMainWindow::changeEvent(event);
}

bool TMainForm::FormCloseQuery()
{
    ProgramValues().ProgramClosing = true;
    try {
        TTNKINI &ini = SettingsIni();
        ini.WriteInteger(kCommon, QStringLiteral("Language"), Dictionary() ? Dictionary()->Language() : -1);
        ini.WriteBool(kCommon, QStringLiteral("SaveDeskTop"), SaveDesktopAtExit);
        ini.WriteInteger(QStringLiteral("Rotor"), QStringLiteral("Left"), m_rotorPanel->x());
    } catch (...) {
        // closing never fails over the settings file
    }
    return true;
}

void TMainForm::FormClose()
{
    ProgramValues().ProgramClosing = true;
    // A settings file that cannot be written (a full disk) stops nothing else of the closing: what it
    // would have kept is lost, the rest is released, and the first such failure is told at the end.
    std::exception_ptr unsaved;
    const auto saving = [&unsaved](const std::function<void()> &save) {
        try {
            save();
        } catch (const tnk::profile::WriteError &) {
            if (!unsaved)
                unsaved = std::current_exception();
        }
    };
    if (ClusterSeam().TCPControllerExists())
        ClusterSeam().TCPStopAllConnections();
    if (SaveDesktopAtExit) {
        m_desktopIni->SetSection(QStringLiteral("Default"));
        if (SaveDesktop)
            saving(SaveDesktop);
    }
    QslSeam().FreeQSLAction();
    saving([this] { m_desktopIni->StoreWindowPos(this); });
    StationSeam().FreeTransControl();
    if (unsaved)
        std::rethrow_exception(unsaved);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    FormCloseQuery();
    try {
        FormClose();
    } catch (...) {
        ShowProgramException(std::current_exception());
    }
    m_closed = true;
    m_mdiArea->closeAllSubWindows();
    // Free windows (the report window, the help) go with the main window: the program ends with it.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !qobject_cast<QMenu *>(window))
            window->close();
    event->accept();
}

void TMainForm::FormDestroy()
{
    ActiveFormChangeHook() = nullptr;
    ProgressWindowJoin() = nullptr;
    SetInternetStatusDisplay(nullptr);
    try {
        StartupServices().FreeReferenceLists();
        ClusterSeam().FreeInternetDXSpot();
        StationSeam().CloseTransceiverTrace();
    } catch (...) {
        qCWarning(lcCoreShell) << "TMainForm::FormDestroy: unknown error";
    }
}

TShellState &ShellState()
{
    static TShellState state;
    return state;
}
