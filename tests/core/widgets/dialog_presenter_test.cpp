#include "core/widgets/dialog_presenter.h"

#include "core/base/dialog_hooks.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(DialogPresenter, WindowsFileFiltersBecomeQtFilters)
{
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Query (*.spq)|*.spq|All Files (*.*)|*.*", "Query (*.spq);;All Files (*.*)"},
        {"Reports and queries (*.RPT *.SPQ)|*.RPT;*.SPQ", "Reports and queries (*.RPT *.SPQ)"},
        {"Bericht Vorlagen (*.*)|*.RPT", "Bericht Vorlagen (*.RPT)"}, // the pattern, not the text, matches
        {"ASCII (*.TXT *.txt);;ALL (*)", "ASCII (*.TXT *.txt);;ALL (*)"},
        {"TARNWICK DB (*.MDB *.mdb)", "TARNWICK DB (*.MDB *.mdb)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
}

// A name typed into the file dialog without its extension gets the default extension its caller gives
// (a leading "*." is dropped); a typed extension stays. The open dialog then finds the existing file
// instead of refusing the name.
TEST(DialogPresenter, ANameTypedWithoutExtensionGetsTheDefaultExtension)
{
    tnk::test::TempHome home;
    home.writeFile("TKLOG.MDB", "x");
    const TDialogPresenter saved = DialogPresenter();
    InstallWidgetPresenters();
    // Boxes the dialog shows of its own (a name it cannot find) are noted and closed.
    QStringList refused;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            refused << box->text();
            box->reject();
        }
    });
    watch.start(10);
    const struct {
        bool saving;
        const char *typed, *ext, *chosen;
    } cases[] = {
        {false, "TKLOG", "MDB", "TKLOG.MDB"},
        {true, "styles", "*.ini", "styles.ini"},
        {true, "styles.txt", "ini", "styles.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TDialogHookScope hooks({}, [&](QDialog &dialog) {
            dialog.show();
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return int(QDialog::Rejected);
            name->setFocus();
            tnk::test::KeyClicks(name, QString::fromLatin1(c.typed));
            tnk::test::KeyClick(name, Qt::Key_Return);
            return dialog.result();
        });
        EXPECT_EQ(ChooseFileName(nullptr, home.file("OTHER.MDB"), QStringLiteral("TARNWICK DB (*.MDB)"),
                                 c.saving, QString(), QString(), QString::fromLatin1(c.ext)),
                  home.file(QString::fromLatin1(c.chosen)));
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(" | ").toStdString();
    DialogPresenter() = saved;
}

// A message asked for without a window while a modal window kept on top waits (the own station's
// editor deleting a QTH in use): the box belongs to that window, so that the window manager stands it
// over it instead of leaving it hidden underneath with the window waiting on it. Without a modal window
// the box stays a window of its own.
TEST(DialogPresenter, ABoxAskedForWithoutAWindowStandsOverTheModalWindowInFront)
{
    const TDialogPresenter saved = DialogPresenter();
    InstallWidgetPresenters();
    struct Seen {
        QWidget *owner = nullptr;
        QWindow *transientFor = nullptr;
        QString text;
    } seen;
    TDialogHookScope hooks({}, [&](QDialog &box) {
        box.show();
        seen = {box.parentWidget(), box.windowHandle() ? box.windowHandle()->transientParent() : nullptr,
                qobject_cast<QMessageBox *>(&box) ? static_cast<QMessageBox &>(box).text() : QString()};
        return int(QMessageBox::Ok);
    });
    QDialog editor;
    editor.setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, &editor, [&] {
        ShowMessageBox(nullptr, {TMsgBox::Warning, {}, QStringLiteral("MCDelete"), TMsgBox::Ok, TMsgBox::Ok});
        editor.reject();
    });
    editor.exec();
    EXPECT_EQ(seen.text, "MCDelete");
    EXPECT_EQ(seen.owner, &editor);
    ASSERT_NE(editor.windowHandle(), nullptr);
    EXPECT_EQ(seen.transientFor, editor.windowHandle());

    ShowMessageBox(nullptr, {TMsgBox::Information, {}, QStringLiteral("alone"), TMsgBox::Ok, TMsgBox::Ok});
    EXPECT_EQ(seen.text, "alone");
    EXPECT_EQ(seen.owner, nullptr);
    DialogPresenter() = saved;
}

} // namespace
