// The QSO entry window's two list pages: the station's previous QSOs and the QSOs of a date range.

#include "core/base/program_values.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/field_map.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/memo_dialog.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/logging.h"
#include "qso/ui/qso_edit.h"

#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

using tnk::dataset::TDataSet;
using tnk::dataset::TField;

namespace {

using tnk::S;

enum { ListEdit, ListDelete, ListNote };

// The list's select names its columns with aliases; the grid heads them with the captions of the
// user's language, and a layout the operator saved may still title them otherwise.
void LabelListFields(TDataSet &list)
{
    if (!list.Active())
        return;
    for (int i = 0; i < list.FieldCount(); ++i) {
        TField &field = list.Field(i);
        field.SetDisplayLabel(
            ColumnCaption(field.FieldName(), MapQueryFieldName(list.SQL(), field.FieldName())));
    }
}

QString CaptionOf(const tnk::grid::TTKDBGrid &grid, const QString &fieldName)
{
    const TField *field = grid.DataSet() ? grid.DataSet()->FindField(fieldName) : nullptr;
    return field ? field->DisplayLabel() : TranslateFieldName(fieldName);
}

bool IsTimeOfDayField(const QString &name)
{
    for (const char *time : {"QSOTime", "Duration", "L_TIME", "L_DURATION"})
        if (name.compare(S(time), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every action finds its QSO by its keys; the operator does not need to see them. A layout saved with
// a column titled by its bare name takes the caption instead.
void ArrangeListColumns(tnk::grid::TTKDBGrid &grid)
{
    for (int p = 0; p < grid.ColumnCount(); ++p) {
        tnk::grid::TDBGridColumn &column = grid.ColumnAt(p);
        if (column.FieldName.compare(S("L_qsonr"), Qt::CaseInsensitive) == 0 ||
            column.FieldName.compare(S("CALLID"), Qt::CaseInsensitive) == 0)
            column.Visible = false;
        if (column.Title.compare(column.FieldName, Qt::CaseInsensitive) == 0)
            column.Title = CaptionOf(grid, column.FieldName);
        // Times are stored on the empty day of the old database and dates at midnight: each shows
        // only its own part, in the formats the log view uses.
        const TField *field = grid.DataSet() ? grid.DataSet()->FindField(column.FieldName) : nullptr;
        if (column.DisplayFormat.isEmpty() && field && field->DataType() == tnk::jet::JetType::DateTime)
            column.DisplayFormat =
                IsTimeOfDayField(column.FieldName) ? TimeOfDayFormat() : ShortDateFormat(ProgramValues());
    }
    grid.ApplyColumnProperties();
}

void RetitleListColumns(tnk::grid::TTKDBGrid &grid)
{
    TDataSet *list = grid.DataSet();
    if (!list || !list->Active())
        return;
    LabelListFields(*list);
    // Each language keeps a layout file of its own: the grid is laid out as if opened in the new one.
    const QString before = grid.Layout().FileName;
    grid.SaveLayout();
    grid.Layout().SetFileName(grid.LayOutFileName());
    if (grid.Layout().FileName.compare(before, Qt::CaseInsensitive) != 0) {
        grid.ApplyLayout();
        ArrangeListColumns(grid);
        return;
    }
    for (int p = 0; p < grid.ColumnCount(); ++p) {
        tnk::grid::TDBGridColumn &column = grid.ColumnAt(p);
        column.Title = CaptionOf(grid, column.FieldName);
    }
    grid.ApplyColumnProperties();
}

// The list keeps its layout in the layout folder under its own name and the language's; a file of the
// name alone, from before languages had their own, becomes the language's.
void UseListLayoutFile(tnk::grid::TTKDBGrid &grid, const QString &name)
{
    grid.SetLayOutFileName(name);
    const QString file = grid.LayOutFileName() + S(".RPG");
    const tnk::grid::TDBGridEnvironment &env = tnk::grid::DBGridEnvironment();
    const QString old = (env.LayoutFolder ? env.LayoutFolder() : QString()) + name + S(".RPG");
    if (old != file && QFileInfo::exists(old) && !QFileInfo::exists(file) && !QFile::rename(old, file))
        qCWarning(lcQso) << "layout file" << old << "not renamed";
    grid.Layout().SetFileName(grid.LayOutFileName());
}

} // namespace

void TQSOEdit::BuildListPage(QWidget *page, bool newList)
{
    TDataSet &list = newList ? m_entry->NewQSOQuery() : m_entry->PrevQSO();
    auto *layout = page->layout() ? qobject_cast<QVBoxLayout *>(page->layout()) : new QVBoxLayout(page);
    if (newList) {
        auto *range = new QHBoxLayout;
        m_newFrom = new QDateEdit(page);
        m_newFrom->setObjectName(S("NewQSOFrom"));
        m_newTo = new QDateEdit(page);
        m_newTo->setObjectName(S("NewQSOto"));
        for (QDateEdit *edit : {m_newFrom, m_newTo}) {
            edit->setDisplayFormat(ShortDateFormat(ProgramValues()));
            tnk::dataset::TDateTimeTyping::Attach(edit, false);
        }
        m_newCount = new QLabel(page);
        m_newCount->setObjectName(S("NewQSONrRecsLab"));
        range->addWidget(m_newFrom);
        range->addWidget(m_newTo);
        range->addWidget(m_newCount, 1);
        layout->addLayout(range);
        const auto showDates = [this] {
            const bool was = m_entry->NewQSOListFilling;
            m_entry->NewQSOListFilling = true;
            m_newFrom->setDate(m_entry->NewQSOFromDate);
            m_newTo->setDate(m_entry->NewQSOToDate);
            m_entry->NewQSOListFilling = was;
        };
        showDates();
        connect(m_entry, &TQSOEntry::NewQSOListChanged, this, showDates);
        connect(m_entry, &TQSOEntry::EntryReloaded, this, showDates);
        connect(m_entry, &TQSOEntry::NewQSOListFilled, this, &TQSOEdit::ShowNewQSOCount);
        // Leaving either date field runs the list for the new range.
        for (QDateEdit *edit : {m_newFrom, m_newTo})
            connect(edit, &QDateEdit::editingFinished, this, [this] {
                if (m_entry->NewQSOListFilling)
                    return;
                m_entry->NewQSOFromDate = m_newFrom->date();
                m_entry->NewQSOToDate = m_newTo->date();
                m_entry->FillNewQSOList();
            });
    }
    auto *grid = new tnk::grid::TTKDBGrid(page);
    grid->setObjectName(S(newList ? "NewQSOGrid" : "PrevQSOGrid"));
    UseListLayoutFile(*grid, S(newList ? "NEWQSOs" : "PrevQSOs"));
    // Labelled before the grid makes its columns of the opened list.
    LabelListFields(list);
    connect(&list, &TDataSet::DataSetReset, grid, [&list] { LabelListFields(list); });
    grid->SetDataSet(&list);
    ArrangeListColumns(*grid);
    connect(grid->model(), &QAbstractItemModel::modelReset, grid, [grid] { ArrangeListColumns(*grid); });
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, grid, [grid] { RetitleListColumns(*grid); });
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    m_listGrids[newList ? 1 : 0] = grid;
    layout->addWidget(grid, 1);
    connect(grid, &QTableView::doubleClicked, this, [this, newList] { ListButton(newList, ListEdit); });

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *prevName, *newName, *caption;
        int action;
    } defs[] = {{"PrevQSOEditBtn", "NewQSOsEditBtn", "Ändern", ListEdit},
                {"PrevQSODeleteBtn", "NewQSODeleteBtn", "Löschen", ListDelete},
                {"PrevQSOShowNoteBtn", "NewQSOShowNoteBtn", "Bemerkung (Notize) anzeigen ", ListNote}};
    for (const auto &d : defs) {
        auto *button = new QPushButton(QString::fromUtf8(d.caption), page);
        button->setObjectName(S(newList ? d.newName : d.prevName));
        const int action = d.action;
        connect(button, &QPushButton::clicked, this,
                [this, newList, action] { ListButton(newList, action); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void TQSOEdit::ShowNewQSOCount()
{
    m_newCount->setText(
        FormatPattern(TranslateText(S("NROFSELREC")), {QString::number(m_entry->NewQSOCount)}));
}

void TQSOEdit::ListButton(bool newList, int action)
{
    TDataSet &list = newList ? m_entry->NewQSOQuery() : m_entry->PrevQSO();
    QTableView *grid = m_listGrids[newList ? 1 : 0];
    // The grid's current row is the list's current row.
    if (grid->currentIndex().isValid() && list.Active())
        list.MoveTo(grid->currentIndex().row());
    const qint32 nr = QSONumberOfRow(list);
    switch (action) {
    case ListEdit:
        if (nr > 0)
            EditQSO(nr);
        break;
    case ListDelete:
        if (nr > 0) {
            DeleteQSOs(nr);
            m_entry->EnterNewMode(true);
            if (newList)
                m_entry->FillNewQSOList();
        }
        break;
    default:
        ShowQSONote(list);
    }
}

void TQSOEdit::ShowQSONote(TDataSet &list)
{
    try {
        if (!list.Active() || list.IsEmpty() || list.RecNo() < 0)
            return;
        // The list's select gives the columns aliases: a column name finds its field through them.
        TField *note = FindFieldByCaption(&list, nullptr, S("L_Note"));
        if (!note)
            return;
        TMemoDlg dialog(this);
        dialog.setObjectName(S("Note"));
        dialog.SetLines(note->AsString().split(u'\n'));
        QString caption = TranslateText(S("MEMOVIEW")).left(80);
        if (TField *call = FindFieldByCaption(&list, nullptr, S("L_Call")))
            caption = (caption + u' ' + call->AsString()).left(80);
        if (TField *date = FindFieldByCaption(&list, nullptr, S("L_DATE")))
            caption = (caption + S(" / ") + date->AsString()).left(80);
        dialog.setWindowTitle(caption);
        ExecModalDialog(dialog);
    } catch (const std::exception &e) {
        // The note is only shown; nothing was changed.
        qCInfo(lcQso) << "note not shown:" << e.what();
    }
}
