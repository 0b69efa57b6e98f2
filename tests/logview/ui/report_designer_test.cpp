/*
 * Edits a report through the designer's widgets and checks the TsrwReport behind them, since the
 * designer works directly on the object it is given. What an edit applies to depends on the tree:
 * a section or item has to be selected first, and the boxes then act on it. The fixture supplies
 * two nested groups and a hook that collects message boxes, so a refused edit can be read as text.
 */
#include "core/base/dialog_hooks.h"
#include "logview/ui/report_designer.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::test::control;

namespace {

// The wildcard matches every item at every depth, so the list holds each section followed by its
// items, which is the order the expected lists are written in.
QStringList TreeTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (QTreeWidgetItem *item : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        texts << item->text(0);
    return texts;
}

void Select(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    tree->setCurrentItem(found.front());
}

class ReportDesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed resolution keeps positions and heights independent of the screen the test runs
        // on.
        SetScreenPixelsPerInch(96);
        for (const char *name : {"QTH", "Band", "Call"}) {
            TspqQueryValue v;
            v.ValueAlias = v.Expression = name;
            report.Query.Values.push_back(v);
        }
        report.ClearSections(true);
        // The group added first is the outer one: QTH in section 2, Band in section 3. Only QTH
        // gets a footer, so the test can see whether a footer follows its header.
        report.AddSection(skGroup, seHeader, "QTH", 20);
        report.AddSection(skGroup, seHeader, "Band", 20);
        report.AddSection(skGroup, seFooter, "QTH", 20);
    }
    void TearDown() override { ResetScreenPixelsPerInch(); }

    TsrwReport report;
    QStringList boxes;
    // Declared after boxes and so destroyed before it, since the lambda writes into that list.
    TDialogHookScope hooks{[this](const TMessageBoxRequest &r) {
        boxes << r.text;
        return TMsgBox::Ok;
    }};
};

