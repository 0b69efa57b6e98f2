/*
 * Drives the dialog that picks, creates, deletes and saves named sets of window settings. In the
 * settings file a group section such as DESKTOP maps section names to descriptions, and each named
 * section holds the values of one set. A typical test seeds SettingsIni(), installs an onModal
 * lambda that works the dialog's widgets and returns its result code, then calls the chooser or
 * SaveActiveWindowProperties() and checks the returned name and the file. The lambda must be in
 * place before the call, because the dialog runs inside it. TStoringForm supplies a window whose
 * value reaches its settings through StoreProperties() alone.
 */
#include "core/fixtures/shell_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Gives null when the dialog has no push button with this object name. Callers use the result
// unchecked, so the names passed here must match the dialog's.
QPushButton *button(QDialog &d, const char *name)
{
    return d.findChild<QPushButton *>(QString::fromLatin1(name));
}
// The list belongs to the dialog, so the pointer is good only while the onModal hook runs.
QListWidget *list(QDialog &d)
{
    return d.findChild<QListWidget *>(QStringLiteral("SearchList"));
}

// Copies the texts in row order, so a test can still compare them after the dialog is gone.
QStringList itemTexts(QDialog &d)
{
    QStringList texts;
    for (int i = 0; i < list(d)->count(); ++i)
        texts << list(d)->item(i)->text();
    return texts;
}

// ASSERT_EQ needs a void function and leaves only this helper, so after a failed lookup the
// calling hook still goes on to press its buttons.
void clickItem(QDialog &d, const QString &text)
{
    QList<QListWidgetItem *> found = list(d)->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list(d)->setCurrentItem(found.first());
    // Setting the current item from code does not emit itemClicked, so the signal is raised by
    // hand to reach whatever the dialog does on a click.
    emit list(d)->itemClicked(found.first());
}

// A window that keeps a value in its settings only when asked to store its properties.
class TStoringForm : public TTNKBaseForm {
public:
    TStoringForm()
    {
        // The object name comes first because the settings go by it: it is the FormClass value
        // written to the file and the front part of "TStoringForm_Default".
        setObjectName(QStringLiteral("TStoringForm"));
        ini = new TFormINI(this);
        ini->SetGroup(QStringLiteral("STORING"));
        SetFormINI(ini);
        // Reads only after the group is set and the settings object is attached to the form.
        ini->ReadIni();
    }
    // Public so that tests can choose the section to load and ask which one is loaded.
    TFormINI *ini;
    QString state = QStringLiteral("current");

protected:
    // The one place where state is copied into the settings values. A "State" of "current" in the
    // file therefore proves that this was called before the write.
    void StoreProperties() override { ini->SetValue(QStringLiteral("State"), state); }
};

} // namespace

using PropertySets = ShellTest;

TEST_F(PropertySets, GroupWithoutSetsGivesDefaultWithoutDialog)
{
    // Counted rather than asserted in the hook, so that the test can state after the call that no
    // dialog opened at all.
    int dialogs = 0;
    onModal = [&](QDialog &) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(ChooseWindowPropertySet(QStringLiteral("LOGVIEW"), QStringLiteral("Log")),
              QStringLiteral("Default"));
    EXPECT_EQ(dialogs, 0);
}

