/*
 * Lets the operator move a grid's columns between a hidden and a shown list and edit the shown
 * ones, working directly on the grid's TDBGridColumn records. ShowPage loads the page from a
 * single selected column and notes its field name in m_shownField; WriteBack stores the page under
 * that name, so it has to run before the page is loaded again and before the dialog ends.
 * m_filling keeps selection signals quiet while the lists are being changed. Fonts and colours are
 * put into the selected columns at once, and ApplyColumnProperties makes the grid take over the
 * changed records.
 */
#include "platform/grid/widgets/grid_layout_dialog.h"

#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/font_color_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tnk::grid {

using tnk::dataset::TField;

namespace {

constexpr int kHelpContext = 3680;
// Stands in the field and title edits while several columns are selected. It cannot end up as a
// column title, because m_shownField is empty then and WriteBack returns early.
const char *const kSeveral = "Schrift und Farbe";

// Removes every dot and degree sign and leaves the blanks alone: "Temp. °C" becomes "Temp C".
QString WithoutDotAndDegree(QString text)
{
    text.remove(u'.');
    text.remove(QChar(0xB0));
    return text;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise; without this the Enter key
    // could press one of them instead of OK.
    b->setAutoDefault(false);
    return b;
}

// Modal dialogs opened from here go through the environment's RunDialog hook when one is set, and
// through exec() otherwise. The result is compared with QDialog::Accepted, so a hook has to return
// the same codes.
int RunDialog(QDialog &dialog)
{
    const TDBGridEnvironment &env = DBGridEnvironment();
    return env.RunDialog ? env.RunDialog(dialog) : dialog.exec();
}

} // namespace

