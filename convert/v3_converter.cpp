/*
 * Turns the records of a DOS log into converted QSOs, filling the shared record that Fields()
 * hands out before EndRecord is called. Convert opens the log and, if there is one, the
 * special-country file, then passes the slots not marked deleted to ConvertRecord. The order there
 * matters: fixed fields and band come first, then the key:value items of the notes and the
 * name/QTH text, then the note file, then the special-country data, which fills only what is still
 * empty. The special field comes last because its target depends on the entity and on the regions
 * set so far.
 */
#include "convert/v3_converter.h"

#include "convert/adif_subdivisions.h"
#include "convert/conv_util.h"
#include "convert/logging.h"
#include "convert/text_converter.h"
#include "convert/v3_files.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/text_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The leading number of a text ("." as decimal point); found when it has digits.
double ReadNumber(const QString &text, bool &found)
{
    // Stops at the first character that cannot belong to a plain number, so "3.5MHZ" gives 3.5. A
    // second point ends the number too, and a text without digits, even a lone ".", gives 0 and
    // reports nothing found. The test against 128 shuts out digits of other scripts, which isDigit
    // accepts.
    qsizetype i = 0;
    const QString t = text.trimmed();
    bool point = false;
    bool digits = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    found = digits;
    return digits ? t.left(i).toDouble() : 0;
}

// Reads at most ten characters, sign included, and ignores what follows: "12A" gives 12. An empty
// text, a lone sign or a value too large for an int gives 0, so callers cannot tell these from a
// written 0.
int ReadInteger(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128 && i < 10)
        ++i;
    return t.left(i).toInt();
}

// For the free texts: notes, name/QTH, special field and note files. They hold DOS code page 850,
// where umlauts have other codes than in Latin-1, which serves for the remaining fields.
QString Oem(const QByteArray &bytes)
{
    return tnk::jet::decodeCodePage850(bytes);
}

// The DXCC number of an entity abbreviation in the country database; 0 when it has none.
int DxccNumberOf(const QString &abbreviation)
{
    // A database error must not end the import for the sake of one abbreviation, so it is logged
    // and answered with 0, the same result as for an entity without a number.
    try {
        return GetCtryDBConnection()
            .Scalar(QStringLiteral("select Dxcc_code from DXCC_Tab where DXCC_Abbr = :DxccAbbr"),
                    {{"DxccAbbr", abbreviation.trimmed().left(10).toUpper()}})
            .toString()
            .trimmed()
            .toInt();
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "no DXCC number for" << abbreviation << error.what();
        return 0;
    }
}

// Both ends of an item depend on this set: a key counts only at the start of the text or behind
// one of these characters, and a value runs up to the next one. The set is independent of
// Separators, so a comma stays part of a value.
bool IsItemBoundary(QChar c)
{
    return c == u' ' || c == u'/' || c == u';';
}

} // namespace

