/*
 * Lets the operator browse and edit the rows of one information table, write it to a text file and
 * refill it from one. The grid, the navigator buttons and the view link all work on the single
 * dataset m_data, which OpenInfoTable points at the chosen table. m_current holds that table's
 * name, which Export, Import and the stored window settings use. File transfer goes through
 * m_util, which gets its table name before each transfer. Import closes the dataset while the rows
 * are loaded and opens the table again afterwards.
 */
#include "country/ui/info_table_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"
#include "country/logging.h"
#include "platform/dataset/model.h"
#include "platform/grid/widgets/data_view_link.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

TInfoEditDlg::TInfoEditDlg(const QString &propertySet, QWidget *parent)
    : TTNKBaseForm(parent), m_util(DBForm()), m_propertySet(propertySet)
{
    setObjectName(QStringLiteral("InfoEditDlg"));
    setWindowTitle(QStringLiteral("Informations-Tabelle bearbeiten"));
    SetWindowHelpKeyword(this, tnk::help::At(tnk::help::InformationTable, "Edit"));
    resize(727, 346);
    auto *ini = new TFormINI(this);
    ini->SetGroup(QStringLiteral("InfoEdit"));
    // The section has to be set before ReadIni, so that position and title come from the chosen
    // property set.
    ini->SetSection(propertySet);
    ini->ReadIni();
    SetFormINI(ini);
    ini->RestoreWindowPos(this);
    if (!ini->Getdescription().isEmpty())
        setWindowTitle(ini->Getdescription());

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_tables = new QComboBox(this);
    m_tables->setObjectName(QStringLiteral("TabnameBox"));
    m_tables->setEditable(true);
    // A typed name is not added to the list; it reaches OpenInfoTable through the signals
    // connected below.
    m_tables->setInsertPolicy(QComboBox::NoInsert);
    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("InfGrid"));
    m_grid->setModel(new tnk::dataset::TDataSetModel(&m_data, m_grid));
    m_link = new tnk::grid::TDataSetViewLink(m_grid, &m_data);
    m_link->SetEditable(true);
    m_link->ReportError = [this](const QString &message) { ShowErrorMessage(message, this); };

    // The navigator's buttons take no focus; the grid gets it back after each, as the user types on.
    // What is typed into an open cell counts before a button acts, except for the one that cancels.
    enum Leave { Discard, Commit, LeaveFirst };
    // Builds one navigator button and its guarded action. With no table open a click does nothing.
    // Otherwise the open cell is closed first, then LeaveFirst buttons must get the row accepted,
    // and only then the step runs. For ">" with a half-typed cell this means: take the text, leave
    // the record, call Next.
    const auto navButton = [&](const char *name, const char *caption, Leave leave,
                               std::function<void(TDataSet &)> step) {
        auto *b = new QPushButton(QString::fromUtf8(caption), navigator);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, step, leave] {
            if (!m_data.Active())
                return;
            m_link->CloseOpenCell(leave != Discard);
            // A row that cannot be left stops the action, so the cursor stays on it and the
            // operator can correct it.
            if (leave == LeaveFirst && !m_link->LeaveRecord())
                return;
            // A database error in a step ends here as a message, because an exception must not
            // travel on through Qt's signal delivery. The grid gets the focus back in this case
            // too.
            try {
                step(m_data);
            } catch (const std::exception &e) {
                ShowErrorMessage(QString::fromUtf8(e.what()), this);
            }
            m_grid->setFocus();
        });
    };
    navButton("NavFirst", "|<", LeaveFirst, [](TDataSet &d) { d.First(); });
    navButton("NavPrior", "<", LeaveFirst, [](TDataSet &d) { d.Prior(); });
    navButton("NavNext", ">", LeaveFirst, [](TDataSet &d) { d.Next(); });
    navButton("NavLast", ">|", LeaveFirst, [](TDataSet &d) { d.Last(); });
    navButton("NavInsert", "+", LeaveFirst, [](TDataSet &d) { d.Insert(); });
    // Uses Commit and not LeaveFirst, so a row about to be deleted does not have to be accepted
    // first. Answering no keeps the record, but the open cell has been closed by then.
    navButton("NavDelete", "-", Commit, [this](TDataSet &d) {
        if (AskYesNo(TranslateText(QStringLiteral("Delete record?")), this))
            d.Delete();
    });
    navButton("NavEdit", "✎", Commit, [](TDataSet &d) {
        if (!d.IsEditing())
            d.Edit();
    });
    // The cell editor is closed with its text before Post, so that the last typed value is part of
    // the record being written.
    navButton("NavPost", "✓", Commit, [this](TDataSet &d) {
        m_link->CloseCellEditor(true);
        d.Post();
    });
    // The editor is closed without taking its text, so that nothing typed gets back into the
    // record before Cancel drops the changes.
    navButton("NavCancel", "✗", Discard, [this](TDataSet &d) {
        m_link->CloseCellEditor(false);
        d.Cancel();
    });
    navButton("NavRefresh", "↻", LeaveFirst, [](TDataSet &d) { d.Refresh(); });
    nav->addStretch();

    // The folder name is appended without a separator, so ProgramDir() has to end in one.
    m_folder = new QLineEdit(ProgramDir() + QStringLiteral("Info/"), this);
    m_folder->setObjectName(QStringLiteral("DirectoryEdit"));
    m_importFile = new QLineEdit(this);
    m_importFile->setObjectName(QStringLiteral("ImpFileEdit"));
    QPushButton *exportBtn = button("ExportBtn", QStringLiteral("Export"));
    QPushButton *importBtn = button("ImportBtn", QStringLiteral("Import"));
    QPushButton *browse = button("ImpFileBtn", QStringLiteral("..."));
    QPushButton *close = button("Closebtn", QStringLiteral("Schließen"));

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *label1 = new QLabel(QStringLiteral("Select Information-Table:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    head->addWidget(label1);
    head->addWidget(m_tables, 1);
    head->addWidget(navigator);
    layout->addLayout(head);
    layout->addWidget(m_grid, 1);
    auto *files = new QGridLayout;
    files->addWidget(exportBtn, 0, 0);
    files->addWidget(new QLabel(QStringLiteral("into"), this), 0, 1);
    files->addWidget(m_folder, 0, 2, 1, 2);
    files->addWidget(importBtn, 1, 0);
    files->addWidget(new QLabel(QStringLiteral("From"), this), 1, 1);
    files->addWidget(m_importFile, 1, 2);
    files->addWidget(browse, 1, 3);
    files->addWidget(close, 0, 4, 2, 1);
    layout->addLayout(files);

    connect(m_tables, &QComboBox::textActivated, this, &TInfoEditDlg::OpenInfoTable);
    // editingFinished comes on Enter and also when the field loses the focus, so the comparison
    // keeps an open table from being reloaded each time. With m_current "INF_A", the text "inf_a "
    // counts as the same table. An empty field with no table chosen stays quiet as well.
    connect(m_tables->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_tables->currentText().trimmed().compare(m_current, Qt::CaseInsensitive) != 0)
            OpenInfoTable(m_tables->currentText());
    });
    connect(exportBtn, &QPushButton::clicked, this, &TInfoEditDlg::Export);
    connect(importBtn, &QPushButton::clicked, this, &TInfoEditDlg::Import);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            ChooseFileName(this, m_importFile->text(), QStringLiteral("ASCII (*.TXT *.txt);;ALL (*)"), false,
                           QString(), ProgramDir() + QStringLiteral("Info"));
        if (!chosen.isEmpty())
            m_importFile->setText(chosen);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    tnk::messages::post(this, MsgProgramCommand, 2);
}

