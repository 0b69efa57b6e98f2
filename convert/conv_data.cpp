/*
 * Supplies what the import converters share: cutting texts, resetting the record, a hash table
 * from field names to codes, and the base class that ties a converter to the conversion service.
 * Add and Find each work out hash and upper case in their own way and have to agree, or stored
 * names are no longer found. A converter attaches itself when constructed and detaches when
 * destroyed; its questions to the operator go through a replaceable hook, whose answer ends up in
 * the service's Cancel flag.
 */
#include "convert/conv_data.h"

#include "convert/conv_util.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"

#include <atomic>
#include <memory>

QString CutText(const QString &text, int length)
{
    // No character takes less than one unit, so such a text fits without counting.
    if (text.size() <= length)
        return text;
    int units = 0;
    // Cutting a surrogate pair and two letters to 2 characters moves units from 0 to 2 to 3, so
    // three units are kept.
    for (int chars = 0; chars < length && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

void TConvFields::Clear()
{
    CallbookNote.clear();
    QSONote.clear();
    // Made anew in place: assigning a fresh record would swap each of its texts first.
    std::destroy_at(&Rec);
    // Built at the same address, so references to Rec, such as the one ApplyConfirmation holds,
    // stay usable.
    std::construct_at(&Rec);
}

// ---------------------------------------------------------------------------

TDictionary::TDictionary(int buckets, int valueSize, bool caseSensitive)
    : m_caseSensitive(caseSensitive), m_valueSize(valueSize)
{
    // Both refusals leave the table without buckets; Add and Find test for that and do nothing.
    if (buckets > 16380) {
        m_status = 1;
        return;
    }
    if (valueSize != 1 && valueSize != 2 && valueSize != 4) {
        m_status = 3;
        return;
    }
    // One more than is used: the index is taken modulo size minus one, so 15 buckets use 0 to 14.
    m_buckets.resize(size_t(buckets) + 1);
}

quint32 TDictionary::ElfHash(const QByteArray &key)
{
    quint32 h = 0;
    for (const char c : key) {
        // The cast keeps bytes above 127 from being added as negative numbers. "AB" gives 0x41,
        // then 0x410 + 0x42 = 0x452, which is bucket 11 of 15.
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        // The top four bits are folded in and cleared, so the next shift loses nothing.
        h &= ~g;
    }
    return h;
}

QString TDictionary::KeyOf(const QString &name) const
{
    return m_caseSensitive ? name : name.toUpper();
}

quint64 TDictionary::NextStamp()
{
    // One counter for all dictionaries, atomic so that two threads cannot draw the same stamp.
    static std::atomic<quint64> stamp{0};
    return ++stamp;
}

void TDictionary::Add(const QString &name, qint32 value)
{
    m_stamp = NextStamp();
    if (m_buckets.size() < 2)
        return;
    const QString key = KeyOf(name);
    const size_t bucket = ElfHash(key.toUtf8()) % (m_buckets.size() - 1);
    // Appended at the end while Find searches from the front, so the earlier of two equal names
    // wins.
    m_buckets[bucket].emplace_back(key, value);
}

// The pointer leads into a bucket and holds only until the next Add, which may move its entries.
const TDictRec *TDictionary::Find(const QString &name) const
{
    if (m_buckets.size() < 2)
        return nullptr;
    // Names of files are ASCII: hashed and compared as their upper case without a copy.
    quint32 h = 0;
    bool ascii = true;
    for (const QChar ch : name) {
        char16_t c = ch.unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (!m_caseSensitive && c >= 'a' && c <= 'z')
            c = char16_t(c - 'a' + 'A');
        // Must stay the same calculation as ElfHash; an ASCII character is a single byte in UTF-8,
        // so both give the same value.
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    if (ascii) {
        for (const TDictRec &rec : m_buckets[h % (m_buckets.size() - 1)]) {
            if (rec.Name.size() != name.size())
                continue;
            qsizetype i = 0;
            for (; i < name.size(); ++i) {
                char16_t c = name.at(i).unicode();
                if (!m_caseSensitive && c >= 'a' && c <= 'z')
                    c = char16_t(c - 'a' + 'A');
                if (rec.Name.at(i).unicode() != c)
                    break;
            }
            if (i == name.size())
                return &rec;
        }
        return nullptr;
    }
    // The partial hash is dropped: other characters take several bytes and may change length in
    // upper case.
    const QString key = KeyOf(name);
    const size_t bucket = ElfHash(key.toUtf8()) % (m_buckets.size() - 1);
    for (const TDictRec &rec : m_buckets[bucket]) {
        if (rec.Name == key)
            return &rec;
    }
    return nullptr;
}

bool TDictionary::Lookup(const QString &name, qint32 &value) const
{
    const TDictRec *rec = Find(name);
    if (!rec)
        return false;
    switch (m_valueSize) {
    case 1:
        // Cut to the table's value size: 300 reads back as 44 with one byte.
        value = quint8(rec->Value);
        break;
    case 2:
        value = quint16(rec->Value);
        break;
    default:
        value = rec->Value;
    }
    return true;
}

// ---------------------------------------------------------------------------

std::function<bool(TConvData &, int)> &FieldAssignmentHook()
{
    static std::function<bool(TConvData &, int)> hook;
    return hook;
}

TConvData::TConvData() : m_fields(std::make_unique<TConvFields>())
{
    // Attached once the fields exist. GetConvUtil throws without a log and state, and then no
    // converter comes into being.
    GetConvUtil().AttachConverter(this);
}

TConvData::~TConvData()
{
    // Asked first because GetConvUtil would otherwise create a service or throw inside the
    // destructor.
    if (ConvUtilExists())
        GetConvUtil().DetachConverter(this);
}

QString TConvData::GetOptionTitle() const
{
    // The default title is returned as it stands, neither translated nor cut.
    return Texts.OptionTitle.isEmpty() ? QStringLiteral("CONVOPTIT")
                                       : CutText(TranslateText(Texts.OptionTitle), 20);
}

QString TConvData::GetFileCaption() const
{
    return Texts.FileCaption.isEmpty() ? QString() : CutText(TranslateText(Texts.FileCaption), 100);
}

QString TConvData::GetTitle() const
{
    return Texts.Title.isEmpty() ? QString() : CutText(TranslateText(Texts.Title), 100);
}

void TConvData::ShowFieldAssignment(int startPage)
{
    const std::function<bool(TConvData &, int)> &hook = FieldAssignmentHook();
    if (!hook)
        return;
    // Assigned both ways: an accepted dialog also takes back an earlier cancel.
    GetConvUtil().Cancel = !hook(*this, startPage);
}

void TConvData::WriteOptions(TTNKINI &ini)
{
    ini.WriteBool(QStringLiteral("Formats"), QStringLiteral("QSLActionSend"), QSLActionSend);
}

void TConvData::ReadOptions(const TTNKINI &ini)
{
    // Section and key have to match those in WriteOptions, or the saved choice is not found again.
    QSLActionSend = ini.ReadBool(QStringLiteral("Formats"), QStringLiteral("QSLActionSend"));
}