// Tries centimetres, then whole metres from the table, then a plain number in MHz or kHz. In
// "70CM" the C overrules the metre flag set just before it. Other centimetre bands fall through:
// "23CM" comes out as 23000, which ConvertBand replaces when the band list knows the name.
qint32 V3BandFrequency(const QString &bandText)
{
    QString text = bandText.trimmed().toUpper();
    bool metre = false;
    bool centimetre = false;
    if (text.contains(u'M')) {
        text.remove(u'M');
        metre = true;
    }
    if (text.contains(u'C')) {
        text.remove(u'C');
        metre = false;
        centimetre = true;
    }
    text.replace(u',', u'.');
    bool found = false;
    const double number = ReadNumber(text, found);
    // "70CM" is the 70 cm band, not 70 MHz.
    if (centimetre && found && number == 70)
        return 430000;
    // A point or a number above 160 speaks against metres, so "14.2M" goes on as MHz and gives
    // 14200. A number missing from the table, such as the 6 of "6M", falls through as well and
    // gives 6000.
    if (metre && found && !text.contains(u'.') && number <= 160) {
        static const QHash<int, qint32> metres = {{160, 1810}, {80, 3500},  {40, 7000},  {30, 10100},
                                                  {20, 14000}, {17, 18068}, {15, 21000}, {12, 24890},
                                                  {10, 28000}, {2, 144000}, {70, 430000}};
        if (const auto band = metres.constFind(int(number)); band != metres.constEnd())
            return *band;
    }
    double khz = number;
    // Below 999 the number is MHz, otherwise already kHz: "14,025" gives 14025 and "3525" stays
    // 3525. A bare 2 or 10 gives 0, which makes ConvertBand search by name and not by frequency.
    if (number < 999) {
        if (number == 2 || number == 10)
            return 0;
        khz = number * 1000;
    }
    // Catches texts without a number, for which ReadNumber returned 0, and keeps the cast below
    // within the range of qint32.
    if (khz <= 0 || khz >= 2147483647.0)
        return 0;
    // 14.025 MHz is 14024.99... kHz in binary: the truncation must not lose the last kHz.
    const qint32 qrg = qint32(khz + 1e-6);
    // The old version logged the band's nominal frequency; those outside the band go to its edge.
    if ((qrg >= 24000 && qrg <= 24889) || (qrg >= 24991 && qrg <= 24999))
        return 24890;
    // For example, "18" gives 18000 and becomes 18068, while 18100 lies inside the band and passes
    // unchanged.
    if ((qrg >= 18000 && qrg <= 18067) || (qrg >= 18169 && qrg <= 18199))
        return 18068;
    if ((qrg >= 10000 && qrg <= 10099) || (qrg >= 10151 && qrg <= 10199))
        return 10100;
    if (qrg == 1800 || (qrg >= 2001 && qrg <= 2199))
        return 1820;
    return qrg;
}

// Cuts the items out of the text one after another, with `pos` at the place where the rest has
// moved up. In "Hans x:1 Bern" the colon is at 6 and the key at 5; "x:1 " is removed and "Hans
// Bern" remains.
QString ScanV3Items(const QString &input, const std::function<void(QChar key, const QString &value)> &item)
{
    QString text = input;
    qsizetype pos = 0;
    while (text.size() - pos >= 3) {
        const qsizetype colon = text.indexOf(u':', pos);
        if (colon < 1)
            break;
        const qsizetype keyAt = colon - 1;
        const QChar key = text.at(keyAt).toUpper();
        // The first colon that belongs to no item ends the whole scan. In "10:30 x:1" the 0 before
        // the colon follows a 1 and not a boundary, so the text comes back unchanged and x:1 is
        // not taken.
        if (!(keyAt == 0 || IsItemBoundary(text.at(keyAt - 1))) ||
            !(key.isLetterOrNumber() && key.unicode() < 128))
            break;
        qsizetype end = colon + 1;
        while (end < text.size() && !IsItemBoundary(text.at(end)))
            ++end;
        const QString value = text.mid(colon + 1, end - colon - 1);
        // One boundary character behind the value goes too, unless the value ends the text. An
        // item with an empty value, as in "x: Hans", is cut out but not reported.
        text.remove(keyAt, std::min(end + 1, text.size()) - keyAt);
        pos = keyAt;
        if (!value.isEmpty())
            item(key, value);
    }
    return text.trimmed();
}

// The mode decides where the serial number starts: after two characters in AM, FM and SSB, after
// three otherwise. A text shorter than four characters is taken as a report without a number.
void SplitV3RST(const QString &text, const QString &modeName, QString &rst, qint32 &number)
{
    rst = text.left(10);
    number = 0;
    if (text.size() < 4)
        return;
    const QString mode = modeName.toUpper();
    int n =
        (mode == QLatin1String("AM") || mode == QLatin1String("FM") || mode == QLatin1String("SSB")) ? 2 : 3;
    number = ReadInteger(text.mid(n, 10));
    // A phone report may still have three digits: "590 12" in SSB first reads 0 from "0 12", then
    // 12 from the fourth character on, and the report becomes "590".
    if (number == 0 && n == 2) {
        n = 3;
        number = ReadInteger(text.mid(n, 10));
    }
    // Without a serial number nothing is split off: "59000" in SSB stays whole, with number 0.
    rst = number == 0 ? text.left(10) : text.left(n);
}

