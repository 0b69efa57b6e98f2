#include "logview/ui/report_designer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace tnk::logview;

namespace {

constexpr int kSlotRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;

enum PropertyPage { NoPage, SectionPage, ItemPage };

// The sections the designer adds, in the order of its list.
struct TSectionChoice {
    const char *text;
    TSectionKind kind;
    TSectionEnd end;
};
const TSectionChoice kSectionChoices[] = {
    {"Report Header", skReport, seHeader}, {"Page Header", skPage, seHeader},
    {"Group Header", skGroup, seHeader},   {"Detail", skDetail, seHeader},
    {"Group Footer", skGroup, seFooter},   {"Report Footer", skReport, seFooter},
    {"Page Footer", skPage, seFooter},
};

// The items the designer adds, in the order of its list.
const std::pair<const char *, TLayoutItemKind> kItemChoices[] = {{"Field", TLayoutItemKind::Field},
                                                                 {"Label", TLayoutItemKind::Label},
                                                                 {"Line", TLayoutItemKind::Line},
                                                                 {"Total", TLayoutItemKind::Total}};

const std::pair<const char *, const char *> kPageSizes[] = {
    {"Letter", "spqPageLetter"}, {"Legal", "spqPageLegal"},  {"Tabloid", "spqPageTabloid"},
    {"A3", "spqPageA3"},         {"A4", "spqPageA4"},        {"A5", "spqPageA5"},
    {"Mini", "spqPageMini"},     {"Custom", "spqPageCustom"}};

const std::pair<const char *, const char *> kAlignments[] = {
    {"Left", "taLeftJustify"}, {"Right", "taRightJustify"}, {"Center", "taCenter"}};

template <class W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *Button(const char *name, const char *text)
{
    auto *b = Named(new QPushButton(QString::fromUtf8(text)), name);
    b->setAutoDefault(false);
    return b;
}

QSpinBox *Pixels(const char *name)
{
    auto *spin = Named(new QSpinBox, name);
    spin->setRange(0, 9999);
    // A typed number counts when it is whole (Enter or leaving the box): a section holding items
    // would otherwise grow to fit them at the first digit and rewrite the box under the typing.
    spin->setKeyboardTracking(false);
    return spin;
}

QDoubleSpinBox *Inches(const char *name)
{
    auto *spin = Named(new QDoubleSpinBox, name);
    spin->setRange(0, 99);
    spin->setDecimals(2);
    spin->setSingleStep(0.1);
    return spin;
}

bool HasStyle(const TspqFont &font, const char *style)
{
    return font.Style.contains(QLatin1String(style), Qt::CaseInsensitive);
}

} // namespace

TReportDesigner::TReportDesigner(TsrwReport &report, QWidget *parent)
    : QWidget(parent), m_report(report), m_editor(report)
{
    setObjectName(QStringLiteral("LayoutDesigner"));
    BuildControls();
    Refresh();
}

