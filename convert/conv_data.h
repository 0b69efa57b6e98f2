#pragma once

// The converted QSO every import path fills, the name-to-code dictionary of its fields, and the base
// class of the converters. A converter fills one record at a time and hands it to the conversion
// service (conv_util.h), which stores it or lists why not.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TTNKINI;

// The one-byte code of a record field. 1 to 4 and 240 to 247 are token codes of the tag scanner.
using ConvFieldCode = quint8;
namespace ConvCode {
constexpr ConvFieldCode Literal = 1;    // a number or string token
constexpr ConvFieldCode Unknown = 2;    // a name the dictionary does not hold
constexpr ConvFieldCode EndRecord = 3;  // EOR
constexpr ConvFieldCode EndHeader = 4;  // EOH
constexpr ConvFieldCode TagOpen = 240;  // "<"
constexpr ConvFieldCode TagClose = 241; // ">"
constexpr ConvFieldCode NotAssigned = 242;
constexpr ConvFieldCode Colon = 247; // ":"
} // namespace ConvCode

// Cuts a text to at most `length` characters (code points, never half a surrogate pair).
QString CutText(const QString &text, int length);

// The converted QSO. Texts are cut to their widths when set through Set(); dates are Jet date numbers
// (whole days), times fractions of a day; 0 means not given.
struct TConvRecord {
    QString BaseCall;                // 15, from the call analysis
    QString OpName;                  // 30
    std::array<QString, 15> Special; // 10 each: C_SP1..C_SP15
    QString Call;                    // 15
    qint32 QSONr = 0;
    QString QSLMgr; // 15
    double QSODate = 0;
    double StartTime = 0;
    double EndTime = 0;
    QString Operator; // 30
    QString RSTSent;  // 8
    qint32 SentNr = 0;
    QString RSTRcvd; // 8
    qint32 RcvdNr = 0;
    qint32 BandID = 0;
    QString BandText; // 20
    qint32 QRG = 0;   // kHz
    qint32 ModeID = 0;
    QString ModeText; // 20
    qint32 QSLReceived = 0;
    qint32 QSLSent = 0;
    QString QSLAction;  // 10
    QString Spez;       // 20
    QString SatMode;    // 20
    QString SatName;    // 30
    QString LotwStatus; // 10
    QString EqslStatus; // 10
    qint32 EqslReceived = 0;
    qint32 LotwReceived = 0;
    double QSLSentDate = 0;
    double QSLReceivedDate = 0;
    double LotwSentDate = 0;
    double LotwReceivedDate = 0;
    double EqslSentDate = 0;
    double EqslReceivedDate = 0;
    qint32 QSLCardNr = 0;
    qint32 Incomplete = 0;
    qint32 QSOSeqNr = 0;
    qint32 QTHID = 0;
    QString Region; // 30
    qint32 CallID = 0;
    QString QTHName;   // 20
    QString Continent; // 5
    QString DXCC;      // 6
    QString WPX;       // 6
    QString WAE;       // 8
    qint32 WAZ = 0;
    qint32 ITU = 0;
    double TimeDiff = 0;
    double Latitude = 0;
    double Longitude = 0;
    QString Locator;               // 10
    std::array<QString, 15> Award; // 20 each: P_DIPL_1..P_DIPL_15
    QString SubRegion;             // 30
    QString IOTA;                  // 10
    QString QTH;                   // 30
    qint32 SourceInd = 0;
    QString OwnCall;    // 20
    QString ContestID;  // 40, not kept in the log
    qint32 TxPower = 0; // not kept in the log

    static void Set(QString &field, const QString &value, int width) { field = CutText(value, width); }
};

class TConvFields {
public:
    QStringList CallbookNote; // becomes C_NOTE
    QStringList QSONote;      // becomes L_NOTE
    TConvRecord Rec;
    void Clear();
};

// A name registered with its code.
class TDictRec {
public:
    TDictRec(const QString &name, qint32 value) : Name(name), Value(value) {}
    QString Name;
    qint32 Value = 0;
};

// A hash table of names to codes; a name added twice keeps its first value.
class TDictionary {
public:
    // Status 1: bucket count above 16380; 3: value size not 1, 2 or 4.
    TDictionary(int buckets, int valueSize, bool caseSensitive);
    int Status() const { return m_status; }
    void Add(const QString &name, qint32 value);
    const TDictRec *Find(const QString &name) const;
    bool Lookup(const QString &name, qint32 &value) const;
    static quint32 ElfHash(const QByteArray &key);
    // Different for every dictionary and after every Add: what a copy of its answers is valid for.
    quint64 Stamp() const { return m_stamp; }

private:
    QString KeyOf(const QString &name) const;
    static quint64 NextStamp();
    quint64 m_stamp = NextStamp();
    int m_status = 0;
    bool m_caseSensitive = false;
    int m_valueSize = 1;
    std::vector<std::vector<TDictRec>> m_buckets;
};

// The base of every import converter. Creating one attaches it to the conversion service as its
// current converter; destroying it detaches it when it still is.
class TConvData {
public:
    TConvData();
    virtual ~TConvData();
    TConvData(const TConvData &) = delete;
    TConvData &operator=(const TConvData &) = delete;

    // What the import wizards show for the converter, from its Texts.
    QString GetOptionTitle() const;
    QString GetFileCaption() const;
    QString GetTitle() const;
    virtual bool Convert() { return false; }
    virtual bool Prepare() { return true; }
    // Asks the operator for the assignments of this import (0 fields, 1 formats, 2 bands, 3 modes,
    // 4 QSL) through FieldAssignmentHook; a cancelled answer sets the service's cancel flag.
    virtual void ShowFieldAssignment(int startPage);
    virtual void WriteOptions(TTNKINI &ini);
    virtual void ReadOptions(const TTNKINI &ini);

    TConvFields &Fields() { return *m_fields; }
    const TConvFields &Fields() const { return *m_fields; }

    QString InputFile;      // 100
    QString AssignmentFile; // 100
    bool TextFormat = false;
    bool OldVersion = false;
    bool QSLActionSend = false;
    QString QuoteChar = QStringLiteral("\"");
    QString DelChar = QStringLiteral(",");
    bool FixFormat = false;
    qint32 ConfirmationKind = 0;
    qint32 OwnQTHID = 0;
    qint32 OwnCondID = 0;
    qint32 OwnEventID = 0;

protected:
    // TranslateText keys of the option title (cut to 20 characters), the file filter and the window
    // title (cut to 100 each); each converter sets its own.
    struct TConverterTexts {
        QString OptionTitle, FileCaption, Title;
    };
    TConverterTexts Texts;

private:
    std::unique_ptr<TConvFields> m_fields;
};

// What stands for the field-assignment dialog until it exists: called with the converter and the
// start page; returns false when the operator cancelled. Unset: nothing gets assigned.
std::function<bool(TConvData &converter, int startPage)> &FieldAssignmentHook();
