/*
 * Leads the operator through printing the QSL cards of the QSOs in the print selection group. The
 * controller makes one page per index; pages pass data on through its named values ("Report",
 * "FromPRT1") and choose the way with ForcedIndex and the result given to done. The print page is
 * the one that is not modal: it opens a group view of the selection beside itself and hands its
 * print and mark commands to that view. The controller keeps the pointer to the view, so that it
 * is closed with the wizard.
 */
#include "qsl/ui/qsl_print_wizard.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "logview/ui/log_view_window.h"
#include "qsl/logging.h"
#include "qsl/qsl_print_selection.h"
#include "qso/qso_groups.h"
#include "stats/ui/qso_selection_page.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const QString &key)
{
    return TranslateText(key);
}

// Translated at each call, so a title built after a change of language comes out in the new one.
QString Caption()
{
    return TranslateText(QStringLiteral("Assistent für das Drucken von QSL-Karten"));
}

// Read from the settings each time; ChooseReport writes the same key, so a template picked once is
// offered again by the next wizard.
QString ReportSetting()
{
    return SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("QSL_Card_Report"));
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The frame a window has in the main window's client area, or the window itself when it stands alone.
QWidget *FrameOf(QWidget *window)
{
    // A window in the MDI area has its QMdiSubWindow as parent. Moves and sizes must go to that
    // frame, as moving the inner widget would only shift it inside the frame.
    QWidget *parent = window->parentWidget();
    return parent && qobject_cast<QMdiSubWindow *>(parent) ? parent : window;
}

// The room of the frames: the client area in its own coordinates for a window in it, else the main
// window's client area on the screen (the screen when there is none).
QRect ClientArea(QWidget *window)
{
    // Subwindows are placed relative to the area's viewport, so this rectangle starts at 0, 0 and
    // not at a screen position.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(FrameOf(window)))
        if (QMdiArea *area = sub->mdiArea())
            return QRect(QPoint(0, 0), area->viewport()->size());
    // A window standing alone is placed in screen coordinates, hence the mapping to global.
    if (auto *main = qobject_cast<QMainWindow *>(ProgramValues().MainWindowHandle))
        if (QWidget *client = main->centralWidget())
            return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    // Without a main window the room is a fixed 1024 by 768 pixels.
    return QRect(0, 0, 1024, 768);
}

} // namespace

// ---- controller ---------------------------------------------------------------------------------

TQSLPrintWizardController::~TQSLPrintWizardController()
{
    // The QPointer is null when the operator has already closed and destroyed the view, so only a
    // view still there is closed.
    if (GroupView)
        GroupView->close();
}

// Leaves either a new form in Page or, for page 0 with an empty print selection, just the result
// wrOK, so that this step passes without a window. An index outside 0 to 3 adds nothing to what
// the base does.
void TQSLPrintWizardController::CreatePage(int index)
{
    TAbstractWizardCtrl::CreatePage(index);
    switch (index) {
    case 0:
        if (QSOGroups().CountQSOs(GroupIdQSLPrint) >= 1)
            Page = new TWIZQSLPrtForm;
        else
            PageResult = wrOK; // nothing selected yet: straight to the selection
        break;
    case 1:
        Page = new TWIZQSLPrt1Form;
        break;
    case 2: {
        auto *page = new TWIZQSLPrt2Form;
        Page = page;
        // A page of its own inside the main window, beside the group view, while the wizard waits.
        if (TMainForm *main = MainForm()) {
            // The page gets its frame before Place runs, because Place takes its coordinates from
            // whether the page sits in a QMdiSubWindow.
            main->AddMdiChild(page);
            page->Place();
        }
        break;
    }
    case 3:
        Page = new TWIZQSLPrt3Form;
        break;
    default:
        break;
    }
}

// ---- page 0 -------------------------------------------------------------------------------------

TWIZQSLPrtForm::TWIZQSLPrtForm(QWidget *parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("WIZQSLPrtForm"));
    BackBtn()->hide();
    HelpBtn()->hide();
    auto *layout = new QVBoxLayout(Content());
    m_message = new QLabel(Content());
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message, 1);
    auto *show = Button(Panel3(), "ShowBtn", QStringLiteral("Anzeigen"));
    // The cast relies on the base class laying out Panel3 with a QHBoxLayout.
    static_cast<QHBoxLayout *>(Panel3()->layout())->insertWidget(1, show);
    // ForcedIndex has to be set before done hands control back. Page 1 is skipped and "FromPRT1"
    // stays empty, so the print page collects nothing anew.
    connect(show, &QPushButton::clicked, this, [this] {
        if (Controller)
            Controller->ForcedIndex = 2; // the print page with the selection as it is
        done(wrOK);
    });
}