// ---------------------------------------------------------------------------

TConvV3::TConvV3()
{
    Texts = {QStringLiteral("TARNWICK Version 3 Log..."), QStringLiteral("Version 3 Logfiles (*.DAT)|*.DAT"),
             QStringLiteral("Daten von Tarnwick version 3 (Dos Version) imortieren")};
    OldVersion = true;
    GetConvUtil().RegisterFieldNames();
    QFile translation(ProgramDir() + QStringLiteral("/Info/DXDOSWIN.Txt"));
    // Each line has the form old=new. Lines without a name before the "=" are skipped, and a name
    // given twice keeps its last entry. Keys are stored in capitals because ConvertRecord looks
    // them up that way. If the file cannot be opened, the table stays empty and no entity is
    // renamed.
    if (translation.open(QIODevice::ReadOnly)) {
        while (!translation.atEnd()) {
            const QString line = QString::fromLatin1(translation.readLine()).trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                EntityTranslation.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
        }
    }
}

TConvV3::~TConvV3() = default;

bool TConvV3::Prepare()
{
    return LoadNamedAssignment(*this);
}

void TConvV3::WriteOptions(TTNKINI &ini)
{
    TConvData::WriteOptions(ini);
    const QString section = QStringLiteral("V3Options");
    ini.WriteBool(section, QStringLiteral("FieldName"), FirstName);
    ini.WriteBool(section, QStringLiteral("QTH"), HaveQTH);
    ini.WriteBool(section, QStringLiteral("SpeztoSub"), SpeztoSub);
    ini.WriteBool(section, QStringLiteral("UStoRegion"), UStoRegion);
    // A blank would not survive as a settings value.
    QString separators = Separators;
    separators.replace(u' ', QChar(254));
    ini.WriteString(section, QStringLiteral("SepChar"), separators);
}

void TConvV3::ReadOptions(const TTNKINI &ini)
{
    TConvData::ReadOptions(ini);
    const QString section = QStringLiteral("V3Options");
    FirstName = ini.ReadBool(section, QStringLiteral("FieldName"));
    HaveQTH = ini.ReadBool(section, QStringLiteral("QTH"));
    SpeztoSub = ini.ReadBool(section, QStringLiteral("SpeztoSub"));
    UStoRegion = ini.ReadBool(section, QStringLiteral("UStoRegion"));
    // SetSeparators only adds, so the default separators stay in the set whatever the settings
    // hold.
    SetSeparators(ini.ReadString(section, QStringLiteral("SepChar")));
}

// A character enters the set once, and the sort at the end restores the ascending order Separators
// is declared with. Because code 254 is turned back into a blank, the character of that code
// cannot be a separator itself.
void TConvV3::SetSeparators(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() == 254)
            c = u' ';
        if (!Separators.contains(c))
            Separators.append(c);
    }
    std::sort(Separators.begin(), Separators.end());
}

// ConvertRecord takes used names out of the list, so it has to be filled again before another run.
void TConvV3::ListNoteFiles()
{
    NoteFiles.clear();
    const QDir dir(NoteDir);
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".NOT"), Qt::CaseInsensitive))
            NoteFiles.append(name);
    }
}