TEST_F(PropertySets, StaleLineIsRemovedAndCancelGivesCancelMark)
{
    TTNKINI &ini = SettingsIni();
    // LOGVIEW3 gets a line in the group but no section of its own, which is what makes the line
    // stale.
    ini.WriteString(QStringLiteral("LOGVIEW"), QStringLiteral("LOGVIEW3"), QStringLiteral("Contest"));
    ini.WriteString(QStringLiteral("LOGVIEW"), QStringLiteral("LOGVIEW1"), QStringLiteral("Alle QSOs"));
    // One value is enough to make the section LOGVIEW1 exist, so its line in the group stays.
    ini.WriteString(QStringLiteral("LOGVIEW1"), QStringLiteral("FormClass"),
                    QStringLiteral("TGridLogWindow"));
    QStringList shown;
    onModal = [&](QDialog &d) {
        // Taken before the click, while the dialog still holds its rows.
        shown = itemTexts(d);
        button(d, "CancelBtn")->click();
        return d.result();
    };
    EXPECT_EQ(ChooseWindowPropertySet(QStringLiteral("LOGVIEW"), QStringLiteral("Log")), WindowCancelled);
    // "Contest" is missing because its line was dropped before the list was filled, and "Default"
    // is offered although the file never names it.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Alle QSOs"), QStringLiteral("Default")}));
    // The stale line is gone from the file even though the dialog was cancelled.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("LOGVIEW"), QStringLiteral("LOGVIEW3")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("LOGVIEW"), QStringLiteral("LOGVIEW1")));
}

TEST_F(PropertySets, PickingASetGivesItsSection)
{
    TTNKINI &ini = SettingsIni();
    // The section name is the key and the description the value; here the description is left
    // empty.
    ini.WriteString(QStringLiteral("PIVOTVIEW"), QStringLiteral("PIVOTVIEW2"), QString());
    ini.WriteString(QStringLiteral("PIVOTVIEW2"), QStringLiteral("A"), QStringLiteral("1"));
    onModal = [&](QDialog &d) {
        clickItem(d, QStringLiteral("PIVOTVIEW2")); // a blank description shows the section
        button(d, "OKBtn")->click();
        return d.result();
    };
    // The result is the section name, whatever text the row showed.
    EXPECT_EQ(ChooseWindowPropertySet(QStringLiteral("PIVOTVIEW"), QString()), QStringLiteral("PIVOTVIEW2"));
}

TEST_F(PropertySets, DeletingADesktopInEditModeErasesItsWindowSections)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1"), QStringLiteral("Contest"));
    ini.WriteString(QStringLiteral("DESKTOP1"), QStringLiteral("FormClass"), QStringLiteral("TMainForm"));
    // A desktop refers to a window's settings by using the section name as key and the form class
    // as value. Deleting the desktop follows this key to the section LOGVIEW4.
    ini.WriteString(QStringLiteral("DESKTOP1"), QStringLiteral("LOGVIEW4"), QStringLiteral("TGridLogWindow"));
    ini.WriteString(QStringLiteral("LOGVIEW4"), QStringLiteral("A"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP2"), QStringLiteral("Alltag"));
    ini.WriteString(QStringLiteral("DESKTOP2"), QStringLiteral("FormClass"), QStringLiteral("TMainForm"));
    // In edit mode this argument goes in as the section name of the current set, not as its
    // description.
    QString description = QStringLiteral("DESKTOP1");
    onModal = [&](QDialog &d) {
        clickItem(d, QStringLiteral("Contest"));
        // Deleting works at once on the list and the file. The Cancel that follows does not bring
        // the set back; it only decides the return value.
        button(d, "DelBtn")->click();
        // Edit mode lists the stored sets alone, without the "Default" row that
        // ChooseWindowPropertySet() adds.
        EXPECT_EQ(itemTexts(d), QStringList{QStringLiteral("Alltag")});
        button(d, "CancelBtn")->click();
        return d.result();
    };
    EXPECT_EQ(EditPropertySet(QStringLiteral("DESKTOP"), QString(), description, 255), WindowCancelled);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DESKTOP1")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("LOGVIEW4")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1")));
    // The other desktop is the control: deletion must stay with the chosen set.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("DESKTOP2")));
}

