/*
 * Gives the program's windows their shared behaviour: translated texts, the meaning of Escape and
 * Return, activation notices, help topics and first placement. A form registers itself when built,
 * is translated on its first show and again when the dictionary reports a new language.
 * Translation walks the widget tree and keeps native and shown texts as dynamic properties on the
 * objects, so a new language starts from the native words rather than from the last translation.
 * For the two keys, one decision function picks between host, step, button, cancel and nothing,
 * and both the key handler and the query methods use it. The default buttons it relies on are
 * recorded just before the first show, because Qt then picks defaults of its own.
 */
#include "core/widgets/base_forms.h"

#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_keys.h"
#include "core/widgets/window_pos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Blank text comes back unchanged without a dictionary lookup. The helpers here are free
// functions, so they reach this function; inside a form's methods the name tr would mean
// QObject::tr.
QString tr(const QString &text)
{
    return text.trimmed().isEmpty() ? text : TranslateText(text);
}

// The property's text in the current language, from its native text: recorded the first time it is
// translated, and again whenever the code wrote another text since the last translation (a label the
// window fills later keeps its text through a change of language).
QString translated(QObject *o, const char *what, const QString &current)
{
    // Two properties are kept per text. If native "Abbrechen" was shown as "Cancel" and the
    // control still reads "Cancel", the next translation starts from "Abbrechen"; if the code has
    // since written "Fertig", that no longer equals the shown text and becomes the new native one.
    const QByteArray key = QByteArray("tnkNative_") + what, shownKey = QByteArray("tnkShown_") + what;
    const QVariant native = o->property(key.constData()), shown = o->property(shownKey.constData());
    QString text = current;
    if (native.isValid() && (!shown.isValid() || shown.toString() == current))
        text = native.toString();
    else
        o->setProperty(key.constData(), current);
    // The shown text is stored even when the translation equals the native text, since the next
    // call compares the control's text with it.
    const QString result = tr(text);
    o->setProperty(shownKey.constData(), result);
    return result;
}

// The same for the entries of a list, taken anew when their number changed (the code sets the native
// texts of the entries it adds).
QStringList translatedList(QObject *o, const char *what, const QStringList &current)
{
    // Only the number of entries is compared, not their texts: while the count stays the same, the
    // recorded native texts win over the current ones.
    const QByteArray key = QByteArray("tnkNative_") + what;
    const QVariant native = o->property(key.constData());
    QStringList texts = current;
    if (native.isValid() && native.toStringList().size() == current.size())
        texts = native.toStringList();
    else
        o->setProperty(key.constData(), current);
    for (QString &text : texts)
        text = tr(text);
    return texts;
}

// The column headings of a list or table: their native texts are kept while the headings shown are
// the ones translated last; a model that brings other headings starts anew from them.
void translateHeaders(QAbstractItemView *view)
{
    // The model is not checked for null: a table or tree widget brings its own, and
    // translateWidget() lets other views through only when their model is a QStandardItemModel.
    QAbstractItemModel *model = view->model();
    QStringList current;
    for (int c = 0; c < model->columnCount(); ++c)
        current << model->headerData(c, Qt::Horizontal).toString();
    const QVariant native = view->property("tnkNative_headers"), shown = view->property("tnkShown_headers");
    QStringList texts = current;
    if (native.isValid() && shown.toStringList() == current)
        texts = native.toStringList();
    else
        view->setProperty("tnkNative_headers", current);
    for (int c = 0; c < texts.size(); ++c) {
        texts[c] = tr(texts[c]);
        if (texts[c] != current[c])
            model->setHeaderData(c, Qt::Horizontal, texts[c]);
    }
    // The headings are read back instead of taken from the translated list, because a model may
    // refuse setHeaderData(). The next call then compares with what the model really returns.
    QStringList now;
    for (int c = 0; c < model->columnCount(); ++c)
        now << model->headerData(c, Qt::Horizontal).toString();
    view->setProperty("tnkShown_headers", now);
}

void translateAction(QAction *a)
{
    if (a->isSeparator())
        return;
    a->setText(translated(a, "text", a->text()));
    if (!a->toolTip().isEmpty() && a->toolTip() != a->text())
        a->setToolTip(translated(a, "toolTip", a->toolTip()));
    a->setStatusTip(translated(a, "statusTip", a->statusTip()));
}

