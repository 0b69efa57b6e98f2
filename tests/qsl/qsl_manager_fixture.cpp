/*
 * Builds the surroundings the QSL-manager tests search in: dBase files, a GoList library with its
 * database file, web pages and local servers. The file helpers write real files below a folder the
 * test supplies, and the install and server helpers also point the settings at them. Sources must
 * therefore be opened after these helpers have run. Describe turns a result list into plain
 * strings for comparison.
 */
#include "qsl_manager_fixture.h"

#include "core/base/settings_file.h"
#include "qsl/qsl_manager_controller.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtCore/qtestsupport_core.h>
#include <shapefil.h>

namespace tnk::test {

QString WriteManagerList(const QString &folder, const std::vector<ManagerRow> &rows,
                         const std::vector<AddressRow> &addresses)
{
    // shapelib writes the extension in lower case; the lists come with upper-case names
    const QString file = QDir(folder).filePath(QStringLiteral("MGR.DBF"));
    // The language mark names the code page; the Latin-1 bytes written below have the same meaning
    // in Windows-1252, so umlauts survive.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/87");
    DBFAddField(dbf, "RUFZEICHEN", FTString, 20, 0);
    DBFAddField(dbf, "MANAGER", FTString, 20, 0);
    DBFAddField(dbf, "HINWEIS", FTString, 60, 0);
    DBFAddField(dbf, "DATUM", FTString, 8, 0);
    for (int i = 0; i < int(rows.size()); ++i) {
        DBFWriteStringAttribute(dbf, i, 0, rows[i].call.toLatin1().constData());
        DBFWriteStringAttribute(dbf, i, 1, rows[i].manager.toLatin1().constData());
        DBFWriteStringAttribute(dbf, i, 2, rows[i].info.toLatin1().constData());
        DBFWriteStringAttribute(dbf, i, 3, rows[i].date.toLatin1().constData());
    }
    // Closing writes out the last record and the header, so it has to come before the rename.
    DBFClose(dbf);
    // QFile::rename does not replace an existing file, so write the list once per folder.
    QFile::rename(QDir(folder).filePath("MGR.dbf"), file);
    if (!addresses.empty()) {
        DBFHandle dir =
            DBFCreateEx(QFile::encodeName(QDir(folder).filePath("DIR.DBF")).constData(), "LDID/87");
        DBFAddField(dir, "Call", FTString, 20, 0);
        for (const char *name : {"Adr1", "Adr2", "Adr3", "Adr4", "Adr5"})
            DBFAddField(dir, name, FTString, 50, 0);
        for (int i = 0; i < int(addresses.size()); ++i) {
            DBFWriteStringAttribute(dir, i, 0, addresses[i].call.toLatin1().constData());
            // value() yields an empty string past the end, so an address may have fewer than five
            // lines.
            for (int k = 0; k < 5; ++k)
                DBFWriteStringAttribute(dir, i, k + 1, addresses[i].lines.value(k).toLatin1().constData());
        }
        DBFClose(dir);
        QFile::rename(QDir(folder).filePath("DIR.dbf"), QDir(folder).filePath("DIR.DBF"));
    }
    return file;
}

void QSLManagerTest::SetUp()
{
    CallbookTest::SetUp();
    // The manager state is shared by the process; it is cleared before the sources are registered
    // and again in TearDown.
    ResetQSLManagerState();
    RegisterQslSources();
}

void QSLManagerTest::TearDown()
{
    ResetQSLManagerState();
    CallbookTest::TearDown();
}

void QSLManagerTest::InstallGoList(const QString &databaseFolder)
{
    // The qualified name is needed, as the member hides the free function. A failed ASSERT leaves
    // only this helper, not the calling test.
    ASSERT_TRUE(tnk::test::InstallGoList(home.path(),
                                         databaseFolder.isEmpty() ? home.file("golist") : databaseFolder));
}

bool InstallGoList(const QString &programFolder, const QString &databaseFolder)
{
    const QString library = QDir(programFolder).filePath("libgowin32.so");
    // QFile::copy refuses to overwrite, so a library from an earlier call is removed first.
    QFile::remove(library);
    if (!QFile::copy(QStringLiteral(TNK_GOLIST_STANDIN), library))
        return false;
    QDir().mkpath(databaseFolder);
    QFile db(QDir(databaseFolder).filePath("GOLIST.OVL"));
    if (!db.open(QIODevice::WriteOnly))
        return false;
    SettingsIni().WriteString("QSL_Manager", "GOLIST", db.fileName());
    return true;
}

void UseServer(const QString &base)
{
    for (const char *key : {"URL_QRZ", "URL_GOLIST", "URL_MULTIDB"})
        SettingsIni().WriteString("QSL_Manager", key, base);
}

bool WaitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 10000);
}

QByteArray QRZPage(const QList<QStringList> &rows)
{
    // Tables count in order of their opening tags: the head is 1, the outer table 2, the four
    // menus 3 to 6, and the manager table 7. Its heading is row 1, so data starts in row 2. Cell
    // text is inserted without HTML escaping.
    QByteArray page = "<html><body><table><tr><td>head</td></tr></table><table><tr><td>";
    for (int i = 0; i < 4; ++i)
        page += "<table><tr><td>menu</td></tr></table>";
    page += "<table><tr><th>Call</th><th>Manager</th><th>Info</th><th>Date</th></tr>";
    for (const QStringList &r : rows) {
        page += "<tr>";
        for (const QString &cell : r)
            page += "<td>" + cell.toUtf8() + "</td>";
        page += "</tr>";
    }
    return page + "</table></td></tr></table></body></html>";
}

HoldingServer::HoldingServer()
{
    // With no port given the system picks a free one, which base() reads back.
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // The sockets are kept but never answered, so a client stays waiting. They are children of
        // the server and go with it.
        while (QTcpSocket *s = nextPendingConnection())
            held << s;
    });
}

QString HoldingServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

QStringList Describe(const TQSLMGRList &list)
{
    QStringList out;
    for (const auto &e : list)
        out << QStringList{e->SourceName, e->Call, e->Manager, e->Info, e->Date}.join(QLatin1Char('|'));
    return out;
}

} // namespace tnk::test
