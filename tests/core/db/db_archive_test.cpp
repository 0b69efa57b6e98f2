/*
 * Packs a database file into a ZIP with WriteFileArchive, whole or split into volumes, unpacks it
 * with ExpandFileArchive, and then compares the bytes and looks at what is left on disk. The
 * fixture supplies a temporary home and the path of the source file, which a test fills before it
 * packs. Foreign archives come from WriteZip, which uses libarchive directly, and from an LHA file
 * in the source tree, so reading is also tested on archives that WriteFileArchive did not make.
 */
#include "core/db/db_archive.h"

#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <random>

namespace tnk::test {
namespace {

// Bytes that do not compress, so that volumes fill up.
QByteArray NoiseBytes(int size, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, so one seed gives the same bytes on
    // every run and the volume counts below stay stable.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    return bytes;
}

// A ZIP made outside the backup: entries with the given names and contents.
void WriteZip(const QString &file, const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    // ASSERT_EQ returns from the enclosing function on failure, so this helper has to return void.
    ASSERT_EQ(archive_write_open_filename(zip, QFile::encodeName(file).constData()), ARCHIVE_OK);
    for (const auto &[name, data] : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size is set before the header is written, because libarchive accepts data for an
        // entry only up to the size declared there.
        archive_entry_set_size(entry, data.size());
        archive_write_header(zip, entry);
        archive_write_data(zip, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

class DbArchiveTest : public ::testing::Test {
protected:
    // Has to stay above db: members are initialised in the order of declaration, and db calls
    // home.file().
    TempHome home;
    QString db = home.file(QStringLiteral("log.mdb"));
};

TEST_F(DbArchiveTest, OneFileArchiveGivesTheSameBytesUnderTheChosenName)
{
    // Of the 500000 bytes, the 300000 equal ones shrink to almost nothing and the 200000 random
    // ones do not, so an archive smaller than the content shows that it was really compressed.
    const QByteArray content = NoiseBytes(200000, 1) + QByteArray(300000, 'q');
    home.writeFile(QStringLiteral("log.mdb"), content);
    std::vector<int> percents;

    WriteFileArchive(db, home.file(QStringLiteral("SAVE.ZIP")), 0, [&](int p) { percents.push_back(p); });
    const QString target = home.file(QStringLiteral("restored/OTHER.MDB"));
    QDir().mkpath(home.file(QStringLiteral("restored")));
    ExpandFileArchive({home.file(QStringLiteral("SAVE.ZIP"))}, QStringLiteral("OTHER.MDB"), target);

    EXPECT_EQ(home.readFile(QStringLiteral("restored/OTHER.MDB")), content);
    EXPECT_LT(QFileInfo(home.file(QStringLiteral("SAVE.ZIP"))).size(), content.size());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
}

TEST_F(DbArchiveTest, SplitArchiveHasVolumesOfAtMostTheSegmentSize)
{
    // Three volumes of 40000 hold at most 120000 bytes, so 150000 incompressible ones need a
    // fourth, which leaves room for the headers.
    const QByteArray content = NoiseBytes(150000, 2);
    home.writeFile(QStringLiteral("log.mdb"), content);
    const QString first = home.file(QStringLiteral("SAVE.001"));

    WriteFileArchive(db, first, 40000, {});
    const QStringList volumes = ArchiveVolumes(first);
    ASSERT_EQ(volumes.size(), 4);
    for (const QString &volume : volumes)
        EXPECT_LE(QFileInfo(volume).size(), 40000) << volume.toStdString();
    ExpandFileArchive(volumes, QStringLiteral("LOG.MDB"), home.file(QStringLiteral("back.mdb")));
    EXPECT_EQ(home.readFile(QStringLiteral("back.mdb")), content);

    // A smaller backup under the same name leaves no volume of the old one behind.
    home.writeFile(QStringLiteral("log.mdb"), NoiseBytes(50000, 3));
    WriteFileArchive(db, first, 40000, {});
    // 50000 random bytes fill one volume and part of a second, so SAVE.003 and SAVE.004 of the
    // first run must be gone.
    EXPECT_EQ(ArchiveVolumes(first).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("SAVE.003"))));
}

TEST_F(DbArchiveTest, PathsInTheArchiveNeverReachTheFileSystem)
{
    const QString zip = home.file(QStringLiteral("evil.zip"));
    // Only the last part of the path counts, and its case does not: "log.mdb" finds the second
    // entry, while "NEW.MDB" matches neither and gets the first.
    WriteZip(zip, {{"../../outside/README.TXT", "first"}, {"/etc/../tmp/LOG.MDB", "the log"}});
    QDir().mkpath(home.file(QStringLiteral("in")));

    // The entry named like the target wins; any other file only when none is.
    ExpandFileArchive({zip}, QStringLiteral("log.mdb"), home.file(QStringLiteral("in/log.mdb")));
    EXPECT_EQ(home.readFile(QStringLiteral("in/log.mdb")), QByteArray("the log"));
    ExpandFileArchive({zip}, QStringLiteral("NEW.MDB"), home.file(QStringLiteral("in/NEW.MDB")));
    EXPECT_EQ(home.readFile(QStringLiteral("in/NEW.MDB")), QByteArray("first"));

    EXPECT_EQ(QDir(home.file(QStringLiteral("in"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
              2);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("outside"))));
}

TEST_F(DbArchiveTest, ABrokenArchiveFailsAndLeavesNoTarget)
{
    home.writeFile(QStringLiteral("log.mdb"), NoiseBytes(100000, 4));
    const QString zip = home.file(QStringLiteral("SAVE.ZIP"));
    WriteFileArchive(db, zip, 0, {});
    QFile file(zip);
    // Cutting the file in half loses part of the compressed data and also the central directory,
    // which a ZIP keeps at its end.
    ASSERT_TRUE(file.resize(file.size() / 2));
    const QString target = home.file(QStringLiteral("target.mdb"));

    EXPECT_THROW(ExpandFileArchive({zip}, QStringLiteral("LOG.MDB"), target), TArchiveError);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

    home.writeFile(QStringLiteral("empty.zip"), QByteArray());
    EXPECT_THROW(ExpandFileArchive({home.file(QStringLiteral("empty.zip"))}, QString(), target),
                 TArchiveError);
    EXPECT_THROW(WriteFileArchive(home.file(QStringLiteral("missing.mdb")), zip, 0, {}), TArchiveError);
}

TEST_F(DbArchiveTest, AnLhaArchiveOfAnotherProgramExpands)
{
    // Made with jlha (-lh5-), the file stored as SAVE/TKLOG.MDB.
    const QString lzh = sourceDir() + QStringLiteral("/core/data/old_backup.lzh");
    const QString target = home.file(QStringLiteral("LOG.MDB"));

    // The stored name TKLOG.MDB is not the wanted LOG.MDB, so this also goes through the fallback
    // to a file of another name.
    ExpandFileArchive({lzh}, QStringLiteral("LOG.MDB"), target);

    const QByteArray bytes = home.readFile(QStringLiteral("LOG.MDB"));
    EXPECT_EQ(bytes.size(), 2048);
    EXPECT_TRUE(bytes.startsWith("SQLite format 3"));
}

} // namespace
} // namespace tnk::test