void TReportDesigner::BuildControls()
{
    // ---- the sections with their items, and what adds and removes them ---------------------------
    m_tree = Named(new QTreeWidget, "LayoutTree");
    m_tree->setHeaderHidden(true);
    m_newKind = Named(new QComboBox, "SectionKindBox");
    for (const TSectionChoice &c : kSectionChoices)
        m_newKind->addItem(QString::fromUtf8(c.text));
    m_newGroup = Named(new QComboBox, "NewGroupBox");
    m_newGroup->setEditable(true);
    m_newGroup->setToolTip(QStringLiteral("Group Field"));
    auto *addSection = Button("AddSectionBtn", "Add Section");
    auto *removeSection = Button("RemoveSectionBtn", "Remove Section");
    auto *groupUp = Button("GroupUpBtn", "Group Out");
    auto *groupDown = Button("GroupDownBtn", "Group In");
    m_newItemKind = Named(new QComboBox, "ItemKindBox");
    for (const auto &[text, kind] : kItemChoices)
        m_newItemKind->addItem(QString::fromUtf8(text));
    auto *addItem = Button("AddItemBtn", "Add Item");
    auto *removeItem = Button("RemoveItemBtn", "Remove Item");

    auto *sectionLine = new QHBoxLayout;
    sectionLine->addWidget(m_newKind);
    sectionLine->addWidget(m_newGroup, 1);
    sectionLine->addWidget(addSection);
    auto *sectionButtons = new QHBoxLayout;
    sectionButtons->addWidget(removeSection);
    sectionButtons->addWidget(groupUp);
    sectionButtons->addWidget(groupDown);
    sectionButtons->addStretch();
    auto *itemLine = new QHBoxLayout;
    itemLine->addWidget(m_newItemKind);
    itemLine->addWidget(addItem);
    itemLine->addWidget(removeItem);
    itemLine->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addLayout(sectionLine);
    left->addLayout(sectionButtons);
    left->addLayout(itemLine);

    // ---- the chosen section -------------------------------------------------------------------------
    m_properties = Named(new QStackedWidget, "PropertyPages");
    m_properties->addWidget(new QLabel(QStringLiteral("Choose a section or an item.")));
    auto *sectionPage = new QWidget;
    auto *sectionForm = new QFormLayout(sectionPage);
    m_groupField = Named(new QComboBox, "SectionGroupBox");
    m_groupField->setEditable(true);
    m_height = Pixels("SectionHeightEdit");
    m_startPage = Named(new QCheckBox(QStringLiteral("New page before the group")), "StartPageCheck");
    m_startNumber = Named(new QCheckBox(QStringLiteral("Page numbers start at 1")), "StartNumberCheck");
    m_printed = Named(new QCheckBox(QStringLiteral("Printed")), "PrintedCheck");
    sectionForm->addRow(QStringLiteral("Group Field:"), m_groupField);
    sectionForm->addRow(QStringLiteral("Height (pixels):"), m_height);
    sectionForm->addRow(m_startPage);
    sectionForm->addRow(m_startNumber);
    sectionForm->addRow(m_printed);
    m_properties->addWidget(sectionPage);

    // ---- the chosen item ----------------------------------------------------------------------------
    auto *itemPage = new QWidget;
    auto *itemForm = new QFormLayout(itemPage);
    m_itemSection = Named(new QComboBox, "ItemSectionBox");
    m_itemField = Named(new QComboBox, "ItemFieldBox");
    m_itemField->setEditable(true);
    m_itemFunction = Named(new QComboBox, "ItemFunctionBox");
    m_itemFunction->addItems(TotalFunctions());
    m_caption = Named(new QLineEdit, "ItemCaptionEdit");
    m_left = Pixels("ItemLeftEdit");
    m_top = Pixels("ItemTopEdit");
    m_width = Pixels("ItemWidthEdit");
    m_itemHeight = Pixels("ItemHeightEdit");
    m_alignment = Named(new QComboBox, "ItemAlignBox");
    for (const auto &[text, value] : kAlignments)
        m_alignment->addItem(QString::fromUtf8(text), QString::fromUtf8(value));
    m_fontName = Named(new QFontComboBox, "FontNameBox");
    m_fontSize = Named(new QSpinBox, "FontSizeEdit");
    m_fontSize->setRange(1, 200);
    m_bold = Named(new QCheckBox(QStringLiteral("Bold")), "FontBoldCheck");
    m_italic = Named(new QCheckBox(QStringLiteral("Italic")), "FontItalicCheck");
    m_format = Named(new QLineEdit, "ItemFormatEdit");
    m_format->setToolTip(QStringLiteral("Display format of the field, for example dd.mm.yyyy or 0.000"));
    auto *box = new QHBoxLayout;
    for (auto [text, spin] : {std::pair{"Left", m_left}, std::pair{"Top", m_top}, std::pair{"Width", m_width},
                              std::pair{"Height", m_itemHeight}}) {
        box->addWidget(new QLabel(QString::fromUtf8(text)));
        box->addWidget(spin);
    }
    auto *font = new QHBoxLayout;
    font->addWidget(m_fontName, 1);
    font->addWidget(m_fontSize);
    font->addWidget(m_bold);
    font->addWidget(m_italic);
    itemForm->addRow(QStringLiteral("Section:"), m_itemSection);
    itemForm->addRow(QStringLiteral("Field:"), m_itemField);
    itemForm->addRow(QStringLiteral("Total:"), m_itemFunction);
    itemForm->addRow(QStringLiteral("Caption:"), m_caption);
    itemForm->addRow(QStringLiteral("Box (pixels):"), box);
    itemForm->addRow(QStringLiteral("Alignment:"), m_alignment);
    itemForm->addRow(QStringLiteral("Font:"), font);
    itemForm->addRow(QStringLiteral("Format:"), m_format);
    m_properties->addWidget(itemPage);

    // ---- the label sheet ----------------------------------------------------------------------------
    auto *labels = Named(new QGroupBox(QStringLiteral("Label Sheet")), "LabelSheetBox");
    m_labelsActive = Named(new QCheckBox(QStringLiteral("Print on a label sheet")), "LabelsActiveCheck");
    m_across = Named(new QSpinBox, "LabelsAcrossEdit");
    m_down = Named(new QSpinBox, "LabelsDownEdit");
    for (QSpinBox *s : {m_across, m_down})
        s->setRange(0, 255);
    m_labelWidth = Inches("LabelWidthEdit");
    m_labelHeight = Inches("LabelHeightEdit");
    m_gutterAcross = Inches("GutterAcrossEdit");
    m_gutterDown = Inches("GutterDownEdit");
    auto *labelForm = new QFormLayout(labels);
    labelForm->addRow(m_labelsActive);
    auto *counts = new QHBoxLayout;
    counts->addWidget(m_across);
    counts->addWidget(new QLabel(QStringLiteral("across,")));
    counts->addWidget(m_down);
    counts->addWidget(new QLabel(QStringLiteral("down")));
    counts->addStretch();
    labelForm->addRow(QStringLiteral("Labels:"), counts);
    auto *size = new QHBoxLayout;
    size->addWidget(m_labelWidth);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(m_labelHeight);
    size->addStretch();
    labelForm->addRow(QStringLiteral("Label size (inches):"), size);
    auto *gutters = new QHBoxLayout;
    gutters->addWidget(m_gutterAcross);
    gutters->addWidget(m_gutterDown);
    gutters->addStretch();
    labelForm->addRow(QStringLiteral("Gutters across, down (inches):"), gutters);

    // ---- the page -----------------------------------------------------------------------------------
    auto *page = Named(new QGroupBox(QStringLiteral("Page")), "PageBox");
    m_pageSize = Named(new QComboBox, "PageSizeBox");
    for (const auto &[text, value] : kPageSizes)
        m_pageSize->addItem(QString::fromUtf8(text), QString::fromUtf8(value));
    m_orientation = Named(new QComboBox, "OrientationBox");
    m_orientation->addItem(QStringLiteral("Portrait"), QStringLiteral("spqPagePortrait"));
    m_orientation->addItem(QStringLiteral("Landscape"), QStringLiteral("spqPageLandscape"));
    m_marginTop = Inches("MarginTopEdit");
    m_marginBottom = Inches("MarginBottomEdit");
    m_marginLeft = Inches("MarginLeftEdit");
    m_marginRight = Inches("MarginRightEdit");
    auto *pageForm = new QFormLayout(page);
    auto *paper = new QHBoxLayout;
    paper->addWidget(m_pageSize);
    paper->addWidget(m_orientation);
    paper->addStretch();
    pageForm->addRow(QStringLiteral("Paper:"), paper);
    auto *margins = new QHBoxLayout;
    for (auto [text, spin] : {std::pair{"Top", m_marginTop}, std::pair{"Bottom", m_marginBottom},
                              std::pair{"Left", m_marginLeft}, std::pair{"Right", m_marginRight}}) {
        margins->addWidget(new QLabel(QString::fromUtf8(text)));
        margins->addWidget(spin);
    }
    margins->addStretch();
    pageForm->addRow(QStringLiteral("Margins (inches):"), margins);

    auto *right = new QVBoxLayout;
    right->addWidget(m_properties, 1);
    right->addWidget(page);
    right->addWidget(labels);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // ---- what the controls do -------------------------------------------------------------------
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TReportDesigner::ShowProperties);
    connect(addSection, &QPushButton::clicked, this, &TReportDesigner::AddSectionClick);
    connect(removeSection, &QPushButton::clicked, this, &TReportDesigner::RemoveSectionClick);
    connect(groupUp, &QPushButton::clicked, this, [this] { MoveGroupClick(-1); });
    connect(groupDown, &QPushButton::clicked, this, [this] { MoveGroupClick(1); });
    connect(addItem, &QPushButton::clicked, this, &TReportDesigner::AddItemClick);
    connect(removeItem, &QPushButton::clicked, this, &TReportDesigner::RemoveItemClick);

    connect(m_groupField, &QComboBox::currentTextChanged, this, [this](const QString &field) {
        if (m_filling || CurrentItem() >= 0)
            return;
        m_editor.SetGroupField(CurrentSlot(), field.trimmed());
        SectionEdited();
    });
    connect(m_height, &QSpinBox::valueChanged, this, [this](int height) {
        if (m_filling || CurrentItem() >= 0)
            return;
        const int given = m_editor.SetSectionHeight(CurrentSlot(), height);
        if (given != height) {
            const QSignalBlocker quiet(m_height);
            m_height->setValue(given);
        }
        Edited();
    });
    for (QCheckBox *check : {m_startPage, m_startNumber, m_printed})
        connect(check, &QCheckBox::toggled, this, [this] {
            TspqSection *sec = m_report.Sections(CurrentSlot());
            if (m_filling || CurrentItem() >= 0 || !sec)
                return;
            sec->StartPage = m_startPage->isChecked();
            sec->StartNumber = m_startNumber->isChecked();
            sec->IsPrinted = m_printed->isChecked();
            Edited();
        });

    connect(m_itemSection, &QComboBox::currentIndexChanged, this, [this] {
        const int index = CurrentItem();
        if (m_filling || index < 0)
            return;
        m_editor.MoveItem(index, m_itemSection->currentData().toInt());
        FillTree();
        SelectItem(index);
        Edited();
    });
    connect(m_itemField, &QComboBox::currentTextChanged, this, &TReportDesigner::ItemFieldChosen);
    connect(m_itemFunction, &QComboBox::currentTextChanged, this, &TReportDesigner::ItemFieldChosen);
    connect(m_caption, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TspqObject *o = m_report.Objects(CurrentItem()); o && !m_filling) {
            o->Caption = text;
            ItemEdited();
        }
    });
    for (QSpinBox *spin : {m_left, m_top, m_width, m_itemHeight})
        connect(spin, &QSpinBox::valueChanged, this, &TReportDesigner::ItemBoxChanged);
    connect(m_alignment, &QComboBox::currentIndexChanged, this, [this] {
        if (TspqObject *o = m_report.Objects(CurrentItem()); o && !m_filling) {
            o->Alignment = m_alignment->currentData().toString();
            ItemEdited();
        }
    });
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (TspqObject *o = m_report.Objects(CurrentItem()); o && !m_filling) {
            o->Font.Name = font.family();
            ItemEdited();
        }
    });
    connect(m_fontSize, &QSpinBox::valueChanged, this, &TReportDesigner::ItemFontChanged);
    connect(m_bold, &QCheckBox::toggled, this, &TReportDesigner::ItemFontChanged);
    connect(m_italic, &QCheckBox::toggled, this, &TReportDesigner::ItemFontChanged);
    connect(m_format, &QLineEdit::textEdited, this, [this](const QString &format) {
        const TspqObject *o = m_report.Objects(CurrentItem());
        if (!o || m_filling)
            return;
        m_editor.SetFieldFormat(DescribeItem(*o).Field, format);
        Edited();
    });

    for (QComboBox *box : {m_pageSize, m_orientation})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (m_filling)
                return;
            m_report.Page.PageSize = m_pageSize->currentData().toString();
            m_report.Page.PageOrientation = m_orientation->currentData().toString();
            Edited();
        });
    connect(m_marginTop, &QDoubleSpinBox::valueChanged, this, [this](double inches) {
        if (!m_filling) {
            m_editor.SetTopMargin(inches);
            Edited();
        }
    });
    connect(m_marginLeft, &QDoubleSpinBox::valueChanged, this, [this](double inches) {
        if (!m_filling) {
            m_editor.SetLeftMargin(inches);
            ShowProperties(); // an item's left moved with it
            Edited();
        }
    });
    connect(m_marginBottom, &QDoubleSpinBox::valueChanged, this, [this](double inches) {
        if (!m_filling) {
            m_report.Page.MarginBottom = inches;
            Edited();
        }
    });
    connect(m_marginRight, &QDoubleSpinBox::valueChanged, this, [this](double inches) {
        if (!m_filling) {
            m_report.Page.MarginRight = inches;
            Edited();
        }
    });
    connect(m_labelsActive, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling) {
            m_report.Labels.Active = on;
            Edited();
        }
    });
    for (QSpinBox *spin : {m_across, m_down})
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (m_filling)
                return;
            m_report.Labels.NumberAcross = m_across->value();
            m_report.Labels.NumberDown = m_down->value();
            Edited();
        });
    for (QDoubleSpinBox *spin : {m_labelWidth, m_labelHeight, m_gutterAcross, m_gutterDown})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            if (m_filling)
                return;
            m_report.Labels.LabelWidth = m_labelWidth->value();
            m_report.Labels.LabelHeight = m_labelHeight->value();
            m_report.Labels.GutterAcross = m_gutterAcross->value();
            m_report.Labels.GutterDown = m_gutterDown->value();
            Edited();
        });
}

