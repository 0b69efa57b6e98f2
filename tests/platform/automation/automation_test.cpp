#include "platform/automation/automation.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tnk::automation;

namespace {

TEST(AutomationTest, CreatesOnlyServedClassesAndCallsByDispatchId)
{
    EXPECT_EQ(TAutomationObject::Create(QStringLiteral("{NOBODY}"), QStringLiteral("{I}")), nullptr);

    TAutomationServer server(QStringLiteral("{CLASS-1}"));
    server.Interfaces = {QStringLiteral("{I}")};
    server.EventInterfaces = {QStringLiteral("{E}")};
    QVariantList seen;
    server.OnInvoke = [&](int object, int id, TInvokeKind kind, const QVariantList &args) -> QVariant {
        seen = {object, id, int(kind), args};
        return id == 7 ? QVariant() : QVariant(42.5);
    };
    ASSERT_TRUE(server.Listen());
    EXPECT_EQ(TAutomationObject::Create(QStringLiteral("{class-1}"), QStringLiteral("{OTHER}")), nullptr);

    auto object = TAutomationObject::Create(QStringLiteral("{class-1}"), QStringLiteral("{i}"));
    ASSERT_NE(object, nullptr);
    auto rig = object->FirstInterface();
    ASSERT_NE(rig, nullptr);
    bool ok = false;
    EXPECT_EQ(rig->Call(0x600300E6, {14.025, QStringLiteral("DL1ABC")}, &ok).toDouble(), 42.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (QVariantList{2, 0x600300E6, 1, QVariantList{14.025, QStringLiteral("DL1ABC")}}));
    rig->Call(7, {}, &ok);
    EXPECT_FALSE(ok); // the program refused the call

    EXPECT_FALSE(rig->Advise(QStringLiteral("{X}")));
    ASSERT_TRUE(rig->Advise(QStringLiteral("{E}")));
    QList<int> events;
    QObject::connect(rig.get(), &TAutomationObject::Event, [&](int id) { events << id; });
    server.FireEvent(23);
    QElapsedTimer t;
    t.start();
    while (events.isEmpty() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(events, QList<int>{23});
}

} // namespace
