// Files a user may be handed: every map reader answers each within a bounded time and memory, with a
// message that says what is wrong.
#include "core/base/program_values.h"
#include "map/geo_object_file.h"
#include "map/globe_map.h"
#include "map/layer_file.h"
#include "map/shape_readers.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr qint64 kMB = 1 << 20;

// The second field of statm is the number of resident pages, so it is multiplied by the page size.
// If the file cannot be read the result is 0, and the memory check then bounds the whole peak.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Linux gives ru_maxrss in kilobytes. It is the highest value the process has reached so far and
// never falls, so memory used by earlier cases counts too.
qint64 peakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A file that says it is large without taking the disk.
void writeSparse(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Data\n");
    ASSERT_TRUE(f.resize(size));
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    // Reserving the full size first avoids repeated copying while up to several megabytes are put
    // together.
    out.reserve(piece.size() * qsizetype(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Bytes of every value but the ones a text reader could take for its structure.
QByteArray garbage(qsizetype size)
{
    QByteArray out(size, '\0');
    quint32 x = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        // A fixed seed gives the same bytes on every run. The top byte is taken because the low
        // bits of such a generator repeat after short cycles.
        x = x * 1103515245u + 12345u;
        char c = char(x >> 24);
        // Replacing '<' keeps an element from starting by chance, so the environment reader has to
        // report that there is none.
        out[i] = c == '<' ? '\0' : c;
    }
    return out;
}

QByteArray le16(qint16 v)
{
    // The bytes are laid out explicitly, so the test files come out the same whatever the byte
    // order of the machine.
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A layer file's head: version and extent, then a group count and class name.
QByteArray layerHead(qint32 count, const QByteArray &className)
{
    // The class name follows a single byte holding its length. The count is whatever the caller
    // claims and need not match the data that follows.
    return le16(1029) + QByteArray(16, '\0') + le32(count) + char(className.size()) + className;
}

// A shapefile of one point whose index claims `records` records, all pointing at that point.
void writeShapefileClaiming(const QString &base, int records)
{
    SHPHandle shp = SHPCreate(QFile::encodeName(base).constData(), SHPT_POINT);
    ASSERT_TRUE(shp);
    double x = 8.7, y = 50.1;
    SHPObject *o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    SHPClose(shp);
    QFile shx(base + QStringLiteral(".shx"));
    ASSERT_TRUE(shx.open(QIODevice::ReadOnly));
    QByteArray bytes = shx.readAll();
    shx.close();
    // A one-point index is a 100 byte header and one 8 byte entry. The slicing below relies on
    // this size.
    ASSERT_EQ(bytes.size(), 108);
    // Repeating the real entry keeps every claimed record readable, so the reader can refuse the
    // file only for their number.
    const QByteArray entry = bytes.mid(100, 8);
    bytes = bytes.left(100) + repeated(entry, records);
    // Byte 24 of the header holds the file length as a big-endian count of 16-bit words, from
    // which the number of records follows. For 300,000 entries it is (100 + 2,400,000) / 2 =
    // 1,200,050.
    qToBigEndian(qint32(bytes.size() / 2), bytes.data() + 24);
    ASSERT_TRUE(shx.open(QIODevice::WriteOnly | QIODevice::Truncate));
    shx.write(bytes);
}

// One row of the table: Make builds the file in a temporary home, and Read gets the path that Make
// returned.
struct HostileCase {
    const char *Name;
    // writes the file and returns its path
    std::function<QString(tnk::test::TempHome &)> Make;
    // reads it as the program would; the message, empty when the file was taken
    std::function<QString(const QString &)> Read;
    // A part of the expected message, so the wording around it may change without breaking the
    // test.
    const char *Message;
};

QString readEnvironment(const QString &path)
{
    TGlobe4 map{ProgramValues()};
    QString error;
    EXPECT_FALSE(map.SetEnvironmentFile(path, &error));
    // A refused file must not be remembered as the map's environment file.
    EXPECT_TRUE(map.EnvironmentFile.isEmpty());
    return error;
}

QString readGeoObject(const QString &path)
{
    QString error;
    // The reader returns its objects directly, so an empty result together with a message is what
    // a refusal looks like.
    EXPECT_TRUE(ReadGeoObjectFile(path, &error).isEmpty());
    return error;
}

QString readMIF(const QString &path)
{
    TGlobeMIFReader reader;
    EXPECT_FALSE(reader.Open(path));
    // A file refused halfway through must leave no objects in the reader, so the count is checked
    // as well as the result of Open.
    EXPECT_EQ(reader.Count(), 0);
    return reader.ErrorString;
}

QString readSHP(const QString &path)
{
    TGlobeSHPReader reader;
    EXPECT_FALSE(reader.Open(path));
    // This also covers the index that claims too many records: none of them may be kept.
    EXPECT_EQ(reader.Count(), 0);
    return reader.ErrorString;
}

QString readLYR(const QString &path)
{
    TGlobeLYRReader reader;
    EXPECT_FALSE(reader.Open(path));
    // Objects read before a limit was reached must be gone too, not only those after it.
    EXPECT_EQ(reader.Count(), 0);
    return reader.ErrorString;
}

std::function<QString(tnk::test::TempHome &)> file(const char *name, std::function<QByteArray()> bytes)
{
    // The lambda runs after this function has returned, so it holds copies of its captures. The
    // name is copied only as a pointer and must outlive the table, as a string literal does. The
    // bytes are produced when the case runs, so the large contents do not all exist at once.
    return [name, bytes](tnk::test::TempHome &home) {
        home.writeFile(QLatin1String(name), bytes());
        return home.file(QLatin1String(name));
    };
}

std::function<QString(tnk::test::TempHome &)> sparse(const char *name)
{
    return [name](tnk::test::TempHome &home) {
        // Only the claimed size matters here. The file starts with a Data line and reads as zeros
        // after it, and a reader is expected to refuse it by size.
        writeSparse(home.file(QLatin1String(name)), 150 * kMB);
        return home.file(QLatin1String(name));
    };
}

} // namespace

TEST(HostileMapFiles, EachReaderAnswersQuicklyWithinItsMemoryAndSaysWhy)
{
    // The cases fall into three kinds: files too large to open, bytes that are not the format at
    // all, and small files whose counts or nesting go beyond a limit. Each names the limit or
    // fault that its message must mention.
    const HostileCase cases[] = {
        {"environment nested 400,000 levels", file("deep.env", [] { return repeated("<Layer>", 400000); }),
         readEnvironment, "nested deeper"},
        {"environment of 150 MB", sparse("huge.env"), readEnvironment, "larger than"},
        {"environment of a million elements", file("many.env", [] { return repeated("<a/>", 1000000); }),
         readEnvironment, "more than"},
        {"environment of binary bytes", file("binary.env", [] { return garbage(kMB); }), readEnvironment,
         "no element"},
        {"geo object of 150 MB", sparse("huge.txt"), readGeoObject, "larger than"},
        {"geo object of binary bytes", file("binary.txt", [] { return garbage(64 * 1024); }), readGeoObject,
         "not a text file"},
        {"MapInfo file of 150 MB", sparse("huge.mif"), readMIF, "larger than"},
        {"MapInfo file of binary bytes", file("binary.mif", [] { return garbage(kMB); }), readMIF,
         "no Data section"},
        {"MapInfo region count beyond any number",
         file("regions.mif", [] { return QByteArray("Data\nRegion 1e300\n 3\n0 0\n1 1\n"); }), readMIF,
         "broken object"},
        {"MapInfo line count beyond the data",
         file("pline.mif", [] { return QByteArray("Data\nPline 10000000\n0 0\n1 1\n"); }), readMIF,
         "broken object"},
        {"MapInfo point at no number", file("nan.mif", [] { return QByteArray("Data\nPoint nan inf\n"); }),
         readMIF, "broken object"},
        {"MapInfo file of 300,000 points",
         file("points.mif", [] { return "Data\n" + repeated("Point 1 2\n", 300000); }), readMIF,
         "more than 250000 objects"},
        {"shapefile of 150 MB", sparse("huge.shp"), readSHP, "larger than"},
        {"shapefile index claiming 300,000 records",
         [](tnk::test::TempHome &home) {
             // The base name goes in without an ending, because the library creates both
             // claims.shp and claims.shx from it.
             writeShapefileClaiming(home.file("claims"), 300000);
             return home.file("claims.shp");
         },
         readSHP, "more than 250000 objects"},
        {"layer file of 150 MB", sparse("huge.lyr"), readLYR, "larger than"},
        {"layer file of binary bytes", file("binary.lyr", [] { return QByteArray(4096, '\xff'); }), readLYR,
         "Invalid File Version"},
        {"layer file claiming 2^31 presenters",
         file("presenters.lyr",
              [] { return layerHead(0x7fffffff, "TPointPresenter") + QByteArray(64, '\0'); }),
         readLYR, "more than 10000 presenters"},
        {"layer file of 1,100,000 objects",
         file("objects.lyr",
              [] {
                  // each a point: location flag, presenter and two coordinates
                  const QByteArray object = le16(0x0020) + le16(1) + le32(0) + le32(0);
                  // Unlike the presenter case, this file really holds what it claims: 1,100,000
                  // objects of 12 bytes, about 13 MB. It stays well below the 150 MB of the size
                  // cases, so the limit on objects has to stop it.
                  return layerHead(1100000, "TGeoDataObject") + repeated(object, 1100000) + le32(0);
              }),
         readLYR, "more than 1000000 objects"},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.Name);
        tnk::test::TempHome home;
        const QString path = c.Make(home);
        // Taken after the file is written, so memory still held from making it belongs to the
        // starting value.
        const qint64 before = residentBytes();
        // the reader's own work, in this thread: other programs on a busy machine do not count
        const qint64 start = tnk::test::threadCpuMs();
        const QString message = c.Read(path);
        EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(2000));
        EXPECT_LT(peakBytes() - before, tnk::test::boundBytes(200 * kMB));
        // The message must name the actual reason; failing to open is not enough.
        if (*c.Message)
            EXPECT_TRUE(message.contains(QLatin1String(c.Message))) << message.toStdString();
        else
            EXPECT_FALSE(message.isEmpty());
    }
}

TEST(HostileMapFiles, ADeepElementTreeIsFreedWithoutRecursion)
{
    TEnvElement root(QStringLiteral("root"));
    TEnvElement *at = &root;
    // Add returns the new child, so each step goes one level down and the result is a single chain
    // of 400,000 elements.
    for (int i = 0; i < 400000; ++i)
        at = &at->Add(QStringLiteral("Layer"));
    // the end of the scope frees it; a recursive free overflows the stack here
}

TEST(HostileMapFiles, NestingUpToTheLimitIsRead)
{
    TEnvElement root;
    QString error;
    // The elements are never closed, so the depth equals the number of repeats. Exactly
    // kMaxEnvDepth levels are accepted, and one more is refused with a message about nesting.
    EXPECT_TRUE(ReadEnvDocument(repeated("<a>", kMaxEnvDepth), root, &error)) << error.toStdString();
    EXPECT_FALSE(ReadEnvDocument(repeated("<a>", kMaxEnvDepth + 1), root, &error));
    EXPECT_TRUE(error.contains(QLatin1String("nested")));
}
