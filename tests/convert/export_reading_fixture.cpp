/*
 * Reads exported files back without the writers' help, so that a mistake in a writer can't hide in
 * a shared routine. ReadSheet takes the "Workbook" stream from CompoundStream, walks its records
 * and decodes their texts with Biff8String. For the files LibreOffice opens, Soffice converts them
 * first and ConvertedCsv then brings the result into the form ParseCsv expects. Malformed input is
 * reported as a gtest failure and reading mostly goes on, so callers get whatever was found and
 * still have to check it.
 */
#include "export_reading_fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

QString WithoutBom(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// RFC 4180 records: quoted fields may hold the separator, quotes doubled, line ends CR LF.
std::vector<QStringList> ParseCsv(const QString &text, QChar separator)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one, or the first of the pair
            // would end the field. "a""b" is read as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // CR LF ends a record only outside quotes; inside them it is part of the field. A CR
            // without LF falls through and is kept as a character.
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote";
    // The last record is stored by its CR LF, so text after the last line end would be missing
    // from the result; this reports it.
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "last line without CR LF";
    return records;
}

// The stream of the compound file's entry of that name, followed through the file's own allocation
// table (its first 109 sectors named in the header, the rest in the chain of extension sectors).
QByteArray CompoundStream(const QByteArray &file, const QString &name)
{
    if (!file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        ADD_FAILURE() << "no compound file";
        return {};
    }
    const auto dword = [&file](qsizetype p) {
        // Past the end it answers a value larger than any sector number in the table, which ends
        // the loops that follow a chain.
        return p + 4 <= file.size() ? qFromLittleEndian<quint32>(file.constData() + p) : 0xFFFFFFFEu;
    };
    // The header holds the sector size as a power of two: 9 gives 512 bytes.
    const qsizetype sector = qsizetype(1) << qFromLittleEndian<quint16>(file.constData() + 30);
    // The header fills the place of one sector, so with 512 bytes sector 0 starts at 512 and
    // sector 3 at 2048.
    const auto at = [sector](quint32 s) { return sector * (qsizetype(s) + 1); };
    const quint32 fatCount = dword(44);
    std::vector<quint32> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(dword(76 + 4 * i));
    // An extension sector gives its last four bytes to the number of the next one, which leaves
    // 127 entries in 512 bytes. Values from 0xFFFFFFFA up are markers, not sectors.
    for (quint32 d = dword(68); fatSectors.size() < fatCount && d < 0xFFFFFFFA; d = dword(at(d) + sector - 4))
        for (qsizetype i = 0; i < sector / 4 - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(dword(at(d) + 4 * i));
    // The table's sectors joined into one array: the index is a sector, the value the sector that
    // follows it.
    std::vector<quint32> fat;
    for (const quint32 s : fatSectors)
        for (qsizetype i = 0; i < sector / 4; ++i)
            fat.push_back(dword(at(s) + 4 * i));
    const auto chain = [&](quint32 start) {
        QByteArray bytes;
        // The end marker lies beyond the table and stops the walk. The size limit stops it too
        // when a damaged chain runs in a circle.
        for (quint32 s = start; s < fat.size() && bytes.size() <= file.size(); s = fat[s])
            bytes += file.mid(at(s), sector);
        return bytes;
    };
    const QByteArray directory = chain(dword(48));
    for (qsizetype e = 0; e + 128 <= directory.size(); e += 128) {
        // The length counts bytes including the closing zero: "Workbook" has 18, and 18 / 2 - 1
        // gives its 8 characters. An unused entry with length 0 is held at 0 by the max.
        const int nameBytes = qFromLittleEndian<quint16>(directory.constData() + e + 64);
        const QString entry = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(directory.constData() + e), std::max(0, nameBytes / 2 - 1));
        // Type 2 is a stream. Its chain comes in whole sectors, so it is cut to the size stored in
        // the entry.
        if (directory[e + 66] == 2 && entry == name)
            return chain(qFromLittleEndian<quint32>(directory.constData() + e + 116))
                .left(qFromLittleEndian<quint32>(directory.constData() + e + 120));
    }
    ADD_FAILURE() << "no stream " << name.toStdString();
    return {};
}

// A BIFF8 string at `p`: its count of UTF-16 units (16 or 8 bits), a flag byte (bit 0: two bytes a
// character), the characters. `end` is set after it.
QString Biff8String(const QByteArray &bytes, qsizetype p, bool shortCount, qsizetype *end)
{
    const int count = shortCount ? quint8(bytes[p]) : qFromLittleEndian<quint16>(bytes.constData() + p);
    p += shortCount ? 1 : 2;
    const bool wide = quint8(bytes[p++]) & 1;
    QString text;
    for (int i = 0; i < count; ++i)
        text += wide ? QChar(qFromLittleEndian<quint16>(bytes.constData() + p + 2 * i))
                     : QChar(quint8(bytes[p + i]));
    // With a two-byte count, flag 0 and "abc" at p = 0, the end is 2 + 1 + 3 = 6; as wide
    // characters it would be 9.
    if (end)
        *end = p + count * (wide ? 2 : 1);
    return text;
}

