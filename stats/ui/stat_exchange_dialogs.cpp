/*
 * Two modal dialogs move statistic definitions between the database and exchange files. The export
 * dialog lists the rows of STD_Stat or PRIV_Stat; selecting one proposes the target path, and
 * completing that path enables the export and may propose an information file. The import dialog
 * lists the exchange files of a folder, reads the selected one for its proposals, and opens it
 * again for the import itself. Fields are also set by code, which sends no editingFinished, so
 * each handler calls the next step directly. Database errors while filling the grid or reloading
 * the definitions are logged and leave the dialog usable.
 */
#include "stats/ui/stat_exchange_dialogs.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/stat_definitions.h"
#include "stats/stat_exchange_file.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton *Button(const QString &text, const char *name)
{
    auto *b = new QPushButton(TranslateText(text));
    b->setObjectName(QLatin1String(name));
    return b;
}

// Return in a field takes what was typed there and presses no button: the first button would
// otherwise be the dialog's default and open a file dialog.
void NoDefaultButton(QDialog *dialog)
{
    // Finds only buttons that already belong to the dialog, so it has to run after the layouts
    // holding them are attached.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

QLineEdit *Edit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

// Adds the extension only where there is none: "DXCC" becomes "DXCC.INS", while "DXCC.txt" keeps
// its own suffix.
QString WithIns(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.suffix().isEmpty() ? fileName + QStringLiteral(".INS") : fileName;
}

} // namespace

TStatExportdlg::TStatExportdlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatExportdlg"));
    setWindowTitle(TranslateText(QStringLiteral("Statistik Definitionen Exportieren")));
    auto *layout = new QVBoxLayout(this);
    auto *type = new QGroupBox(TranslateText(QStringLiteral("Statistic Type")));
    auto *typeLayout = new QHBoxLayout(type);
    m_private = new QRadioButton(TranslateText(QStringLiteral("Private")));
    m_private->setObjectName(QStringLiteral("PrivateBtn"));
    m_standard = new QRadioButton(TranslateText(QStringLiteral("Standard")));
    m_standard->setObjectName(QStringLiteral("StandardBtn"));
    // Checked before the signals are connected, so this does not fill the grid; the constructor
    // does that once at its end.
    m_standard->setChecked(true);
    typeLayout->addWidget(m_private);
    typeLayout->addWidget(m_standard);
    layout->addWidget(type);
    m_grid = new QTableWidget(0, 2);
    m_grid->setObjectName(QStringLiteral("StatGrid"));
    m_grid->setHorizontalHeaderLabels(
        {ColumnCaption(QStringLiteral("STATID")), ColumnCaption(QStringLiteral("NAME"))});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    auto *form = new QFormLayout;
    m_name = Edit("StatName");
    m_name->setReadOnly(true);
    form->addRow(TranslateText(QStringLiteral("Statistik:")), m_name);
    m_file = Edit("FileEdit");
    m_fileSearch = Button(QStringLiteral("Suchen..."), "FileSearch");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_fileSearch);
    form->addRow(TranslateText(QStringLiteral("Datei:")), fileRow);
    m_info = Edit("InfoEdit");
    m_infoSearch = Button(QStringLiteral("Suchen..."), "InfoSearch");
    auto *infoRow = new QHBoxLayout;
    infoRow->addWidget(m_info, 1);
    infoRow->addWidget(m_infoSearch);
    form->addRow(TranslateText(QStringLiteral("Info - Datei:")), infoRow);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_export = Button(QStringLiteral("Export"), "ExportBtn");
    auto *close = Button(QStringLiteral("Schliessen"), "CloseBtn");
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // With its closing "/": a proposal takes this folder, not the one above it.
    m_file->setText(QDir(ProgramDirectory()).path() + u'/');
    // One button of the exclusive pair is enough: each switch between Private and Standard toggles
    // it exactly once.
    connect(m_private, &QRadioButton::toggled, this, [this] { FillGrid(); });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { RowSelected(); });
    connect(m_file, &QLineEdit::editingFinished, this, [this] { FileNameChanged(); });
    connect(m_fileSearch, &QPushButton::clicked, this, [this] {
        const QString chosen =
            ChooseFileName(this, WithIns(m_file->text()),
                           TranslateText(QStringLiteral("STATEXP")) + QStringLiteral("(*.INS)|*.INS"), true,
                           TranslateText(QStringLiteral("STATINSFILE")), QString(), QStringLiteral("INS"));
        m_file->setText(chosen);
        // setText sends no editingFinished, so the completion of the name and the state of the
        // export button are brought up to date by hand.
        FileNameChanged();
    });
    connect(m_infoSearch, &QPushButton::clicked, this, [this] {
        m_info->setText(
            ChooseFileName(this, m_info->text(), QStringLiteral("ASCII (*.TXT)|*.TXT|ALL (*.*)|*.*"), false));
    });
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    NoDefaultButton(this);
    resize(560, 520);
    // Comes last because it runs through RowSelected and FileNameChanged, which use the fields and
    // buttons created above.
    FillGrid();
}

