/*
 * Lets the user restyle one grid view and manage named style sheets, with each choice shown on the
 * view at once. TStylesHandlerForm holds three sources of sheets: a read-only predefined list, the
 * view's current sheet and the user's own list; the chosen mode decides which of them reaches the
 * view through ApplySheet. ShowStylesHandler creates the form, calls Prepare to bind it to a view,
 * then runs it modally. TStyleSheetEditor changes a copy of one sheet, which the form takes over
 * on OK. The shared counter m_busy keeps signals raised by the form's own updates from being
 * treated as user choices.
 */
#include "logview/ui/styles_handler_form.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/ui/view_styles.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tnk::grid;

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The argument may be the view itself or a container; in a container the first item view found at
// any depth is taken. Null gives null, and the form then runs without restyling anything.
QAbstractItemView *findView(QWidget *grid)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(grid))
        return view;
    return grid ? grid->findChild<QAbstractItemView *>() : nullptr;
}

} // namespace

TStylesHandlerForm::TStylesHandlerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StylesHandlerForm"));
    setWindowTitle(QStringLiteral("Grid Style Handler"));
    m_fileFolder = ProgramDir();

    auto *modeBox = new QGroupBox(QStringLiteral("Use styles"), this);
    auto *modeLayout = new QHBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    const std::pair<const char *, const char *> modes[] = {
        {"Predefined", "ModePredefined"}, {"Current", "ModeCurrent"}, {"User defined", "ModeUser"}};
    // The index becomes the button id and is later cast to TStyleMode, so the order of this table
    // has to match that enum: 0 predefined, 1 current, 2 user defined.
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(modes[i].first), modeBox);
        radio->setObjectName(QString::fromLatin1(modes[i].second));
        m_modes->addButton(radio, i);
        modeLayout->addWidget(radio);
    }

    auto *predefinedBox = new QGroupBox(QStringLiteral("Predefined"), this);
    auto *predefinedLayout = new QVBoxLayout(predefinedBox);
    m_predefinedList = new QListWidget(predefinedBox);
    m_predefinedList->setObjectName(QStringLiteral("PredefinedList"));
    m_predefinedList->setMinimumWidth(210);
    predefinedLayout->addWidget(m_predefinedList);

    m_userGroup = new QGroupBox(QStringLiteral("User defined"), this);
    m_userGroup->setObjectName(QStringLiteral("UserGroup"));
    auto *userLayout = new QVBoxLayout(m_userGroup);
    m_userList = new QListWidget(m_userGroup);
    m_userList->setObjectName(QStringLiteral("UserList"));
    m_userList->setMinimumWidth(170);
    userLayout->addWidget(m_userList);

    m_add = button(QStringLiteral("&Add Selected to User defined"), "AddButton", this);
    m_edit = button(QStringLiteral("&Edit Style Sheet"), "EditButton", this);
    m_delete = button(QStringLiteral("Delete Selected from User defined"), "DeleteButton", this);
    m_save = button(QStringLiteral("&SaveToFile..."), "SaveButton", this);
    m_load = button(QStringLiteral("&LoadFromFile..."), "LoadButton", this);
    auto *close = button(QStringLiteral("Close"), "CloseButton", this);

    auto *lookBox = new QGroupBox(QStringLiteral("Look and feel"), this);
    auto *lookLayout = new QHBoxLayout(lookBox);
    m_native = new QCheckBox(QStringLiteral("Native Style"), lookBox);
    m_native->setObjectName(QStringLiteral("NativeStyle"));
    m_lookKind = new QComboBox(lookBox);
    m_lookKind->setObjectName(QStringLiteral("KindBox"));
    // The position in this list is stored as the look's Kind, so the order is part of the data:
    // Office 11 is entry 3, the same 3 that StyledefEditorStyle uses. Inserting or sorting entries
    // would change the meaning of Kind values already in use.
    m_lookKind->addItems({QStringLiteral("Flat"), QStringLiteral("Standard"), QStringLiteral("Ultra Flat"),
                          QStringLiteral("Office 11")});
    lookLayout->addWidget(m_native);
    lookLayout->addWidget(new QLabel(QStringLiteral("Kind"), lookBox));
    lookLayout->addWidget(m_lookKind);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete, m_save, m_load})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *grid = new QGridLayout(this);
    grid->addWidget(modeBox, 0, 0, 1, 2);
    grid->addWidget(predefinedBox, 1, 0);
    grid->addWidget(m_userGroup, 1, 1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->addWidget(lookBox, 2, 0, 1, 2);

    // idClicked comes only from a user's click, not from setChecked, so SetMode can check the
    // button itself without being called again.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { SetMode(TStyleMode(id)); });
    // A row change restyles the view only while this list's mode is active and the form isn't
    // filling the list itself. The user list below follows the same rule.
    connect(m_predefinedList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_busy && Mode() == TStyleMode::Predefined)
            ApplySheet(SelectedPredefined());
    });
    connect(m_userList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_busy && Mode() == TStyleMode::UserDefined)
            ApplySheet(SelectedUser());
    });
    connect(m_add, &QPushButton::clicked, this, &TStylesHandlerForm::AddToUser);
    connect(m_edit, &QPushButton::clicked, this, &TStylesHandlerForm::EditSheet);
    connect(m_delete, &QPushButton::clicked, this, &TStylesHandlerForm::DeleteUser);
    connect(m_save, &QPushButton::clicked, this, &TStylesHandlerForm::SaveToFile);
    connect(m_load, &QPushButton::clicked, this, [this] {
        const QString name =
            ChooseFileName(this, QString(), QStringLiteral("*.ini"), false, QString(), m_fileFolder);
        if (!name.isEmpty())
            LoadFromFile(name);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_native, &QCheckBox::toggled, this, [this](bool on) {
        if (m_busy || !m_view)
            return;
        // The look is read back from the view first, so that changing one part keeps the other:
        // toggling Native leaves Kind as it was.
        TLookAndFeel look = ViewLookAndFeel(m_view);
        look.Native = on;
        SetViewLookAndFeel(m_view, look);
        ShowLookAndFeel();
    });
    connect(m_lookKind, &QComboBox::currentIndexChanged, this, [this](int kind) {
        if (m_busy || !m_view || kind < 0)
            return;
        TLookAndFeel look = ViewLookAndFeel(m_view);
        look.Kind = kind;
        SetViewLookAndFeel(m_view, look);
    });
}