// Translates one widget without its children; TranslateWindow() does the walk. The casts form one
// chain, so a widget gets the first branch that fits, and the order matters: the tnkTextsByCode
// test must come before the combo box and list branches, or items that are data would be
// translated.
void translateWidget(QWidget *w)
{
    // A window inside the MDI area shows its title in the frame around it: it is a title too.
    if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        w->setWindowTitle(translated(w, "windowTitle", w->windowTitle()));
    w->setToolTip(translated(w, "toolTip", w->toolTip()));
    // A label set to Qt::RichText keeps its text; it falls through the chain, as no later branch
    // fits a label.
    if (auto *l = qobject_cast<QLabel *>(w); l && l->textFormat() != Qt::RichText)
        l->setText(translated(l, "text", l->text()));
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(translated(b, "text", b->text()));
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(translated(g, "title", g->title()));
    else if (auto *t = qobject_cast<QTabWidget *>(w)) {
        QStringList texts;
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
        texts = translatedList(t, "tabs", texts);
        for (int i = 0; i < t->count(); ++i)
            t->setTabText(i, texts[i]);
    } else if (auto *bar = qobject_cast<QTabBar *>(w); bar &&
                                                       !qobject_cast<QTabWidget *>(bar->parentWidget()) &&
                                                       !bar->property("tnkTextsByCode").toBool()) {
        // A tab row of its own; a tab widget's row is translated with the tab widget.
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
        texts = translatedList(bar, "tabs", texts);
        for (int i = 0; i < bar->count(); ++i)
            bar->setTabText(i, texts[i]);
    } else if (w->property("tnkTextsByCode").toBool() &&
               (qobject_cast<QComboBox *>(w) || qobject_cast<QListWidget *>(w))) {
        // Items that are data (field names, bands, actions), not the window's words.
    } else if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable()) {
        QStringList texts;
        for (int i = 0; i < c->count(); ++i)
            texts << c->itemText(i);
        texts = translatedList(c, "items", texts);
        for (int i = 0; i < c->count(); ++i)
            c->setItemText(i, texts[i]);
    } else if (auto *lw = qobject_cast<QListWidget *>(w)) {
        QStringList texts;
        for (int i = 0; i < lw->count(); ++i)
            texts << lw->item(i)->text();
        texts = translatedList(lw, "items", texts);
        for (int i = 0; i < lw->count(); ++i)
            lw->item(i)->setText(texts[i]);
    } else if (auto *m = qobject_cast<QMenu *>(w)) {
        m->setTitle(translated(m, "title", m->title()));
    } else if (qobject_cast<QTableWidget *>(w) || qobject_cast<QTreeWidget *>(w) ||
               (qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QHeaderView *>(w) &&
                qobject_cast<QStandardItemModel *>(static_cast<QAbstractItemView *>(w)->model()))) {
        // Only headings the window wrote itself; a model that makes its own headings (the grids) keeps them.
        translateHeaders(static_cast<QAbstractItemView *>(w));
    }
    // An action added to several widgets comes by once for each of them. That does no harm, since
    // translated() finds its own last result and starts from the native text again.
    for (QAction *a : w->actions())
        translateAction(a);
}

// The control belongs to the form itself, not to a form placed inside it or to another window.
bool ownedBy(const QWidget *control, const QWidget *form)
{
    // The form is compared before the window test because it is usually a window itself; the other
    // way round the search would end there with false. A form embedded in this one stops the
    // climb, so its buttons are not counted as the outer form's.
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w == form)
            return true;
        if (w->isWindow() || qobject_cast<const TTNKFormBase *>(w))
            return false;
    }
    return false;
}

QList<QPushButton *> defaultButtons(const QWidget *form)
{
    QList<QPushButton *> found;
    for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->isDefault() && ownedBy(b, form))
            found << b;
    return found;
}

} // namespace

// The topic is a dynamic property, so a plain QWidget can carry one too; HelpKeywordOf() finds it
// from a control inside the window.
void SetWindowHelpKeyword(QWidget *window, const QString &topic)
{
    window->setProperty("HelpKeyword", topic);
}

// Climbs from the control to the nearest ancestor with a topic. The climb does not stop at a
// window, so a dialog without a topic takes that of its parent window; the introduction is the
// answer when none is found or the control is null.
QString HelpKeywordOf(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        const QString topic = w->property("HelpKeyword").toString();
        if (!topic.isEmpty())
            return topic;
    }
    return QString::fromUtf8(tnk::help::Introduction);
}