TEST_F(PropertySets, EditModeNewSetReturnsDefaultAndTheTypedDescription)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1"), QStringLiteral("Contest"));
    ini.WriteString(QStringLiteral("DESKTOP1"), QStringLiteral("FormClass"), QStringLiteral("TMainForm"));
    // Goes in as a section name and comes out as the description typed for the new set.
    QString description = QStringLiteral("DESKTOP1");
    onModal = [&](QDialog &d) {
        button(d, "NewBtn")->click();
        d.findChild<QLineEdit *>(QStringLiteral("Edit1"))
            ->setText(QStringLiteral("Fieldday 2024 with a long name"));
        button(d, "OKBtn")->click();
        return d.result();
    };
    // A new set has no section yet, so "Default" is returned, and the caller learns the name from
    // the changed description.
    EXPECT_EQ(EditPropertySet(QStringLiteral("DESKTOP"), QString(), description, 12),
              QStringLiteral("Default"));
    // The last argument limits the length: the first 12 characters of "Fieldday 2024 with a long
    // name" are 8 letters, a space and "202".
    EXPECT_EQ(description, QStringLiteral("Fieldday 202"));
}

TEST_F(PropertySets, SavingWindowPropertiesAsksTheWindowToStoreThemFirst)
{
    TMainForm main;
    auto *form = new TStoringForm();
    main.AddMdiChild(form);
    // SaveActiveWindowProperties() takes no window, so the test must first be sure that this form
    // is the active one.
    ASSERT_EQ(FormRegistry().ActiveForm(), form);
    onModal = [&](QDialog &d) {
        // Typing a name without clicking a row or "&Neu" is enough to make a new set.
        d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Mein Fenster"));
        button(d, "OKBtn")->click();
        return d.result();
    };
    SaveActiveWindowProperties();
    TTNKINI &ini = SettingsIni();
    // STORING1 is the first free number in the group, as no numbered section exists yet.
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("State")), QStringLiteral("current"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("FormClass")),
              QStringLiteral("TStoringForm"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING"), QStringLiteral("STORING1")),
              QStringLiteral("Mein Fenster"));
    // The description also becomes the caption of the window.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Mein Fenster"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TStoringForm_Default"))); // the standard set is untouched
}

TEST_F(PropertySets, ConfirmationsFillTheNameAndAnswerYesOnly)
{
    boxAnswer = TMsgBox::No;
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("Contest")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"Contest\"")));
    // A leftover placeholder would mean that the name was added to the text instead of put in its
    // place.
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("%s")));
    boxAnswer = TMsgBox::Yes;
    EXPECT_TRUE(ConfirmChange(QStringLiteral("X")));
    EXPECT_TRUE(ConfirmSave(QStringLiteral("Y")));
    // Cancel is neither Yes nor No and must count as a refusal.
    boxAnswer = TMsgBox::Cancel;
    EXPECT_FALSE(ConfirmSave(QStringLiteral("Y")));
}

