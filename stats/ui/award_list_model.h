#pragma once

// The rows of an award administration list: the master rows of one statement and, below a master,
// the other QSOs of its key once they are opened. Rows keep the values as read; the display text of a
// cell is made when the view asks for it, so that a list of thousands of QSOs costs about what reading
// it costs. The window's own check boxes (the "Select" box, the status boxes) are kept per row.

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

#include <vector>

class TAwardListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Data of a row's first column.
    static constexpr int QSONrRole = Qt::UserRole + 10;
    static constexpr int KeyRole = Qt::UserRole + 11;
    static constexpr int SelStatusRole = Qt::UserRole + 12;
    static constexpr int BandRole = Qt::UserRole + 13;
    static constexpr int ModeRole = Qt::UserRole + 14;

    // The place of a column in the engine's field names; the engine names an unaliased column as its
    // source spells it ("QSONr" for a selected QSONR), so case does not count.
    static qsizetype FieldPosition(const QStringList &fields, const QString &name);

    struct Column {
        QString field;   // the statement's column; empty for a check column of the window
        QString caption; // shown, and the column's name
        int band = 0;
        bool check = false;
        bool userCheck = false;
        bool hidden = false;
        int width = 96;
    };

    // keyField names the key in the statements; organize: the master rows carry the "Select" box
    // (the status commands), else the status boxes.
    TAwardListModel(std::vector<Column> columns, const QString &keyField, bool organize,
                    const QString &dateFormat, QObject *parent = nullptr);

    const std::vector<Column> &Columns() const { return m_columns; }
    // The column of a caption, without regard to case; -1 none.
    int ColumnOf(const QString &caption) const;
    // Header texts: the column's caption and the caption of its outer group.
    void SetHeader(int column, const QString &caption, const QString &bandCaption);
    // The caption of the rows below a master, shown as their hint.
    QString DetailCaption;

    // The master rows with the statement's field names; each can open its key's other QSOs.
    void SetMasters(const QStringList &fields, std::vector<QVariantList> rows);
    // The rows below a master replace what it showed; detail fields name their values.
    void SetDetailFields(const QStringList &fields);
    void SetDetails(int masterRow, std::vector<QVariantList> rows);
    // Drops the detail rows of a master whose "Select" box is checked.
    void RemoveCheckedDetails(int masterRow);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the check state of the window's own boxes changes.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the master rows by a column (dates and numbers by value, text without regard to case);
    // a column below 0 restores the statement's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A box of the window changed its check state.
    void CheckChanged(const QModelIndex &index);

private:
    struct Layout {
        std::vector<qsizetype> field; // per column, the value's position; -1 none
        qsizetype qsoNr = -1, key = -1, selStatus = -1, band = -1, mode = -1;
    };
    struct Row {
        QVariantList values;
        quint32 checks = 0; // the window's own boxes, by their slot
    };
    struct Master : Row {
        int serial = 0;                  // position in the statement, names the master of a detail row
        bool placeholder = true;         // not opened yet: one empty row lets the view offer to open it
        std::vector<Row> details;
    };
    Layout LayoutOf(const QStringList &fields) const;
    const Row *RowOf(const QModelIndex &index) const;
    Row *RowOf(const QModelIndex &index);
    bool BoxShown(int column, bool detail) const;
    static QVariant Value(const Row &row, qsizetype position);

    std::vector<Column> m_columns;
    std::vector<int> m_slot; // per column, its slot among the window's own boxes; -1 none
    std::vector<bool> m_isDate;
    QStringList m_captions;
    QStringList m_bandCaptions;
    QString m_keyField;
    bool m_organize = false;
    QString m_dateFormat;
    Layout m_masterLayout;
    Layout m_detailLayout;
    std::vector<Master> m_masters;
    std::vector<int> m_rowOfSerial;
};