// Has to run before the dialog is shown, and its order matters: the view's kind filters both
// lists, and the current sheet must be captured before SetMode at the end applies a sheet to the
// view.
void TStylesHandlerForm::Prepare(QWidget *grid)
{
    m_view = findView(grid);
    if (const TStyleSheet *sheet = ViewStyleSheet(m_view)) {
        m_kind = sheet->Kind;
        m_current = *sheet;
    } else {
        // A grid without a sheet of its own: "Current" gives back the look it shows now.
        m_current = StyleSheetFromView(m_view);
        // It is kept under the view's name, else its window's, when the caller saves it.
        m_current.Caption = m_view ? m_view->objectName() : QString();
        if (m_current.Caption.isEmpty() && m_view)
            m_current.Caption = m_view->window()->objectName();
        if (m_current.Caption.isEmpty())
            m_current.Caption = QStringLiteral("Grid");
    }
    m_predefined = PredefinedStyleSheets();
    // Sheets from the view styles file go after the built-in ones, so the row selected first is a
    // built-in sheet whenever one of this kind exists.
    m_predefined.Sheets << ReadStyleFile(ViewStylesFile(), m_kind);
    FillPredefinedList();
    // The file keeps the sheets of every kind of view; this dialog lists those of its view's kind and
    // writes all of them back when it closes.
    m_user.Sheets = ReadStyleFileAllKinds(UserStylesFile());
    ++m_busy; // the first entry is selected, not yet shown
    FillUserList();
    --m_busy;
    SetMode(TStyleMode::Current);
}

// With no radio button checked, as before Prepare has run, the id is -1 and the mode counts as
// Current.
TStylesHandlerForm::TStyleMode TStylesHandlerForm::Mode() const
{
    const int id = m_modes->checkedId();
    return id < 0 ? TStyleMode::Current : TStyleMode(id);
}