// The QSOs are counted at each activation, so the number is right when the operator comes back to
// this page.
void TWIZQSLPrtForm::FormActivate()
{
    setWindowTitle(Caption() + u' ' + T(QStringLiteral("Noch gewählte QSOs vorhanden")));
    m_message->setText(
        T(QStringLiteral("Es sind bereits %d QSOs zum Drucken gewählt"))
            .replace(QStringLiteral("%d"), QString::number(QSOGroups().CountQSOs(GroupIdQSLPrint))) +
        u'\n' + T(QStringLiteral("Wenn Sie diese ansehen wollen, so drücken Sie 'Anzeigen' sonst 'Weiter'")));
    // The print page fills the selection only when this value is "Y"; emptying it keeps a "Y" from
    // an earlier pass from replacing the QSOs already chosen.
    if (Controller)
        Controller->SetValue(QStringLiteral("FromPRT1"), QString());
}

// ---- page 2 -------------------------------------------------------------------------------------

TWIZQSLPrt2Form::TWIZQSLPrt2Form(QWidget *parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("WIZQSLPrt2Form"));
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(true);
    setWindowTitle(Caption() + QStringLiteral(": ") + T(QStringLiteral("QSL drucken und bearbeiten")));
    auto *layout = new QVBoxLayout(Content());
    auto *info = new QLabel(T(QStringLiteral("WIZQSLPRT2INFO")), Content());
    info->setObjectName(QStringLiteral("InfoMemo"));
    info->setWordWrap(true);
    layout->addWidget(info);
    // The page stays open beside the QSOs: a change of language writes its title and guide anew.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this, info] {
            // The page is the connection's context object, so the connection ends with it and the
            // captured label, owned by the page's content, is not used afterwards.
            setWindowTitle(Caption() + QStringLiteral(": ") + T(QStringLiteral("QSL drucken und bearbeiten")));
            info->setText(T(QStringLiteral("WIZQSLPRT2INFO")));
        });
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("1) QSL-Vorlage "), Content()), 0, 0);
    m_report = new QLineEdit(ReportSetting(), Content());
    m_report->setObjectName(QStringLiteral("ReportFile"));
    // The operator cannot type a path here; a new one comes through ChooseReport, which also
    // stores it in the settings and the controller.
    m_report->setReadOnly(true);
    grid->addWidget(m_report, 0, 1, 1, 2);
    auto *choose = Button(Content(), "ReportBtn", QStringLiteral("..."));
    connect(choose, &QPushButton::clicked, this, &TWIZQSLPrt2Form::ChooseReport);
    grid->addWidget(choose, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("gewählte QSO's"), Content()), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("alle  QSO's"), Content()), 1, 2);
    // One row of the table gives a label and two buttons. Index 0 of names and commands is the
    // button for the chosen QSOs, index 1 the one for all of them, so the two arrays must keep the
    // same order.
    struct TRow {
        const char *label;
        const char *text;
        const char *names[2];
        int commands[2];
    };
    const TRow rows[] = {
        {"2) Kontrollieren  ob OK und Drucken", "&Drucken", {"PrintSelBtn", "PrintAllBtn"}, {26, 3}},
        {"3) QSO Send setzen", "QSL-Send setzen", {"SentSelBtn", "SentAllBtn"}, {25, 24}}};
    // Grid rows 0 and 1 hold the template and the column heads, hence r + 2. For r = 1 and c = 0
    // the button is SentSelBtn with command 25, in row 3, column 1, under "gewählte QSO's".
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r].label), Content()), r + 2, 0);
        for (int c = 0; c < 2; ++c) {
            auto *b = Button(Content(), rows[r].names[c], QString::fromUtf8(rows[r].text));
            // Copied for the lambda to hold by value, as the table is gone once the constructor
            // returns.
            const int command = rows[r].commands[c];
            connect(b, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
            grid->addWidget(b, r + 2, c + 1);
        }
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    HelpBtn()->hide();
}

// Null when there is no controller or it is of another class; the callers test for that.
TQSLPrintWizardController *TWIZQSLPrt2Form::Wizard() const
{
    return dynamic_cast<TQSLPrintWizardController *>(Controller);
}

void TWIZQSLPrt2Form::showEvent(QShowEvent *event)
{
    TWizardForm::showEvent(event);
    Place();
    // Only the first show starts the page's work; later ones just put it back in its place.
    if (!m_shown) {
        m_shown = true;
        // The wait cursor set here is taken off by DeferredInit, so the two belong together.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Posted and not called, so that this show event is finished before the slow work begins.
        tnk::messages::post(this, MsgProgramCommand, 2, 0);
    }
}