// Returns true only for a run that was not cancelled. A log that cannot be opened, or a "no" to
// the question about the special-country file, gives false before BeginRun.
bool TConvV3::Convert()
{
    TTNKConvUtil &util = GetConvUtil();
    IsamDataFile file;
    IsamOpenDataFile(file, WithExtension(InputFile, QStringLiteral("dat")), V3LogRecordSize);
    if (!IsamState().OK || !file.isOpen()) {
        ShowErrorMessage(TranslateText(QStringLiteral("Die TARNWICK V3 Datei konnte nicht geöffnet werden")));
        return false;
    }
    m_spez.reset();
    const QString spezName = SpezFile.isEmpty() ? QString() : WithExtension(SpezFile, QStringLiteral("DXd"));
    // A file that does not exist is passed over without a question. One that exists but makes the
    // constructor throw is put to the user, because the zones, regions and entities it would
    // supply will be lacking.
    if (!spezName.isEmpty() && QFileInfo(spezName).isFile()) {
        try {
            m_spez = std::make_unique<SpezCntryInfo>(spezName);
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "special-country file not opened:" << spezName << error.what();
            if (!AskYesNo(TranslateText(QStringLiteral(
                    "Die TARNSPEZ Datei konnte nicht geöffnet werden. Trotzdem weiterfahren ?")))) {
                IsamCloseDataFile(file);
                return false;
            }
        }
    }
    util.BeginRun();
    try {
        TV3LogRecord record;
        const int32_t slotCount = IsamFileLength(file);
        // Records count from 1 and the length is one past the last, so slot 0 is not read. Cancel
        // is looked at between records: the current one is still completed, and FinishRun follows
        // in either case.
        for (int32_t j = 1; j < slotCount && !util.Cancel; ++j) {
            ReadV3LogRecord(file, j, record);
            // The converted QSO is shared by all records. Without this Clear, a field left empty
            // here would keep the value of the record before.
            Fields().Clear();
            util.RecordValid = true;
            util.RecordError.clear();
            // A skipped record does not reach EndRecord. One marked invalid for its band or mode
            // does, because ConvertRecord still returns true for it.
            if (IsDeletedV3Record(record) || !ConvertRecord(record)) {
                Fields().Clear();
                continue;
            }
            util.EndRecord();
        }
        util.FinishRun();
    } catch (...) {
        TransactionRollbackHook();
        util.AbortRun();
        IsamCloseDataFile(file);
        m_spez.reset();
        throw;
    }
    IsamCloseDataFile(file);
    m_spez.reset();
    return !util.Cancel;
}

