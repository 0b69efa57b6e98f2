#pragma once

// The report wizard's layout page: the sections of a report as a tree with the printed items of each,
// the buttons that add, remove and reorder them, the properties of the chosen section or item, and
// the label sheet. Every edit goes into the report at once and is announced by Changed.

#include "logview/report_layout.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TReportDesigner : public QWidget {
    Q_OBJECT
public:
    explicit TReportDesigner(tnk::logview::TsrwReport &report, QWidget *parent = nullptr);

    tnk::logview::TReportLayoutEditor &Editor() { return m_editor; }
    // Shows the report again: after it was loaded, or its query changed the fields on offer.
    void Refresh();
    void SelectSection(int slot);
    void SelectItem(int index);
    // The chosen section's slot (the band of the chosen item), -1 when none.
    int CurrentSlot() const;
    // The chosen item's object index, -1 when a section or nothing is chosen.
    int CurrentItem() const;

signals:
    void Changed();

private:
    void BuildControls();
    void FillTree();
    QString SectionText(int slot) const;
    QString ItemText(int index) const;
    void ShowProperties();
    void ShowLabels();
    void ShowPage();
    void FillFieldBoxes();
    void Edited();
    void ItemEdited();
    void SectionEdited();

    void AddSectionClick();
    void RemoveSectionClick();
    void MoveGroupClick(int step);
    void AddItemClick();
    void RemoveItemClick();
    void ItemFieldChosen();
    void ItemBoxChanged();
    void ItemFontChanged();

    tnk::logview::TsrwReport &m_report;
    tnk::logview::TReportLayoutEditor m_editor;
    bool m_filling = false;

    QTreeWidget *m_tree;
    QComboBox *m_newKind;
    QComboBox *m_newGroup;
    QComboBox *m_newItemKind;
    QStackedWidget *m_properties;
    // the chosen section
    QComboBox *m_groupField;
    QSpinBox *m_height;
    QCheckBox *m_startPage;
    QCheckBox *m_startNumber;
    QCheckBox *m_printed;
    // the chosen item
    QComboBox *m_itemSection;
    QComboBox *m_itemField;
    QComboBox *m_itemFunction;
    QLineEdit *m_caption;
    QSpinBox *m_left;
    QSpinBox *m_top;
    QSpinBox *m_width;
    QSpinBox *m_itemHeight;
    QComboBox *m_alignment;
    QFontComboBox *m_fontName;
    QSpinBox *m_fontSize;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QLineEdit *m_format;
    // the page
    QComboBox *m_pageSize;
    QComboBox *m_orientation;
    QDoubleSpinBox *m_marginTop;
    QDoubleSpinBox *m_marginBottom;
    QDoubleSpinBox *m_marginLeft;
    QDoubleSpinBox *m_marginRight;
    // the label sheet
    QCheckBox *m_labelsActive;
    QSpinBox *m_across;
    QSpinBox *m_down;
    QDoubleSpinBox *m_labelWidth;
    QDoubleSpinBox *m_labelHeight;
    QDoubleSpinBox *m_gutterAcross;
    QDoubleSpinBox *m_gutterDown;
};
