// The text, table and version-3 import wizards, from the menu command to the import window.
#include "convert/convert_fixture.h"
#include "convert/table_converter.h"
#include "convert/text_converter.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/field_assignment_dialog.h"
#include "convert/ui/import_window.h"
#include "convert/ui/text_table_v3_wizards.h"
#include "convert/v3_converter.h"
#include "convert/v3_log_file.h"
#include "core/base/dialog_hooks.h"
#include "core/seams/convert_seam.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Runs the wizards without an operator. Each modal dialog is handed to onModal, which notes a
// wizard page by its object name and then presses a button on it, so RunImportWizard returns once
// the whole sequence is through. A test steers the pages with pageAction or replaces onModal
// altogether.
class ImportWizards : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        RegisterConvertServices();
        // Registration installs the real assignment dialog; these tests answer for it.
        FieldAssignmentHook() = [this](TConvData &, int page) {
            asked.push_back(page);
            return true;
        };
        defaultAnswer = TMsgBox::No;
        // Stands in for the file chooser; the tests write the path into FileEdit themselves.
        DialogPresenter().ChooseFileName = [](QWidget *, const QString &, const QString &, bool,
                                              const QString &, const QString &,
                                              const QString &) { return QString(); };
        onModal = [this](QDialog &dialog) {
            if (auto *page = qobject_cast<TWizardForm *>(&dialog)) {
                // Noted before pageAction runs, so an action that counts a name in pages already
                // finds the current visit included.
                pages.push_back(page->objectName());
                if (pageAction)
                    return pageAction(*page);
                page->FwdBtn()->click();
                return page->result();
            }
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        // No event loop runs here, so a deletion deferred by close() would stay pending; sending
        // those events by hand carries it out before the hooks and the fixture are taken down.
        if (TTNKConvForm *window = ConvForm()) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        DialogPresenter().ChooseFileName = nullptr;
        SelectTableHook() = nullptr;
        ResetConvertSeam();
        ConvertTest::TearDown();
    }

    // Object names in the order shown; a page reached again with Back is listed again.
    std::vector<QString> pages;
    // When empty, each page is simply sent forward. When set, it has to press a button itself, and
    // what it returns is the dialog's result.
    std::function<int(TWizardForm &)> pageAction;
};

TEST_F(ImportWizards, InputFileNames)
{
    home->writeFile("a very long name of a text log.txt", "x");
    home->writeFile("QSOS.DBF", "x");
    // The table wizard refuses ABCDEFGHI because its nine characters exceed the limit of eight,
    // while the text wizard takes a long name with spaces. Surrounding quotes are stripped and the
    // bare path is written back to the edit field.
    const struct {
        bool text;
        QString typed;
        bool accepted;
        QString cleaned;
    } cases[] = {
        {false, home->file("ABCDEFGHI.DBF"), false, home->file("ABCDEFGHI.DBF")},
        {false, "\"" + home->file("QSOS.DBF") + "\"", true, home->file("QSOS.DBF")},
        {true, home->file("a very long name of a text log.txt"), true,
         home->file("a very long name of a text log.txt")},
        {true, home->file("missing.txt"), false, home->file("missing.txt")},
    };
    for (const auto &c : cases) {
        // Declared before the page, so it is destroyed after it and the page's Controller pointer
        // stays valid throughout.
        std::unique_ptr<TConvWizardController> wizard;
        if (c.text)
            wizard = std::make_unique<TConvTextWizardController>();
        else
            wizard = std::make_unique<TConvDBWizardController>();
        TWizardConvOpenFile page;
        page.Controller = wizard.get();
        page.FileEdit->setText(c.typed);
        // The list of box texts grows over the cases, so each is measured against its own start:
        // one new box for a refused name, none for an accepted one.
        const size_t before = boxTexts().size();
        EXPECT_EQ(page.ValidateName(), c.accepted) << c.typed.toStdString();
        EXPECT_EQ(page.FileEdit->text(), c.cleaned);
        EXPECT_EQ(boxTexts().size(), before + (c.accepted ? 0 : 1));
        if (!c.typed.contains("ABCDEFGHI"))
            continue;
        EXPECT_TRUE(boxTexts().back().contains("ABCDEFGHI.DBF")) << boxTexts().back().toStdString();
        EXPECT_TRUE(boxTexts().back().contains("8 Charakter"));
    }
}