Sheet ReadSheet(const QByteArray &file)
{
    Sheet sheet;
    const QByteArray bytes = CompoundStream(file, QStringLiteral("Workbook"));
    // 0 past the end: a record without data (the EOF at the stream's end) has no place.
    const auto word = [&](qsizetype p) {
        return p + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + p) : quint16(0);
    };
    std::map<int, QString> formats = {{0, QStringLiteral("General")}};
    // A cell names its XF by position and the XF names the number format. The links are collected
    // here and followed after the loop, once all records are read.
    std::vector<int> xfFormats;
    std::map<std::pair<int, int>, int> cellXF;
    qsizetype at = 0;
    while (at + 4 <= bytes.size() && sheet.sheetEnds < 2) {
        const quint16 type = word(at);
        const quint16 length = word(at + 2);
        const qsizetype data = at + 4;
        EXPECT_LE(data + length, bytes.size()) << "record past the end";
        EXPECT_LE(length, 8224) << "record longer than the format allows";
        const std::pair<int, int> place = {word(data), word(data + 2)};
        // The first BOF record opens the workbook globals, a later one the sheet, so the order of
        // the two tells them apart.
        if (type == 0x0809 && sheet.globalsKind == 0) {
            sheet.globalsKind = word(data + 2);
        } else if (type == 0x0809) {
            sheet.bofVersion = word(data);
            sheet.bofKind = word(data + 2);
        } else if (type == 0x0042) {
            sheet.codePage = word(data);
        } else if (type == 0x041E) {
            formats[word(data)] = Biff8String(bytes, data + 2, false);
        } else if (type == 0x00E0) {
            xfFormats.push_back(word(data + 2));
        } else if (type == 0x0200) {
            sheet.dimensionRows = int(qFromLittleEndian<quint32>(bytes.constData() + data + 4));
        } else if (type == 0x0204 || type == 0x0203 || type == 0x0205) {
            // The three cell records begin alike with row, column and XF, six bytes in all, then
            // comes the value.
            SheetCell cell;
            cell.type = type;
            cellXF[place] = word(data + 4);
            if (type == 0x0204)
                cell.text = Biff8String(bytes, data + 6, false);
            else if (type == 0x0203)
                std::memcpy(&cell.number, bytes.constData() + data + 6, 8);
            else
                cell.number = quint8(bytes[data + 6]);
            sheet.cells[place] = cell;
        } else if (type == 0x007D) {
            // Widths are stored in 1/256 of a character.
            sheet.widths[word(data)] = word(data + 4) / 256;
        } else if (type == 0x000A) {
            ++sheet.sheetEnds;
        }
        at = data + length;
    }
    EXPECT_EQ(sheet.sheetEnds, 2);
    for (auto &[place, cell] : sheet.cells) {
        const int xf = cellXF[place];
        // A format number without a FORMAT record gives an empty pattern here, not "General".
        cell.format =
            xf < int(xfFormats.size()) ? formats[xfFormats[size_t(xf)]] : QStringLiteral("no format");
    }
    return sheet;
}

// The records of a converted CSV file, empty cells and rows left out.
std::vector<QStringList> ConvertedCsv(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "not converted: " << file.toStdString();
        return {};
    }
    QString text = WithoutBom(in.readAll());
    // ParseCsv needs CR LF. Going through LF first keeps an existing CR LF from turning into CR CR
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    std::vector<QStringList> records = ParseCsv(text, u',');
    // Cells after an empty one move left, so a position in the record is the column only when the
    // row has no gaps.
    for (QStringList &record : records)
        record.removeAll(QString());
    std::erase_if(records, [](const QStringList &record) { return record.isEmpty(); });
    return records;
}

// Runs LibreOffice headless on the files with a profile of its own; true when it ended well within
// its bound.
bool Soffice(const QString &program, const QString &profile, const QStringList &arguments,
             const QString &outDir, const QStringList &files)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // the converter reads numbers and dates by its locale: the fixture's is that of the C locale
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // With a profile of its own the run isn't handed over to a LibreOffice the user already has
    // open.
    process.start(program, QStringList{QStringLiteral("-env:UserInstallation=") +
                                           QUrl::fromLocalFile(profile).toString(),
                                       QStringLiteral("--headless"), QStringLiteral("--norestore")} +
                               arguments + QStringList{QStringLiteral("--outdir"), outDir} + files);
    // Also false when the program could not be started, not just after 120 s.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // The killed process is waited for, so that it has ended before its QProcess is destroyed.
        process.waitForFinished();
        ADD_FAILURE() << "soffice did not end within 120 s: " << process.readAll().constData();
        return false;
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().constData();
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