// The search for children is recursive and takes in embedded forms and child windows. Such a form
// may be translated again by its own Translate(), which gives the same texts.
void TranslateWindow(QWidget *window)
{
    if (!window)
        return;
    translateWidget(window);
    for (QWidget *w : window->findChildren<QWidget *>())
        translateWidget(w);
}

// For an item whose text changes while the program runs. A plain setText() with the native text
// would show it untranslated until the next translation, and one with the translated text would be
// recorded as native by translated().
void SetNativeText(QAction *item, const QString &native)
{
    if (!item)
        return;
    const QString shown = tr(native);
    // As a translation leaves them: the next one starts from the native text.
    item->setProperty("tnkNative_text", native);
    item->setProperty("tnkShown_text", shown);
    item->setText(shown);
}

TTNKFormBase::TTNKFormBase(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setFont(QFont(QStringLiteral("Arial"), 8));
    // The registry gets the pointer while derived constructors have yet to run. The destructor
    // takes the form out again.
    FormRegistry().Register(this);
    TWindowKeys::Install();
    // Without a dictionary the form does not follow language changes. A change before the first
    // translation is ignored, as showEvent() will then translate into the language current at that
    // time.
    if (TTKDictionary *dict = Dictionary())
        connect(dict, &TTKDictionary::LanguageChanged, this, [this] {
            if (m_translated)
                Translate();
        });
}

TTNKFormBase::~TTNKFormBase()
{
    FormRegistry().SetFormINI(this, nullptr);
    FormRegistry().Unregister(this);
}

void TTNKFormBase::SetFormINI(TFormINI *ini)
{
    m_formIni = ini;
    FormRegistry().SetFormINI(this, ini);
}

// The capabilities are published before the hook runs, so a hook that reads them sees those of the
// newly active form. The form's own step follows, and listeners to the signal come last.
void TTNKFormBase::Activated()
{
    ProgramValues().ActiveFormCapabilities = m_capabilities;
    if (ActiveFormChangeHook())
        ActiveFormChangeHook()();
    ActivationStep();
    emit activated();
}

void TTNKFormBase::Deactivated()
{
    DeactivationStep();
    emit deactivated();
}

void TTNKFormBase::RestoreIfMinimised()
{
    // For an MDI child the frame around the form is what gets minimised, so the frame has to be
    // asked and restored, not the form.
    QWidget *frame = this;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->widget() == this)
        frame = sub;
    if (frame->isMinimized())
        frame->showNormal();
}

// Setting the flag keeps showEvent() from translating once more and lets later language changes
// through.
void TTNKFormBase::Translate()
{
    m_translated = true;
    TranslateWindow(this);
}

// Replaces the whole choice, including a step set earlier, so the last setter called wins. Passing
// null is a choice too: the key then does nothing, and neither a button box nor the modal cancel
// is considered.
void TTNKFormBase::SetEscapeButton(QAbstractButton *button)
{
    m_escape = {button, {}, true};
}

void TTNKFormBase::SetReturnButton(QAbstractButton *button)
{
    m_return = {button, {}, true};
}

// The step takes the place of a button named earlier, as ChoiceUse() asks for a step first.
void TTNKFormBase::SetEscapeStep(std::function<void()> step)
{
    m_escape = {nullptr, std::move(step), true};
}

void TTNKFormBase::SetReturnStep(std::function<void()> step)
{
    m_return = {nullptr, std::move(step), true};
}

// True for a form laid into another window as a panel. An MDI child is not a window to Qt either,
// but handles its keys itself and so does not count as embedded.
bool TTNKFormBase::Embedded() const
{
    return !isWindow() && !qobject_cast<QMdiSubWindow *>(parentWidget());
}