bool TConvV3::ConvertRecord(const TV3LogRecord &record)
{
    TTNKConvUtil &util = GetConvUtil();
    TConvFields &fields = Fields();
    TConvRecord &rec = fields.Rec;
    util.RecordValid = true;
    const QString call = QString::fromLatin1(V3Text(record, V3Log::Call, 13)).trimmed().toUpper();
    TTKLogKey key;
    key.SetCall(call);
    // Used three times: a record without a country call is skipped, the note file is named after
    // it, and it is the search key for the special-country file.
    const QString countryCall = key.GetCountryCall().left(20);
    if (countryCall.isEmpty())
        return false;

    const QDate date = DateOfDosWord(record.Word(V3Log::Date));
    rec.QSODate = tnk::jet::toJetDate(date);
    rec.StartTime = tnk::jet::toJetTime(TimeOfDosWord(record.Word(V3Log::StartTime)));
    rec.EndTime = tnk::jet::toJetTime(TimeOfDosWord(record.Word(V3Log::EndTime)));
    TConvRecord::Set(rec.Call, call, 15);

    const auto qsl = [&](int offset, bool received) {
        // The QSL flags are single bytes with no length in front. Zero, control codes and a blank
        // count as empty; a higher code is passed on as one character.
        const uint8_t byte = record.Bytes[size_t(offset)];
        const QString value = byte > ' ' ? QString(QChar(byte)) : QString();
        util.ApplyQSLColumn(rec, value, received, QSLActionSend != received);
    };
    qsl(V3Log::QSLSent, false);
    qsl(V3Log::QSLRcvd, true);

    TConvRecord::Set(rec.Locator, QString::fromLatin1(V3Text(record, V3Log::Locator, 6)).trimmed(), 6);
    ConvertBand(QString::fromLatin1(V3Text(record, V3Log::Band, 5)));

    const QString mode = QString::fromLatin1(V3Text(record, V3Log::Mode, 5)).trimmed().toUpper();
    TConvRecord::Set(rec.ModeText, mode, 20);
    rec.ModeID = GetModeList().IDOfName(mode);
    // AssignMode is asked only when the mode list does not know the text. If it yields no mode
    // either, the record is marked invalid but the conversion goes on.
    if (rec.ModeID <= 0)
        rec.ModeID = util.AssignMode(mode);
    if (rec.ModeID <= 0)
        util.InvalidateRecord(TranslateText(QStringLiteral("Invalid Mode")));

    // The RST is split by the mode the QSO gets, not by the text the old log held ("USB" is SSB).
    const QString modeName = rec.ModeID > 0 ? GetModeList().NameOfID(rec.ModeID) : mode;
    SplitV3RST(QString::fromLatin1(V3Text(record, V3Log::RSTSent, 7)).trimmed(), modeName, rec.RSTSent,
               rec.SentNr);
    SplitV3RST(QString::fromLatin1(V3Text(record, V3Log::RSTRcvd, 7)).trimmed(), modeName, rec.RSTRcvd,
               rec.RcvdNr);
    TConvRecord::Set(rec.RSTSent, rec.RSTSent, 8);
    TConvRecord::Set(rec.RSTRcvd, rec.RSTRcvd, 8);

    // Notes: items, a QSL manager after "via", an IOTA reference; the text stays a note line.
    const QString notes = TakeItems(Oem(V3Text(record, V3Log::Notes, 38)).trimmed());
    // Looks at the eight characters behind a lower-case "via" and keeps capitals and digits: "via
    // BUREAU tnx" gives "BUREAU". Blanks count towards the eight, and small letters are dropped.
    if (const qsizetype via = notes.indexOf(QLatin1String("via")); via >= 0) {
        QString manager;
        for (const QChar c : notes.mid(via + 3, 8)) {
            if ((c.isDigit() || (c >= u'A' && c <= u'Z')) && c.unicode() < 128)
                manager.append(c);
        }
        if (!manager.isEmpty())
            TConvRecord::Set(rec.QSLMgr, manager, 15);
    }
    // Six characters behind the word are enough for "EU-005"; written as "EU 005" the reference
    // loses its blank and becomes "EU005".
    if (const qsizetype iota = notes.indexOf(QLatin1String("IOTA ")); iota >= 0) {
        QString reference = notes.mid(iota + 5, 6);
        reference.remove(u' ');
        if (!reference.isEmpty())
            TConvRecord::Set(rec.IOTA, reference, 10);
    }
    fields.QSONote.append(notes);

    // Name and QTH in one text.
    const QString nameQTH = TakeItems(Oem(V3Text(record, V3Log::NameQTH, 25)).trimmed());
    // The first separator ends the name and the whole run of separators is skipped: "Hans, Bern"
    // gives "Hans" and "Bern". Later separators stay in the QTH. With no second part, the QTH is
    // not touched.
    if (FirstName && HaveQTH) {
        qsizetype end = 0;
        while (end < nameQTH.size() && !Separators.contains(nameQTH.at(end)))
            ++end;
        TConvRecord::Set(rec.Operator, nameQTH.left(end), 30);
        qsizetype second = end;
        while (second < nameQTH.size() && Separators.contains(nameQTH.at(second)))
            ++second;
        if (second < nameQTH.size())
            TConvRecord::Set(rec.QTH, nameQTH.mid(second), 30);
    } else if (FirstName) {
        TConvRecord::Set(rec.Operator, nameQTH, 30);
    } else if (HaveQTH) {
        TConvRecord::Set(rec.QTH, nameQTH, 30);
    }

    // The note file of the call goes with its first QSO only.
    const QString noteName = countryCall + QStringLiteral(".Not");
    for (qsizetype i = 0; i < NoteFiles.size(); ++i) {
        if (NoteFiles.at(i).compare(noteName, Qt::CaseInsensitive) != 0)
            continue;
        QFile note(QDir(NoteDir).filePath(NoteFiles.at(i)));
        // The name leaves the list even when the file cannot be opened, so it is not tried again
        // for later QSOs of the call.
        if (note.open(QIODevice::ReadOnly)) {
            QByteArray bytes = note.readAll();
            // DOS editors may end a text with the character 1A as an end-of-file mark; it would
            // otherwise show up in the note.
            bytes.replace('\x1A', QByteArray());
            bytes.replace("\r\n", "\n");
            QStringList lines = Oem(bytes).split(u'\n');
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            // Lines from the record's own note items stay in front of the file's.
            fields.CallbookNote.append(lines);
        }
        NoteFiles.removeAt(i);
        break;
    }

    // Items from the texts take precedence, so only empty texts and zones of 0 are filled from the
    // special-country record.
    if (m_spez && m_spez->Find(countryCall, call) > 0) {
        const TSpezRecord &spez = m_spez->Record();
        if (rec.Region.isEmpty())
            TConvRecord::Set(rec.Region, QString::fromLatin1(spez.Region()), 30);
        if (rec.DXCC.isEmpty())
            TConvRecord::Set(rec.DXCC, QString::fromLatin1(spez.DXCC()), 6);
        if (rec.WAZ == 0)
            rec.WAZ = spez.CQZone();
        if (rec.ITU == 0)
            rec.ITU = spez.ITUZone();
        if (rec.WPX.isEmpty())
            TConvRecord::Set(rec.WPX, QString::fromLatin1(spez.WPX()), 6);
        if (rec.Continent.isEmpty()) {
            TTKContin &continents = GetContinentList();
            const int32_t id = continents.IDOfAbbr(QString::fromLatin1(spez.Continent()));
            if (id > 0)
                TConvRecord::Set(rec.Continent, continents.AbbrOfID(id), 5);
        }
    }

    QString entity;
    // An entity already set, by an item or the special-country file, is renamed through the
    // translation table. Otherwise it is worked out from the call for the date of the QSO, and
    // used only for the decision below without being stored in rec.DXCC.
    if (!rec.DXCC.isEmpty()) {
        const QString renamed = EntityTranslation.value(rec.DXCC.toUpper());
        if (!renamed.isEmpty())
            TConvRecord::Set(rec.DXCC, renamed, 6);
        entity = rec.DXCC;
    } else {
        TTKCtryInfo &country = GetCtryInfo();
        country.SetCall(call, date);
        entity = country.GetDXCCAbbr();
    }

    const QString special = Oem(V3SpecialText(record)).trimmed();
    if (!special.isEmpty()) {
        // By number: the country database names the mainland "K", older logs "W".
        const bool us = IsAdifUSEntity(DxccNumberOf(entity), entity);
        // The special text goes to one field only and overwrites no region. If an item has already
        // set Region, a US text falls to the next test and goes to SubRegion, or to Spez when
        // SpeztoSub is off or SubRegion is taken.
        if (UStoRegion && us && rec.Region.isEmpty())
            TConvRecord::Set(rec.Region, special, 30);
        else if (!SpeztoSub || !rec.SubRegion.isEmpty())
            TConvRecord::Set(rec.Spez, special, 20);
        else
            TConvRecord::Set(rec.SubRegion, special, 30);
    }
    return true;
}

