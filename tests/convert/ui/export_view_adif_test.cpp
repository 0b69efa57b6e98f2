// A log of some thousand QSOs with names, places and notes in many scripts, imported from ADIF and
// exported from the log view through its menu, read by a reader that counts bytes and by one that counts
// characters: both get every record and every value.
//
// TNK_ADIF_COPY=<file> keeps the exported file, for reading it with other programs by hand.

#include "convert/adif_counting_fixture.h"
#include "convert/convert_fixture.h"
#include "core/db/data_module.h"
#include "logview/ui/grid_log_window.h"
#include "view_export_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <map>

namespace {

using ExportViewAdif = ConvertTest;

struct TSource {
    QString Name, Qth, Note;
};

// Names, places and notes of 1 to 4 bytes a character, some of them plain ASCII.
TSource SourceOf(int i)
{
    static const char *const names[] = {"Jürgen",   "Søren",    "Ćiril",  "Αλέξανδρος", "Сергей",
                                        "Οδυσσέας", "東京太郎", "김민수", "Ahmed",      "José María",
                                        "Zoë",      "📻 Radio",  "Łukasz", "Ōtani",      "Dvořák",
                                        "Hans",     "Ünal 😀",   "Þór",    "محمد",       "Nguyễn"};
    static const char *const places[] = {"München", "Αθήνα",   "Москва",   "Kraków", "Reykjavík", "Zürich",
                                         "Tōkyō",   "서울",    "Montréal", "Bonn",   "İstanbul",  "Köln",
                                         "𝄞 Wien",  "Orléans", "Malmö",    "Plzeň",  "Ålesund",   "Aachen"};
    TSource s;
    s.Name = QString::fromUtf8(names[i % std::size(names)]);
    s.Qth = QString::fromUtf8(places[(i / 3) % std::size(places)]);
    // Every other QSO with a note; the multi-byte ones in the middle and at the end.
    if (i % 2)
        s.Note =
            QStringLiteral("%1 tnx %2 %3").arg(s.Name).arg(i).arg(i % 4 == 1 ? s.Qth : QStringLiteral("73"));
    return s;
}

QString CallOf(int i)
{
    return QStringLiteral("DL%1%2%3%4")
        .arg(i % 10)
        .arg(QChar(u'A' + i / 10 % 26))
        .arg(QChar(u'A' + i / 260 % 26))
        .arg(QChar(u'A' + i / 6760 % 26));
}

TEST_F(ExportViewAdif, AThousandsOfQSOsLogReadsWholeCountingBytesAndCountingCharacters)
{
    constexpr int kQSOs = 5000;
    QByteArray file = "<EOH>\r\n";
    std::map<QString, TSource> sources;
    for (int i = 0; i < kQSOs; ++i) {
        const TSource s = SourceOf(i);
        sources[CallOf(i)] = s;
        const QString date = QStringLiteral("2024%1%2")
                                 .arg(1 + i % 12, 2, 10, QChar(u'0'))
                                 .arg(1 + i % 28, 2, 10, QChar(u'0'));
        const QString time =
            QStringLiteral("%1%2").arg(i / 60 % 24, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'));
        file += AdifRecord(CallOf(i), date, time, i % 3 ? "20m" : "40m", i % 2 ? "CW" : "SSB",
                           AdifField("NAME", s.Name) + AdifField("QTH", s.Qth) +
                               (s.Note.isEmpty() ? QByteArray() : AdifField("COMMENT", s.Note)));
    }
    Import(file);
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), kQSOs)
        << Util().ErrorLines.mid(0, 5).join('\n').toStdString();
    DBForm().QSORowCount = kQSOs;

    // The log view's export, as the operator runs it.
    const QString out = home->file(QStringLiteral("view.adi"));
    std::unique_ptr<TGridLogWindow> window(OpenGridLogWindow(QStringLiteral("RoundTrip")));
    window->show();
    QCoreApplication::processEvents();
    ExportFromLogView(*window, TExportType::xADIF, out, true, onModal);
    QFile in(out);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << boxTexts().join(u'|').toStdString();
    const QByteArray bytes = in.readAll();
    if (const QString copy = qEnvironmentVariable("TNK_ADIF_COPY"); !copy.isEmpty()) {
        QFile kept(copy);
        if (kept.open(QIODevice::WriteOnly))
            kept.write(bytes);
    }

    for (const TAdifCount count : {TAdifCount::Bytes, TAdifCount::Characters}) {
        SCOPED_TRACE(count == TAdifCount::Bytes ? "counting bytes" : "counting characters");
        const std::vector<TAdifRecord> records = ReadCountingAdif(bytes, count);
        ASSERT_EQ(records.size(), size_t(kQSOs));
        int values = 0, wrong = 0;
        std::map<QString, int> seen;
        for (const TAdifRecord &record : records) {
            const QString call = AdifValueOf(record, "CALL");
            ++seen[call];
            const auto source = sources.find(call);
            if (source == sources.end()) {
                if (++wrong <= 3)
                    ADD_FAILURE() << "a record of no QSO: " << call.toStdString();
                continue;
            }
            const std::pair<const char *, QString> expected[] = {
                {"NAME", source->second.Name}, {"QTH", source->second.Qth}, {"COMMENT", source->second.Note}};
            for (const auto &[tag, value] : expected) {
                int n = 0;
                const QString got = AdifValueOf(record, tag, &n);
                values += n;
                if ((got != value || n != (value.isEmpty() ? 0 : 1)) && ++wrong <= 3)
                    ADD_FAILURE() << call.toStdString() << " " << tag << ": " << got.toStdString() << " <> "
                                  << value.toStdString();
            }
            // The fields every record has: nothing swallowed a tag.
            for (const char *tag : {"QSO_DATE", "TIME_ON", "BAND", "MODE"})
                if (AdifValueOf(record, tag).isEmpty() && ++wrong <= 3)
                    ADD_FAILURE() << call.toStdString() << " lacks " << tag;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(seen.size(), size_t(kQSOs));
        std::printf("%s: %zu records, %d names, places and notes read whole\n",
                    count == TAdifCount::Bytes ? "bytes" : "characters", records.size(), values);
    }
}

} // namespace