TEST_F(ImportWizards, TextImportFromTheMenuToTheLog)
{
    home->writeFile("my log.csv", "DL1ABC;05.03.2024;1407;20m;CW\nDL2XY;06.03.2024;0800;40m;SSB\n");
    // The hook from SetUp accepts without assigning anything, so the assignment is given here:
    // column 1 of the file, DL1ABC in the first line, is the call, column 2 the date, and so on.
    Util().Fields = {"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND", "5=MODE"};
    Util().SetDateFormat("dd.mm.yyyy");
    pageAction = [&](TWizardForm &page) {
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(&page))
            open->FileEdit->setText(home->file("my log.csv"));
        // The cast yields null for no converter or one of another kind, and the separator is then
        // left alone.
        if (auto *text = dynamic_cast<TConvASCI *>(GetConvUtil().Converter()))
            text->DelChar = ";";
        page.FwdBtn()->click();
        return page.result();
    };
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Text);
    EXPECT_EQ(pages, (std::vector<QString>{"WizardConvOpenFile", "WizardConvOpenFld", "Wizardv3Finish"}));
    ASSERT_NE(ConvForm(), nullptr);
    // Delivers the events waiting for the import window, which no event loop would do here; the
    // log is counted only afterwards.
    QCoreApplication::sendPostedEvents(ConvForm(), 0);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2) << Util().ErrorLines.join('\n').toStdString();
}

// "Erstellen" opens the assignment dialog each time, also after the operator cancelled it once.
TEST_F(ImportWizards, CreateOpensTheAssignmentDialogAgainAfterACancel)
{
    // Puts the real dialog in place of the hook from SetUp, which would answer without opening
    // one.
    InstallFieldAssignmentDialog();
    home->writeFile("log.txt", "DL1ABC;05.03.2024\n");
    int dialogs = 0;
    // Takes the place of the fixture's handler, so pages has to be filled here. It is entered
    // again while it runs: the click on CreateBtn opens the assignment dialog, which comes back to
    // this same function and is cancelled before the click returns.
    onModal = [&](QDialog &dialog) {
        if (auto *fields = qobject_cast<TAssgnFields *>(&dialog)) {
            ++dialogs;
            tnk::test::MouseClick(fields->cancelbtn, fields->cancelbtn->rect().center());
            return fields->result();
        }
        auto *page = qobject_cast<TWizardForm *>(&dialog);
        if (!page)
            return int(QDialog::Rejected);
        pages.push_back(page->objectName());
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(page))
            open->FileEdit->setText(home->file("log.txt"));
        if (auto *fld = qobject_cast<TWizardConvOpenFld *>(page)) {
            for (int i = 0; i < 2; ++i)
                tnk::test::MouseClick(fld->CreateBtn, fld->CreateBtn->rect().center());
            // Cancelling on this page ends the wizard, which is why no Finish page appears in the
            // expected list.
            page->CancelBtn()->click();
            return page->result();
        }
        page->FwdBtn()->click();
        return page->result();
    };
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::Text);
    EXPECT_EQ(pages, (std::vector<QString>{"WizardConvOpenFile", "WizardConvOpenFld"}));
    EXPECT_EQ(dialogs, 2);
}