// ---- showing -------------------------------------------------------------------------------------

void TReportDesigner::Refresh()
{
    const int slot = CurrentSlot(), item = CurrentItem();
    FillFieldBoxes();
    FillTree();
    if (item >= 0 && item < m_report.ObjectCount())
        SelectItem(item);
    else
        SelectSection(slot);
    ShowPage();
    ShowLabels();
}

void TReportDesigner::ShowPage()
{
    m_filling = true;
    const TspqPage &p = m_report.Page;
    m_pageSize->setCurrentIndex(std::max(0, m_pageSize->findData(p.PageSize)));
    m_orientation->setCurrentIndex(std::max(0, m_orientation->findData(p.PageOrientation)));
    m_marginTop->setValue(p.MarginTop);
    m_marginBottom->setValue(p.MarginBottom);
    m_marginLeft->setValue(p.MarginLeft);
    m_marginRight->setValue(p.MarginRight);
    m_filling = false;
}

void TReportDesigner::FillFieldBoxes()
{
    const QStringList fields = m_editor.FieldNames();
    for (QComboBox *box : {m_newGroup, m_groupField, m_itemField}) {
        const QSignalBlocker quiet(box);
        const QString text = box->currentText();
        box->clear();
        box->addItems(fields);
        box->setCurrentText(text.isEmpty() && box == m_newGroup ? fields.value(0) : text);
    }
}