TEST_F(ReportDesignerTest, ButtonsAndFieldsOfThePageChangeTheReport)
{
    TReportDesigner designer(report);
    int changes = 0;
    QObject::connect(&designer, &TReportDesigner::Changed, [&] { ++changes; });
    auto *tree = control<QTreeWidget>(&designer, "LayoutTree");

    // A total put into the outer group's footer, then moved to the detail.
    Select(tree, "Group Footer [QTH]");
    // The new item goes into the section selected in the tree and becomes the selected item
    // itself, so the function and field boxes that follow change it.
    control<QComboBox>(&designer, "ItemKindBox")->setCurrentText("Total");
    control<QPushButton>(&designer, "AddItemBtn")->click();
    control<QComboBox>(&designer, "ItemFunctionBox")->setCurrentText("MAX");
    control<QComboBox>(&designer, "ItemFieldBox")->setCurrentText("Band");
    ASSERT_EQ(report.ObjectCount(), 1);
    EXPECT_EQ(report.Objects(0)->Caption, "@MAX([Band])");
    auto *section = control<QComboBox>(&designer, "ItemSectionBox");
    // The box's entries carry section numbers as data, and 12 is the detail. Looking for the
    // number avoids relying on the entry's position.
    section->setCurrentIndex(section->findData(12));
    EXPECT_EQ(TReportLayoutEditor(report).SlotOfObject(0), 12);
    EXPECT_EQ(tree->currentItem()->parent()->text(0), "Detail");

    // The inner group goes out: its header changes places with the other, the footer follows QTH in.
    Select(tree, "Group Header [Band]");
    control<QPushButton>(&designer, "GroupUpBtn")->click();
    EXPECT_EQ(report.Sections(2)->GroupField, "Band");
    EXPECT_EQ(report.Sections(3)->GroupField, "QTH");
    // QTH now stands in 3 and its footer in 25: the outer group's footer lies further out, so it
    // had to move along.
    EXPECT_TRUE(report.Sections(25)->Active);
    EXPECT_EQ(tree->currentItem()->text(0), "Group Header [Band]");
    control<QCheckBox>(&designer, "StartPageCheck")->setChecked(true);
    EXPECT_TRUE(report.Sections(2)->StartPage);
    Select(tree, "Group Header [QTH]");
    // Only the header is removed. The QTH footer stays in the tree, as the list below shows.
    control<QPushButton>(&designer, "RemoveSectionBtn")->click();
    EXPECT_FALSE(report.Sections(3)->Active);
    EXPECT_EQ(TreeTexts(tree),
              QStringList({"Report Header", "Page Header", "Group Header [Band]", "Detail",
                           "Total @MAX([Band])", "Group Footer [QTH]", "Report Footer", "Page Footer"}));

    // A second header for the same group: the model says why and nothing is added.
    control<QComboBox>(&designer, "SectionKindBox")->setCurrentText("Group Header");
    control<QComboBox>(&designer, "NewGroupBox")->setCurrentText("Band");
    control<QPushButton>(&designer, "AddSectionBtn")->click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.value(0).contains("[Band] field already exist")) << boxes.value(0).toStdString();

    // The label sheet and the page.
    control<QCheckBox>(&designer, "LabelsActiveCheck")->setChecked(true);
    control<QSpinBox>(&designer, "LabelsAcrossEdit")->setValue(3);
    control<QSpinBox>(&designer, "LabelsDownEdit")->setValue(8);
    control<QDoubleSpinBox>(&designer, "LabelWidthEdit")->setValue(2.5);
    control<QDoubleSpinBox>(&designer, "GutterDownEdit")->setValue(0.1);
    control<QComboBox>(&designer, "PageSizeBox")->setCurrentText("A4");
    control<QComboBox>(&designer, "OrientationBox")->setCurrentText("Landscape");
    const TspqLabels &l = report.Labels;
    EXPECT_TRUE(l.Active);
    EXPECT_EQ(std::tuple(l.NumberAcross, l.NumberDown, l.LabelWidth, l.GutterDown),
              std::tuple(3, 8, 2.5, 0.1));
    EXPECT_EQ(report.Page.PageSize, "spqPageA4");
    EXPECT_EQ(report.Page.PageOrientation, "spqPageLandscape");
    // Fourteen edits above take effect, from the added total to the orientation. A lower bound is
    // used so that the exact number of signals per edit stays open.
    EXPECT_GE(changes, 12);
}

} // namespace

namespace {

TEST_F(ReportDesignerTest, ASectionHeightIsTakenAsTypedAndGrowsOnlyToFitItsItems)
{
    TReportDesigner designer(report);
    // Shown because the height is typed by keyboard into a box that has to take the focus.
    designer.show();
    auto *tree = control<QTreeWidget>(&designer, "LayoutTree");
    Select(tree, "Detail");
    control<QComboBox>(&designer, "ItemKindBox")->setCurrentText("Label");
    control<QPushButton>(&designer, "AddItemBtn")->click();
    ASSERT_EQ(report.ObjectCount(), 1);
    // The label has to be lower than 30, or the section could not take 30 as typed.
    ASSERT_LT(report.Objects(0)->Height, 30);

    auto *height = control<QSpinBox>(&designer, "SectionHeightEdit");
    // Selects the detail anew each time, as the height box belongs to the selected section.
    // selectAll makes the digits replace the old number, and Return ends the entry.
    const auto type = [&](const QString &digits) {
        Select(tree, "Detail");
        height->setFocus();
        height->selectAll();
        tnk::test::KeyClicks(height, digits);
        tnk::test::KeyClick(height, Qt::Key_Return);
    };
    // Builds a new layout editor on the report for each call, so the height comes from the report
    // and not from what the designer displays. -1 means there is no detail band.
    const auto detailHeight = [&] {
        for (const TLayoutBand &band : TReportLayoutEditor(report).Bands())
            if (band.Slot == 12)
                return band.Height;
        return -1;
    };
    type("30");
    EXPECT_EQ(detailHeight(), 30);
    EXPECT_EQ(height->value(), 30);
    // Too low for its item: the section keeps the item whole and the box says so.
    type("5");
    EXPECT_GE(detailHeight(), report.Objects(0)->Height);
    EXPECT_EQ(height->value(), detailHeight());
}

} // namespace
