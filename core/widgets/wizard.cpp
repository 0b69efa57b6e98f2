/*
 * Leads the user through a series of pages, with a controller that makes, shows and releases one
 * page at a time and moves an index by each page's result. Modal pages run inside the loop in Run.
 * A modeless page makes Run return; the page later calls ResumeWizard, which posts the
 * controller's address, and ContinueWizard takes such an address and goes on from there. Page and
 * controller point at each other, and the order in which these pointers are cleared decides which
 * of the two deletes the other.
 */
#include "core/widgets/wizard.h"

#include "core/base/program_environment.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Addresses of all controllers now alive, entered and removed by constructor and destructor.
QSet<const TAbstractWizardCtrl *> &LiveWizards()
{
    static QSet<const TAbstractWizardCtrl *> live;
    return live;
}

} // namespace

TAbstractWizardCtrl::TAbstractWizardCtrl()
{
    LiveWizards().insert(this);
}

TAbstractWizardCtrl::~TAbstractWizardCtrl()
{
    LiveWizards().remove(this);
    ReleasePage();
}

void TAbstractWizardCtrl::ContinueWizard(qintptr controller)
{
    auto *wizard = reinterpret_cast<TAbstractWizardCtrl *>(controller);
    // The wizard may have gone while the message was on its way, so the address is looked up
    // before it is used as a pointer.
    if (LiveWizards().contains(wizard))
        wizard->ContinueAfterPage();
}

void TAbstractWizardCtrl::ReleasePage()
{
    if (Page == nullptr)
        return;
    TWizardForm *page = Page;
    // Cleared before the delete: the page's destructor deletes a waiting controller if it still
    // finds itself in Page, and here the controller itself is doing the releasing.
    Page = nullptr;
    page->hide();
    delete page;
}

void TAbstractWizardCtrl::CreatePage(int index)
{
    Q_UNUSED(index);
    ReleasePage();
}

bool TAbstractWizardCtrl::IsModalPage(int index)
{
    Q_UNUSED(index);
    return true;
}

int TAbstractWizardCtrl::NextPageIndex(int index)
{
    Q_UNUSED(index);
    return ForcedIndex;
}

void TAbstractWizardCtrl::Run(int startIndex)
{
    PageIndex = startIndex;
    do {
        // Stays so when CreatePage leaves no page, since nothing else sets a result in that round.
        PageResult = wrAbort;
        CreatePage(PageIndex);
        // Reset after CreatePage, so only a jump asked for while the page is active counts.
        ForcedIndex = -1;
        if (Page != nullptr) {
            Page->Controller = this;
            Page->FormActivate();
            if (!IsModalPage(PageIndex)) {
                // Run returns here with the page still open; the flag tells the page's destructor
                // that no loop is left to look after the controller.
                m_waiting = true;
                Page->show();
                return;
            }
            // A page that stands among the main window's windows takes the focus its activation gives.
            Page->FocusFirstField();
            PageResult = ExecModalDialog(*Page);
            // A page closed without a wizard result (rejected) would otherwise show itself forever.
            if (PageResult == wrNone)
                PageResult = wrCancel;
        }
        PreviousIndex = PageIndex;
        // From page 2, wrOK leads to 3 and wrRetry to 1, while an index of 0 or more from
        // NextPageIndex overrides both. With any other result that does not end the wizard, the
        // same page is made again.
        const int next = NextPageIndex(PageIndex);
        if (next >= 0)
            PageIndex = next;
        else if (PageResult == wrOK)
            ++PageIndex;
        else if (PageResult == wrRetry)
            --PageIndex;
    } while (!Ends(PageResult));
    ReleasePage();
    // With FreeOnEnd set the controller is gone when Run returns, so neither this method nor its
    // caller may touch it afterwards.
    if (FreeOnEnd)
        delete this;
}

void TAbstractWizardCtrl::ContinueAfterPage()
{
    m_waiting = false;
    ReleasePage();
    if (Ends(PageResult)) {
        // Happens whatever FreeOnEnd says, so a controller with modeless pages must have been made
        // with new.
        delete this;
        return;
    }
    PreviousIndex = PageIndex;
    // The jump is read from ForcedIndex directly; NextPageIndex is not asked on this path.
    if (ForcedIndex >= 0)
        PageIndex = ForcedIndex;
    else if (PageResult == wrOK)
        ++PageIndex;
    else if (PageResult == wrRetry)
        --PageIndex;
    Run(PageIndex);
}

