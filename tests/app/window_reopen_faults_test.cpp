// Faults seen while walking window places: a window chosen again from the menu while it is open stays
// behind the active one; the QSO window left maximised comes back normal; the import window opens at
// the corner whatever place it was left at.

#include "program_fixture.h"

#include "convert/adif_reader.h"
#include "convert/ui/import_window.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "qsl/ui/qsl_manager_calls_view.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowReopenFaults : public tnk::test::ProgramOnLogTest {
protected:
    void Open()
    {
        SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "RACB,");
        ProgramOnLogTest::OpenMainWindow(-1);
        main->resize(1400, 950);
        QApplication::processEvents();
        onModal = [](QDialog &) { return int(QDialog::Rejected); };
    }
    QMdiSubWindow *frameOf(const QString &name) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget() && sub->widget()->objectName() == name)
                return sub;
        return nullptr;
    }
    void choose(const char *item)
    {
        QAction *a = main->MenuAction(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QApplication::processEvents();
    }
};

// Opened, another window opened over it, chosen again: it is the active window.
TEST_F(WindowReopenFaults, AWindowChosenAgainComesToTheFront)
{
    Open();
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"TInfoFldsDlg", [&] { choose("InfoTabellenzuweisen1"); }},
        {"TTXForm", [&] { choose("TransceiverInterface1"); }},
        {"TQSLManagerform", [&] { choose("QSLManagerMnu"); }},
        {"TQSLMgrsCallViewForm", [&] { ShowQSLManagerCalls(QStringLiteral("DL1ABC")); }},
        {"TMapForm", [&] { choose("Landkarte1"); }},
    };
    for (const auto &[name, open] : cases) {
        open();
        choose("GridWindowMnu");
        QMdiSubWindow *frame = frameOf(QString::fromLatin1(name));
        ASSERT_NE(frame, nullptr) << name;
        ASSERT_NE(main->MdiArea()->activeSubWindow(), frame) << name;
        open();
        QApplication::processEvents();
        EXPECT_EQ(main->MdiArea()->activeSubWindow(), frame) << name << " stays behind";
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

TEST_F(WindowReopenFaults, TheQsoWindowLeftMaximisedStaysMaximised)
{
    Open();
    choose("QSOaddieren1");
    QMdiSubWindow *frame = frameOf(QStringLiteral("TQSOEdit"));
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    QApplication::processEvents();
    choose("QSOaddieren1");
    EXPECT_TRUE(frame->isMaximized()) << "chosen again while open";
    frame->showMaximized();
    QApplication::processEvents();
    frame->close();
    QApplication::processEvents();
    choose("QSOaddieren1");
    frame = frameOf(QStringLiteral("TQSOEdit"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized()) << "reopened";
}

TEST_F(WindowReopenFaults, TheImportWindowComesBackWhereItWasLeft)
{
    Open();
    defaultAnswer = TMsgBox::No; // no field assignment to keep
    QFile adif(ProgramDir() + QStringLiteral("one.adi"));
    ASSERT_TRUE(adif.open(QIODevice::WriteOnly));
    adif.write("<EOH>\n<CALL:4>DL1A <QSO_DATE:8>20240301 <TIME_ON:4>1000 <BAND:3>20m <MODE:2>CW <EOR>\n");
    adif.close();
    const auto import = [&] {
        auto reader = std::make_unique<TConvADIF>();
        reader->InputFile = adif.fileName();
        StartImport(std::move(reader));
        QApplication::processEvents();
        return frameOf(QStringLiteral("TNKConvForm"));
    };
    QMdiSubWindow *frame = import();
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(QRect(50, 60, 600, 400));
    QApplication::processEvents();
    const QRect left = frame->geometry();
    frame->close();
    QApplication::processEvents();
    for (int opening = 2; opening <= 3; ++opening) {
        frame = import();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), left) << "opening " << opening;
        frame->close();
        QApplication::processEvents();
    }
}

} // namespace
