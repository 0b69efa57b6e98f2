// Escape and Return pressed in a field of each kind of window: the window's choice happens, and no
// window the choice keeps is closed or hidden.

#include "core/fixtures/shell_fixture.h"

#include "core/widgets/base_forms.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using FormKeys = ShellTest;
using TKeyUse = TTNKFormBase::TKeyUse;

namespace {

// A window with a field and two buttons, the first of which Qt would make the default.
class TProbeWindow : public TTNKBaseForm {
public:
    TProbeWindow()
    {
        auto *layout = new QVBoxLayout(this);
        Field = new QLineEdit(this);
        First = new QPushButton(QStringLiteral("LSB"), this);
        Cancel = new QPushButton(QStringLiteral("Cancel Load"), this);
        layout->addWidget(Field);
        layout->addWidget(First);
        layout->addWidget(Cancel);
        connect(First, &QPushButton::clicked, this, [this] { ++FirstClicks; });
        connect(Cancel, &QPushButton::clicked, this, [this] { ++CancelClicks; });
    }
    void NameSteps()
    {
        SetEscapeStep([this] { ++EscapeSteps; });
        SetReturnStep([this] { ++ReturnSteps; });
    }
    void NameCancel() { SetEscapeButton(Cancel); }

    QLineEdit *Field;
    QPushButton *First;
    QPushButton *Cancel;
    int FirstClicks = 0, CancelClicks = 0, EscapeSteps = 0, ReturnSteps = 0;
};

// A form of fields placed into a panel of another window.
class TProbePanel : public TChildForm {
public:
    explicit TProbePanel(QWidget *host) : TChildForm(host)
    {
        auto *layout = new QVBoxLayout(this);
        Field = new QLineEdit(this);
        layout->addWidget(Field);
        layout->addWidget(new QPushButton(QStringLiteral("Details / neu"), this));
        Loaded();
        // Shown with its window, as every window that places such a form shows it.
        show();
    }
    QLineEdit *Field;
};

void press(QWidget *field, Qt::Key key)
{
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, key);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(FormKeys, EachKindOfWindowDoesItsOwnChoiceAndKeepsWhatItKeeps)
{
    // In a window the operator works in, neither key closes the window or presses its first button.
    {
        SCOPED_TRACE("a window inside the main window");
        QMdiArea area;
        area.resize(600, 400);
        auto *window = new TProbeWindow;
        QMdiSubWindow *frame = area.addSubWindow(window);
        area.show();
        frame->show();
        EXPECT_EQ(window->EscapeUse(), TKeyUse::Nothing);
        EXPECT_EQ(window->ReturnUse(), TKeyUse::Nothing);
        press(window->Field, Qt::Key_Escape);
        press(window->Field, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(window->FirstClicks, 0);
    }
    {
        SCOPED_TRACE("a free window");
        TProbeWindow window;
        window.show();
        press(window.Field, Qt::Key_Return);
        press(window.Field, Qt::Key_Enter);
        press(window.Field, Qt::Key_Escape);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.FirstClicks, 0);
        EXPECT_FALSE(window.First->isDefault());
        // A button with the focus still takes Return.
        window.First->setFocus();
        QTest::keyClick(window.First, Qt::Key_Return);
        EXPECT_EQ(window.FirstClicks, 1);
    }
    {
        SCOPED_TRACE("a window whose Cancel button Escape presses while it is shown");
        TProbeWindow window;
        window.NameCancel();
        window.show();
        EXPECT_EQ(window.EscapeUse(), TKeyUse::Button);
        EXPECT_EQ(window.EscapeButton(), window.Cancel);
        window.Cancel->hide();
        press(window.Field, Qt::Key_Escape);
        EXPECT_EQ(window.CancelClicks, 0);
        window.Cancel->show();
        press(window.Field, Qt::Key_Escape);
        EXPECT_EQ(window.CancelClicks, 1);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(FormKeys, DialogsCancelOnEscapeAndTakeReturnAsOK)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
        TBtnBottomDlg dialog;
        auto *field = new QLineEdit(dialog.Content());
        (new QVBoxLayout(dialog.Content()))->addWidget(field);
        EXPECT_EQ(dialog.EscapeButton(), dialog.CancelBtn());
        EXPECT_EQ(dialog.ReturnButton(), dialog.OKBtn());
        dialog.open();
        press(field, key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
    // A modal dialog without a Cancel button of its own closes as cancelled; Return presses nothing.
    TTNKDialogForm plain;
    auto *field = new QLineEdit(&plain);
    auto *first = new QPushButton(QStringLiteral("Start"), &plain);
    auto *layout = new QVBoxLayout(&plain);
    layout->addWidget(field);
    layout->addWidget(first);
    int started = 0;
    QObject::connect(first, &QPushButton::clicked, &plain, [&] { ++started; });
    plain.open();
    EXPECT_EQ(plain.EscapeUse(), TKeyUse::Cancel);
    press(field, Qt::Key_Return);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(plain.isVisible());
    press(field, Qt::Key_Escape);
    EXPECT_FALSE(plain.isVisible());
    EXPECT_EQ(plain.result(), QDialog::Rejected);
}

TEST_F(FormKeys, AFormInAPanelIsNeverHiddenByItsKeysAndLeavesThemToItsWindow)
{
    const auto check = [](TProbeWindow &host, TProbePanel *panel) {
        EXPECT_TRUE(panel->Embedded());
        EXPECT_EQ(panel->EscapeUse(), TKeyUse::Host);
        EXPECT_EQ(panel->ReturnUse(), TKeyUse::Host);
        press(panel->Field, Qt::Key_Escape);
        press(panel->Field, Qt::Key_Return);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(host.EscapeSteps, 1);
        EXPECT_EQ(host.ReturnSteps, 1);
        EXPECT_EQ(host.FirstClicks, 0);
    };
    {
        SCOPED_TRACE("in a free window");
        TProbeWindow host;
        host.NameSteps();
        auto *panel = new TProbePanel(&host);
        host.layout()->addWidget(panel);
        host.show();
        check(host, panel);
    }
    {
        SCOPED_TRACE("in a window inside the main window");
        QMdiArea area;
        area.resize(600, 400);
        auto *host = new TProbeWindow;
        host->NameSteps();
        auto *panel = new TProbePanel(host);
        host->layout()->addWidget(panel);
        area.addSubWindow(host)->show();
        area.show();
        check(*host, panel);
    }
}