QString TReportDesigner::SectionText(int slot) const
{
    const TspqSection &sec = *m_report.Sections(slot);
    QString text = SectionName(slot);
    if (sec.Kind == skGroup)
        text += QStringLiteral(" [") + sec.GroupField + u']';
    if (!sec.IsPrinted)
        text += QStringLiteral(" (not printed)");
    return text;
}

QString TReportDesigner::ItemText(int index) const
{
    const TspqObject &o = *m_report.Objects(index);
    switch (DescribeItem(o).Kind) {
    case TLayoutItemKind::Field:
        return QStringLiteral("Field ") + o.Caption;
    case TLayoutItemKind::Total:
        return QStringLiteral("Total ") + o.Caption;
    case TLayoutItemKind::Label:
        return QStringLiteral("Label \"") +
               (o.Type == spqObjectMemo ? o.Memo.join(QStringLiteral(" / ")) : o.Caption) + u'"';
    case TLayoutItemKind::Line:
        return QStringLiteral("Line");
    case TLayoutItemKind::Other:
        break;
    }
    return o.ClassName() + u' ' + o.Name;
}

void TReportDesigner::FillTree()
{
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    std::vector<bool> shown(size_t(m_report.ObjectCount()), false);
    for (const TLayoutBand &band : m_editor.Bands()) {
        auto *section = new QTreeWidgetItem(m_tree, {SectionText(band.Slot)});
        section->setData(0, kSlotRole, band.Slot);
        section->setData(0, kObjectRole, -1);
        for (int index : band.Objects) {
            auto *item = new QTreeWidgetItem(section, {ItemText(index)});
            item->setData(0, kSlotRole, band.Slot);
            item->setData(0, kObjectRole, index);
            shown[size_t(index)] = true;
        }
    }
    // What lies outside every band is not printed, but stays in the report.
    QTreeWidgetItem *outside = nullptr;
    for (int index = 0; index < m_report.ObjectCount(); ++index) {
        if (shown[size_t(index)])
            continue;
        if (!outside) {
            outside = new QTreeWidgetItem(m_tree, {QStringLiteral("Outside the sections (not printed)")});
            outside->setData(0, kSlotRole, -1);
            outside->setData(0, kObjectRole, -1);
        }
        auto *item = new QTreeWidgetItem(outside, {ItemText(index)});
        item->setData(0, kSlotRole, -1);
        item->setData(0, kObjectRole, index);
    }
    m_tree->expandAll();
    // The bands an item can be moved into.
    const QSignalBlocker quietSections(m_itemSection);
    m_itemSection->clear();
    for (const TLayoutBand &band : m_editor.Bands())
        m_itemSection->addItem(SectionText(band.Slot), band.Slot);
}

