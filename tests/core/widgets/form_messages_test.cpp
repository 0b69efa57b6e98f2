#include "core/widgets/form_messages.h"

#include "core/base/exceptions.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A form that logs the private messages it receives.
class LoggingForm : public QWidget {
public:
    LoggingForm(const QString &name, QStringList &log) : m_name(name), m_log(log) {}

protected:
    void customEvent(QEvent *event) override
    {
        if (auto *m = tnk::messages::MessageEvent::from(event))
            m_log << QStringLiteral("%1:%2:%3").arg(m_name).arg(m->wParam()).arg(m->lParam());
    }

private:
    QString m_name;
    QStringList &m_log;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { FormRegistry().Clear(); }
    void TearDown() override { FormRegistry().Clear(); }
    QStringList log;
};

TEST_F(RegistryTest, BroadcastsGoFromTheLastFormToTheFirst)
{
    auto a = std::make_unique<LoggingForm>("a", log);
    auto b = std::make_unique<LoggingForm>("b", log);
    auto c = std::make_unique<LoggingForm>("c", log);
    auto gone = std::make_unique<LoggingForm>("gone", log);
    for (QWidget *w : {static_cast<QWidget *>(a.get()), static_cast<QWidget *>(b.get()),
                       static_cast<QWidget *>(gone.get()), static_cast<QWidget *>(c.get())})
        FormRegistry().Register(w);
    FormRegistry().Register(a.get()); // registering twice keeps the first place
    gone.reset();

    BroadcastSendMessage(MsgQSOGroupChanged, 1, 4711);
    EXPECT_EQ(log, (QStringList{"c:1:4711", "b:1:4711", "a:1:4711"}));

    log.clear();
    BroadcastPostMessage(MsgSpotLine, 0, 12);
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"c:0:12", "b:0:12", "a:0:12"}));

    log.clear();
    FormRegistry().Unregister(b.get());
    BroadcastSendMessage(MsgPropChanged, 0, 0);
    EXPECT_EQ(log, (QStringList{"c:0:0", "a:0:0"}));
}

TEST_F(RegistryTest, PostToActiveFormUsesProviderOrMdiArea)
{
    EXPECT_FALSE(PostToActiveForm(MsgActiveFormCommand, 3, 0));

    QMdiArea area;
    auto *first = new LoggingForm("first", log);
    auto *second = new LoggingForm("second", log);
    QMdiSubWindow *s1 = area.addSubWindow(first);
    QMdiSubWindow *s2 = area.addSubWindow(second);
    area.show();
    s1->show();
    s2->show();
    area.setActiveSubWindow(s2);
    FormRegistry().SetMdiArea(&area);
    EXPECT_TRUE(PostToActiveForm(MsgActiveFormCommand, 3, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"second:3:0"});

    log.clear();
    FormRegistry().SetActiveFormProvider([&] { return first; });
    EXPECT_TRUE(PostToActiveForm(MsgActiveFormCommand, 5, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"first:5:0"});

    FormRegistry().SetActiveFormProvider([] { return nullptr; });
    EXPECT_FALSE(PostToActiveForm(MsgActiveFormCommand, 5, 0));
}

TEST_F(RegistryTest, FindFormINIReturnsTheRegisteredSettingsObject)
{
    QWidget form;
    QWidget other;
    TFormINI ini(&form);
    FormRegistry().Register(&form);
    EXPECT_EQ(FindFormINI(&form), nullptr);
    FormRegistry().SetFormINI(&form, &ini);
    EXPECT_EQ(FindFormINI(&form), &ini);
    EXPECT_EQ(FindFormINI(&other), nullptr);
    EXPECT_EQ(FindFormINI(nullptr), nullptr);
    FormRegistry().SetFormINI(&form, nullptr);
    EXPECT_EQ(FindFormINI(&form), nullptr);
}

TEST(GeneralUtilitiesComponents, ContainsComponentAtAnyDepth)
{
    QObject owner;
    auto *child = new QObject(&owner);
    auto *grandChild = new QObject(child);
    QObject stranger;
    EXPECT_TRUE(ContainsComponent(&owner, child));
    EXPECT_TRUE(ContainsComponent(&owner, grandChild));
    EXPECT_FALSE(ContainsComponent(child, &owner));
    EXPECT_FALSE(ContainsComponent(&owner, &owner));
    EXPECT_FALSE(ContainsComponent(&owner, &stranger));
    EXPECT_FALSE(ContainsComponent(nullptr, child));
}

TEST(GeneralUtilitiesComponents, UniqueNamesAndCaptions)
{
    QObject owner;
    auto named = [&](const QString &text) {
        auto *c = new QObject(&owner);
        const QString result = SetUniqueName(text, c);
        return std::make_pair(c->objectName(), result);
    };
    EXPECT_EQ(named("3rd view"), std::make_pair(QString("rdview"), QString("3rd view")));
    EXPECT_EQ(named("123"), std::make_pair(QString("AComp"), QString("123")));
    EXPECT_EQ(named("X"), std::make_pair(QString("X"), QString("X")));
    EXPECT_EQ(named("X"), std::make_pair(QString("X0"), QString("X(0)")));
    EXPECT_EQ(named("X"), std::make_pair(QString("X1"), QString("X(1)")));
    EXPECT_EQ(named("x"), std::make_pair(QString("x2"), QString("x(2)"))); // names ignore case
    // The base of a suffixed name is cut to 12 characters.
    EXPECT_EQ(named("Log view of all QSOs").first, "LogviewofallQSOs");
    EXPECT_EQ(named("Log view of all QSOs").first, "Logviewofall0");
    for (int i = 3; i <= 9; ++i)
        named("X");
    EXPECT_EQ(named("X").first, "XA");

    QWidget form;
    auto *view = new QWidget(&form);
    auto *view2 = new QWidget(&form);
    SetUniqueNameAndCaption("Standard", view);
    EXPECT_EQ(SetUniqueNameAndCaption("Standard", view2), "Standard(0)");
    EXPECT_EQ(view2->windowTitle(), "Standard(0)");
}

TEST(GeneralUtilitiesComponents, UniqueNameRunsOutAfterSixSuffixCharacters)
{
    QObject owner;
    // One plain name and 216 suffixes: 0..Z, Z0..ZZ, ... ZZZZZ0..ZZZZZZ.
    for (int i = 0; i < 217; ++i)
        SetUniqueName("Q", new QObject(&owner));
    EXPECT_THROW(SetUniqueName("Q", new QObject(&owner)), TNKException);
}

TEST(GeneralUtilitiesComponents, ControlDataFieldPutsTheDataSourceIntoEditMode)
{
    QList<QObject *> edited;
    ControlDataSourceEditHook() = [&](QObject *ds) { edited << ds; };
    QObject dataSource;
    QObject control;
    control.setObjectName("CallEdit");
    control.setProperty("DataField", "L_CALL");
    control.setProperty("DataSource", QVariant::fromValue<QObject *>(&dataSource));
    QObject plain;
    plain.setObjectName("Label1");

    EXPECT_EQ(DescribeControl(&control), "Control : CALLEDIT, DB : L_CALL");
    EXPECT_EQ(edited, QList<QObject *>{&dataSource});
    EXPECT_EQ(DescribeControl(&plain), "Control : LABEL1, DB : ");
    EXPECT_EQ(edited.size(), 1);
    ControlDataSourceEditHook() = nullptr;
}