void TConvV3::ConvertBand(const QString &bandText)
{
    TTNKConvUtil &util = GetConvUtil();
    TConvRecord &rec = Fields().Rec;
    const QString text = bandText.trimmed().toUpper().left(5);
    TConvRecord::Set(rec.BandText, text, 20);
    rec.QRG = V3BandFrequency(text);
    TTKBand &bands = GetBandList();
    // A band in metres or centimetres that the log knows by name ("6M", "60M", "23CM") is that band,
    // whatever its number read as MHz would give.
    const qint32 named = text.endsWith(u'M') ? bands.BandIDOfName(text) : -1;
    if (named > 0) {
        rec.BandID = named;
        // The frequency is kept only if it lies in the named band. For "6M" it was read as 6000,
        // so the lower band edge takes its place; max keeps a negative answer out of QRG.
        if (rec.QRG <= 0 || !bands.QRGInBand(named, rec.QRG))
            rec.QRG = std::max(bands.LowFreqOfID(named), 0);
        return;
    }
    rec.BandID = rec.QRG > 0 ? bands.BandIDOfQRG(rec.QRG) : bands.BandIDOfName(text);
    // As with the mode, an assignment is asked for only after the lookup has failed, and an
    // unknown band invalidates the record without stopping it.
    if (rec.BandID <= 0)
        rec.BandID = util.AssignBand(text);
    if (rec.BandID <= 0)
        util.InvalidateRecord(TranslateText(QStringLiteral("Invalid Band")));
}