// The confirmations speak the operator's language, with the name in place of the text's one "%s".
TEST_F(PropertySets, ConfirmationsAreInTheChosenLanguage)
{
    // The expected texts show the two language numbers in use: 0 gives English and -1 German. Each
    // is paired with all three confirmations, so a text missing from the dictionary shows up by
    // itself.
    const struct {
        int language;
        bool (*confirm)(const QString &);
        const char *text;
    } cases[] = {
        {0, ConfirmDelete, "Do you really want to delete \"Contest\"?"},
        {0, ConfirmChange, "Do you really want to change \"Contest\"?"},
        {0, ConfirmSave, "Do you want to save \"Contest\"?"},
        {-1, ConfirmDelete, "Soll \"Contest\" wirklich gelöscht werden?"},
        {-1, ConfirmChange, "Soll \"Contest\" wirklich geändert werden?"},
        {-1, ConfirmSave, "Soll \"Contest\" gespeichert werden?"},
    };
    for (const auto &c : cases) {
        LoadDictionary(c.language, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
        // The boxes pile up over the loop, so the list is emptied to let each case expect exactly
        // one.
        boxes.clear();
        // The answer does not matter here, only the text that was shown.
        c.confirm(QStringLiteral("Contest"));
        ASSERT_EQ(boxes.size(), 1);
        // The German texts hold umlauts as UTF-8 bytes, so they are decoded as such before
        // comparing.
        EXPECT_EQ(boxes[0], QString::fromUtf8(c.text));
    }
}

// Escape in the chooser is Cancel: the caller gets the cancel mark, not the standard set.
TEST_F(PropertySets, EscapeInTheChooserCancels)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("LOGVIEW"), QStringLiteral("LOGVIEW1"), QStringLiteral("Alle QSOs"));
    ini.WriteString(QStringLiteral("LOGVIEW1"), QStringLiteral("FormClass"),
                    QStringLiteral("TGridLogWindow"));
    // The key goes to the focused widget first, so Escape is tried from both the list and the edit
    // field: neither may swallow it.
    for (const char *focus : {"SearchList", "Edit1"}) {
        onModal = [&](QDialog &d) {
            // The hook receives a dialog that is not yet visible, and a field can take the focus
            // only in a visible window.
            d.show();
            QWidget *field = d.findChild<QWidget *>(QString::fromLatin1(focus));
            // EXPECT with a check below instead of ASSERT, because ASSERT returns without a value
            // and this lambda has to return one.
            EXPECT_NE(field, nullptr);
            if (field) {
                field->setFocus();
                tnk::test::KeyClick(field, Qt::Key_Escape);
            }
            return d.result();
        };
        EXPECT_EQ(ChooseWindowPropertySet(QStringLiteral("LOGVIEW"), QStringLiteral("Log")), WindowCancelled)
            << focus;
        QString description;
        // The same hook serves both modes, so each focus is tested in choosing and in editing.
        EXPECT_EQ(EditPropertySet(QStringLiteral("LOGVIEW"), QString(), description, 255), WindowCancelled)
            << focus;
    }
}

// Only OK chooses: the window's close box is Cancel in every mode, and nothing is stored.
TEST_F(PropertySets, ClosingTheChooserWindowCancels)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1"), QStringLiteral("Contest"));
    ini.WriteString(QStringLiteral("DESKTOP1"), QStringLiteral("FormClass"), QStringLiteral("TMainForm"));
    int shown = 0;
    onModal = [&](QDialog &d) {
        d.show();
        ++shown;
        // QDialog treats a close as a rejection, so result() is Rejected afterwards.
        d.close();
        return d.result();
    };
    EXPECT_EQ(ChoosePropertySetPreselected(QStringLiteral("DESKTOP"), QStringLiteral("SELDESKTOP"),
                                           QStringLiteral("DESKTOP1")),
              WindowCancelled);
    EXPECT_EQ(ChooseWindowPropertySet(QStringLiteral("DESKTOP"), QString()), WindowCancelled);
    QString description = QStringLiteral("DESKTOP1");
    EXPECT_EQ(EditPropertySet(QStringLiteral("DESKTOP"), QString(), description, 255), WindowCancelled);
    // On Cancel the argument keeps what the caller put in, here still the section name.
    EXPECT_EQ(description, QStringLiteral("DESKTOP1"));

    TMainForm main;
    auto *form = new TStoringForm();
    main.AddMdiChild(form);
    SaveActiveWindowProperties();
    // One dialog for each entry point: preselected, choosing, editing and saving. A mode that
    // skipped its dialog would make this less than 4.
    EXPECT_EQ(shown, 4);
    // STORING1 is the section a new set would have taken.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("STORING1")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TStoringForm_Default")));
}

