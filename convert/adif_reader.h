#pragma once

// The ADIF reader: a tag scanner over the decoded file and the converter that turns its fields into
// converted QSOs.
//
// A file is read as UTF-8 when it starts with a byte-order mark or is valid UTF-8, else as
// Windows-1252. Declared lengths count characters; other loggers count UTF-8 bytes, so where the
// character count does not end at a field boundary and the byte count does, the bytes win. A line
// break inside a value counts as the characters it is made of (CR LF is two).

#include "convert/conv_data.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TTagScanner {
public:
    enum TokenClass { NoToken, Identifier, Special, Number };
    enum TagKind { NoName, EndOfRecord, EndOfHeader, Field };

    struct Tag {
        QString Name; // 100
        ConvFieldCode Code = 0;
        qint32 Length = 0;
        QString Type; // 5
        QStringList Lines;
        bool Truncated = false; // the file ended inside the tag or its value
    };

    // Decodes the bytes and starts at their beginning.
    void SetBytes(const QByteArray &bytes);
    // Reads a whole file; throws TNKException "Runtim Error : <number>" when it cannot.
    void OpenFile(const QString &fileName);

    // The code of an identifier (Unknown when none); unset: every identifier is Unknown.
    std::function<ConvFieldCode(const QString &name)> CodeOf;

    // Scans the next token; past the end, Eof() is true and the token is empty.
    void NextToken();
    bool Eof() const { return m_eof; }
    QString Token;
    TokenClass Class = NoToken;
    ConvFieldCode Code = 0;

    // Skips the header: none when the text starts with "<"; else everything up to the tag <EOH>.
    // False when a header has no <EOH>.
    bool SkipHeader();
    // On the token "<": reads the tag behind it and, for a field, its value; then stands on the next
    // token, except after a tag without a name or a field without ">".
    TagKind ReadTag(Tag &tag);

    bool Utf8() const { return m_utf8; }
    qint64 BytesRead() const;
    qint64 TotalBytes() const { return m_totalBytes; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char32_t Peek(qsizetype offset = 0) const
    {
        return m_pos + offset < m_text.size() ? char32_t(m_text[m_pos + offset]) : 0;
    }
    void Advance(qsizetype count);
    // The token: `length` characters from the current one, at most 255.
    void SetToken(qsizetype length);
    bool BoundaryAt(qsizetype pos) const;
    // How many characters from m_pos make `bytes` UTF-8 bytes; -1 when none does.
    qsizetype CharsForBytes(qint32 bytes) const;
    void ReadValue(Tag &tag);
    // The usual forms of a tag in one pass; false, with nothing read, for any other.
    bool ReadPlainTag(Tag &tag, TagKind &kind);

    QList<uint> m_text;
    QList<quint8> m_widths; // UTF-8 bytes of each character of m_text (UTF-8 files only)
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_utf8 = false;
    mutable qint64 m_bytesRead = 0;
    mutable qsizetype m_countedPos = 0; // where m_bytesRead was counted to
    qint64 m_totalBytes = 0;
};

class TConvADIF : public TConvData {
public:
    TConvADIF();
    ~TConvADIF() override;

    QString GetOptionTitle() const override;
    QString GetFileCaption() const override;
    QString GetTitle() const override;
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
    void SetFrequency(const QString &value);
    void SetBand(const QString &value);
    void SetMode(const QString &value);
    void StoreField(ConvFieldCode code, const QStringList &lines);

    const TTagScanner &Scanner() const { return m_scanner; }
    qint32 RecordCount = 0;

protected:
    virtual void EndRecord();

private:
    bool Run();
    void LoadDXCCList();

    TTagScanner m_scanner;
    QHash<qint32, QString> m_dxcc;         // entity code to abbreviation
    QHash<QString, ConvFieldCode> m_codes; // tag names met, with their codes
    quint64 m_codesStamp = 0;
    bool m_fieldsInRecord = false;
};

// The kHz of an ADIF frequency: below 999 it is MHz.
qint32 AdifFrequencyKHz(const QString &value);
