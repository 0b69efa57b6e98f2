#include "qso/qso_entry_fixture.h"

#include "core/shell/main_window.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

void KeyClick(QWidget *target, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void KeyClicks(QWidget *target, const QString &text)
{
    for (QChar c : text)
        KeyClick(target, QKeySequence(QString(c).toUpper())[0].key(), QString(c));
}

class QsoEditWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    template <class W> W *Control(TQSOEdit *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
};

TEST_F(QsoEditWindow, KeysDriveTheEntryThroughItsNamedControls)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(Control<QComboBox>(window, "LBandEdit")->currentText(), "160m");
    EXPECT_EQ(Control<QComboBox>(window, "LModeEdit")->currentText(), "SSB");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTREdit")->text(), "59");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTSEdit")->text(), "59");
    EXPECT_TRUE(window->windowTitle().startsWith("Add QSO's ")) << window->windowTitle().toStdString();

    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc");
    EXPECT_EQ(call->text(), "DL1ABC");
    KeyClick(call, Qt::Key_Return);
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_CALL").AsString(), "DL1ABC");
    EXPECT_EQ(QApplication::focusWidget(), Control<QComboBox>(window, "LBandEdit"));

    // Leaving the band box on 20m sets the band and remembers it.
    auto *band = Control<QComboBox>(window, "LBandEdit");
    band->setCurrentText("20m");
    KeyClick(band, Qt::Key_Tab);
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(), 5);
    EXPECT_EQ(window->Entry().LastBandID, 5);
    EXPECT_EQ(QApplication::focusWidget(), Control<QComboBox>(window, "LModeEdit"));

    // F8 takes the clock.
    window->Entry().LogBook().FieldByName("L_TIME").SetValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F8);
    const QTime taken = window->Entry().LogBook().FieldByName("L_TIME").AsDateTime().time();
    EXPECT_NE(taken, QTime(0, 0));

    // Esc in new mode empties the entry.
    KeyClick(call, Qt::Key_Escape);
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_TRUE(window->Entry().LogBook().FieldByName("L_CALL").AsString().isEmpty());
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_EQ(band->currentText(), "20m"); // the next QSO keeps the band
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

TEST_F(QsoEditWindow, ScreenshotOfANewQSO)
{
    ASSERT_TRUE(NewQSOFromSpot("DL1ABC", "14025.7"));
    TQSOEdit *window = QSOEditWindow();
    EXPECT_EQ(Control<QLineEdit>(window, "LCallEdit")->text(), "DL1ABC");
    EXPECT_EQ(Control<QLineEdit>(window, "LQRGEdit")->text(), "14026");
    EXPECT_EQ(Control<QComboBox>(window, "LBandEdit")->currentText(), "20m");
    EXPECT_EQ(Control<QComboBox>(window, "LModeEdit")->currentText(), "CW");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTSEdit")->text(), "59"); // defaults fitted to SSB before
    window->resize(420, 520);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_new.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

TEST_F(QsoEditWindow, EditQSOFailuresRestoreTheWindows)
{
    StoreQSO(7, "DL1ABC", 3);
    TMainForm main;
    QWidget *other = new QWidget;
    other->setObjectName("OtherChild");
    main.AddMdiChild(other);
    QMdiSubWindow *otherSub = main.MdiArea()->activeSubWindow();
    ASSERT_NE(otherSub, nullptr);

    // A window made for a QSO that is gone is freed again; the other child comes back.
    EXPECT_FALSE(EditQSO(99));
    EXPECT_EQ(QSOEditWindow(), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{"EQnoQSO"});
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), otherSub);
    EXPECT_EQ(main.MdiChildCount(), 1);

    // An existing window loads the QSO, and returns to an empty new QSO when the next one is gone.
    ASSERT_TRUE(EditQSO(7));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Entry().IsEditMode());
    EXPECT_EQ(Control<QLineEdit>(window, "LCallEdit")->text(), "DL1ABC");
    EXPECT_TRUE(window->windowTitle().startsWith("Edit QSO's "));
    EXPECT_FALSE(EditQSO(98));
    EXPECT_EQ(QSOEditWindow(), window);
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_EQ(window->Entry().LogBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_TRUE(Control<QLineEdit>(window, "LCallEdit")->text().isEmpty());
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), window->parentWidget());
    delete window->parentWidget();
    EXPECT_EQ(QSOEditWindow(), nullptr);
}

} // namespace