TInfoEditDlg::~TInfoEditDlg() = default;

// Fills the table list for the "Default" property set or while no table is chosen. The edit text
// is then cleared, because a combo box selects its first entry when it is filled and would show a
// table that is not open.
void TInfoEditDlg::DeferredInit()
{
    if (m_propertySet == QLatin1String("Default") || m_current.isEmpty())
        FillTableList();
    m_tables->setEditText(QString());
    // The constructor has already read the chosen property set's section. From here on the
    // settings object stands on "Default", also when closeEvent stores the table name.
    if (FormINI())
        FormINI()->SetSection(QStringLiteral("Default"));
}

// Rebuilds the list from the connection's table names, keeping those that start with INF_ in any
// case. "inf_clubs" becomes "INF_CLUBS", while "LOG" is left out. Converting to upper case before
// sorting keeps the order independent of how the names are written.
void TInfoEditDlg::FillTableList()
{
    m_tables->clear();
    QStringList names;
    GetTableNames(MainConnection(), names, true);
    QStringList infos;
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("INF_"), Qt::CaseInsensitive))
            infos.append(name.toUpper());
    infos.sort();
    m_tables->addItems(infos);
    m_tables->setFocus();
}

// Closes the old table and takes over the new name, cut to 80 characters, before anything is
// checked. After an empty, refused or failing name the dataset is therefore closed, while
// CurrentTable() already reports the name that was tried.
void TInfoEditDlg::OpenInfoTable(const QString &nameIn)
{
    m_data.Close();
    m_current = nameIn.trimmed().left(80);
    if (m_current.isEmpty()) {
        ShowInfoMessage(TranslateText(QStringLiteral("NOTable")), this);
        return;
    }
    m_util.TableName = m_current;
    // The name is checked before it is used for the column lookup or in a statement. A refusal is
    // only logged, so the operator sees an empty grid.
    if (!IsInfoTableName(m_current)) {
        qCWarning(lcCountry) << "No information table name:" << m_current;
        return;
    }
    try {
        tnk::jet::Connection &jet = DBForm().MTNKDB->Jet();
        bool keyed = false;
        QStringList shown;
        // One primary key column is enough to count the table as keyed. The names are collected in
        // the same pass for the grid's column list.
        for (const tnk::jet::ColumnInfo &c : jet.columns(m_current)) {
            keyed = keyed || c.primaryKey;
            shown.append(c.name);
        }
        m_data.SetConnection(&jet);
        // m_data is reused for every table, so both branches set all four properties. Otherwise
        // the SQL text and the rowid key of a table opened earlier would still apply to a keyed
        // one.
        if (keyed) {
            m_data.SetSQL(QString());
            m_data.SetTableName(m_current);
            m_data.SetUpdateTable(QString());
            m_data.SetKeyFields(QString());
        } else {
            // A table without a key is edited by its row id.
            m_data.SetTableName(QString());
            m_data.SetSQL(QStringLiteral("SELECT rowid, * FROM ") + tnk::jet::quotedName(m_current));
            m_data.SetUpdateTable(m_current);
            m_data.SetKeyFields(QStringLiteral("rowid"));
        }
        // Limits the grid to the table's own columns, for example "CALL;NAME". The rowid that the
        // keyless query selects in addition stays in the dataset as the key, but is not shown.
        static_cast<tnk::dataset::TDataSetModel *>(m_grid->model())->SetFieldNames(shown.join(u';'));
        m_data.Open();
    } catch (const std::exception &e) {
        qCInfo(lcCountry) << "Information table" << m_current << "does not open:" << e.what();
    }
}