QString TConvV3::TakeItems(const QString &input)
{
    return ScanV3Items(input, [this](QChar key, const QString &value) { StoreItem(key, value); });
}

// The field name is "VF" plus the capital key, so x:1 is looked up as "VFX". The code assigned to
// that name picks the target; codes without a case of their own go to SetNumberedField.
void TConvV3::StoreItem(QChar key, const QString &value)
{
    TConvFields &fields = Fields();
    TConvRecord &rec = fields.Rec;
    const ConvFieldCode code = GetConvUtil().FieldCodeOf(QStringLiteral("VF") + key);
    switch (code) {
    case 6:
        fields.CallbookNote.append(value);
        break;
    case 22:
        fields.QSONote.append(value);
        break;
    case 11:
        TConvRecord::Set(rec.SubRegion, value.toUpper(), 30);
        break;
    case 40:
    case 46:
        TConvRecord::Set(rec.Region, value.toUpper(), 30);
        break;
    case 31:
        TConvRecord::Set(rec.QSLMgr, value.toUpper(), 15);
        break;
    // An unknown continent is dropped, which leaves the field open for the special-country data.
    case 13:
        if (GetContinentList().IDOfAbbr(value) > 0)
            TConvRecord::Set(rec.Continent, value, 5);
        break;
    case 15:
        // The notes are scanned before the name/QTH text, so if both carry this item, the number
        // from the name/QTH text stays. A value without digits gives 0, which counts as not set.
        rec.WAZ = ReadInteger(value);
        break;
    case 19:
        rec.ITU = ReadInteger(value);
        break;
    case 39:
        rec.RcvdNr = ReadInteger(value);
        break;
    case 41:
        rec.SentNr = ReadInteger(value);
        break;
    // Runs after ConvertBand, so the value replaces the frequency of the band text while BandID
    // stays. Below 999 it is MHz: 7 becomes 7000. A text that is no number, or one out of range,
    // leaves QRG as it was.
    case 17: {
        bool ok = false;
        double qrg = value.toDouble(&ok);
        if (ok) {
            if (qrg < 999)
                qrg *= 1000;
            if (qrg > 0 && qrg < 2147483647.0)
                rec.QRG = qint32(qrg);
        }
        break;
    }
    case 47:
        TConvRecord::Set(rec.IOTA, FormatIOTARef(value), 10);
        break;
    case 55:
        TConvRecord::Set(rec.QSLAction, value, 10);
        break;
    case 56:
        TConvRecord::Set(rec.Spez, value, 20);
        break;
    case 57:
        TConvRecord::Set(rec.WAE, value, 8);
        break;
    default:
        SetNumberedField(rec, code, value);
        break;
    }
}