bool TStatExportdlg::standard() const
{
    return !m_private->isChecked();
}

// Rebuilds the grid from the table of the chosen type. DescTable has no column of its own: it
// travels trimmed in the UserRole of the id cell, where RowSelected finds it.
void TStatExportdlg::FillGrid()
{
    m_grid->setRowCount(0);
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(
            standard() ? QStringLiteral("select StatID, Name, DescTable from STD_Stat order by Name")
                       : QStringLiteral("select StatID, Name, DescTable from PRIV_Stat order by Name"));
        while (q.next()) {
            const int row = m_grid->rowCount();
            m_grid->insertRow(row);
            auto *id = new QTableWidgetItem(q.value(0).toString());
            id->setData(Qt::UserRole, q.value(2).toString().trimmed());
            m_grid->setItem(row, 0, id);
            m_grid->setItem(row, 1, new QTableWidgetItem(q.value(1).toString()));
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "definitions for the export:" << e.what();
    }
    // Called by hand and also after a failed query, so that the name, the file proposal and the
    // buttons match whatever rows the grid now holds.
    RowSelected();
}

// Brings the fields in line with the current row. An information file makes sense only for a
// definition with a DescTable, so its field and button are disabled for the others.
void TStatExportdlg::RowSelected()
{
    const int row = m_grid->currentRow();
    const bool hasRow = row >= 0 && m_grid->item(row, 0);
    const bool hasDesc = hasRow && !m_grid->item(row, 0)->data(Qt::UserRole).toString().isEmpty();
    m_info->setEnabled(hasDesc);
    m_infoSearch->setEnabled(hasDesc);
    m_name->setText(hasRow ? m_grid->item(row, 1)->text() : QString());
    // Only the file name is replaced and the chosen folder stays: with "C:/Log/" in the field and
    // the statistic "DXCC", path() gives "C:/Log" and the proposal is "C:/Log/DXCC.INS". This
    // works only while a bare folder keeps its closing slash. Without a row the field is left
    // alone.
    if (hasRow) {
        const QString folder = QFileInfo(m_file->text()).path();
        m_file->setText(QDir(folder).filePath(m_name->text() + QStringLiteral(".INS")));
    }
    FileNameChanged();
}

void TStatExportdlg::FileNameChanged()
{
    QString name = m_file->text().trimmed();
    // A text ending in "/" has an empty fileName and is left as a folder; WithIns would otherwise
    // turn it into a file called ".INS". A relative name is completed against the current
    // directory, so "DXCC" in "C:/Log" becomes "C:/Log/DXCC.INS".
    if (!name.isEmpty() && !QFileInfo(name).fileName().isEmpty()) {
        name = WithIns(name);
        if (QFileInfo(name).isRelative())
            name = QDir::current().absoluteFilePath(name);
        m_file->setText(name);
    }
    // An export needs both a file name and a current row. RowSelected ends here, so this one line
    // covers changes of either.
    m_export->setEnabled(!QFileInfo(name).fileName().isEmpty() && m_grid->currentRow() >= 0);
    // If the target exists already, the information file named in it is proposed again, looked for
    // in the folder of the target. This replaces what the field held.
    if (QFileInfo(name).isFile()) {
        TStatImporter reader(MainConnection());
        if (reader.Open(name) && !reader.Row().INFOTABLE.trimmed().isEmpty())
            m_info->setText(QFileInfo(name).dir().filePath(reader.Row().INFOTABLE.trimmed()));
    }
}

// Reads the definition afresh by its id from the table of the chosen type, since the grid holds
// only three of its columns. Returns false without a row, when the row cannot be read, or when the
// operator does not go on without an information file.
bool TStatExportdlg::Export()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return false;
    TStatDefinitionRow definition;
    if (!ReadDefinitionRow(MainConnection(),
                           standard() ? QStringLiteral("STD_Stat") : QStringLiteral("PRIV_Stat"),
                           m_grid->item(row, 0)->text().toInt(), definition))
        return false;
    // An empty field counts as a missing file too. Only Ignore continues; Cancel, the preset
    // answer, ends the export before anything is written.
    if (!definition.DESCTABLE.trimmed().isEmpty() && !QFileInfo(m_info->text()).isFile()) {
        if (ShowMessageBox(this, {TMsgBox::Warning, QString(), TranslateText(QStringLiteral("NOINFFILE")),
                                  TMsgBox::Cancel | TMsgBox::Ignore, TMsgBox::Cancel}) != TMsgBox::Ignore)
            return false;
    }
    // Only the bare name goes into the definition, "C:/Log/DXCC.TXT" as "DXCC.TXT", which is why
    // FileNameChanged joins it to a folder again when reading.
    definition.INFOTABLE = QFileInfo(m_info->text()).fileName();
    return ExportStatDefinition(definition, m_file->text());
}

// ---------------------------------------------------------------------------

