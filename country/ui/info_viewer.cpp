/*
 * Shows one information table read-only, moves to the row matching the value in the calling field
 * or tree cell, and hands a picked value back. Prepare has to run before the dialog is shown,
 * since it opens the table and does the first search. Typing in the search field then repeats the
 * search in the current column. Pick writes directly to a tree node or combo box and goes through
 * the clipboard for other controls.
 */
#include "country/ui/info_viewer.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/info_table.h"
#include "country/logging.h"
#include "platform/dataset/model.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TInfoShowWin::TInfoShowWin(const QString &table, QWidget *control, QWidget *parent)
    : TTNKBaseForm(parent), m_table(table.left(255)), m_control(control)
{
    Build();
}

// The tree item is held as a plain pointer, since it is no QObject and QPointer cannot guard it,
// so it must outlive the viewer. A node takes precedence over a control in Prepare and Pick.
TInfoShowWin::TInfoShowWin(const QString &table, QTreeWidgetItem *node, int column, const QString &fallback,
                           const QString &description, QWidget *parent)
    : TTNKBaseForm(parent), m_table(table.left(255)), m_node(node), m_nodeColumn(column),
      m_fallback(fallback), m_description(description)
{
    Build();
}

void TInfoShowWin::Build()
{
    setObjectName(QStringLiteral("TInfoShowWin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_ini = new TFormINI(this);
    m_ini->SetSection(QStringLiteral("InfoTables"));
    SetFormINI(m_ini);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("InfoGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setModel(new tnk::dataset::TDataSetModel(&m_data, m_grid));
    m_clip = new QLineEdit(this);
    m_clip->setObjectName(QStringLiteral("ClipEdit"));
    m_clip->hide();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("SearchEdt"));
    m_copy = new QPushButton(QStringLiteral("Kopieren"), this);
    m_copy->setObjectName(QStringLiteral("CopyBtn"));
    m_copy->setDefault(true);
    m_copy->setEnabled(false);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Suche:"), this));
    bottom->addWidget(m_search, 1);
    bottom->addWidget(m_copy);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    resize(480, 360);

    // While Prepare fills the field, m_showing suppresses this search. It would run in the grid's
    // current column and not in the one Prepare has chosen.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_showing)
            Search(CurrentColumn(), text);
    });
    connect(m_copy, &QPushButton::clicked, this, &TInfoShowWin::Pick);
    connect(m_grid, &QTableView::doubleClicked, this, &TInfoShowWin::Pick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

int TInfoShowWin::CurrentColumn() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TInfoShowWin::SetCurrent(int row, int column)
{
    m_grid->setCurrentIndex(m_grid->model()->index(row, column));
}

void TInfoShowWin::Prepare()
{
    m_showing = true;
    m_ini->ReadIni();
    QFont font = this->font();
    setFont(m_ini->ReadFont(QStringLiteral("FormFont"), font));
    // The name becomes part of the SQL text below, so any other name ends here in an exception for
    // the caller.
    if (!IsInfoTableName(m_table))
        throw tnk::jet::DbError(QStringLiteral("'%1' is no information table").arg(m_table));
    m_data.Close();
    m_data.SetConnection(&MainConnection().Jet());
    m_data.SetSQL(QStringLiteral("Select * from ") + tnk::jet::quotedName(m_table));
    m_data.SetReadOnly(true);
    m_data.Open();
    setWindowTitle(FormatWithText(TranslateText(QStringLiteral("INFOHDR")), m_table));
    if (m_data.FetchedCount() > 0)
        SetCurrent(0, 0);

    int column = CurrentColumn();
    QString text;
    // With the description "CALL;NAME", a cell holding "ab1" searches AB1 in CALL. An empty cell
    // with the fallback "bonn" searches BONN in NAME. A column name the table lacks gives -1,
    // which Search ignores.
    if (m_node) {
        const QString own = m_node->text(m_nodeColumn).trimmed().toUpper();
        const QString first = NthWord(1, m_description, QStringLiteral(";"));
        const QString second = NthWord(2, m_description, QStringLiteral(";"));
        const auto columnOf = [this](const QString &name) {
            const tnk::dataset::TField *f = m_data.FindField(name.trimmed());
            return f ? f->Index() : -1;
        };
        if (!own.isEmpty()) {
            text = own;
            column = columnOf(first);
        } else if (!second.isEmpty()) {
            text = m_fallback.trimmed().toUpper();
            column = columnOf(second);
        }
    } else if (m_control) {
        if (auto *combo = qobject_cast<QComboBox *>(m_control.data()))
            text = combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(m_control.data()))
            text = edit->text();
        else
            text = m_control->property("text").toString();
        text = text.trimmed().toUpper();
    }
    m_search->setText(text);
    // A failing search is only logged, because the table is already open and can still be browsed.
    try {
        Search(column, text);
    } catch (const std::exception &e) {
        qCDebug(lcCountry) << "Viewer search:" << e.what();
    }
    m_copy->setEnabled(true);
    m_ini->ReadIni();
    // The position is kept per table under the table's name.
    if (!m_ini->GetValue(m_table).isEmpty())
        ApplyWindowPos(this, m_ini->GetValue(m_table));
    m_showing = false;
}

void TInfoShowWin::Search(int column, const QString &text)
{
    if (text.isEmpty() || column < 0 || column >= m_data.FieldCount() || !m_data.Active())
        return;
    m_data.DisableControls();
    int found = -1;
    int row = 0;
    // More rows are fetched only when the loop passes those already loaded, so an early match does
    // not read the whole table. The loop ends without a match when FetchMore brings nothing.
    for (;; ++row) {
        if (row >= m_data.FetchedCount() && m_data.FetchMore() == 0)
            break;
        const QString value = m_data.RowValue(row, column).toString();
        // Compares only as many characters as were typed: "ab" finds "AB12", but the shorter value
        // "A" does not match.
        if (value.left(text.size()).compare(text, Qt::CaseInsensitive) == 0) {
            found = row;
            break;
        }
    }
    m_data.EnableControls();
    // Without a match all rows have been fetched, so of 40 rows number 39 becomes current. An
    // empty table gives -1 and nothing moves.
    const int target = found >= 0 ? found : m_data.FetchedCount() - 1;
    if (target >= 0) {
        // Dataset and grid are moved to the same row. Keeping the searched column current lets the
        // next typed character search there again.
        m_data.MoveTo(target);
        SetCurrent(target, column);
    }
}

// Leaves the viewer open, so another value can be picked. For a node the text is set directly, and
// clipboard and m_pasted stay untouched.
void TInfoShowWin::Pick()
{
    if (!m_data.Active())
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const QString value = current.data().toString();
    if (m_node) {
        m_node->setText(m_nodeColumn, value);
        return;
    }
    m_clip->setText(value);
    m_clip->selectAll();
    // The clipboard has to be filled before the paste calls below, which read from it.
    QApplication::clipboard()->setText(value);
    if (auto *combo = qobject_cast<QComboBox *>(m_control.data())) {
        // setEditText only affects an editable box. For a fixed list the matching entry is
        // selected, and a value not in the list leaves no selection.
        combo->setEditText(value);
        if (!combo->isEditable())
            combo->setCurrentIndex(combo->findText(value));
        m_pasted = false;
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(m_control.data())) {
        edit->selectAll();
        edit->paste();
    } else if (m_control) {
        // Called by name, so any widget with these slots can take the value; one without them
        // stays unchanged.
        QMetaObject::invokeMethod(m_control.data(), "selectAll");
        QMetaObject::invokeMethod(m_control.data(), "paste");
    }
    m_pasted = true;
}

// Both accepting and rejecting the dialog pass through here, so the position is stored either way.
void TInfoShowWin::done(int result)
{
    m_ini->ReadIni();
    m_ini->SetValue(m_table, WindowPosString(this));
    m_ini->WriteValues();
    TTNKBaseForm::done(result);
}

void ShowInfoTableForControl(const QString &tableIn, QWidget *control)
{
    QString table = tableIn;
    if (table.isEmpty() && control) {
        const QString field = ControlDataField(control);
        if (!field.isEmpty())
            table = AssignedInfoTable(SettingsIni(), field);
    }
    if (table.isEmpty()) {
        ShowInfoMessage(
            FormatWithText(TranslateText(QStringLiteral("NOINFOTABLE")), DescribeControl(control)));
        return;
    }
    // The flag is copied out because the viewer is destroyed at the end of the block, before the
    // final paste.
    bool pasted = false;
    {
        TInfoShowWin viewer(table, control);
        viewer.Prepare(); // a table that does not open: the error reaches the caller
        ExecModalDialog(viewer);
        pasted = viewer.Pasted();
    }
    if (pasted && control) {
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Selecting everything makes this second paste replace the text Pick has already
            // inserted, not add to it.
            edit->selectAll();
            edit->paste();
        }
    }
}

void ShowInfoTableForNode(const QString &table, QTreeWidgetItem *node, int column, const QString &fallback,
                          const QString &description)
{
    if (table.isEmpty())
        return;
    TInfoShowWin viewer(table, node, column, fallback, description);
    // An error while opening the table reaches the caller before any dialog appears.
    viewer.Prepare();
    ExecModalDialog(viewer);
}