void TReportDesigner::SelectSection(int slot)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = m_tree->topLevelItem(i); item->data(0, kSlotRole).toInt() == slot) {
            m_tree->setCurrentItem(item);
            ShowProperties();
            return;
        }
    m_tree->setCurrentItem(nullptr);
    ShowProperties();
}

void TReportDesigner::SelectItem(int index)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        for (int c = 0; c < m_tree->topLevelItem(i)->childCount(); ++c)
            if (QTreeWidgetItem *item = m_tree->topLevelItem(i)->child(c);
                item->data(0, kObjectRole).toInt() == index) {
                m_tree->setCurrentItem(item);
                ShowProperties();
                return;
            }
}

int TReportDesigner::CurrentSlot() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, kSlotRole).toInt() : -1;
}

int TReportDesigner::CurrentItem() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, kObjectRole).toInt() : -1;
}

void TReportDesigner::ShowProperties()
{
    m_filling = true;
    const int index = CurrentItem();
    const TspqSection *sec = m_report.Sections(CurrentSlot());
    if (const TspqObject *o = m_report.Objects(index)) {
        m_properties->setCurrentIndex(ItemPage);
        const TLayoutItem item = DescribeItem(*o);
        const bool text = o->Type == spqObjectLabel || o->Type == spqObjectMemo;
        const bool field = item.Kind == TLayoutItemKind::Field || item.Kind == TLayoutItemKind::Total;
        m_itemSection->setCurrentIndex(m_itemSection->findData(CurrentSlot()));
        m_itemField->setEnabled(field);
        m_itemField->setCurrentText(item.Field);
        m_itemFunction->setEnabled(item.Kind == TLayoutItemKind::Total);
        m_itemFunction->setCurrentText(item.Function);
        m_caption->setEnabled(o->Type == spqObjectLabel);
        m_caption->setText(o->Caption);
        m_left->setValue(o->Left);
        m_top->setValue(m_editor.ItemOffset(index));
        m_width->setValue(o->Width);
        m_itemHeight->setValue(o->Height);
        for (QWidget *w :
             std::initializer_list<QWidget *>{m_alignment, m_fontName, m_fontSize, m_bold, m_italic})
            w->setEnabled(text);
        m_alignment->setCurrentIndex(std::max(0, m_alignment->findData(o->Alignment)));
        m_fontName->setCurrentFont(QFont(o->Font.Name));
        m_fontSize->setValue(
            std::max(1, int(std::lround(std::abs(o->Font.Height) * 72.0 / ScreenPixelsPerInch()))));
        m_bold->setChecked(HasStyle(o->Font, "fsBold"));
        m_italic->setChecked(HasStyle(o->Font, "fsItalic"));
        m_format->setEnabled(field);
        m_format->setText(field ? m_editor.FieldFormat(item.Field) : QString());
    } else if (sec && CurrentSlot() >= 0) {
        m_properties->setCurrentIndex(SectionPage);
        const bool group = sec->Kind == skGroup;
        m_groupField->setEnabled(group);
        m_groupField->setCurrentText(sec->GroupField);
        m_height->setValue(sec->Position - [&] {
            for (const TLayoutBand &band : m_editor.Bands())
                if (band.Slot == CurrentSlot())
                    return band.Top;
            return sec->Position;
        }());
        const bool header = group && sec->End == seHeader;
        m_startPage->setEnabled(header);
        m_startNumber->setEnabled(header);
        m_startPage->setChecked(sec->StartPage);
        m_startNumber->setChecked(sec->StartNumber);
        m_printed->setChecked(sec->IsPrinted);
    } else {
        m_properties->setCurrentIndex(NoPage);
    }
    m_filling = false;
}