TStatImportDialog::TStatImportDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatImportDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Statistik importieren")));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_folder = Edit("FolderEdit");
    form->addRow(TranslateText(QStringLiteral("Verzeichnis:")), m_folder);
    m_files = new QListWidget;
    m_files->setObjectName(QStringLiteral("FileList"));
    form->addRow(TranslateText(QStringLiteral("Import-Datei")), m_files);
    m_name = Edit("StatName");
    form->addRow(TranslateText(QStringLiteral("Statistik:")), m_name);
    m_info = Edit("InfoEdit");
    auto *infoSearch = Button(QStringLiteral("Suchen..."), "InfoSearch");
    auto *infoRow = new QHBoxLayout;
    infoRow->addWidget(m_info, 1);
    infoRow->addWidget(infoSearch);
    form->addRow(TranslateText(QStringLiteral("Informations-Tabelle")), infoRow);
    layout->addLayout(form);
    auto *type = new QGroupBox(TranslateText(QStringLiteral("Statistic Type")));
    type->setObjectName(QStringLiteral("TypeGroup"));
    auto *typeLayout = new QHBoxLayout(type);
    m_private = new QRadioButton(TranslateText(QStringLiteral("Private")));
    m_private->setObjectName(QStringLiteral("PrivateBtn"));
    m_standard = new QRadioButton(TranslateText(QStringLiteral("Standard")));
    m_standard->setObjectName(QStringLiteral("StandardBtn"));
    typeLayout->addWidget(m_private);
    typeLayout->addWidget(m_standard);
    // Where the settings do not allow changes to the standard tables the choice is hidden. Neither
    // button is checked at the start, and Import treats that like Private.
    type->setVisible(GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate);
    layout->addWidget(type);
    auto *buttons = new QHBoxLayout;
    m_import = Button(QStringLiteral("Import"), "ImportBtn");
    auto *close = Button(QStringLiteral("Schliessen"), "CloseBtn");
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_folder, &QLineEdit::editingFinished, this, [this] { SetFolder(m_folder->text()); });
    connect(m_files, &QListWidget::currentRowChanged, this, [this] { FileSelected(); });
    connect(infoSearch, &QPushButton::clicked, this, [this] {
        m_info->setText(
            ChooseFileName(this, m_info->text(), QStringLiteral("ASCII (*.TXT)|*.TXT|ALL (*.*)|*.*"), false));
    });
    connect(m_import, &QPushButton::clicked, this, [this] { Import(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    NoDefaultButton(this);
    resize(520, 480);
    const QString info = QDir(ProgramDirectory()).filePath(QStringLiteral("INFO"));
    // Starts in the INFO folder below the program directory if there is one, otherwise in the
    // program directory itself. The list and the import button must exist by now.
    SetFolder(QFileInfo(info).isDir() ? info : ProgramDirectory());
}

// Shows the exchange files of a folder. A file that matches both patterns is listed once, and a
// folder that does not exist gives an empty list.
void TStatImportDialog::SetFolder(const QString &folder)
{
    m_folder->setText(folder);
    m_files->clear();
    m_files->addItems(
        QDir(folder).entryList({QStringLiteral("*.ins"), QStringLiteral("*.INS")}, QDir::Files, QDir::Name));
    // The new list has no chosen file yet; FileSelected enables the button again.
    m_import->setEnabled(false);
}

// Runs with no current item as well, for instance when the list is cleared, and then only disables
// the import.
void TStatImportDialog::FileSelected()
{
    const QListWidgetItem *item = m_files->currentItem();
    m_import->setEnabled(item != nullptr);
    if (!item)
        return;
    TStatImporter reader(MainConnection());
    // Name and information file are proposals from the file; the operator may change both, and
    // Import takes them from the fields.
    if (reader.Open(QDir(m_folder->text()).filePath(item->text()))) {
        m_name->setText(reader.Row().NAME);
        m_info->setText(reader.Row().INFOTABLE);
    }
}

// Opens the file again with an importer of its own, as the reader of FileSelected lived only for
// the proposals. Returns false when no file is selected or it cannot be opened, otherwise the
// result of the importer.
bool TStatImportDialog::Import()
{
    const QListWidgetItem *item = m_files->currentItem();
    if (!item)
        return false;
    TStatImporter importer(MainConnection());
    if (!importer.Open(QDir(m_folder->text()).filePath(item->text())))
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard takes the wait cursor back on every way out, an exception included; override
    // cursors are stacked, so each one set needs its restore.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // The setting is asked again here, so a checked Standard button counts only while changing the
    // standard tables is allowed.
    return importer.Import(m_name->text(), m_info->text(), m_folder->text(),
                           GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate &&
                               m_standard->isChecked());
}

// Accepting, rejecting and closing the window all end here, so the definitions in memory are
// reloaded once per dialog, however many files were imported. A failed reload is only logged,
// because the dialog must still close.
void TStatImportDialog::done(int result)
{
    try {
        ReloadSTCheckStatList(MainConnection());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "definitions not reloaded:" << e.what();
    }
    QDialog::done(result);
}

void ShowStatExportDialog()
{
    TStatExportdlg dialog;
    ExecModalDialog(dialog);
}

void ShowStatImportDialog()
{
    TStatImportDialog dialog;
    ExecModalDialog(dialog);
}
