#pragma once

// The ADIF reader: a tag scanner that streams the file and the converter that turns its fields into
// converted QSOs.
//
// The scanner reads the file in pieces: what it holds at a time is a piece of the file and the value
// being read, which is cut at kValueLimit bytes. Each value is decoded by itself: UTF-8 where its bytes
// are valid UTF-8, else Windows-1252, so that one stray byte does not change how the rest of the file
// reads. Declared lengths count bytes, as loggers write UTF-8; where the byte count does not end at a
// field boundary and a count of characters does (a writer that counted characters), the characters
// win. A line break inside a value counts as the characters it is made of (CR LF is two). A value
// never reaches over a tag: a length that runs past the next tag (<EOR> or a field) or past the end of
// the file is cut there, and the tag is read on its own.

#include "convert/conv_data.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QIODevice;

class TTagScanner {
public:
    enum TagKind { EndOfFile, EndOfRecord, EndOfHeader, Field };
    // What was wrong with a field; the value read is what stands before the fault.
    enum Fault : quint8 {
        NoFault = 0,
        Truncated = 1, // the file ended inside the tag or its value
        CutAtTag = 2,  // the declared length ran over a tag
        BadLength = 4, // a negative or unreadable length: the value ends at the next tag
        TooLong = 8,   // the value was longer than kValueLimit bytes and is cut there
    };
    static constexpr qint64 kValueLimit = 1 << 20;

    struct Tag {
        QString Name; // 100
        ConvFieldCode Code = 0;
        qint64 Length = 0;
        QString Type; // 5
        QStringList Lines;
        quint8 Faults = NoFault;
        bool Windows1252 = false; // its bytes were no UTF-8 and were read as Windows-1252
    };

    TTagScanner();
    ~TTagScanner();

    // Reads the bytes in memory (tests, fuzzing).
    void SetBytes(const QByteArray &bytes);
    // Streams a file; throws TNKException "Runtim Error : <number>" when it cannot be opened.
    void OpenFile(const QString &fileName);

    // The code of a tag name (Unknown when none), asked once a file for each name; unset: every name
    // is Unknown.
    std::function<ConvFieldCode(const QString &name)> CodeOf;

    // Skips the header: everything up to its tag <EOH>. A file that starts with a tag has none unless an
    // <EOH> comes before its first <EOR>. False when a header has no <EOH>.
    bool SkipHeader();
    // The next tag; text between tags is skipped, except that a plain word EOR there ends a record.
    TagKind Next(Tag &tag);

    // The file starts with a byte-order mark or holds UTF-8 characters of more than one byte.
    bool Utf8() const { return m_utf8; }
    qint64 BytesRead() const { return m_base + m_pos; }
    qint64 TotalBytes() const { return m_total; }

private:
    struct THead;
    void Start(std::unique_ptr<QIODevice> device);
    void Survey();
    // At least `count` bytes from the current position are held, unless the file ends before.
    bool Have(qsizetype count) { return Held() >= count || Fill(count); }
    bool Fill(qsizetype count);
    qsizetype Held() const { return m_buf.size() - m_pos; }
    uchar At(qsizetype offset) const { return uchar(m_buf.at(m_pos + offset)); }
    void Advance(qsizetype count);
    bool ParseHead(qsizetype at, THead &head);
    // The usual head, "<NAME:LENGTH>" or "<NAME:LENGTH:TYPE>" without blanks, read from the held bytes
    // at once; false for any other form (or one not held whole), which ParseHead reads part by part.
    bool ParsePlainHead(qsizetype at, THead &head) const;
    bool IsTagAt(qsizetype at);
    qsizetype NextTagIn(qsizetype from, qsizetype to);
    bool BoundaryAt(qsizetype at);
    qsizetype CharsEnd(qint64 chars);
    void ReadValue(Tag &tag, qint64 length, bool lengthKnown);
    void SetLines(Tag &tag, const char *data, qsizetype size);
    struct TName {
        QString Name;
        ConvFieldCode Code = ConvCode::Unknown;
    };
    // The name at the held bytes with its code, made once a file.
    const TName &NameOf(qsizetype at, qsizetype length);