void TReportDesigner::ShowLabels()
{
    m_filling = true;
    const TspqLabels &l = m_report.Labels;
    m_labelsActive->setChecked(l.Active);
    m_across->setValue(l.NumberAcross);
    m_down->setValue(l.NumberDown);
    m_labelWidth->setValue(l.LabelWidth);
    m_labelHeight->setValue(l.LabelHeight);
    m_gutterAcross->setValue(l.GutterAcross);
    m_gutterDown->setValue(l.GutterDown);
    m_filling = false;
}

// ---- editing -------------------------------------------------------------------------------------

void TReportDesigner::Edited()
{
    emit Changed();
}

void TReportDesigner::ItemEdited()
{
    if (QTreeWidgetItem *item = m_tree->currentItem(); item && CurrentItem() >= 0)
        item->setText(0, ItemText(CurrentItem()));
    Edited();
}

void TReportDesigner::SectionEdited()
{
    if (QTreeWidgetItem *item = m_tree->currentItem(); item && CurrentSlot() >= 0 && CurrentItem() < 0)
        item->setText(0, SectionText(CurrentSlot()));
    Edited();
}

void TReportDesigner::AddSectionClick()
{
    const TSectionChoice &c = kSectionChoices[std::max(0, m_newKind->currentIndex())];
    const QString group = c.kind == skGroup ? m_newGroup->currentText().trimmed() : QString();
    const int slot = m_editor.AddSection(c.kind, c.end, group, 30 * ScreenPixelsPerInch() / 96);
    if (slot < 0)
        return; // the model said why
    FillTree();
    SelectSection(slot);
    Edited();
}