TGridlayoutDlg::TGridlayoutDlg(TTKDBGrid *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridlayoutDlg"));
    setWindowTitle(GridText(QStringLiteral("Layout anpassen")));

    HiddenList = new QListWidget(this);
    HiddenList->setObjectName(QStringLiteral("HiddenList"));
    HiddenList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    HiddenList->setSortingEnabled(true);
    ShownList = new QListWidget(this);
    ShownList->setObjectName(QStringLiteral("ShownList"));
    ShownList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    ShowBtn = Button(QStringLiteral("ShowBtn"), QStringLiteral(">"), this);
    HideBtn = Button(QStringLiteral("HideBtn"), QStringLiteral("<"), this);
    ShowAllBtn = Button(QStringLiteral("ShowAllBtn"), QStringLiteral(">>"), this);
    HideAllBtn = Button(QStringLiteral("HideAllBtn"), QStringLiteral("<<"), this);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {ShowBtn, HideBtn, ShowAllBtn, HideAllBtn})
        moves->addWidget(b);
    moves->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(GridText(QStringLiteral("Unsichtbare  Felder")), this));
    left->addWidget(HiddenList);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(GridText(QStringLiteral("Angezeigte Felder")), this));
    right->addWidget(ShownList);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addLayout(moves);
    lists->addLayout(right);

    auto *page = new QGroupBox(GridText(QStringLiteral("Spalten-Eigenschaften")), this);
    PropertyPage = page;
    PropertyPage->setObjectName(QStringLiteral("PropertyPage"));
    FieldEdit = new QLineEdit(page);
    FieldEdit->setObjectName(QStringLiteral("FieldEdit"));
    FieldEdit->setReadOnly(true);
    TitleEdit = new QLineEdit(page);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    TitleEdit->setMaxLength(40);
    FormatEdit = new QLineEdit(page);
    FormatEdit->setObjectName(QStringLiteral("FormatEdit"));
    FormatEdit->setMaxLength(40);
    WidthEdit = new QSpinBox(page);
    WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    WidthEdit->setRange(0, 99999);
    AlignBox = new QComboBox(page);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    // The order is part of the logic: ShowPage and WriteBack use index 0 for centred, 1 for left
    // and 2 for right.
    AlignBox->addItems({GridText(QStringLiteral("zentriert")), GridText(QStringLiteral("links")),
                        GridText(QStringLiteral("rechts"))});
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(FieldEdit);
    auto *fieldFont = Button(QStringLiteral("FieldFontBtn"), GridText(QStringLiteral("Schrift...")), page);
    auto *fieldColor = Button(QStringLiteral("FieldColorBtn"), GridText(QStringLiteral("Farbe...")), page);
    fieldRow->addWidget(fieldFont);
    fieldRow->addWidget(fieldColor);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(TitleEdit);
    auto *titleFont = Button(QStringLiteral("TitleFontBtn"), GridText(QStringLiteral("Schrift...")), page);
    auto *titleColor = Button(QStringLiteral("TitleColorBtn"), GridText(QStringLiteral("Farbe...")), page);
    titleRow->addWidget(titleFont);
    titleRow->addWidget(titleColor);
    auto *form = new QFormLayout(page);
    form->addRow(GridText(QStringLiteral("Feld: ")), fieldRow);
    form->addRow(GridText(QStringLiteral("Spalten-Titel: ")), titleRow);
    form->addRow(GridText(QStringLiteral("Format: ")), FormatEdit);
    form->addRow(GridText(QStringLiteral("Breite: ")), WidthEdit);
    form->addRow(GridText(QStringLiteral("Ausrichtung: ")), AlignBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] {
        // The help hook is looked up at the click, not when the dialog is built, and without one
        // the button does nothing.
        if (DBGridEnvironment().ShowHelp)
            DBGridEnvironment().ShowHelp(kHelpContext);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(page);
    layout->addWidget(buttons);

    connect(ShowBtn, &QPushButton::clicked, this,
            [this] { MoveEntries(HiddenList, ShownList, Move::Selected, true); });
    connect(HideBtn, &QPushButton::clicked, this,
            [this] { MoveEntries(ShownList, HiddenList, Move::Selected, false); });
    connect(ShowAllBtn, &QPushButton::clicked, this,
            [this] { MoveEntries(HiddenList, ShownList, Move::All, true); });
    connect(HideAllBtn, &QPushButton::clicked, this,
            [this] { MoveEntries(ShownList, HiddenList, Move::All, false); });
    connect(ShownList, &QListWidget::itemSelectionChanged, this, &TGridlayoutDlg::CurrentChanged);
    connect(fieldFont, &QPushButton::clicked, this, [this] { ChooseFont(false); });
    connect(titleFont, &QPushButton::clicked, this, [this] { ChooseFont(true); });
    connect(fieldColor, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    connect(titleColor, &QPushButton::clicked, this, [this] { ChooseColor(true); });

    // Filling must not run CurrentChanged, which would write back and reload the page for a
    // half-filled list.
    m_filling = true;
    if (m_grid)
        for (int p = 0; p < m_grid->ColumnCount(); ++p) {
            const TDBGridColumn &column = m_grid->ColumnAt(p);
            auto *item = new QListWidgetItem(LayoutKey(column.FieldName));
            // The item shows the LayoutKey form of the name; the field name itself is kept as
            // data, because ColumnOf needs it to find the column again.
            item->setData(Qt::UserRole, column.FieldName);
            (column.Visible ? ShownList : HiddenList)->addItem(item);
        }
    m_filling = false;
    // With m_filling off again, selecting the first row loads its column through CurrentChanged.
    // The ShowPage call below also covers an empty list, where no selection signal comes and the
    // page has to be disabled.
    if (ShownList->count() > 0)
        ShownList->setCurrentRow(0);
    UpdateButtons();
    ShowPage();
}

// Finds the column by the field name kept in the item, since a row number says nothing about the
// position in the grid: one list is sorted and both hold just a part of the columns. Null when the
// grid is gone, there is no item or the grid lacks the field.
TDBGridColumn *TGridlayoutDlg::ColumnOf(const QListWidgetItem *item) const
{
    if (!m_grid || !item)
        return nullptr;
    const int position = m_grid->PositionOfField(item->data(Qt::UserRole).toString());
    return position >= 0 ? &m_grid->ColumnAt(position) : nullptr;
}

// Items whose field the grid no longer has are skipped, so callers need no null checks.
QList<TDBGridColumn *> TGridlayoutDlg::SelectedColumns() const
{
    QList<TDBGridColumn *> columns;
    for (QListWidgetItem *item : ShownList->selectedItems())
        if (TDBGridColumn *c = ColumnOf(item))
            columns << c;
    return columns;
}

// Moves items and sets the Visible flag of their columns to match. The lists and the flags have to
// change together, as the grid itself is shown from the flags.
void TGridlayoutDlg::MoveEntries(QListWidget *from, QListWidget *to, Move how, bool visible)
{
    // Saves pending edits first; ShowPage at the end reloads the page and would discard them.
    WriteBack();
    m_filling = true;
    int firstSelected = -1;
    QList<QListWidgetItem *> moved;
    if (how == Move::Selected) {
        // from the end, so that several entries arrive in reverse order
        for (int row = from->count() - 1; row >= 0; --row)
            if (from->item(row)->isSelected()) {
                // The loop runs upwards, so this ends as the topmost selected row. With rows 1 and
                // 3 of five selected, row 3 is taken first, then row 1, and firstSelected is 1.
                firstSelected = row;
                // takeItem hands the item over to the caller; addItem below gives it to the other
                // list, so no item is left without an owner.
                moved << from->takeItem(row);
            }
    } else {
        while (from->count() > 0)
            moved << from->takeItem(0);
    }
    for (QListWidgetItem *item : moved) {
        item->setSelected(false);
        if (TDBGridColumn *column = ColumnOf(item))
            column->Visible = visible;
        to->addItem(item);
    }
    from->clearSelection();
    if (from->count() > 0) {
        // Selects the entry that moved up into the gap, or the last one if the gap was at the end:
        // five entries less rows 1 and 3 leave three, and row 1 is selected; less row 4 alone they
        // leave four, and row 4 is cut to 3. After moving all, the list is empty and this is
        // skipped.
        const int row = std::min(std::max(firstSelected, 0), from->count() - 1);
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    m_filling = false;
    // WriteBack has applied the page already, but before the Visible flags changed, so the grid
    // needs another call.
    if (m_grid)
        m_grid->ApplyColumnProperties();
    UpdateButtons();
    ShowPage();
}

void TGridlayoutDlg::UpdateButtons()
{
    ShowBtn->setEnabled(HiddenList->count() > 0);
    ShowAllBtn->setEnabled(HiddenList->count() > 0);
    HideBtn->setEnabled(ShownList->count() > 0);
    HideAllBtn->setEnabled(ShownList->count() > 0);
}

// At this point the edits still hold the previous column and m_shownField still names it, so the
// page is stored before the new selection is loaded.
void TGridlayoutDlg::CurrentChanged()
{
    if (m_filling)
        return;
    WriteBack();
    ShowPage();
}

void TGridlayoutDlg::ShowPage()
{
    // Cleared first and set again at the very end, so that each early return leaves a page
    // WriteBack will not store.
    m_shownField.clear();
    const QList<QListWidgetItem *> selected = ShownList->selectedItems();
    PropertyPage->setEnabled(!selected.isEmpty());
    const bool single = selected.size() == 1;
    // Title, format, width and alignment belong to one column. The font and colour buttons stay
    // usable with several selected, because they write to all selected columns.
    for (QWidget *edit : {static_cast<QWidget *>(TitleEdit), static_cast<QWidget *>(FormatEdit),
                          static_cast<QWidget *>(WidthEdit), static_cast<QWidget *>(AlignBox)})
        edit->setEnabled(single);
    if (selected.isEmpty()) {
        FieldEdit->clear();
        TitleEdit->clear();
        FormatEdit->clear();
        return;
    }
    if (!single) {
        FieldEdit->setText(GridText(QString::fromUtf8(kSeveral)));
        TitleEdit->setText(GridText(QString::fromUtf8(kSeveral)));
        FormatEdit->clear();
        return;
    }
    const TDBGridColumn *column = ColumnOf(selected.first());
    if (!column)
        return;
    const TField *field = m_grid->DataSet() ? m_grid->DataSet()->FindField(column->FieldName) : nullptr;
    FieldEdit->setText(WithoutDotAndDegree(LayoutKey(column->FieldName)));
    FieldEdit->setFont(column->Font);
    ShowColors(FieldEdit, column->Color, column->FontColor);
    TitleEdit->setText(WithoutDotAndDegree(column->Title));
    TitleEdit->setFont(column->TitleFont);
    ShowColors(TitleEdit, column->TitleColor, column->TitleFontColor);
    // For a field that takes no format, or without a field, the edit is empty and disabled;
    // WriteBack makes the same test and so keeps the column's DisplayFormat.
    const bool takesFormat = field && FieldTakesFormat(*field);
    FormatEdit->setEnabled(takesFormat);
    FormatEdit->setText(takesFormat ? column->DisplayFormat : QString());
    WidthEdit->setValue(column->Width);
    // Anything neither centred nor right-aligned counts as left.
    AlignBox->setCurrentIndex(column->Alignment & Qt::AlignHCenter ? 0
                              : column->Alignment & Qt::AlignRight ? 2
                                                                   : 1);
    m_shownField = column->FieldName;
}

// Starts from the dialog's palette and not the edit's own, which may still hold the colours of the
// column shown before.
void TGridlayoutDlg::ShowColors(QLineEdit *edit, const QColor &background, const QColor &text)
{
    // an invalid colour is the grid's own: the dialog's is shown, not the last column's
    QPalette colors = palette();
    if (background.isValid())
        colors.setColor(QPalette::Base, background);
    if (text.isValid())
        colors.setColor(QPalette::Text, text);
    edit->setPalette(colors);
}

// Stores the page into the column named by m_shownField, not into the selected one, since the
// selection may have moved on. Does nothing when no single column is shown, the field edit is
// empty, or the grid or the column is gone.
void TGridlayoutDlg::WriteBack()
{
    if (m_shownField.isEmpty() || FieldEdit->text().isEmpty() || !m_grid)
        return;
    const int position = m_grid->PositionOfField(m_shownField);
    if (position < 0)
        return;
    TDBGridColumn &column = m_grid->ColumnAt(position);
    const int align = AlignBox->currentIndex();
    column.Alignment = align == 0 ? Qt::AlignHCenter : align == 1 ? Qt::AlignLeft : Qt::AlignRight;
    // The edits' fonts serve as storage for the column's fonts. Colours are not read back here;
    // ChooseColor and ChooseFont put them into the columns themselves.
    column.Font = FieldEdit->font();
    column.Title = WithoutDotAndDegree(TitleEdit->text());
    column.TitleFont = TitleEdit->font();
    const TField *field = m_grid->DataSet() ? m_grid->DataSet()->FindField(column.FieldName) : nullptr;
    if (field && FieldTakesFormat(*field))
        column.DisplayFormat = FormatEdit->text();
    column.Width = WidthEdit->value();
    m_grid->ApplyColumnProperties();
}

void TGridlayoutDlg::ChooseFont(bool title)
{
    QLineEdit *edit = title ? TitleEdit : FieldEdit;
    const QList<TDBGridColumn *> columns = SelectedColumns();
    QColor color;
    // With several columns selected the dialog starts from the first one's text colour.
    if (!columns.isEmpty())
        color = title ? columns.front()->TitleFontColor : columns.front()->FontColor;
    TFontColorDialog dialog(
        edit->font(), color, [](QDialog &d) { return RunDialog(d); }, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.selectedFont();
    // The edit has to take the new font too, or the next WriteBack would put the old one back into
    // the column.
    edit->setFont(font);
    // The font also goes to the whole header or the whole grid, not just to the selected columns.
    if (m_grid)
        (title ? m_grid->horizontalHeader() : static_cast<QWidget *>(m_grid))->setFont(font);
    color = dialog.SelectedColor();
    // An invalid colour means that none was chosen; the columns then keep their text colours.
    if (color.isValid()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, color);
        edit->setPalette(palette);
    }
    for (TDBGridColumn *column : columns) {
        (title ? column->TitleFont : column->Font) = font;
        if (color.isValid())
            (title ? column->TitleFontColor : column->FontColor) = color;
    }
    if (m_grid)
        m_grid->ApplyColumnProperties();
}

// Sets the background of the title or the field cells for all selected columns. The dialog opens
// with the edit's current background, which ShowColors took from the column or from the dialog's
// palette.
void TGridlayoutDlg::ChooseColor(bool title)
{
    QLineEdit *edit = title ? TitleEdit : FieldEdit;
    QColorDialog dialog(edit->palette().color(QPalette::Base), this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const QColor color = dialog.selectedColor();
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, color);
    edit->setPalette(palette);
    for (TDBGridColumn *column : SelectedColumns())
        (title ? column->TitleColor : column->Color) = color;
    if (m_grid)
        m_grid->ApplyColumnProperties();
}

// Accepting, Escape and closing the window all end here, so the page's edits are stored whatever
// the result is; there is no way to leave the dialog and drop them.
void TGridlayoutDlg::done(int result)
{
    WriteBack();
    QDialog::done(result);
}

} // namespace tnk::grid