// Brings buttons, lists and view into line with the mode. Changing mode therefore restyles the
// view immediately, with the sheet already selected in the newly enabled list.
void TStylesHandlerForm::SetMode(TStyleMode mode)
{
    ++m_busy;
    m_modes->button(int(mode))->setChecked(true);
    const bool user = mode == TStyleMode::UserDefined;
    m_predefinedList->setEnabled(mode == TStyleMode::Predefined);
    for (QWidget *w : std::initializer_list<QWidget *>{m_userList, m_userGroup, m_load, m_save, m_delete})
        w->setEnabled(user);
    // Predefined sheets can't be edited, which matches EditSheet finding no sheet in that mode.
    // They can still be copied to the user list, as the Add button stays enabled in every mode.
    m_edit->setEnabled(mode != TStyleMode::Predefined);
    --m_busy;
    ShowLookAndFeel();
    ApplyMode();
}

void TStylesHandlerForm::ApplyMode()
{
    switch (Mode()) {
    case TStyleMode::Predefined:
        ApplySheet(SelectedPredefined());
        break;
    case TStyleMode::Current:
        ApplySheet(&m_current);
        break;
    case TStyleMode::UserDefined:
        ApplySheet(SelectedUser());
        break;
    }
}

// A null sheet, as from an empty list, or a missing view makes this a no-op; the view then keeps
// the look it has.
void TStylesHandlerForm::ApplySheet(const TStyleSheet *sheet)
{
    if (m_view && sheet)
        ApplyStylesToView(m_view, *sheet);
}

// Lists only the sheets of this view's kind and records where each one sits in the full list. With
// kinds A, B, A and a view of kind A, the rows 0 and 1 map to positions 0 and 2. Clearing and
// selecting both emit row changes, hence the m_busy guard. It is a counter, so a caller may
// already hold it: it goes from 1 to 2 and back to 1.
void TStylesHandlerForm::FillPredefinedList()
{
    ++m_busy;
    m_predefinedList->clear();
    m_predefinedIndex.clear();
    for (int i = 0; i < m_predefined.Sheets.size(); ++i) {
        if (m_predefined.Sheets[i].Kind != m_kind)
            continue;
        m_predefinedList->addItem(m_predefined.Sheets[i].Caption);
        m_predefinedIndex << i;
    }
    if (m_predefinedList->count() > 0)
        m_predefinedList->setCurrentRow(0);
    --m_busy;
}

void TStylesHandlerForm::FillUserList()
{
    ++m_busy;
    m_userList->clear();
    m_userIndex.clear();
    for (int i = 0; i < m_user.Sheets.size(); ++i) {
        if (m_user.Sheets[i].Kind != m_kind)
            continue;
        m_userList->addItem(m_user.Sheets[i].Caption);
        m_userIndex << i;
    }
    if (m_userList->count() > 0)
        m_userList->setCurrentRow(0);
    --m_busy;
}

// Translates the list row into a position in the full list; row -1, meaning no selection, gives
// null.
TStyleSheet *TStylesHandlerForm::SelectedPredefined()
{
    const int row = m_predefinedList->currentRow();
    return row >= 0 && row < m_predefinedIndex.size() ? &m_predefined.Sheets[m_predefinedIndex[row]]
                                                      : nullptr;
}

// The pointer leads into m_user.Sheets, so it must not be used after a sheet has been added or
// removed.
TStyleSheet *TStylesHandlerForm::SelectedUser()
{
    const int row = m_userList->currentRow();
    return row >= 0 && row < m_userIndex.size() ? &m_user.Sheets[m_userIndex[row]] : nullptr;
}