TEST_F(ImportWizards, VersionThreeWithoutSpecialFileWarnsAndFinishes)
{
    const QString log = home->file("LOG.DAT");
    {
        // The file is created and closed again in this block, before the wizard gets to open it.
        IsamDataFile data;
        ASSERT_TRUE(CreateV3LogFile(data, log));
        IsamCloseDataFile(data);
    }
    QDir(home->path()).mkdir("Note");
    home->writeFile("Note/DL1ABC.NOT", "friend");
    pageAction = [&](TWizardForm &page) {
        if (auto *open = qobject_cast<TWizardConvOpenFile *>(&page))
            open->FileEdit->setText(log);
        if (auto *options = qobject_cast<TWizardV3ConvOpenOption *>(&page)) {
            // A count of 1 means the first visit, where the defaults are checked and then changed;
            // the second visit comes from the Back button on the Finish page.
            if (std::count(pages.begin(), pages.end(), "WizardV3ConvOpenOption") == 1) {
                EXPECT_TRUE(options->NameQTHRadio->isChecked());
                EXPECT_EQ(options->SepEdit->text(), "/ ;,");
                options->NameRadio->setChecked(true);
                options->USACheck->setChecked(true);
            } else {
                // Back from the Finish page: the options as chosen.
                EXPECT_TRUE(options->NameRadio->isChecked());
                EXPECT_TRUE(options->USACheck->isChecked());
            }
        }
        if (qobject_cast<TWizardv3Finish *>(&page)) {
            // First visit goes Back, second one cancels, so the options and Finish pages each
            // stand twice in the expected order.
            if (std::count(pages.begin(), pages.end(), "Wizardv3Finish") == 1) {
                page.BackBtn()->click();
                return page.result();
            }
            page.CancelBtn()->click();
            return page.result();
        }
        page.FwdBtn()->click();
        return page.result();
    };
    ConvertSeam().RunImportWizard(TConvertSeam::ImportKind::OldVersion);
    EXPECT_EQ(pages, (std::vector<QString>{"WizardConvOpenFile", "WizardConvOpenSpez", "WizardV3ConvOpenNote",
                                           "WizardConvOpenFld", "WizardV3ConvOpenOption", "Wizardv3Finish",
                                           "WizardV3ConvOpenOption", "Wizardv3Finish"}));
    // Expected beside LOG.DAT. It must be named in exactly one message: a missing special file is
    // reported once and does not stop the wizard.
    const QString missing = home->file("TARNSPEZ.DXD");
    const auto texts = boxTexts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const QString &text) { return text.contains(missing); }),
              1);
    // Cancel on the last page: the converter went with the wizard, no import window.
    EXPECT_EQ(GetConvUtil().Converter(), nullptr);
    EXPECT_EQ(ConvForm(), nullptr);
}

TEST_F(ImportWizards, VersionThreePagesFillTheConverter)
{
    // No wizard is run here: FormActivate and FormCloseQuery are called by hand, first to fill a
    // page from the controller, then to hand its entries over to the converter.
    TConv3WizardController wizard;
    auto *v3 = static_cast<TConvV3 *>(wizard.Converter());
    // Has to be set before the note page is activated, which proposes the Note folder beside this
    // file. The path alone is enough; no LOG.DAT is written in this test.
    wizard.SetValue("InputFile", home->file("LOG.DAT"));
    QDir(home->path()).mkdir("Note");
    home->writeFile("Note/DL1ABC.NOT", "friend");
    home->writeFile("Note/other.txt", "x");
    {
        TWizardV3ConvOpenNote page;
        page.Controller = &wizard;
        page.FormActivate();
        EXPECT_EQ(page.DirEdit->text(), home->file("Note"));
        EXPECT_TRUE(page.FormCloseQuery(wrOK));
        // Only the .NOT file is taken; other.txt in the same folder is passed over.
        EXPECT_EQ(v3->NoteFiles, QStringList({"DL1ABC.NOT"}));
    }
    {
        TWizardV3ConvOpenOption page;
        page.Controller = &wizard;
        page.FormActivate();
        page.QTHRadio->setChecked(true);
        page.SubCheck->setChecked(true);
        page.SepEdit->setText("/ ");
        EXPECT_TRUE(page.FormCloseQuery(wrOK));
        EXPECT_FALSE(v3->FirstName);
        EXPECT_TRUE(v3->HaveQTH);
        EXPECT_TRUE(v3->SpeztoSub);
        // The converter holds the separators in character order, not as typed: space (32) comes
        // before slash (47).
        EXPECT_EQ(v3->Separators, " /");
        // The controller keeps the choices as text, "1" for true and "0" for false, apart from the
        // converter's own flags.
        EXPECT_EQ(wizard.GetValue("HaveQTH"), "1");
        EXPECT_EQ(wizard.GetValue("FirstName"), "0");
    }
    {
        // A new page object has nothing of the old one, so what it shows comes through the
        // controller. The separators reappear as typed, slash first, not in the converter's order.
        TWizardV3ConvOpenOption page;
        page.Controller = &wizard;
        page.FormActivate();
        EXPECT_TRUE(page.QTHRadio->isChecked());
        EXPECT_EQ(page.SepEdit->text(), "/ ");
    }
}

} // namespace