// Finds the button for a key in this order: the one named by a setter, for Return the window's own
// default, then the first button with a fitting role in a button box of this form.
QAbstractButton *TTNKFormBase::ChoiceButton(const TKeyChoice &choice, bool escape) const
{
    if (choice.named)
        return choice.button;
    // A button the window made its default takes Return; a dialog's button box offers its Cancel and OK.
    if (!escape) {
        // Before the first show the default flags still are the window's own and can be read
        // directly. Afterwards Qt moves the default with the focus, so only the recorded buttons
        // count; a window that changes its Return button later should use SetReturnButton().
        if (const QList<QPushButton *> own = defaultButtons(this); !m_defaultsTaken && !own.isEmpty())
            return own.first();
        for (const QPointer<QPushButton> &b : m_ownDefaults)
            if (b)
                return b;
    }
    for (QDialogButtonBox *box : findChildren<QDialogButtonBox *>()) {
        if (!ownedBy(box, this))
            continue;
        for (QAbstractButton *b : box->buttons()) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            if (escape ? role == QDialogButtonBox::RejectRole
                       : role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)
                return b;
        }
    }
    return nullptr;
}

// The order of the tests is the precedence. A modal dialog with no choice set and no fitting
// button gets Cancel for Escape but Nothing for Return; a modeless form in the same state gets
// Nothing for both.
TTNKFormBase::TKeyUse TTNKFormBase::ChoiceUse(const TKeyChoice &choice, bool escape) const
{
    if (Embedded())
        return TKeyUse::Host;
    if (choice.step)
        return TKeyUse::Step;
    if (ChoiceButton(choice, escape))
        return TKeyUse::Button;
    // A modal dialog is left by Escape as by its Cancel; a window the operator works in stays.
    return escape && !choice.named && isModal() ? TKeyUse::Cancel : TKeyUse::Nothing;
}

TTNKFormBase::TKeyUse TTNKFormBase::EscapeUse() const
{
    return ChoiceUse(m_escape, true);
}

TTNKFormBase::TKeyUse TTNKFormBase::ReturnUse() const
{
    return ChoiceUse(m_return, false);
}

// Null also when a button is named but the form is embedded, since the key then belongs to the
// host.
QAbstractButton *TTNKFormBase::EscapeButton() const
{
    return EscapeUse() == TKeyUse::Button ? ChoiceButton(m_escape, true) : nullptr;
}

QAbstractButton *TTNKFormBase::ReturnButton() const
{
    return ReturnUse() == TKeyUse::Button ? ChoiceButton(m_return, false) : nullptr;
}

void TTNKFormBase::keyPressEvent(QKeyEvent *event)
{
    // The Enter key of the number pad carries the keypad modifier, which must not make it differ
    // from Return. With Shift, Ctrl or Alt held, the keys go to QDialog like other keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool enter =
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
    if (!escape && !enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    const TKeyChoice &choice = escape ? m_escape : m_return;
    switch (ChoiceUse(choice, escape)) {
    case TKeyUse::Host:
        // Left to the window around the form, as if the form were one of its panels.
        event->ignore();
        return;
    case TKeyUse::Button:
        // A hidden or disabled button is not clicked, yet the key is still used up; no other
        // button is tried in its place.
        if (QAbstractButton *button = ChoiceButton(choice, escape);
            button->isVisibleTo(this) && button->isEnabled())
            button->click();
        break;
    case TKeyUse::Cancel:
        reject();
        break;
    case TKeyUse::Step:
        choice.step();
        break;
    case TKeyUse::Nothing:
        break;
    }
    // Accepted even when nothing was done, so the key does not travel on to a parent widget.
    // QDialog's own handling is left out as well, which would close a modeless form on Escape.
    event->accept();
}

// On the first show, notes which default buttons the window set itself and then takes the flag
// from those Qt added. Later calls, and hiding, go straight to QDialog.
void TTNKFormBase::setVisible(bool visible)
{
    if (!visible || m_defaultsTaken) {
        QDialog::setVisible(visible);
        return;
    }
    // The recording must come before QDialog::setVisible(), after which the window's own defaults
    // could not be told from Qt's choice. Buttons in a QDialogButtonBox are spared below, because
    // the box picks its default itself.
    m_defaultsTaken = true;
    for (QPushButton *b : defaultButtons(this))
        m_ownDefaults << b;
    QDialog::setVisible(true);
    // Qt makes the first button of a window without a default its default: it is none of the window's.
    for (QPushButton *b : defaultButtons(this))
        if (!m_ownDefaults.contains(b) && !qobject_cast<QDialogButtonBox *>(b->parentWidget()))
            b->setDefault(false);
}

// Code 100 stores the form's properties and code 2 runs its deferred start; other codes have no
// effect here.
void TTNKFormBase::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam)
{
    if (code == 100)
        StoreProperties();
    else if (code == 2)
        DeferredInit();
}

