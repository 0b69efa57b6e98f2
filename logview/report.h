#pragma once

// A report definition: its query, page and label-sheet settings, 29 fixed sections and the printable
// objects, with the operations that build a layout and the report file's text form.
//
// All pixel values hold at the design resolution PixelsPerInch; reading a file rescales them to the
// screen's resolution (ScreenPixelsPerInch).

#include "logview/object_text.h"
#include "logview/report_query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace tnk::logview {

// The resolution the definitions are drawn for: the screen's logical DPI (96 without a screen).
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int ppi); // tests
void ResetScreenPixelsPerInch();

enum TSectionKind : quint8 { skReport = 0, skPage = 1, skGroup = 2, skDetail = 3 };
enum TSectionEnd : quint8 { seHeader = 0, seFooter = 1 };

enum TspqObjectType : quint8 {
    spqObjectLabel = 0,
    spqObjectMemo,
    spqObjectRichMemo,
    spqObjectRectangle,
    spqObjectCircle,
    spqObjectHorzLine,
    spqObjectVertLine,
    spqObjectImage,
    spqObjectBarcode,
};

struct TspqFont {
    QString Name = QStringLiteral("Arial");
    int Height = -13; // pixels; negative: character height
    QString Color = QStringLiteral("clBlack");
    QStringList Style;
    bool operator==(const TspqFont &) const = default;
};

struct TspqSection {
    int Position = 0;
    int SectionIndex = -1;
    QString GroupField;
    bool StartPage = false;
    bool StartNumber = false;
    bool IsPrinted = true;
    TSectionKind Kind = skReport;
    TSectionEnd End = seHeader;
    bool Active = false;
    bool operator==(const TspqSection &) const = default;
};

// One printable object. Labels, memos, shapes and images share the record; Type tells which
// properties it uses.
struct TspqObject {
    TspqObjectType Type = spqObjectLabel;
    QString Name;
    int Top = 0, Left = 0, Height = 20, Width = 60;
    // label and memo
    QString Alignment = QStringLiteral("taLeftJustify");
    QString Caption;
    QString Color = QStringLiteral("clWhite");
    TspqFont Font;
    QStringList Memo{QString()};
    // shape
    QString PenColor = QStringLiteral("clBlack");
    QString PenStyle = QStringLiteral("psSolid");
    int PenWidth = 1;
    QString BrushColor = QStringLiteral("clWhite");
    QString BrushStyle = QStringLiteral("bsClear");
    // image
    QByteArray Image;
    bool Transparent = false;
    QString ImageFile; // not stored

    QString ClassName() const;
    bool operator==(const TspqObject &o) const
    {
        return Type == o.Type && Name == o.Name && Top == o.Top && Left == o.Left && Height == o.Height &&
               Width == o.Width && Alignment == o.Alignment && Caption == o.Caption && Color == o.Color &&
               Font == o.Font && Memo == o.Memo && PenColor == o.PenColor && PenStyle == o.PenStyle &&
               PenWidth == o.PenWidth && BrushColor == o.BrushColor && BrushStyle == o.BrushStyle &&
               Image == o.Image && Transparent == o.Transparent;
    }
};

struct TspqPage {
    QString TitleCaption, HeaderCaption, FooterCaption;
    TspqFont TitleFont, HeaderFont, FooterFont, RecordFont;
    double MarginTop = 0, MarginBottom = 0, MarginLeft = 0, MarginRight = 0;
    double PageHeight = 0, PageWidth = 0;
    QString PageSize = QStringLiteral("spqPageLetter");
    QString PageOrientation = QStringLiteral("spqPagePortrait");
    bool operator==(const TspqPage &) const = default;
};

struct TspqLabels {
    bool Active = false;
    int NumberAcross = 0, NumberDown = 0;
    double GutterAcross = 0, GutterDown = 0, LabelHeight = 0, LabelWidth = 0;
    bool operator==(const TspqLabels &) const = default;
};

class TsrwReport {
public:
    static constexpr int kSectionCount = 29;

    TsrwReport();

    // What the definition is: a report (1) or a plain query (0), its file and component name.
    int Kind = 1;
    QString FileName;
    QString Name = QStringLiteral("srwReport");
    QString Version;
    TspqPage Page;
    TspqLabels Labels;
    TspqQuery Query;
    bool HasTNKV3Dimensions = false;
    int PixelsPerInch = 96; // design resolution
    // The definition text: read by LoadFromFile, written by SaveToFile.
    QStringList Lines;
    // After every attempt of LoadFromLines to read a definition, whether it succeeded or not.
    std::function<void(TsrwReport &)> OnAfterReportLoaded;
    // Older report formats (set to the converter of both by the constructor).
    std::function<bool(TsrwReport &, const QString &fileName)> LoadOldReportFile;

    // ---- sections and objects -----------------------------------------------------------------
    int SectionCount() const { return kSectionCount; }
    TspqSection *Sections(int slot);
    const TspqSection *Sections(int slot) const;
    int ObjectCount() const { return int(m_objects.size()); }
    TspqObject *Objects(int index);
    const TspqObject *Objects(int index) const;

    // The slot used, or -1 after a message box naming the rule.
    int AddSection(TSectionKind kind, TSectionEnd end, const QString &groupField, int height);
    void ClearSections(bool addDefaults);
    void ClearObjects() { m_objects.clear(); }
    int AddLabel(const QString &name, const QString &caption, int width, int height, int top, int left);
    int AddMemo(const QString &name, const QStringList &lines, int width, int height, int top, int left);
    int AddShape(const QString &name, int left, TspqObjectType type, int width, int height, int top);
    int AddRectangle(const QString &name, int left, int width, int height, int top);
    int AddCircle(const QString &name, int left, int width, int height, int top);
    int AddLine(const QString &name, int left, int width, int height, int top);
    // "<none>" gives an empty image of that size; a file's bitmap sets the size. -1 on failure.
    int AddImage(const QString &name, const QString &fileName, int width, int height, int top, int left);
    // Appends an object read from a file or copied (also the kinds the Add operations never make).
    void AppendObject(const TspqObject &object) { m_objects.push_back(object); }
    // The layout designer's: takes one object out of the list.
    void DeleteObject(int index)
    {
        if (index >= 0 && index < ObjectCount())
            m_objects.erase(m_objects.begin() + index);
    }

    void Assign(const TsrwReport &source);
    // Page, label sheet and query back to new; sections and objects stay.
    void Clear();
    // Brings every pixel value from the design resolution to ppi (halves to the even neighbour).
    void Rescale(int ppi);

    // ---- files --------------------------------------------------------------------------------
    TObjectClause ToObjectText() const;
    // Replaces the definition by the clause (a TsrwReport or TspqPowerQuery); throws ObjectTextError.
    void FromObjectText(const TObjectClause &clause);
    // The save rules of the report files: stream, drop the lines of data model, data set, preview,
    // parameter prompt and font character sets, write sizes as floating-point numbers.
    QStringList SaveToLines() const;
    bool SaveToFile(const QString &fileName);
    bool LoadFromFile(const QString &fileName);
    bool LoadFromLines(const QString &fileName);

private:
    std::array<TspqSection, kSectionCount> m_sections;
    std::vector<TspqObject> m_objects;
};

// Slot of the partner section (header with footer), -1 for detail sections.
int PartnerSlot(int slot);

} // namespace tnk::logview