void TReportDesigner::RemoveSectionClick()
{
    const int slot = CurrentSlot();
    if (CurrentItem() >= 0 || !m_editor.RemoveSection(slot))
        return;
    FillTree();
    SelectSection(-1);
    Edited();
}

void TReportDesigner::MoveGroupClick(int step)
{
    int slot = CurrentSlot();
    if (slot >= 17 && slot <= 26)
        slot = PartnerSlot(slot);
    if (CurrentItem() >= 0 || slot < 2 || slot > 11)
        return;
    const QString field = m_report.Sections(slot)->GroupField;
    if (!m_editor.MoveGroup(slot, step))
        return;
    // The chosen group stays chosen at its new level.
    int header = slot;
    for (int s = 2; s <= 11; ++s)
        if (m_report.Sections(s)->Active && m_report.Sections(s)->GroupField == field)
            header = s;
    FillTree();
    SelectSection(header);
    Edited();
}

void TReportDesigner::AddItemClick()
{
    int slot = CurrentSlot();
    if (slot < 0) {
        const std::vector<TLayoutBand> bands = m_editor.Bands();
        if (bands.empty())
            return;
        slot = bands.front().Slot;
        for (const TLayoutBand &b : bands)
            if (b.Slot == 12)
                slot = 12; // a detail takes the fields when nothing is chosen
    }
    const TLayoutItemKind kind = kItemChoices[std::max(0, m_newItemKind->currentIndex())].second;
    const QStringList fields = m_editor.FieldNames();
    const int index = m_editor.AddItem(slot, kind, fields.value(0), QStringLiteral("COUNT"),
                                       kind == TLayoutItemKind::Label ? QStringLiteral("Text") : QString());
    if (index < 0)
        return;
    FillTree();
    SelectItem(index);
    Edited();
}