// Program messages end here, whether handled or not; only other custom events reach QDialog.
void TTNKFormBase::customEvent(QEvent *event)
{
    if (auto *m = tnk::messages::MessageEvent::from(event)) {
        if (m->message() == MsgProgramCommand)
            HandleProgramCommand(m->wParam(), m->lParam());
        else
            HandleMessage(*m);
        return;
    }
    QDialog::customEvent(event);
}

void TTNKFormBase::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, so the window does not first appear with its
    // native texts. Texts the code writes after this stay as written until the next translation.
    if (!m_translated)
        Translate();
    QDialog::showEvent(event);
}

void TTNKFormBase::changeEvent(QEvent *event)
{
    // Top-level windows hear it from the desktop; MDI children are told by the main window.
    if (event->type() == QEvent::ActivationChange && isWindow() && ProgramValues().MainWindowHandle != this) {
        if (isActiveWindow())
            Activated();
        else
            Deactivated();
    }
    QDialog::changeEvent(event);
}

TTNKBaseForm::TTNKBaseForm(QWidget *parent) : TTNKFormBase(parent, Qt::Window)
{
    setSizeGripEnabled(false);
}

TTNKDialogForm::TTNKDialogForm(QWidget *parent)
    : TTNKFormBase(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
}

// Centres the dialog on its screen at the first show only, so a place the operator moved it to
// survives hiding and showing. A restored place takes precedence, and a dialog that is not a
// window of its own is not moved.
void TTNKDialogForm::showEvent(QShowEvent *event)
{
    TTNKFormBase::showEvent(event);
    if (isWindow() && !property("tnkCentred").toBool() && !HasRestoredPlace(this)) {
        setProperty("tnkCentred", true);
        // With a free area of 1920 by 1040 at the origin and a dialog of 400 by 300, the centres
        // are (959, 519) and (199, 149), which puts the corner at (760, 370).
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

// The button captions are native texts; the first show translates them. Derived dialogs have the
// content panel to fill.
TBtnBottomDlg::TBtnBottomDlg(QWidget *parent)
    : TTNKDialogForm(parent), m_content(new QWidget(this)), m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Abbrechen"), this)),
      m_help(new QPushButton(QStringLiteral("&Hilfe"), this))
{
    m_content->setObjectName(QStringLiteral("ContentPanel"));
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_help->setObjectName(QStringLiteral("HelpBtn"));
    // Set before the first show, so setVisible() records OK as the window's own default.
    m_ok->setDefault(true);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(25 + 8);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The content takes the stretch, so a change of height goes to it while the button row keeps
    // its fixed height.
    layout->addWidget(m_content, 1);
    layout->addWidget(bottom);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &TBtnBottomDlg::HelpBtnClick);
    // The buttons stand in a plain panel, not in a QDialogButtonBox, so ChoiceButton() would not
    // find the cancel button by its role; it has to be named.
    SetEscapeButton(m_cancel);
    SetReturnButton(m_ok);
}

// Only the dialog's own topic, empty if none was set; HelpKeywordOf() is the one that also looks
// at the parents.
QString TBtnBottomDlg::HelpKeyword() const
{
    return property("HelpKeyword").toString();
}

void TBtnBottomDlg::HelpBtnClick()
{
    // A dialog without a page of its own shows the main topic, as F1 does.
    ShowHelpTopic(HelpKeywordOf(this));
}

TChildForm::TChildForm(QWidget *parent) : TTNKFormBase(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("TNK Child Base Form"));
}

// Turns the form from a dialog into a frameless panel at the top left of its parent, or of the
// main window when it has none. Inside an ordinary widget it then counts as embedded, and Escape
// and Return go to the host.
void TChildForm::Loaded()
{
    if (RunsAsFreeWindow)
        return;
    hide();
    // The size is taken before setParent(), since a change of parent and window flags may alter
    // it. That call also leaves the form hidden, so it has to be shown again afterwards.
    const QSize size = this->size();
    QWidget *host = parentWidget() ? parentWidget() : ProgramValues().MainWindowHandle;
    setParent(host, Qt::Widget | Qt::FramelessWindowHint);
    setGeometry(0, 0, size.width(), size.height());
}