void TInfoEditDlg::Export()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString folder = m_folder->text().trimmed();
    // "D:/Info" becomes "D:/Info/". An empty folder stays empty, since a lone slash would mean the
    // root directory.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    m_util.TableName = m_current;
    const bool ok = m_util.ExportToText(folder);
    // Qt stacks override cursors, so each one set needs its restore. It comes before the message,
    // which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (ok)
        ShowInfoMessage(
            FormatWithTexts(TranslateText(QStringLiteral("Info - Table  %s successfully exported to %s !")),
                            {m_current, m_util.SourceFile}),
            this);
}

// Settles the target table first, from the layout beside the file or else the current table. Then
// it checks that the table opens, finds a layout, writes the schema, imports, and opens the table
// again. The steps before the import can end the method early without loading any rows.
void TInfoEditDlg::Import()
{
    const QString file = m_importFile->text().trimmed();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ShowErrorMessage(
            TranslateText(QStringLiteral(
                "No Input File to import from specified!\r\n\r\nPlease specif an existing File.")),
            this);
        return;
    }
    m_util.SourceFile = file;
    const QFileInfo info(file);
    // Only the last suffix is replaced: "calls.2.txt" leads to "calls.2.LOT". The lower-case
    // spelling is tried second for file systems that distinguish case.
    QString layout = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".LOT");
    if (!QFileInfo::exists(layout))
        layout = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".lot");
    QString target = m_current;
    if (QFileInfo::exists(layout)) {
        // A separate utility reads the layout here, so that m_util does not take on its contents
        // before the operator has agreed to the target.
        TStatisticInfoTabUtility reader(DBForm());
        reader.SourceFile = file;
        reader.LoadLayout(false);
        const QString named = reader.LayoutValue(QStringLiteral("Table"));
        // With INF_A chosen and a layout naming INF_B the operator is asked, with No as the
        // default button; "inf_a" raises no question. If no table is chosen, the layout's table is
        // taken without asking.
        if (!m_current.isEmpty() && named.compare(m_current, Qt::CaseInsensitive) != 0) {
            const QString text =
                FormatWithTexts(
                    TranslateText(QStringLiteral("The selected Input - File %s is the source for the "
                                                 "Information Table %s and not for the selected "
                                                 "Information table %s !")),
                    {file, named, m_current}) +
                QStringLiteral("\n\n") +
                FormatWithTexts(TranslateText(QStringLiteral("Should %s be imported into %s ?")),
                                {file, named});
            if (ShowMessageBox(this, {TMsgBox::Warning, QString(), text, TMsgBox::Yes | TMsgBox::No,
                                      TMsgBox::No}) != TMsgBox::Yes)
                return;
        }
        // The layout's table becomes the target, and the selection box and grid follow it, so that
        // the window shows the table being filled.
        target = named.left(80);
        m_tables->setEditText(target);
        OpenInfoTable(target);
    }
    m_util.TableName = target;
    bool hasLayout = m_util.LoadLayout(false);
    m_util.SetUseStatDB(false);
    // The import fills existing tables only. A table that does not open is reported as missing,
    // and the operator is sent to the create function.
    if (!m_util.OpenTable()) {
        ShowMessageBox(
            this, {TMsgBox::Warning, QString(),
                   FormatWithTexts(TranslateText(QStringLiteral(
                                       "The Information Table %s defined in File %s does not exist!")),
                                   {target, file}) +
                       u'\n' +
                       TranslateText(QStringLiteral("Please Create the Information Table using the Create "
                                                    "Function.")),
                   TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    // Without a layout beside the data file the operator may pick one elsewhere. Cancelling does
    // not end the import; the schema then comes from the table.
    if (!hasLayout) {
        const QString chosen = ChooseFileName(
            this, QString(), QStringLiteral("Layout File (*.LOT *.lot)"), false,
            FormatWithText(TranslateText(QStringLiteral("Please select the correct Layout File for %s")),
                           target),
            info.path(), QStringLiteral("LOT"));
        if (!chosen.isEmpty() && QFileInfo::exists(chosen)) {
            TStatisticInfoTabUtility reader(DBForm());
            reader.SourceFile = chosen;
            reader.TableName = target;
            if (reader.LoadLayout(false)) {
                // Only the layout lines are copied, so m_util.SourceFile still names the data file
                // and not the chosen layout.
                m_util.LayoutList = reader.LayoutList;
                hasLayout = true;
            }
        }
    }
    // The schema has to be written before ImportFromText runs. A layout describes the file's
    // columns; without one the table's own columns are used.
    if (hasLayout)
        m_util.WriteSchemaFromLayout(file, true);
    else
        m_util.WriteSchemaFromTable();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The grid's dataset is closed so that it does not hold the table open while the rows are
    // replaced.
    m_data.Close();
    const bool ok = m_util.ImportFromText(file, false);
    QApplication::restoreOverrideCursor();
    if (ok)
        ShowInfoMessage(
            FormatWithTexts(TranslateText(QStringLiteral("File %s successfully imported into %s !")),
                            {m_util.SourceFile, target}),
            this);
    // Opened again after a failed import too, so that the grid shows what the table now contains.
    OpenInfoTable(target);
}

void TInfoEditDlg::closeEvent(QCloseEvent *event)
{
    // A row typed into is kept as a row left for another would be; a refused one is told and dropped.
    if (!m_link->LeaveRecord())
        m_data.Cancel();
    if (TFormINI *ini = FormINI()) {
        ini->SetValue(QStringLiteral("FName"), m_current);
        ini->WriteIni();
    }
    TTNKBaseForm::closeEvent(event);
}

// Cuts the property set name to 32 characters and asks for one if it is empty. An empty answer
// means "Default", while the marker "$$WCancel$$" means the choice was cancelled and gives a null
// result that callers must expect. The window deletes itself when closed, so the returned pointer
// must not be used after that.
TInfoEditDlg *ShowInfoTableEdit(const QString &propertySetIn)
{
    QString set = propertySetIn.left(32);
    if (set.isEmpty())
        set = ChooseWindowPropertySet(QStringLiteral("InfoEdit"), TranslateText(QStringLiteral("SELFORM")));
    if (set.isEmpty())
        set = QStringLiteral("Default");
    if (set == QLatin1String("$$WCancel$$"))
        return nullptr;
    auto *window = new TInfoEditDlg(set);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowAsMdiChild(window);
    return window;
}