// Copies the active mode's sheet into the user list under a new name. Blank names are refused, but
// a name with outer spaces is kept as typed, since trimming serves only the check.
void TStylesHandlerForm::AddToUser()
{
    const TStyleSheet *source = Mode() == TStyleMode::Predefined ? SelectedPredefined()
                                : Mode() == TStyleMode::Current  ? &m_current
                                                                 : SelectedUser();
    if (!source)
        return;
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("StyleNameInput"));
    input.setWindowTitle(TranslateText(QStringLiteral("Enter the Name of the new Style Sheet")));
    input.setLabelText(QStringLiteral("Style Sheet Name:"));
    input.setTextValue(QString());
    if (ExecModalDialog(input) != QDialog::Accepted)
        return;
    const QString name = input.textValue();
    if (name.trimmed().isEmpty())
        return;
    // The copy is taken before the append, because in user mode the source lies in the very list
    // that grows and may be moved by it. Setting Kind ensures that FillUserList shows the new
    // entry.
    TStyleSheet sheet = *source;
    sheet.Caption = name;
    sheet.Kind = m_kind;
    m_user.Sheets << sheet;
    FillUserList();
}

// The editor works on its own copy, so a cancel leaves both the sheet and the view untouched. On
// OK the result overwrites the current sheet or the user entry in place, and no list needs
// refilling.
void TStylesHandlerForm::EditSheet()
{
    TStyleSheet *sheet = Mode() == TStyleMode::Current       ? &m_current
                         : Mode() == TStyleMode::UserDefined ? SelectedUser()
                                                             : nullptr;
    if (!sheet)
        return;
    TStyleSheetEditor editor(*sheet, this);
    if (ExecModalDialog(editor) != QDialog::Accepted)
        return;
    *sheet = editor.Sheet();
    ApplySheet(sheet);
}

void TStylesHandlerForm::DeleteUser()
{
    const int row = m_userList->currentRow();
    if (row < 0 || row >= m_userIndex.size())
        return;
    // The row has to go through m_userIndex, since sheets of other kinds may lie between the
    // listed ones. Removal shifts the later positions, so the index is rebuilt right after it.
    m_user.Sheets.removeAt(m_userIndex[row]);
    FillUserList();
}

// Writes the user sheets of every kind, not just those listed.
void TStylesHandlerForm::SaveToFile()
{
    const QString name = ChooseFileName(this, QString(), QStringLiteral("*.ini"), true, QString(),
                                        m_fileFolder, QStringLiteral("ini"));
    if (name.isEmpty())
        return;
    // The extension is added only when the name has none: "mine" becomes "mine.ini", while
    // "mine.txt" stays.
    WriteStyleFile(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".ini") : name, m_user.Sheets);
}

void TStylesHandlerForm::LoadFromFile(const QString &fileName)
{
    // The file's sheets take the place of this kind's; the sheets of other kinds of view stay.
    QList<TStyleSheet> sheets;
    for (const TStyleSheet &sheet : std::as_const(m_user.Sheets))
        if (sheet.Kind != m_kind)
            sheets << sheet;
    // Other kinds now come first and the loaded sheets last, so the old m_userIndex no longer fits
    // until FillUserList has run. A file that yields no sheet of this kind leaves the list empty.
    m_user.Sheets = sheets + ReadStyleFile(fileName, m_kind);
    ++m_busy; // the first entry is selected, not yet shown
    FillUserList();
    --m_busy;
}

// Copies the view's look into the two controls. Both setters can emit change signals, and without
// the guard their handlers would write a half-updated look back to the view.
void TStylesHandlerForm::ShowLookAndFeel()
{
    ++m_busy;
    const TLookAndFeel look = ViewLookAndFeel(m_view);
    m_native->setChecked(look.Native);
    m_lookKind->setCurrentIndex(look.Kind);
    --m_busy;
}

// Each activation of the window resets the folder handed to the file dialogs to the program
// folder.
bool TStylesHandlerForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        m_fileFolder = ProgramDir();
    return QDialog::event(e);
}

// Close, Escape and the window's close button all end here, so user sheets are written back
// whatever the result; the dialog has no way to discard them.
void TStylesHandlerForm::done(int result)
{
    WriteStyleFile(UserStylesFile(), m_user.Sheets);
    QDialog::done(result);
}

// Returns only after the dialog has closed. A null grid gives a form without a parent.
void ShowStylesHandler(QWidget *grid)
{
    TStylesHandlerForm form(grid ? grid->window() : nullptr);
    form.Prepare(grid);
    ExecModalDialog(form);
}