void TWIZQSLPrt2Form::Place()
{
    QWidget *frame = FrameOf(this);
    const QRect client = ClientArea(this);
    // A maximized or minimized frame is brought back to normal first, as the position and size
    // below are meant for its normal state.
    if (frame->isMaximized() || frame->isMinimized())
        frame->showNormal();
    frame->move(client.left(), client.top() + 1);
    // A client height of 700 gives 620; one of 250 would give 170 and is raised to 200. The width
    // is left alone, since PlaceGroupView fills the room to the right of it.
    frame->resize(frame->width(), std::max(200, client.height() - 80));
}

// Sets up the report, collects the QSOs if page 1 asked for it, and only then opens the group
// view, so that the view finds the selection filled.
void TWIZQSLPrt2Form::DeferredInit()
{
    // The destructor gives the cursor back on each way out, the early return without a wizard
    // included.
    struct TCursor {
        ~TCursor()
        {
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
    } cursor;
    TQSLPrintWizardController *wizard = Wizard();
    if (!wizard)
        return;
    // RunCommand takes the template from this value and not from the edit field, so it must be set
    // before a button is used.
    wizard->SetValue(QStringLiteral("Report"), ReportSetting());
    m_report->setText(ReportSetting());
    if (wizard->GetValue(QStringLiteral("FromPRT1")) == QLatin1String("Y")) {
        try {
            SelectQSLPrintQSOs(MainConnection(), ProgramValues(), wizard->Store);
        } catch (const std::exception &e) {
            // The print selection stays empty, as it was emptied first.
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
        // Emptied after a failed collection too, so that the request is carried out once.
        wizard->SetValue(QStringLiteral("FromPRT1"), QString());
    }
    // Must be noted before GetGroupView, which sets both members when it makes a view. A view that
    // was there before may show old rows, so its Requery is forced; a new one is not.
    const bool existed = wizard->GroupViewCreated && wizard->GroupView;
    // The events let through may close the view (its close box, a posted close).
    const QPointer<QWidget> view = GetGroupView();
    m_started = true;
    QCoreApplication::processEvents();
    // The cast of a null pointer gives null, so a view closed in the meantime is passed over.
    if (auto *logView = qobject_cast<TLogViewWindow *>(view.data()))
        logView->Requery(existed);
}

// GroupViewCreated remembers that a view was made, while the QPointer empties itself when the view
// is destroyed. Flag set and pointer null therefore means that the operator closed it, and he is
// asked. A "no" leaves the flag set, so the next command asks again.
QWidget *TWIZQSLPrt2Form::GetGroupView()
{
    TQSLPrintWizardController *wizard = Wizard();
    if (!wizard)
        return nullptr;
    if (wizard->GroupViewCreated && !wizard->GroupView) {
        if (!AskYesNo(T(QStringLiteral("Sie haben das Fenster mit den QSO's geschlossen !")) +
                          QStringLiteral("\r\n\n") + T(QStringLiteral("Soll es wieder geöffnet werden ?")),
                      this))
            return nullptr;
        wizard->GroupViewCreated = false;
    }
    if (!wizard->GroupViewCreated) {
        wizard->GroupView = LogviewSeam().CreateNumberedGroupView(GroupIdQSLPrint, false);
        // If no view came back the flag stays false, and the next call tries again without the
        // question.
        wizard->GroupViewCreated = wizard->GroupView != nullptr;
        if (wizard->GroupView)
            tnk::messages::post(this, MsgProgramCommand, 1001, 0);
    }
    return wizard->GroupView;
}

// Code 1001 is this page's own, posted by GetGroupView to place the new view; the others belong to
// the base class.
void TWIZQSLPrt2Form::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 1001)
        PlaceGroupView();
    else
        TWizardForm::HandleProgramCommand(code, lParam);
}

void TWIZQSLPrt2Form::PlaceGroupView()
{
    TQSLPrintWizardController *wizard = Wizard();
    // Looked up again, because the view may have been closed between the posting of the message
    // and its arrival.
    QWidget *view = wizard ? wizard->GroupView.data() : nullptr;
    if (!view)
        return;
    // Beside the page, in the page's own coordinates: both in the client area, or both on the screen.
    QWidget *page = FrameOf(this);
    QWidget *frame = FrameOf(view);
    // The view stands alone while the page has a frame. It is taken into the client area as well,
    // or the two would be measured in different coordinates.
    if (frame == view && page != this)
        if (TMainForm *main = MainForm()) {
            main->AddMdiChild(view);
            // Adding the view gave it a frame, so the frame is looked up again before it is
            // placed.
            frame = FrameOf(view);
        }
    const QRect client = ClientArea(this);
    const QRect placed = page->geometry();
    // With the page at 0 and 400 wide in a client area of 1200, right() is 399, so the view starts
    // at 400 and is 1200 - 400 - 10 = 790 wide. In a narrow area the width does not fall below
    // 100.
    frame->setGeometry(placed.right() + 1, placed.top(), std::max(100, client.width() - placed.width() - 10),
                       placed.height());
    frame->show();
    view->show();
}

