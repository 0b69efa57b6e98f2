/*
 * Turns the rows of a data set into typed columns and cells for an export. PrepareExport sets the
 * starting row, WriteRowCells delivers one row per call with HasMoreRows asked in between, and
 * FinishExport ends the run; m_row and m_rowFetched carry the position between them. Rows are
 * fetched only when the position reaches them, so the total may be unknown while the export runs.
 * The field's type decides a column's kind, its width and the text of its values. TExportTable
 * supplies fields, counts and checks from a single TDataSet.
 */
#include "convert/export_dataset.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"

using tnk::dataset::TDataSet;
using tnk::dataset::TField;
using tnk::jet::JetType;

// FillColumns and WriteRowCells both filter through this test by way of IsFieldExported, which
// keeps each cell under its own column.
bool IsExportableField(const TField &field)
{
    return field.DataType() != JetType::Binary;
}

// Judges a date format by the letters in it, in either case: hh:nn has time letters but neither d
// nor y and gives TimePart, while yyyy gives DatePart. An empty format, one with a c, or one with
// none of the letters gives DateTime.
ExportColumnKind DateTimeKindOfFormat(const QString &displayFormat)
{
    QString format = displayFormat.toLower().trimmed();
    for (const char *part : {"am/pm", "a/p", "ampm"})
        format.remove(QLatin1String(part));
    if (format.isEmpty() || format.contains(u'c'))
        return ExportColumnKind::DateTime;
    const auto any = [&](const char *letters) {
        for (const char *l = letters; *l; ++l)
            if (format.contains(QLatin1Char(*l)))
                return true;
        return false;
    };
    const bool date = any("dy");
    const bool time = any("hnmst");
    if (date && time)
        return ExportColumnKind::DateTime;
    if (date)
        return ExportColumnKind::DatePart;
    if (time)
        return ExportColumnKind::TimePart;
    return ExportColumnKind::DateTime;
}

ExportColumnKind ExportKindOfField(const TField &field, const QString &displayFormat)
{
    // Currency is kept out of the number test so that it reaches its own case below.
    if (field.DataType() != JetType::Currency && tnk::jet::isNumberType(field.DataType()))
        return ExportColumnKind::Number;
    switch (field.DataType()) {
    case JetType::Text:
    case JetType::Guid:
        return ExportColumnKind::Text;
    case JetType::Memo:
        return ExportColumnKind::Memo;
    case JetType::Currency:
        return ExportColumnKind::Currency;
    case JetType::YesNo:
        return ExportColumnKind::Boolean;
    case JetType::DateTime:
        return DateTimeKindOfFormat(displayFormat);
    default:
        return ExportColumnKind::Automatic;
    }
}

int FieldDisplayWidth(const TField &field)
{
    switch (field.DataType()) {
    case JetType::Text:
        // A text field without a size gets 20.
        return field.Size() > 0 ? field.Size() : 20;
    case JetType::Byte:
        return 4;
    case JetType::SmallInt:
        return 6;
    case JetType::Integer:
    case JetType::Counter:
        return 11;
    case JetType::YesNo:
        return 5;
    case JetType::DateTime:
        return 18;
    case JetType::Guid:
        return 38;
    default:
        return 10;
    }
}

// Null gives an empty text, also for a yes/no field, so an unset value stays distinct from False.
// Any number other than 0 counts as True.
QString ExportValueText(const QVariant &value, JetType type, const QLocale &locale)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (type == JetType::YesNo)
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale plain = locale;
        // Without group separators and with at most 15 significant digits: 1234.5 gives 1234.5 in
        // an English locale and 1234,5 in a German one, and the sum of 0.1 and 0.2 shows as 0.3.
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value.toDouble(), 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        const bool seconds = when.time().second() != 0;
        // Day zero of the Jet date count marks a value that is a time alone. This test must stay
        // ahead of the one for midnight, or midnight without a date would come out as the date
        // 1899-12-30. Seconds appear only when they are not 0, so 14:05:00 shows hours and
        // minutes.
        if (when.date() == QDate(1899, 12, 30))
            return locale.toString(when.time(), ExportTimeFormat(locale, seconds));
        if (when.time() == QTime(0, 0))
            return locale.toString(when.date(), ExportDateFormat(locale));
        return locale.toString(when, ExportDateFormat(locale) + u' ' + ExportTimeFormat(locale, seconds));
    }
    default:
        return value.toString();
    }
}

