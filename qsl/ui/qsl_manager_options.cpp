/*
 * Builds and runs the modal dialog for the QSL-manager settings and reads the GOList password. The
 * constructor fills the widgets from the settings file and the key store, after which the
 * operator's edits live in the widgets alone. accept() checks the files of the ticked sources and
 * then calls WriteSettings(), the one place here that stores the edits, so cancelling drops them.
 * ShowQSLManagerOptions() is the entry point; a shared guarded pointer keeps a second dialog from
 * opening over the first.
 */
#include "qsl/ui/qsl_manager_options.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/outside/secret_store.h"
#include "core/widgets/dialog_presenter.h"
#include "qsl/internet_qsl_manager.h"
#include "qso/callbook.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("QSL_Manager");

using tnk::S;

// Returns a reference to one function-local static, so ShowQSLManagerOptions() can both test and
// set it.
QPointer<TQSLMOptiondialog> &RunningDialog()
{
    static QPointer<TQSLMOptiondialog> dialog;
    return dialog;
}

enum { kColSelect, kColDatabase, kColDescription, kColId };

} // namespace

QString GoListPassword()
{
    // Section and key must stay the same as in WriteSettings(), which deletes the settings-file
    // copy once the key store has taken the password.
    return SecretStore().ReadMigrated(SettingsIni(), kSection, QStringLiteral("GOLISTPW"));
}