QString TAbstractWizardCtrl::GetValue(const QString &name) const
{
    const QString key = name.trimmed();
    for (const QString &line : Store) {
        const qsizetype eq = line.indexOf(u'=');
        // Names match without regard to case or surrounding spaces, and at most 255 characters of
        // the value are returned.
        if (eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(255);
    }
    return QString();
}

void TAbstractWizardCtrl::SetValue(const QString &name, const QString &value)
{
    const QString key = name.trimmed();
    for (qsizetype i = 0; i < Store.size(); ++i) {
        const qsizetype eq = Store[i].indexOf(u'=');
        if (eq >= 0 && Store[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // The old line is removed and the new one added at the end, so an empty value deletes
            // the entry.
            Store.removeAt(i);
            break;
        }
    }
    QString line = value;
    // An entry must stay on one line, so each line break character becomes a space.
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!line.isEmpty())
        Store.append(key + u'=' + line);
}

// ---------------------------------------------------------------------------

TWizardForm::TWizardForm(QWidget *parent)
    : TTNKDialogForm(parent), m_content(new QWidget(this)), m_panel(new QFrame(this)),
      m_back(new QPushButton(QStringLiteral("&Zurück"), m_panel)),
      m_fwd(new QPushButton(QStringLiteral("&Weiter"), m_panel)),
      m_cancel(new QPushButton(QStringLiteral("Abbrechen"), m_panel)),
      m_help(new QPushButton(QStringLiteral("&Hilfe"), m_panel))
{
    setWindowTitle(QStringLiteral("TWizardForm"));
    m_content->setObjectName(QStringLiteral("ContentPanel"));
    m_panel->setObjectName(QStringLiteral("Panel3"));
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Raised);
    m_panel->setFixedHeight(25 + 8);
    m_back->setObjectName(QStringLiteral("BackBtn"));
    m_fwd->setObjectName(QStringLiteral("FwdBtn"));
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_help->setObjectName(QStringLiteral("HelpBtn"));
    m_fwd->setDefault(true);
    m_fwd->setLayoutDirection(Qt::RightToLeft); // the arrow glyph stands right of the caption
    auto *buttons = new QHBoxLayout(m_panel);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_fwd);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_panel);
    resize(558, 326);
    // Back closes the page with wrRetry, which the controller turns into one page back.
    connect(m_back, &QPushButton::clicked, this, [this] { done(wrRetry); });
    connect(m_fwd, &QPushButton::clicked, this, [this] { FwdBtnClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(wrCancel); });
    connect(m_help, &QPushButton::clicked, this, &TWizardForm::HelpBtnClick);
    SetEscapeButton(m_cancel);
    SetReturnButton(m_fwd);
}

TWizardForm::~TWizardForm()
{
    // Deleted from outside (with the windows at the program's end) while its wizard waits for it: no
    // one else would resume or free that wizard.
    if (Controller != nullptr && Controller->Page == this) {
        // Cleared first, so that the controller's destructor does not delete this page a second
        // time. Without the waiting flag, Run may still be on the stack, and the controller is
        // left to it.
        Controller->Page = nullptr;
        if (Controller->m_waiting)
            delete Controller;
    }
}

void TWizardForm::done(int result)
{
    // A refused close leaves the page open, whichever button or key asked for it.
    if (!FormCloseQuery(result))
        return;
    TTNKDialogForm::done(result);
}

void TWizardForm::FocusFirstField()
{
    // The buttons are made before the page's fields, so without this the typing would go to "Weiter".
    if (QWidget *focused = focusWidget(); focused != nullptr && m_content->isAncestorOf(focused))
        return;
    // The focus chain is a ring, so the search ends when it comes back to the page. Visibility is
    // tested relative to the page, because the page itself is not shown yet. Tab bars are passed
    // over in favour of a real field.
    for (QWidget *w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (m_content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(this) && qobject_cast<QTabBar *>(w) == nullptr) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QString TWizardForm::HelpKeyword() const
{
    return property("HelpKeyword").toString();
}

void TWizardForm::HelpBtnClick()
{
    // A page without a topic of its own shows the main topic, as F1 does.
    ShowHelpTopic(HelpKeywordOf(this));
}

void TWizardForm::ResumeWizard(int result)
{
    if (Controller == nullptr)
        return;
    // The result is stored before the message goes out, since ContinueAfterPage reads it. Going
    // through a message keeps the page, which ContinueAfterPage deletes, from being deleted
    // directly by its own call.
    Controller->PageResult = result;
    tnk::messages::post(ProgramValues().MainWindowHandle, MsgProgramCommand, 29,
                        reinterpret_cast<tnk::messages::LParam>(Controller));
}