// The field may be null; the text then follows from the variant alone. The cell keeps the pointer
// it is given, so the field has to outlive the cell.
TExportCell ExportCellOf(const QVariant &value, const TField *field, const QString &displayText,
                         qint32 rowKey, const QLocale &locale)
{
    TExportCell cell;
    const JetType type = field ? field->DataType() : JetType::Unknown;
    cell.Text = ExportValueText(value, type, locale);
    cell.HasInfo = true;
    cell.Info.Field = field;
    cell.Info.RowKey = rowKey;
    cell.Info.Value = value;
    // A memo cell has no display text, so a reader must check HasDisplayText first.
    cell.Info.HasDisplayText = type != JetType::Memo;
    // Only a null display text is replaced by the value's own text; one that is empty but not null
    // is kept as shown.
    if (cell.Info.HasDisplayText)
        cell.Info.DisplayText = displayText.isNull() ? cell.Text : displayText;
    // 0 stands for null, 1 for false and 2 for true; a stored -1 therefore gives 2.
    if (type == JetType::YesNo)
        cell.Info.BoolState = value.isNull() ? 0 : value.toLongLong() != 0 ? 2 : 1;
    return cell;
}

void WarnNoDataToExport(QWidget *parent)
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.title = TranslateText(QStringLiteral("Export"));
    box.text = TranslateText(QStringLiteral("There is no Data to Export."));
    ShowMessageBox(parent, box);
}

// ---- TExportDataSet -------------------------------------------------------------------------------

TExportDataSet::TExportDataSet()
{
    ForbiddenOptions = TExportOption::ExportAllWhenNoneSelected;
    SetOptions(Options());
}

bool TExportDataSet::IsFieldExported(const TField &field)
{
    // The data set's fields have no hidden state: every field is visible.
    return IsExportableField(field);
}

// Answers -1 while rows are still to be fetched, rather than reading a long list to its end just
// to count it.
int TExportDataSet::CheapRecordCount() const
{
    return m_dataSet && m_dataSet->AllFetched() ? m_dataSet->FetchedCount() : -1;
}

bool TExportDataSet::RowAvailable(int row)
{
    if (!m_dataSet || !m_dataSet->Active() || row < 0)
        return false;
    // Rows count from 0, so row 250 needs 251 fetched rows. A fetch that brings nothing ends the
    // loop, which would otherwise spin for as long as AllFetched stays false.
    while (row >= m_dataSet->FetchedCount() && !m_dataSet->AllFetched())
        if (m_dataSet->FetchMore() == 0)
            break;
    return row < m_dataSet->FetchedCount();
}

void TExportDataSet::PrepareExport()
{
    SelectionCount = GetRowCount();
    if (m_dataSet) {
        m_dataSet->DisableControls();
        m_controlsDisabled = true;
    }
    // A count of exactly 1 starts at the current record, which is how an export of the selected
    // row finds it; other counts, the unknown -1 included, start at row 0. A negative RecNo
    // becomes 0.
    m_row = SelectionCount != 1 || !m_dataSet ? 0 : std::max(0, m_dataSet->RecNo());
    // m_row already names the row to write next, so the first WriteRowCells must not step on.
    m_rowFetched = true;
}

void TExportDataSet::FinishExport()
{
    TExportXComponent::FinishExport();
    // The flag pairs each EnableControls with the DisableControls in PrepareExport; a second call
    // does not enable again.
    if (m_controlsDisabled && m_dataSet)
        m_dataSet->EnableControls();
    m_controlsDisabled = false;
}