TQSLMOptiondialog::TQSLMOptiondialog(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(S("TQSLMOptiondialog"));
    setWindowTitle(S("QSL-Manager Angaben"));
    SetHelpKeyword(QString::fromUtf8(tnk::help::QSLManager));
    TTNKINI &ini = SettingsIni();
    // Upper-cased, so the word tests below work however the file spells the names. WriteSettings()
    // ends the list with a comma: "RACB,INTERNET," splits into RACB, INTERNET and an empty word
    // that matches no source.
    const QString types = ini.ReadString(kSection, S("QSLMGRType")).toUpper();
    const QStringList words = types.split(QLatin1Char(','));
    const QString templates = ini.ReadString(kSection, S("INTERNET"));
    const QString cdFolder = NormaliseCDPath(ini.ReadString(S("Callbook-CD"), S("CDDrive_RACB")));

    NoneCheck = new QCheckBox(S("Kein QSL-Manager"), Content());
    NoneCheck->setObjectName(S("NoneCheck"));
    SourcesPanel = new QWidget(Content());
    SourcesPanel->setObjectName(S("SourcesPanel"));

    // Adds one source as two grid rows, the tick box above and the file field with its button
    // below, which is why the calls pass rows 0, 2 and 4. The check and edit parameters are
    // references to the member pointers, so the widgets made here become the dialog's members.
    const auto fileRow = [this](QGridLayout *grid, int row, QCheckBox *&check, QLineEdit *&edit,
                                const char *name, const char *caption, const QString &source) {
        check = new QCheckBox(S(caption), SourcesPanel);
        check->setObjectName(S(name) + S("Check"));
        edit = new QLineEdit(SourcesPanel);
        edit->setObjectName(S(name) + S("FileEdit"));
        edit->setMinimumWidth(280);
        auto *browse = new QPushButton(S("Browse..."), SourcesPanel);
        browse->setObjectName(S(name) + S("Browse"));
        browse->setAutoDefault(false);
        // The source is captured by value, because the string passed to fileRow is a temporary
        // that is gone before the button is clicked.
        connect(browse, &QPushButton::clicked, this, [this, source] { Browse(source); });
        grid->addWidget(check, row, 0, 1, 2);
        grid->addWidget(edit, row + 1, 0);
        grid->addWidget(browse, row + 1, 1);
    };
    auto *files = new QGridLayout;
    fileRow(files, 0, RACBCheck, RACBFileEdit, "RACB", "RACB-QSL-Manager Datei verwenden", S("RACB"));
    fileRow(files, 2, MGRLSCheck, MGRLSFileEdit, "MGRLS", "MGRLS - QSL-Manager", S("MGRLS"));
    fileRow(files, 4, GoListCheck, GoListFileEdit, "GoList", "QSL-Routes (GOList)", S("GOLIST"));
    InternetCheck = new QCheckBox(S("Internet"), SourcesPanel);
    InternetCheck->setObjectName(S("InternetCheck"));

    TemplateList = new QTreeWidget(SourcesPanel);
    TemplateList->setObjectName(S("TemplateList"));
    TemplateList->setRootIsDecorated(false);
    TemplateList->setHeaderLabels({S("Select"), S("Database"), S("Description"), S("DBID")});
    TemplateList->setDragDropMode(QAbstractItemView::InternalMove);
    TemplateList->setDefaultDropAction(Qt::MoveAction);
    TemplateList->setMinimumHeight(110);
    // The ids are trimmed, so a stored "3, 1" ticks rows 3 and 1 just as "3,1," does; the empty
    // part after the last comma is skipped.
    QStringList ticked = templates.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &t : ticked)
        t = t.trimmed();
    for (int n = 1; n <= 3; ++n) {
        auto *row = new QTreeWidgetItem(TemplateList);
        // Rows don't accept drops on themselves, so a dragged row lands between others and stays
        // at the top level. TickedTemplates() and MoveTemplate() look at top-level rows alone and
        // would miss a nested one.
        row->setFlags((row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                      ~Qt::ItemIsDropEnabled);
        row->setCheckState(kColSelect, ticked.contains(QString::number(n)) ? Qt::Checked : Qt::Unchecked);
        row->setText(kColDatabase, DefaultQSLManagerTemplate(n, 2, SettingsIni(), ProgramValues()));
        row->setText(kColDescription, DefaultQSLManagerTemplate(n, 3, SettingsIni(), ProgramValues()));
        row->setText(kColId, QString::number(n));
    }
    TemplateList->header()->resizeSections(QHeaderView::ResizeToContents);
    UpButton = new QPushButton(S("Up"), SourcesPanel);
    UpButton->setObjectName(S("UpButton"));
    UpButton->setAutoDefault(false);
    DownButton = new QPushButton(S("Down"), SourcesPanel);
    DownButton->setObjectName(S("DownButton"));
    DownButton->setAutoDefault(false);
    connect(UpButton, &QPushButton::clicked, this, [this] { MoveTemplate(-1); });
    connect(DownButton, &QPushButton::clicked, this, [this] { MoveTemplate(1); });
    auto *moves = new QVBoxLayout;
    moves->addWidget(UpButton);
    moves->addWidget(DownButton);
    moves->addStretch();
    auto *templatesRow = new QHBoxLayout;
    templatesRow->addWidget(TemplateList, 1);
    templatesRow->addLayout(moves);

    ProxyEdit = new QLineEdit(ini.ReadString(S("Internet"), S("Proxy")), SourcesPanel);
    ProxyEdit->setObjectName(S("ProxyEdit"));
    ProxyPortEdit = new QLineEdit(ini.ReadString(S("Internet"), S("ProxyPort")), SourcesPanel);
    ProxyPortEdit->setObjectName(S("ProxyPortEdit"));
    GoListPasswordEdit = new QLineEdit(GoListPassword(), SourcesPanel);
    GoListPasswordEdit->setObjectName(S("GoListPasswordEdit"));
    GoListPasswordEdit->setEchoMode(QLineEdit::Password);
    auto *net = new QFormLayout;
    net->addRow(S("Proxy:"), ProxyEdit);
    net->addRow(S("Proxy-Port:"), ProxyPortEdit);
    net->addRow(S("Password for GOList Account:"), GoListPasswordEdit);

    auto *panel = new QVBoxLayout(SourcesPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(files);
    panel->addWidget(InternetCheck);
    panel->addLayout(templatesRow);
    panel->addLayout(net);
    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(NoneCheck);
    layout->addWidget(SourcesPanel);

    const auto has = [&words](const char *word) { return words.contains(S(word)); };
    RACBCheck->setChecked(has("RACB"));
    MGRLSCheck->setChecked(has("MGRLS"));
    GoListCheck->setChecked(has("GOLIST"));
    InternetCheck->setChecked(has("INTERNET"));
    NoneCheck->setChecked(types == QLatin1String("NONE"));
    RACBFileEdit->setText(ini.ReadString(kSection, S("RACB")));
    MGRLSFileEdit->setText(ini.ReadString(kSection, S("MGRLS")));
    GoListFileEdit->setText(ini.ReadString(kSection, S("GOLIST")));
    // Proposes the file in the callbook CD folder only when RACB is in use, that folder is set and
    // no path is stored, so a path of the operator's own is kept.
    if (RACBCheck->isChecked() && !cdFolder.isEmpty() && RACBFileEdit->text().isEmpty())
        RACBFileEdit->setText(QDir(cdFolder).filePath(S("data/qslmgr.dat")));
    // Set by hand, because the toggled signal is connected below, after the initial ticks, and so
    // hasn't fired for them.
    SourcesPanel->setVisible(!NoneCheck->isChecked());
    connect(NoneCheck, &QCheckBox::toggled, this, [this](bool on) {
        SourcesPanel->setVisible(!on);
        adjustSize();
    });
}

void TQSLMOptiondialog::MoveTemplate(int step)
{
    QTreeWidgetItem *item = TemplateList->currentItem();
    if (!item)
        return;
    const int from = TemplateList->indexOfTopLevelItem(item);
    const int to = from + step;
    if (to < 0 || to >= TemplateList->topLevelItemCount())
        return;
    // takeTopLevelItem() gives up the item without deleting it and insertTopLevelItem() takes it
    // back. The target index is right for the shortened list too: in A, B, C moving A down leaves
    // B, C, and inserting at 1 gives B, A, C.
    TemplateList->takeTopLevelItem(from);
    TemplateList->insertTopLevelItem(to, item);
    TemplateList->setCurrentItem(item);
}

// Source words other than RACB and GOLIST fall through to the MGRLS field and filter, so a new
// source needs its own branch in both choices.
void TQSLMOptiondialog::Browse(const QString &source)
{
    QLineEdit *edit = source == QLatin1String("RACB")     ? RACBFileEdit
                      : source == QLatin1String("GOLIST") ? GoListFileEdit
                                                          : MGRLSFileEdit;
    // Qt's filter form; file names match without regard to case
    const QString pattern = source == QLatin1String("RACB")     ? S(" (*.Dat *.dat *.DAT)")
                            : source == QLatin1String("GOLIST") ? S(" (*.OVL *.ovl)")
                                                                : S(" (*.DBF *.dbf)");
    const QString title = source + S(":") + TranslateText(S("QSLMGRFILE"));
    const QString chosen = ChooseFileName(this, edit->text(), source + pattern, false, title);
    if (!chosen.isEmpty() && chosen != edit->text() && QFileInfo(chosen).isFile())
        edit->setText(chosen);
}

// Walks the rows from top to bottom, so moving a row changes its place in the list. With rows 3,
// 1, 2 and the last one unticked the result is "3,1,"; with no ticks it is empty.
QString TQSLMOptiondialog::TickedTemplates() const
{
    QString list;
    for (int i = 0; i < TemplateList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = TemplateList->topLevelItem(i);
        if (row->checkState(kColSelect) == Qt::Checked)
            list += row->text(kColId) + QLatin1Char(',');
    }
    return list;
}

// Returning without the base call keeps the dialog open, so the operator can correct a path after
// answering No.
void TQSLMOptiondialog::accept()
{
    if (!NoneCheck->isChecked()) {
        const std::pair<QCheckBox *, QLineEdit *> files[] = {
            {RACBCheck, RACBFileEdit}, {GoListCheck, GoListFileEdit}, {MGRLSCheck, MGRLSFileEdit}};
        // Runs parallel to files above; both must keep the same order, or the question would name
        // the wrong source.
        const char *names[] = {"RACB", "GOLIST", "MGRLS"};
        for (int i = 0; i < 3; ++i) {
            if (!files[i].first->isChecked() || QFileInfo(files[i].second->text()).isFile())
                continue;
            TMessageBoxRequest box;
            box.icon = TMsgBox::Warning;
            box.text = S(names[i]) + S(": ") + TranslateText(S("NOMGRFILE"));
            box.buttons = TMsgBox::Yes | TMsgBox::No;
            box.defaultButton = TMsgBox::No;
            if (ShowMessageBox(this, box) != TMsgBox::Yes)
                return;
            // One Yes covers the remaining sources as well, so they aren't asked about.
            break;
        }
    }
    WriteSettings();
    TBtnBottomDlg::accept();
}

void TQSLMOptiondialog::WriteSettings()
{
    TTNKINI &ini = SettingsIni();
    QString types;
    if (NoneCheck->isChecked()) {
        types = S("NONE");
    } else {
        // The words carry their own commas, so two ticks give "RACB,INTERNET,". With no tick the
        // value is empty, which ShowQSLManagerWindow() treats like NONE.
        const std::pair<QCheckBox *, const char *> boxes[] = {{RACBCheck, "RACB,"},
                                                              {MGRLSCheck, "MGRLS,"},
                                                              {GoListCheck, "GOLIST,"},
                                                              {InternetCheck, "INTERNET,"}};
        for (const auto &[box, word] : boxes)
            if (box->isChecked())
                types += S(word);
    }
    ini.WriteString(kSection, S("QSLMGRType"), types);
    const std::pair<const char *, QLineEdit *> files[] = {
        {"RACB", RACBFileEdit}, {"MGRLS", MGRLSFileEdit}, {"GOLIST", GoListFileEdit}};
    // An empty field writes nothing, so the path stored before stays; the template list below is
    // handled the same way.
    for (const auto &[key, edit] : files)
        if (!edit->text().isEmpty())
            ini.WriteString(kSection, S(key), edit->text());
    const QString templates = TickedTemplates();
    if (!templates.isEmpty())
        ini.WriteString(kSection, S("INTERNET"), templates);
    ini.WriteString(S("Internet"), S("Proxy"), ProxyEdit->text());
    ini.WriteString(S("Internet"), S("ProxyPort"), ProxyPortEdit->text());
    // the password goes to the key store; a copy an older version left in the settings file goes
    if (SecretStore().Write(TSecretStore::KeyOf(kSection, S("GOLISTPW")), GoListPasswordEdit->text()))
        ini.DeleteKey(kSection, S("GOLISTPW"));
}

int ShowQSLManagerOptions()
{
    if (RunningDialog())
        return QDialog::Rejected;
    TQSLMOptiondialog dialog;
    RunningDialog() = &dialog;
    const int result = ExecModalDialog(dialog);
    // The local dialog is still alive here, so the pointer is cleared by hand; if an exception
    // left the function, QPointer would clear it as the dialog is destroyed.
    RunningDialog() = nullptr;
    return result;
}