void TReportDesigner::RemoveItemClick()
{
    const int index = CurrentItem();
    if (index < 0)
        return;
    const int slot = CurrentSlot();
    m_editor.RemoveItem(index);
    FillTree();
    SelectSection(slot);
    Edited();
}

void TReportDesigner::ItemFieldChosen()
{
    TspqObject *o = m_report.Objects(CurrentItem());
    if (!o || m_filling)
        return;
    const TLayoutItem item = DescribeItem(*o);
    const QString field = m_itemField->currentText().trimmed();
    if (item.Kind == TLayoutItemKind::Field)
        o->Caption = FieldCaption(field);
    else if (item.Kind == TLayoutItemKind::Total)
        o->Caption = TotalCaption(m_itemFunction->currentText(), field);
    else
        return;
    m_filling = true;
    m_caption->setText(o->Caption);
    m_format->setText(m_editor.FieldFormat(field));
    m_filling = false;
    ItemEdited();
}

void TReportDesigner::ItemBoxChanged()
{
    const int index = CurrentItem();
    if (index < 0 || m_filling)
        return;
    m_editor.SetItemBox(index, m_top->value(), m_left->value(), m_width->value(), m_itemHeight->value());
    ItemEdited();
}

void TReportDesigner::ItemFontChanged()
{
    TspqObject *o = m_report.Objects(CurrentItem());
    if (!o || m_filling)
        return;
    o->Font.Height = -int(std::lround(m_fontSize->value() * ScreenPixelsPerInch() / 72.0));
    o->Font.Style.removeIf([](const QString &s) {
        return s.compare(QLatin1String("fsBold"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("fsItalic"), Qt::CaseInsensitive) == 0;
    });
    if (m_bold->isChecked())
        o->Font.Style << QStringLiteral("fsBold");
    if (m_italic->isChecked())
        o->Font.Style << QStringLiteral("fsItalic");
    ItemEdited();
}