void TWIZQSLPrt2Form::ChooseReport()
{
    QString name =
        ChooseFileName(this, m_report->text(), QStringLiteral("Bericht Vorlagen (*.*)|*.RPT"), false);
    // An empty name leaves the field, the settings and the controller as they were.
    if (name.isEmpty())
        return;
    // RunCommand checks the name as a plain path, so quotation marks around it would make the file
    // seem absent.
    name.remove(u'"');
    m_report->setText(name);
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("QSL_Card_Report"), name);
    if (Controller)
        Controller->SetValue(QStringLiteral("Report"), name);
}

// Passes the command and the template to the group view, which does the work on its rows.
void TWIZQSLPrt2Form::RunCommand(int command)
{
    const QString report = Controller ? Controller->GetValue(QStringLiteral("Report")) : QString();
    // Tested at each command, as the file may have gone since it was chosen. A folder does not
    // count, and the commands that set QSOs sent need the template too.
    if (report.isEmpty() || !QFileInfo(report).isFile()) {
        ShowErrorMessage(T(QStringLiteral("Die Berichts-Vorlage %s existiert nicht"))
                             .replace(QStringLiteral("%s"), m_report->text()),
                         this);
        return;
    }
    // May ask whether a closed view is to come back; on "no" the command is dropped.
    if (QWidget *view = GetGroupView())
        LogviewSeam().RunLogViewCommand(view, command, report);
}

void TWIZQSLPrt2Form::done(int result)
{
    // The page stays open: the wizard goes on through the main window, which releases it.
    if (!Controller)
        return;
    // Retry means back: the index is set before ResumeWizard goes on with it.
    if (result == wrRetry)
        Controller->ForcedIndex = Controller->PreviousIndex;
    // A result other than retry or OK ends as cancel.
    ResumeWizard(result == wrRetry || result == wrOK ? result : wrCancel);
}

// ---- page 3 -------------------------------------------------------------------------------------

TWIZQSLPrt3Form::TWIZQSLPrt3Form(QWidget *parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("WIZQSLPrt3Form"));
    // Two buttons of its own end this page, so there is no way forward to offer.
    FwdBtn()->hide();
    auto *layout = new QVBoxLayout(Content());
    m_message = new QLabel(Content());
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message, 1);
    auto *finish = Button(Panel3(), "FinishBtn", QStringLiteral("&Fertigstellen"));
    auto *keep = Button(Panel3(), "KeepBtn", QStringLiteral("Beibehalten"));
    auto *buttons = static_cast<QHBoxLayout *>(Panel3()->layout());
    buttons->insertWidget(3, finish);
    buttons->insertWidget(4, keep);
    // Both buttons end the wizard with wrYes; the difference is that this one empties the print
    // selection first.
    connect(finish, &QPushButton::clicked, this, [this] {
        QSOGroups().ClearGroup(GroupIdQSLPrint);
        done(wrYes);
    });
    connect(keep, &QPushButton::clicked, this, [this] { done(wrYes); });
}

void TWIZQSLPrt3Form::FormActivate()
{
    setWindowTitle(Caption() + QStringLiteral(": ") + T(QStringLiteral("Noch gewählte QSOs vorhanden")));
    // The button names are quoted from their translated captions, with the "&" of the shortcut
    // taken out of the first so that it reads as on the button.
    m_message->setText(
        T(QStringLiteral("%d QSOs sind zum Drucken gewählt"))
            .replace(QStringLiteral("%d"), QString::number(QSOGroups().CountQSOs(GroupIdQSLPrint))) +
        u'\n' +
        T(QStringLiteral(
            "Wenn die QSL-Karten alle richtig gedruckt sind, so können Sie diese Auswahl löschen. "
            "Drücken Sie dazu ")) +
        u'"' + T(QStringLiteral("&Fertigstellen")).remove(u'&') + QStringLiteral("\"\r\n\n") +
        T(QStringLiteral("Wenn Sie später mit dem Drucken weiterfahren wollen, so drücken Sie ")) + u'"' +
        T(QStringLiteral("Beibehalten")) + u'"');
}

void RunQSLPrintWizard()
{
    // On the heap, because the print page is not modal and the wizard can outlive this call.
    auto *wizard = new TQSLPrintWizardController;
    // Set before Run, since the wizard may end inside Run; the pointer is not touched after it.
    wizard->FreeOnEnd = true;
    wizard->Run(0);
}
