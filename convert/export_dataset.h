#pragma once

// Exporting a data set: the fields are the columns, the rows are read where they stand (the data set's
// current record does not move, so that nothing that follows it is disturbed), and with
// SelectedRowsOnly the current record alone is written.

#include "convert/export_component.h"
#include "platform/dataset/dataset.h"

#include <QLocale>
#include <QPointer>

// Whether a field's values can be written (binary values cannot).
bool IsExportableField(const tnk::dataset::TField &field);
// The column kind of a field; a date-time field's kind follows its display format when it has one.
ExportColumnKind ExportKindOfField(const tnk::dataset::TField &field,
                                   const QString &displayFormat = QString());
// Which part of a date-time value a display format shows.
ExportColumnKind DateTimeKindOfFormat(const QString &displayFormat);
// The characters a field's values take as the class library counts them.
int FieldDisplayWidth(const tnk::dataset::TField &field);
// A value as the export writes it: numbers with the locale's decimal separator and without thousand
// separators, yes/no as "True" and "False", a date without a time of day as the date alone.
QString ExportValueText(const QVariant &value, tnk::jet::JetType type, const QLocale &locale = QLocale());
// A cell of a field's value, with its display text (the entry when null), yes/no state and value.
TExportCell ExportCellOf(const QVariant &value, const tnk::dataset::TField *field, const QString &displayText,
                         qint32 rowKey, const QLocale &locale = QLocale());

class TExportDataSet : public TExportXComponent {
public:
    TExportDataSet();

    virtual int GetFieldCount() = 0;
    virtual tnk::dataset::TField *GetField(int index) = 0;
    virtual bool IsFieldExported(const tnk::dataset::TField &field);

    void PrepareExport() override;
    void FinishExport() override;
    void FillColumns(TExportColumns &list) override;
    void WriteRowCells(TExportRow &row) override;
    bool HasMoreRows() override;

protected:
    // The number of rows when the data set has read them all; -1 (unknown) before.
    int CheapRecordCount() const;
    // Whether the row exists (reads on as far as needed).
    bool RowAvailable(int row);

    QPointer<tnk::dataset::TDataSet> m_dataSet;
    int m_row = 0;
    bool m_rowFetched = false;
    bool m_controlsDisabled = false;
};

// A data set given directly (the LoTW export uses it).
class TExportTable : public TExportDataSet {
public:
    explicit TExportTable(tnk::dataset::TDataSet *dataSet = nullptr);
    void SetDataSet(tnk::dataset::TDataSet *dataSet) { m_dataSet = dataSet; }
    tnk::dataset::TDataSet *DataSet() const { return m_dataSet; }

    int GetFieldCount() override;
    tnk::dataset::TField *GetField(int index) override;
    QString GetColumnTitle(int column) override;
    int GetColumnWidth(int column) override;
    int GetRowCount() override;
    bool IsRowSelected() override { return SelectionCount == 1; }
    bool CanExport() override;
};

// The message of an empty source, shown with an OK button.
void WarnNoDataToExport(QWidget *parent);
