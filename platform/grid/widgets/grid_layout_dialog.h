#pragma once

// The dialog in which the operator arranges a TTKDBGrid: which columns show (two lists), and the
// title, display format, width, alignment, fonts and colours of each shown column.

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QColor;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tnk::grid {

class TTKDBGrid;
struct TDBGridColumn;

class TGridlayoutDlg : public QDialog {
    Q_OBJECT
public:
    TGridlayoutDlg(TTKDBGrid *grid, QWidget *parent = nullptr);

    QListWidget *HiddenList = nullptr; // "Unsichtbare  Felder", sorted
    QListWidget *ShownList = nullptr;  // "Angezeigte Felder", in column order
    QPushButton *ShowBtn = nullptr;    // ">"
    QPushButton *HideBtn = nullptr;    // "<"
    QPushButton *ShowAllBtn = nullptr; // ">>"
    QPushButton *HideAllBtn = nullptr; // "<<"
    QWidget *PropertyPage = nullptr;   // "Spalten-Eigenschaften"
    QLineEdit *FieldEdit = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QLineEdit *FormatEdit = nullptr;
    QSpinBox *WidthEdit = nullptr;
    QComboBox *AlignBox = nullptr;

    void done(int result) override;

private:
    enum class Move { Selected, All };
    void MoveEntries(QListWidget *from, QListWidget *to, Move how, bool visible);
    void UpdateButtons();
    void CurrentChanged();
    void ShowPage();
    void WriteBack();
    void ShowColors(QLineEdit *edit, const QColor &background, const QColor &text);
    TDBGridColumn *ColumnOf(const QListWidgetItem *item) const;
    QList<TDBGridColumn *> SelectedColumns() const;
    void ChooseFont(bool title);
    void ChooseColor(bool title);

    QPointer<TTKDBGrid> m_grid;
    QString m_shownField; // the column the page shows alone; empty when none
    bool m_filling = false;
};

} // namespace tnk::grid