    std::unique_ptr<QIODevice> m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_base = 0; // file offset of m_buf[0]
    bool m_deviceDone = false;
    qint64 m_total = 0;
    bool m_utf8 = false;
    qint64 m_headerEnd = -1; // after the <EOH> that ends the header
    bool m_startsWithTag = false;
    qint64 m_dataStart = 0; // after a byte-order mark
    QHash<QByteArray, TName> m_names;
    // Names of the hash by a slot of their bytes, forgotten whenever the hash grows.
    struct TRecentName {
        const QByteArray *Bytes = nullptr;
        const TName *Name = nullptr;
    };
    std::array<TRecentName, 256> m_recentNames;
};

// The field codes of SUBMODE and of the format's LoTW and eQSL states, which only the ADIF reader
// knows.
inline constexpr ConvFieldCode kSubmodeCode = 105;
inline constexpr ConvFieldCode kLotwReceivedCode = 106;
inline constexpr ConvFieldCode kLotwSentCode = 107;
inline constexpr ConvFieldCode kEqslReceivedCode = 108;
inline constexpr ConvFieldCode kEqslSentCode = 109;

class TConvADIF : public TConvData {
public:
    TConvADIF();
    ~TConvADIF() override;

    // Reads InputFile; each record goes to the conversion service. Database errors pass on after the
    // stored records are committed.
    bool Convert() override;
    // The same over bytes in memory (tests, fuzzing).
    bool ConvertBytes(const QByteArray &bytes);

    void RegisterKeywords();
    // A date of "yyyymmdd"; an impossible one sets "Invalid Date" (rejecting the record when marking)
    // and gives 0.
    double ParseDate(const QString &value, bool markInvalid);
    // "hhmm" or "hhmmss" as a fraction of a day; false when it is no time.
    static bool ParseTime(const QString &value, double &time);
    // A latitude or longitude in degrees, north and east positive: "N052 30.500" as ADIF writes it, or a
    // decimal number. False when it is neither.
    static bool ParseLocation(const QString &value, double &degrees);
    // FREQ, BAND, MODE and SUBMODE are taken as they come; the band and mode they give are settled at
    // the end of the record, when all of them are known.
    bool SetFrequency(const QString &value);
    void SetBand(const QString &value);
    void SetMode(const QString &value);
    void SetSubmode(const QString &value);
    // Stores a value under its field code; false when the value is not kept (a field the log has no
    // place for, or a value that does not convert).
    bool StoreField(ConvFieldCode code, const QStringList &lines);

    const TTagScanner &Scanner() const { return m_scanner; }
    qint32 RecordCount = 0;

protected:
    virtual void EndRecord();

private:
    bool Run();
    void LoadDXCCList();
    ConvFieldCode AssignedCode(const QString &tagName);
    void SettleBandAndMode();
    void NoteUnstored(const QString &tagName);
    void NoteFaults(const TTagScanner::Tag &tag);

    TTagScanner m_scanner;
    QHash<qint32, QString> m_dxcc;         // entity code to abbreviation
    QHash<QString, ConvFieldCode> m_codes; // tag names met, with their codes
    quint64 m_codesStamp = 0;
    QHash<QString, ConvFieldCode> m_assigned; // unknown tag names with the codes assigned to them
    quint64 m_assignedStamp = 0;
    bool m_fieldsInRecord = false;
    // The record's SUBMODE, the text of its FREQ, what it left unstored and what was wrong with it.
    QString m_submode;
    QString m_freqText;
    QStringList m_unstored;
    QStringList m_recordNotes;
    // The record's tags whose values were cut to their fields' widths, and whether it is dated ahead.
    QStringList m_cut;
    bool m_futureDate = false;
    QString m_storingTag;
    // Band and mode texts of the run with the ids they stand for, and whether the submode was kept.
    QHash<QString, qint32> m_bandOfText;
    QHash<QString, std::pair<qint32, bool>> m_modeOfText;
};

// The kHz of an ADIF frequency, which is MHz at every size; 0 when it is none.
qint64 AdifFrequencyKHz(const QString &value);