// ---------------------------------------------------------------------------

TStyleSheetEditor::TStyleSheetEditor(const TStyleSheet &sheet, QWidget *parent)
    : QDialog(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("StyleSheetEditor"));
    setWindowTitle(sheet.Caption);
    m_styles = new QListWidget(this);
    m_styles->setObjectName(QStringLiteral("StyleList"));
    m_styles->addItems(StyleNames(sheet.Kind));
    m_sample = new QLabel(QStringLiteral("AbC 123"), this);
    m_sample->setObjectName(QStringLiteral("Sample"));
    // A label doesn't paint its Window colour by default; without this the chosen background
    // wouldn't show in the sample.
    m_sample->setAutoFillBackground(true);
    m_sample->setMinimumHeight(40);
    auto *color = button(QStringLiteral("Background..."), "ColorButton", this);
    auto *text = button(QStringLiteral("Text colour..."), "TextColorButton", this);
    auto *font = button(QStringLiteral("Font..."), "FontButton", this);
    auto *ok = button(QStringLiteral("OK"), "OkButton", this);
    auto *cancel = button(QStringLiteral("Cancel"), "CancelButton", this);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {color, text, font})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_styles, 0, 0);
    layout->addWidget(m_sample, 1, 0);
    layout->addLayout(side, 0, 1, 2, 1);
    connect(m_styles, &QListWidget::currentRowChanged, this, &TStyleSheetEditor::ShowStyle);
    connect(color, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    connect(text, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    connect(font, &QPushButton::clicked, this, &TStyleSheetEditor::ChooseFont);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Selected after the connections are made, so that this first row change already draws the
    // sample through ShowStyle.
    m_styles->setCurrentRow(0);
}

QString TStyleSheetEditor::CurrentStyle() const
{
    return m_styles->currentItem() ? m_styles->currentItem()->text() : QString();
}

// Ignores an empty style name and an invalid colour, so neither can create or spoil an entry.
// Indexing Styles adds the entry when the sheet has none yet for this style; the reading methods
// use value() and add nothing.
void TStyleSheetEditor::SetColor(const QString &style, const QColor &color, bool text)
{
    if (style.isEmpty() || !color.isValid())
        return;
    TViewStyle &s = m_sheet.Styles[style];
    (text ? s.TextColor : s.Color) = color;
    ShowStyle();
}

void TStyleSheetEditor::SetFont(const QString &style, const QFont &font)
{
    if (style.isEmpty())
        return;
    m_sheet.Styles[style].Font = font;
    ShowStyle();
}

// One dialog serves both colours: true picks the text colour, false the background. Only the copy
// in m_sheet changes until the editor is accepted.
void TStyleSheetEditor::ChooseColor(bool text)
{
    const TViewStyle s = m_sheet.Styles.value(CurrentStyle());
    QColorDialog dialog(text ? s.TextColor : s.Color, this);
    if (ExecModalDialog(dialog) == QDialog::Accepted)
        SetColor(CurrentStyle(), dialog.selectedColor(), text);
}

void TStyleSheetEditor::ChooseFont()
{
    const TViewStyle s = m_sheet.Styles.value(CurrentStyle());
    QFontDialog dialog(s.Font ? *s.Font : font(), this);
    if (ExecModalDialog(dialog) == QDialog::Accepted)
        SetFont(CurrentStyle(), dialog.selectedFont());
}

// Starts from the dialog's own palette each time, so a colour or font the style doesn't set falls
// back to the dialog's and nothing remains from the style shown before.
void TStyleSheetEditor::ShowStyle()
{
    const TViewStyle s = m_sheet.Styles.value(CurrentStyle());
    QPalette palette = this->palette();
    if (s.Color.isValid())
        palette.setColor(QPalette::Window, s.Color);
    if (s.TextColor.isValid())
        palette.setColor(QPalette::WindowText, s.TextColor);
    m_sample->setPalette(palette);
    m_sample->setFont(s.Font ? *s.Font : font());
}
