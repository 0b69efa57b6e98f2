#pragma once

// QSL-manager tests: a manager list written as dBase files, the GoList stand-in library, fixture pages
// and loopback web servers; for the logic tests a fresh program folder and settings (the callbook
// tests' fixture).

#include "callbook_fixture.h"

#include "qso/qsl_manager_sources.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <vector>

class QTcpSocket;

namespace tnk::test {

struct ManagerRow {
    QString call, manager, info, date;
};
struct AddressRow {
    QString call;
    QStringList lines;
};

// MGR.DBF (and DIR.DBF when addresses are given) in the folder; the path of MGR.DBF.
QString WriteManagerList(const QString &folder, const std::vector<ManagerRow> &rows,
                         const std::vector<AddressRow> &addresses = {});
// The stand-in GoList library in the program folder, a database file in databaseFolder, and the setting.
bool InstallGoList(const QString &programFolder, const QString &databaseFolder);
// Points the three web templates at the server's base address.
void UseServer(const QString &base);
// Runs the event loop until the condition holds (at most ten seconds).
bool WaitUntil(const std::function<bool()> &condition);
// The callbook site's page: the manager rows in the table at T(7,2,2).
QByteArray QRZPage(const QList<QStringList> &rows);
// "source|call|manager|info|date" of each entry.
QStringList Describe(const TQSLMGRList &list);

// A plain HTTP server that holds every request until the test is done with it.
class HoldingServer : public QTcpServer {
public:
    HoldingServer();
    QString base() const;
    QList<QTcpSocket *> held;
};

class QSLManagerTest : public CallbookTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void InstallGoList(const QString &databaseFolder = QString());
};

} // namespace tnk::test
