#pragma once

// The work of the report wizard's layout page: a report's active sections seen as bands lying one
// under the other on the design page, each holding the objects inside it, and the edits a designer
// makes to them (sections added, removed, resized and group levels exchanged; printed items added,
// moved, resized and removed). A band that grows or shrinks moves every band below it with its
// objects, so that each object stays in the band it was put into.

#include "logview/report.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace tnk::logview {

// What a printed item is to the designer: a field ("[CALL]"), a text, a line, a total
// ("@COUNT([CALL])"), or anything else the model holds (memo-less shapes, images).
enum class TLayoutItemKind { Field, Label, Line, Total, Other };

struct TLayoutItem {
    TLayoutItemKind Kind = TLayoutItemKind::Other;
    QString Field;    // field and total
    QString Function; // total: SUM, COUNT, MIN, MAX or AVG
};

TLayoutItem DescribeItem(const TspqObject &object);
QString FieldCaption(const QString &field);
QString TotalCaption(const QString &function, const QString &field);
const QStringList &TotalFunctions();

// "Report Header", "Page Header", "Group Header", "Detail", "Group Footer", "Report Footer",
// "Page Footer".
QString SectionName(int slot);

struct TLayoutBand {
    int Slot = -1;
    int Top = 0; // design pixels from the page's top edge
    int Height = 0;
    std::vector<int> Objects; // indexes into the report's objects, in list order
};

class TReportLayoutEditor {
public:
    explicit TReportLayoutEditor(TsrwReport &report) : m_report(report) {}

    TsrwReport &Report() const { return m_report; }

    // The bands in slot order, with the objects the run prints in each.
    std::vector<TLayoutBand> Bands() const;
    // The slot of the band holding the object, -1 when it lies outside every band.
    int SlotOfObject(int index) const;
    // The object's top within its band (its page top when it lies outside every band).
    int ItemOffset(int index) const;
    // The headings of the query's shown values: what fields, totals and groups can name.
    QStringList FieldNames() const;

    // ---- sections -----------------------------------------------------------------------------
    // The slot, or -1 after the model's message.
    int AddSection(TSectionKind kind, TSectionEnd end, const QString &groupField, int height);
    // The band goes with its objects; the bands below move up.
    bool RemoveSection(int slot);
    // Never less than its objects need; the height given.
    int SetSectionHeight(int slot, int height);
    // A group header and its footer change places with the next active group one level out (step -1)
    // or in (+1), each band keeping its objects. False when there is no such group.
    bool MoveGroup(int headerSlot, int step);
    // The group field of a group section and of its partner.
    void SetGroupField(int slot, const QString &field);

    // ---- printed items ------------------------------------------------------------------------
    // A new item in the band, right of those there; text is a label's caption, field the field of a
    // field or total. The object's index, -1 without such a band.
    int AddItem(int slot, TLayoutItemKind kind, const QString &field, const QString &function = {},
                const QString &text = {});
    void RemoveItem(int index);
    // A layout without items gets one column per shown value: its heading in the page header and its
    // field in the detail, side by side. False when the layout had items or there is nothing to show.
    bool AddDefaultItems();
    // Into another band at the same offset; the band grows to hold it.
    bool MoveItem(int index, int slot);
    // A box within the item's band, which grows to hold it; a line lies the way its box is longer.
    void SetItemBox(int index, int offset, int left, int width, int height);

    // ---- the page ------------------------------------------------------------------------------
    // Margins in inches. The bands and items move with the top and left margins, so that the layout
    // keeps its place on the paper within them.
    void SetTopMargin(double inches);
    void SetLeftMargin(double inches);

    // The display format of the query value a field or total prints.
    QString FieldFormat(const QString &field) const;
    void SetFieldFormat(const QString &field, const QString &format);

private:
    struct Band {
        int Height = 0;
        std::vector<std::pair<int, int>> Objects; // index, offset within the band
    };
    using Bands_ = std::map<int, Band>;
    int TopMargin() const;
    Bands_ Capture() const;
    void Apply(const Bands_ &bands);
    static void Fit(Band &band, const TspqObject &object, int offset);
    TspqQueryValue *Value(const QString &field) const;

    TsrwReport &m_report;
};

} // namespace tnk::logview
