/*
 * Creates a new log database in two wizard pages and copies chosen tables of the current one into
 * it. The pages share the file name through the controller's NEWDB value: the first writes it on
 * closing, the second reads it on activation and again when its forward button is pressed. The
 * second page lists the tables of the main connection, lets group boxes and single ticks choose
 * among them, and passes the ticked names to TDBCreateSQL. Ticks live in the list entries
 * themselves, so the list is the one record of what gets copied.
 */
#include "core/maintenance/ui/new_log_database_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/logging.h"
#include "core/base/program_environment.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/widgets/dialog_presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNewDBKey = QStringLiteral("NEWDB");
const QString kNewLogHelpTopic = QString::fromUtf8(tnk::help::CreateLogDatabase);

void ShowError(QWidget *parent, const QString &text)
{
    ShowMessageBox(parent, {TMsgBox::Critical, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

QString CurrentLogFile()
{
    TConnectionStringPairs pairs;
    pairs.SetConnectionString(LogDBState().LogDBConnectionString);
    const QString file = pairs.ReadPair(QStringLiteral("Data Source"));
    // The connection string wins; the open connection's database is the fallback when no Data
    // Source is named. DBFormExists() is tested before DBForm() is touched, and with neither
    // source the result is empty.
    return file.isEmpty() && DBFormExists() ? DBForm().MTNKDB->Database() : file;
}

} // namespace

// ---------------------------------------------------------------------------

void TDBCreateWizardController::CreatePage(int index)
{
    TAbstractWizardCtrl::CreatePage(index);
    if (index == 0)
        Page = new TWizardCreateDB1;
    else if (index == 1)
        Page = new TWizardCreateDB2;
}

void RunNewLogDatabaseWizard()
{
    TDBCreateWizardController wizard;
    wizard.Run(0);
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

TWizardCreateDB1::TWizardCreateDB1(QWidget *parent)
    : TWizardForm(parent), FilenameEdit(new QLineEdit(Content())), BrowseBtn(new QToolButton(Content()))
{
    setObjectName(QStringLiteral("WizardCreateDB1"));
    setWindowTitle(QStringLiteral("Neue TARNWICK Datenbank erstellen"));
    SetHelpKeyword(kNewLogHelpTopic);
    BackBtn()->hide();
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    BrowseBtn->setObjectName(QStringLiteral("FilenameEditBtn"));
    BrowseBtn->setText(QStringLiteral("..."));
    auto *prompt = new QLabel(
        QStringLiteral("Bitte geben Sie den Namen für die Datenbank an, welche Sie erstellen wollen"));
    prompt->setObjectName(QStringLiteral("Label1"));
    prompt->setWordWrap(true);
    auto *nameLabel = new QLabel(QStringLiteral("Datenbank Name:"));
    nameLabel->setObjectName(QStringLiteral("Label2"));
    auto *layout = new QGridLayout(Content());
    layout->addWidget(prompt, 0, 0, 1, 3);
    layout->addWidget(nameLabel, 1, 0);
    layout->addWidget(FilenameEdit, 1, 1);
    layout->addWidget(BrowseBtn, 1, 2);
    layout->setRowStretch(2, 1);
    connect(BrowseBtn, &QToolButton::clicked, this, &TWizardCreateDB1::Browse);
}

// Cleans and completes the entry step by step and writes the result back before the existence
// check, so the operator sees the full path that the message names. For example, "test" becomes
// DB/test.MDB under the program folder.
bool TWizardCreateDB1::ValidateFileName()
{
    QString name = FilenameEdit->text();
    name.remove(u'"');
    // Blanks, a bare ".mdb" and a path ending in "/" have no base name and are refused here,
    // before an extension is forced onto them.
    if (QFileInfo(name.trimmed()).completeBaseName().trimmed().isEmpty()) {
        ShowError(this, TranslateText(QStringLiteral(
                            "Bitte geben Sie den Namen für die Datenbank an, welche Sie erstellen wollen")));
        return false;
    }
    name = ForceFileExt(name, QStringLiteral("MDB"));
    // One slash anywhere counts as a folder: "logs/a" is left relative to the current folder,
    // while "a" goes to the program's DB folder.
    if (!name.contains(u'/'))
        name = ProgramDir() + QStringLiteral("DB/") + name;
    FilenameEdit->setText(name);
    if (QFileInfo::exists(name)) {
        ShowError(this, FormatWithTexts(TranslateText(QStringLiteral("Die Datenbank %s existiert bereits")),
                                        {name}));
        return false;
    }
    return true;
}

// Returning false refuses the close, so a bad name keeps the operator on this page. Validation has
// to run before the name is stored, because it rewrites the edit to the full path. Cancelling
// skips the check but still stores the text, so the NEWDB value is not proof of a valid name.
bool TWizardCreateDB1::FormCloseQuery(int result)
{
    if (result != wrCancel && !ValidateFileName())
        return false;
    if (Controller != nullptr)
        Controller->SetValue(kNewDBKey, FilenameEdit->text());
    return true;
}

void TWizardCreateDB1::FormActivate()
{
    // The controller's value replaces the edit's text, so a name stored at an earlier close comes
    // back.
    if (Controller != nullptr)
        FilenameEdit->setText(Controller->GetValue(kNewDBKey));
    // The page asks for a name: what the operator types goes there, not to the page's buttons.
    FilenameEdit->setFocus();
}

void TWizardCreateDB1::Browse()
{
    const QString current = FilenameEdit->text();
    // An empty edit starts the search in the program's DB folder, a filled one in the folder of
    // its text.
    const QString folder =
        current.isEmpty() ? ProgramDir() + QStringLiteral("DB") : QFileInfo(current).absolutePath();
    QFileDialog dialog(this, QStringLiteral("TARNWICK DB"), folder, QStringLiteral("TARNWICK DB (*.MDB)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("MDB"));
    // The choice is merely put into the edit. Agreeing to overwrite an existing file in the save
    // dialog does not get it accepted: ValidateFileName still refuses it on closing.
    if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FilenameEdit->setText(dialog.selectedFiles().constFirst());
}

// ---------------------------------------------------------------------------

TWizardCreateDB2::TWizardCreateDB2(QWidget *parent)
    : TWizardForm(parent), Label1(new QLabel(Content())), Label2(new QLabel(Content())),
      BandCheck(new QCheckBox(QStringLiteral("Bänder"), Content())),
      ModeCheck(new QCheckBox(QStringLiteral("Modes"), Content())),
      MyQTHCheck(new QCheckBox(QStringLiteral("Eigene QTH's"), Content())),
      StatCheck(new QCheckBox(QStringLiteral("Statistikdefinitionen"), Content())),
      InfCheck(new QCheckBox(QStringLiteral("Informations-Tabellen"), Content())),
      tableBox(new QListWidget(Content()))
{
    setObjectName(QStringLiteral("WizardCreateDB2"));
    setWindowTitle(QStringLiteral("TARNWICK Datenbank wird erstellt"));
    SetHelpKeyword(kNewLogHelpTopic);
    resize(631, 339);
    FwdBtn()->setText(QStringLiteral("&Fertigstellen"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1->setWordWrap(true);
    Label2->setWordWrap(true);
    BandCheck->setObjectName(QStringLiteral("BandCheck"));
    ModeCheck->setObjectName(QStringLiteral("ModeCheck"));
    MyQTHCheck->setObjectName(QStringLiteral("MyQTHCheck"));
    StatCheck->setObjectName(QStringLiteral("StatCheck"));
    InfCheck->setObjectName(QStringLiteral("InfCheck"));
    tableBox->setObjectName(QStringLiteral("tableBox"));
    // Entries are placed alphabetically as they are added, so list order, and with it the order of
    // SelectedTables, is not the order the database reported.
    tableBox->setSortingEnabled(true);
    // The tick alone shows and says what is copied: no highlight of its own beside it.
    tableBox->setSelectionMode(QAbstractItemView::NoSelection);
    // Table names are data: shown and copied as they are in every language.
    tableBox->setProperty("tnkTextsByCode", true);
    tableBox->setToolTip(QStringLiteral("Tabellen, welche kopiert werden sollen markieren"));
    auto *groups = new QLabel(QStringLiteral("Gruppen:"));
    groups->setObjectName(QStringLiteral("Label3"));
    auto *title = new QLabel(QStringLiteral("Tabellen"));
    title->setObjectName(QStringLiteral("Label4"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    auto *left = new QVBoxLayout;
    left->addWidget(Label2);
    left->addWidget(groups);
    for (QCheckBox *box : {BandCheck, ModeCheck, MyQTHCheck, StatCheck, InfCheck}) {
        left->addWidget(box);
        // clicked, unlike toggled, is not emitted when code calls setChecked, so the groups are
        // marked again just on the operator's action.
        connect(box, &QCheckBox::clicked, this, &TWizardCreateDB2::BandCheckClick);
    }
    left->addStretch(1);
    left->addWidget(Label1);
    auto *right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(tableBox, 1);
    auto *layout = new QHBoxLayout(Content());
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    connect(tableBox, &QListWidget::itemChanged, this, &TWizardCreateDB2::tableBoxStateChange);
    // The three list signals work as a sequence within one mouse click: the press forgets older
    // changes, a hit on the tick box reports itemChanged, and itemClicked comes last. Without the
    // reset at the press, a tick set earlier by a group box or the keyboard would be taken for
    // part of this click.
    connect(tableBox, &QListWidget::itemPressed, this, [this] { m_tickedByClick = nullptr; });
    connect(tableBox, &QListWidget::itemClicked, this, &TWizardCreateDB2::tableBoxClick);
}

// Rebuilds the texts and the list on each activation, so a changed file name shows up, and single
// ticks from an earlier visit are gone.
void TWizardCreateDB2::FormActivate()
{
    const QString newFile = Controller != nullptr ? Controller->GetValue(kNewDBKey) : QString();
    // The pattern drops the shortcut mark and keeps the character after it: "&Fertigstellen" reads
    // "Fertigstellen", and "&&" would read "&".
    Label1->setText(
        FormatWithTexts(TranslateText(QStringLiteral("Drücken Sie %s um die Datenbank %s zu erstellen")),
                        // The button's text in the user's language, as the button shows it.
                        {TranslateText(FwdBtn()->text())
                             .replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1")),
                         newFile}));
    Label2->setText(FormatWithTexts(
        TranslateText(QStringLiteral("Wählen Sie die Tabellen, welche Sie von der "
                                     "Datenbank %s in die neue Datenbank %s kopieren wollen")),
        {CurrentLogFile(), newFile}));
    QStringList names;
    try {
        GetTableNames(MainConnection(), names, false);
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "tables of the current log database not listed:" << error.what();
        // Drops names collected before the failure. The page then shows an empty list, and the
        // database can still be created without copied tables.
        names.clear();
    }
    // Compared with the upper-case name, so entries here must be upper case. INF_DXCC would
    // otherwise appear in the list and be ticked by the INF_ group.
    const QStringList left_out{QStringLiteral("VERSION"), QStringLiteral("STCHECK"),
                               QStringLiteral("INF_DXCC")};
    // Setting the check states below would emit itemChanged and leave m_tickedByClick pointing at
    // an entry that nobody clicked.
    const QSignalBlocker blocker(tableBox);
    // clear() deletes the entries, so a remembered pointer would dangle.
    m_tickedByClick = nullptr;
    tableBox->clear();
    for (const QString &name : std::as_const(names)) {
        const QString upper = name.toUpper();
        if (left_out.contains(upper))
            continue;
        auto *item = new QListWidgetItem(upper, tableBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list entry shows a tick box once it has a check state, so even the unticked state must
        // be set.
        item->setCheckState(Qt::Unchecked);
    }
}

void TWizardCreateDB2::tableBoxStateChange(QListWidgetItem *item)
{
    m_tickedByClick = item;
}

// Example: a click on the box has stored the item through itemChanged, so nothing is toggled here.
// A click on the name finds nullptr and toggles; that toggle itself emits itemChanged and stores
// the item, which is why the pointer is reset at the end.
void TWizardCreateDB2::tableBoxClick(QListWidgetItem *item)
{
    // A click on the box has ticked it already; a click on the name ticks or unticks it too.
    if (m_tickedByClick != item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    m_tickedByClick = nullptr;
}

void TWizardCreateDB2::MarkGroup(const QStringList &names, bool on)
{
    for (const QString &name : names) {
        // Matches whole names regardless of case; a table the current database lacks finds no
        // entry and is passed over.
        for (QListWidgetItem *item : tableBox->findItems(name, Qt::MatchFixedString))
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TWizardCreateDB2::MarkContaining(const QString &part, bool on)
{
    for (int i = 0; i < tableBox->count(); ++i) {
        QListWidgetItem *item = tableBox->item(i);
        if (item->text().contains(part, Qt::CaseInsensitive))
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// Applies all five boxes, not just the clicked one. An unticked box clears its group, so if BANDS
// was ticked by hand while its box is off, a click on the Modes box unticks BANDS again. Tables
// outside the groups keep their ticks.
void TWizardCreateDB2::BandCheckClick()
{
    MarkGroup({QStringLiteral("BANDS"), QStringLiteral("BANDPLAN"), QStringLiteral("REPBAND"),
               QStringLiteral("REPBNAME")},
              BandCheck->isChecked());
    MarkGroup({QStringLiteral("MODES"), QStringLiteral("REPMODE"), QStringLiteral("REPMNAME")},
              ModeCheck->isChecked());
    MarkGroup({QStringLiteral("MYQTH"), QStringLiteral("WCONDS"), QStringLiteral("EVENTS")},
              MyQTHCheck->isChecked());
    // The operator's definitions are rows of PRIV_STAT; STAT is a stored query over them and the
    // standard ones, which the new file has of its own.
    MarkGroup({QStringLiteral("PRIV_STAT"), QStringLiteral("STATREP")}, StatCheck->isChecked());
    MarkContaining(QStringLiteral("INF_"), InfCheck->isChecked());
}

QStringList TWizardCreateDB2::SelectedTables() const
{
    QStringList names;
    for (int i = 0; i < tableBox->count(); ++i) {
        if (tableBox->item(i)->checkState() == Qt::Checked)
            names.append(tableBox->item(i)->text());
    }
    return names;
}

void TWizardCreateDB2::FwdBtnClick()
{
    const QString newFile = Controller != nullptr ? Controller->GetValue(kNewDBKey) : QString();
    Label1->setText(
        FormatWithTexts(TranslateText(QStringLiteral("Die Datenbank %s wird erstellt")), {newFile}));
    // The creation blocks the event loop, so the new text would not be drawn in time without an
    // immediate repaint.
    Label1->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on leaving the method, also when the creation throws.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    {
        // The inner block destroys the creation object before the page closes. A false result
        // leaves out the success message; the page still closes with wrOK.
        TDBCreateSQL creation(MainConnection(), LogDBState(), ProgramValues());
        if (creation.CreateWithTables(newFile, SelectedTables(), this))
            ShowInfoMessage(
                FormatWithTexts(TranslateText(QStringLiteral("Die neue Datenbank ist %s")), {newFile}), this);
    }
    done(wrOK);
}