void TExportDataSet::FillColumns(TExportColumns &list)
{
    list.clear();
    for (int i = 0; i < GetFieldCount(); ++i) {
        const TField *field = GetField(i);
        if (field && IsFieldExported(*field))
            list.push_back(TExportColumn{ColumnCaption(i), ExportKindOfField(*field)});
    }
}

void TExportDataSet::WriteRowCells(TExportRow &row)
{
    // Steps on only when HasMoreRows has not done so. After row 0 is written the flag is false;
    // HasMoreRows then moves to row 1 and sets it, and the next call here writes row 1 and clears
    // it. Without HasMoreRows in between, the step happens here.
    if (m_rowFetched)
        m_rowFetched = false;
    else
        ++m_row;
    // Passing this check also guarantees that m_dataSet is set for the reads below. The exception
    // stops the export, and Execute shows its message.
    if (!RowAvailable(m_row))
        throw TExportError(TranslateText(QStringLiteral("The list changed while it was exported.")));
    const QLocale locale; // taken once a row: each copy of the default locale takes a lock
    for (int i = 0; i < GetFieldCount(); ++i) {
        const TField *field = GetField(i);
        if (!field || !IsFieldExported(*field))
            continue;
        // Dates as they are stored, without the local-time look-up per value; their text is the same.
        row.push_back(ExportCellOf(m_dataSet->RowValue(m_row, field->Index(), Qt::UTC), field, QString(),
                                   m_row, locale));
    }
}

bool TExportDataSet::HasMoreRows()
{
    if (HasOption(TExportOption::SelectedRowsOnly))
        return TExportXComponent::HasMoreRows();
    // Asking twice without writing a row in between must not skip one, so the position moves only
    // when the last row was consumed.
    if (!m_rowFetched) {
        ++m_row;
        m_rowFetched = true;
    }
    return RowAvailable(m_row);
}

// ---- TExportTable ---------------------------------------------------------------------------------

TExportTable::TExportTable(TDataSet *dataSet)
{
    // Null is accepted: the table then has no fields, and CanExport throws.
    m_dataSet = dataSet;
}

int TExportTable::GetFieldCount()
{
    return m_dataSet ? m_dataSet->FieldCount() : 0;
}

TField *TExportTable::GetField(int index)
{
    return m_dataSet && index >= 0 && index < m_dataSet->FieldCount() ? &m_dataSet->Field(index) : nullptr;
}

QString TExportTable::GetColumnTitle(int column)
{
    const TField *field = GetField(column);
    return field ? field->DisplayLabel() : QString();
}

// Here the column counts exported fields only, whereas GetColumnTitle takes a field index. With a
// binary field at index 1, column 1 is field 2. A column past the last one gives 0.
int TExportTable::GetColumnWidth(int column)
{
    int exported = -1;
    for (int i = 0; i < GetFieldCount(); ++i) {
        const TField *field = GetField(i);
        if (field && IsFieldExported(*field) && ++exported == column)
            return FieldDisplayWidth(*field);
    }
    return 0;
}

int TExportTable::GetRowCount()
{
    // The selection is the current record alone, and this 1 is what makes PrepareExport start
    // there.
    return HasOption(TExportOption::SelectedRowsOnly) ? 1 : CheapRecordCount();
}

// A data set that is missing or closed throws, which Execute and ExecuteWithChoice turn into a
// message; an empty one warns the operator and answers false.
bool TExportTable::CanExport()
{
    if (!m_dataSet)
        throw TExportError(
            FormatPattern(TranslateText(QStringLiteral("You must assign a %s before attempting to "
                                                       "Export/Print.")),
                          {QStringLiteral("TDataSet")}));
    if (!m_dataSet->Active())
        throw TExportError(
            TranslateText(QStringLiteral("Assigned DataSet not Active. Please set the Active property to "
                                         "True before attempting to Export/Print.")));
    if (m_dataSet->IsEmpty()) {
        WarnNoDataToExport(OwnerWindow);
        return false;
    }
    return HasExportableColumns();
}