// Clicking an existing set and OK stores the window's current properties into that set, under its
// name; no new set is made and the standard set stays as it was.
TEST_F(PropertySets, SavingWindowPropertiesIntoAnExistingSet)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("STORING"), QStringLiteral("STORING1"), QStringLiteral("Contest"));
    // "old" differs from the form's "current", so the check below can tell an overwritten value
    // from one left alone.
    ini.WriteStrings(QStringLiteral("STORING1"),
                     {QStringLiteral("FormClass=TStoringForm"), QStringLiteral("State=old")});
    TMainForm main;
    auto *form = new TStoringForm();
    main.AddMdiChild(form);
    QStringList listed;
    onModal = [&](QDialog &d) {
        // Rows have a usable rectangle only once the list is laid out, and the real mouse clicks
        // below aim at it.
        d.show();
        listed = itemTexts(d);
        QListWidget *sets = list(d);
        const QList<QListWidgetItem *> found = sets->findItems(QStringLiteral("Contest"), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        if (found.size() == 1)
            tnk::test::MouseClick(sets->viewport(), sets->visualItemRect(found.first()).center());
        QPushButton *ok = button(d, "OKBtn");
        tnk::test::MouseClick(ok, ok->rect().center());
        return d.result();
    };
    SaveActiveWindowProperties();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Contest"), QStringLiteral("Default")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("State")), QStringLiteral("current"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("FormClass")),
              QStringLiteral("TStoringForm"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING"), QStringLiteral("STORING1")),
              QStringLiteral("Contest"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Contest"));
    // After saving, the window is bound to the chosen set and no longer to the section it started
    // with.
    EXPECT_EQ(form->ini->LoadedSection(), QStringLiteral("STORING1"));
    // STORING2 would be the next free number if a new set had been made by mistake.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("STORING2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TStoringForm_Default")));

    // The next change goes to the same set when it is chosen again.
    form->state = QStringLiteral("later");
    // The hook is still installed, so this call picks "Contest" and presses OK again.
    SaveActiveWindowProperties();
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("State")), QStringLiteral("later"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("STORING2")));
}

// "&Neu" while saving a window's properties starts the new set from an empty description, also where
// the window's own set is shown in the field without being selected: the name typed is the new set's
// description and the window's caption, the old set keeps its own.
TEST_F(PropertySets, NewSetWhileSavingTakesOnlyTheTypedName)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(QStringLiteral("STORING"), QStringLiteral("STORING1"), QStringLiteral("Kontest"));
    ini.WriteStrings(QStringLiteral("STORING1"),
                     {QStringLiteral("FormClass=TStoringForm"), QStringLiteral("State=old")});
    TMainForm main;
    auto *form = new TStoringForm();
    // SetSection() only names the section; LoadedSection() follows with ReadIni(). The "old" read
    // here goes into the settings values, while the form's own state stays "current".
    form->ini->SetSection(QStringLiteral("STORING1"));
    form->ini->ReadIni();
    main.AddMdiChild(form);
    ASSERT_EQ(form->ini->LoadedSection(), QStringLiteral("STORING1"));
    QString shownFirst, shownAfterNew;
    onModal = [&](QDialog &d) {
        d.show();
        // focusWidget() reports the focus of the active window only, so the dialog is made active
        // before the check below.
        QApplication::setActiveWindow(&d);
        auto *field = d.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        shownFirst = field->text();
        QPushButton *neu = button(d, "NewBtn");
        tnk::test::MouseClick(neu, neu->rect().center());
        shownAfterNew = field->text();
        EXPECT_EQ(QApplication::focusWidget(), field);
        // Typed without clearing the field first: had "&Neu" left the old description there, the
        // new name would not be plain "Zwei".
        tnk::test::KeyClicks(field, QStringLiteral("Zwei"));
        QPushButton *ok = button(d, "OKBtn");
        tnk::test::MouseClick(ok, ok->rect().center());
        return d.result();
    };
    SaveActiveWindowProperties();
    EXPECT_EQ(shownFirst, QStringLiteral("Kontest"));
    EXPECT_EQ(shownAfterNew, QString());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zwei"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING"), QStringLiteral("STORING2")), QStringLiteral("Zwei"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING2"), QStringLiteral("State")), QStringLiteral("current"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING"), QStringLiteral("STORING1")),
              QStringLiteral("Kontest"));
    // The set the window was loaded from keeps its value, so the save went to STORING2 alone.
    EXPECT_EQ(ini.ReadString(QStringLiteral("STORING1"), QStringLiteral("State")), QStringLiteral("old"));
}
