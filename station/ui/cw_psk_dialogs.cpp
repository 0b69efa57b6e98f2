/*
 * Two modal dialogs that tie outside digital-mode programs to the station's settings. In the
 * first, every folder change goes through SetFolder, which accepts a folder only if the program's
 * EXE is found there, saves the old settings text and loads the new one; m_currentDir, empty when
 * there is no valid folder, decides whether anything may be saved. The second works on the shared
 * PSKExchange flags and the "PSK" entry of the settings, and takes its preset from a static
 * integer that must be set before the dialog is built. Many choices are stored as they are made,
 * not only on OK.
 */
#include "station/ui/cw_psk_dialogs.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/outside/dde_link.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/windows_program_note.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile_file.h"
#include "station/logging.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// Section whose "PSK" key holds the name of the chosen PSK program; both dialogs write it.
const QString kCommon = QStringLiteral("COMMON");

// A dictionary text with the program's name: the translation's "%s" take the values; the native
// text names CWType where the program's name belongs.
QString withProgram(const QString &key, const QStringList &values, const QString &program)
{
    // The values are used only when the translated text has a "%s"; otherwise they are ignored and
    // program alone fills the text.
    const QString text = TranslateText(key);
    if (text.contains(QLatin1String("%s")))
        return FormatPattern(text, values);
    // Both replacements are case-sensitive, so the capitals of the text survive: for TrueTTY,
    // "CWType Directory:" becomes "TrueTTY Directory:", while a "CWTYPE" would become "TRUETTY".
    QString t = text;
    t.replace(QLatin1String("CWTYPE"), program.toUpper());
    t.replace(QLatin1String("CWType"), program);
    return t;
}

// Compares text only, ignoring case. Both sides must already have gone through AddBackslash, or
// the same folder with and without its closing separator would count as two.
bool sameFolder(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// CW/RTTY programs

TCWINIT::TCWINIT(int kind, QWidget *parent) : TTNKDialogForm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("CWINIT"));
    switch (kind) {
    case 1:
        m_kindLabel = QStringLiteral("CW-GET");
        m_programName = QStringLiteral("CWGET");
        break;
    case 2:
        m_kindLabel = QStringLiteral("PSK");
        m_programName = QStringLiteral("TrueTTY");
        break;
    default:
        // Any kind other than 1 or 2 is turned into 3, so a call with 7 acts as CWType and the
        // later tests of m_kind in done still hold.
        m_kind = 3;
        m_kindLabel = QStringLiteral("CW");
        m_programName = QStringLiteral("CWType");
        break;
    }
    setWindowTitle(
        withProgram(QStringLiteral("CW-Interface (CWType)"), {m_kindLabel, m_programName}, m_programName));

    auto *layout = new QVBoxLayout(this);
    auto *note = MakeWindowsProgramNote(this);
    layout->addWidget(note);
    // CWGet only writes the exchange file; the keying programs need a link
    ShowWindowsProgramNote(note, m_kind == 1 ? QString() : m_programName);
    auto *folderLabel =
        new QLabel(withProgram(QStringLiteral("CWType Directory:"), {m_programName}, m_programName), this);
    folderLabel->setObjectName(QStringLiteral("DirLabel"));
    layout->addWidget(folderLabel);
    auto *dirRow = new QHBoxLayout;
    m_dirEdit = new QLineEdit(this);
    m_dirEdit->setObjectName(QStringLiteral("DirEdit"));
    auto *dirBtn = new QPushButton(QStringLiteral("..."), this);
    dirBtn->setObjectName(QStringLiteral("DirBtn"));
    dirRow->addWidget(m_dirEdit, 1);
    dirRow->addWidget(dirBtn);
    layout->addLayout(dirRow);
    auto *fileLabel =
        new QLabel(withProgram(QStringLiteral("CWType.INI File. --  Please refer to the documentation "
                                              "of CWType for the syntax of the INI File"),
                               {m_programName, m_programName}, m_programName),
                   this);
    fileLabel->setObjectName(QStringLiteral("FileLabel"));
    fileLabel->setWordWrap(true);
    layout->addWidget(fileLabel);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    layout->addWidget(m_memo, 1);
    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("&Save"), this);
    save->setObjectName(QStringLiteral("SaveBtn"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(520, 420);

    // Filling the memo from loadMemo also fires textChanged; m_loading keeps that from counting as
    // an edit by the operator.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    // Saves without a question, since the click is the answer. Without a folder there is no file
    // to write to.
    connect(save, &QPushButton::clicked, this, [this] {
        if (!m_currentDir.isEmpty())
            SaveMemo(false);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetEscapeButton(cancel);
    connect(dirBtn, &QPushButton::clicked, this, &TCWINIT::browse);
    // editingFinished also comes when the edit merely loses the focus, so an unchanged folder is
    // ignored here and empty text is not treated as a choice.
    connect(m_dirEdit, &QLineEdit::editingFinished, this, [this] {
        if (!sameFolder(AddBackslash(m_dirEdit->text()), m_currentDir) && !m_dirEdit->text().isEmpty())
            SetFolder(m_dirEdit->text());
    });

    // The remembered folder comes first; failing that, a subfolder of the program directory named
    // after the program, such as "CWGET/" for kind 1.
    QString folder;
    if (MainSettingsFileExists(SettingsIni()))
        folder = SettingsIni().ReadString(m_programName, QStringLiteral("CWDIR"));
    if (folder.isEmpty())
        folder = ProgramDir() + m_programName + QLatin1Char('/');
    // The EXE is checked before SetFolder is called, because SetFolder would greet the operator
    // with an error message when the program is not installed. In that case m_currentDir stays
    // empty and browsing starts in the program directory.
    if (!exeFile(AddBackslash(folder)).isEmpty()) {
        m_startFolder = folder;
        SetFolder(folder);
    } else {
        m_startFolder = ProgramDir();
    }
}

TCWINIT::~TCWINIT() = default;

// An empty result means that the folder is not the program's; the constructor and SetFolder both
// rely on this test.
QString TCWINIT::exeFile(const QString &folder) const
{
    return FindFileNoCase(folder, m_programName + QStringLiteral(".EXE"));
}

// Empty when the program has no settings file yet: loadMemo then shows an empty memo and SaveMemo
// writes nothing.
QString TCWINIT::iniFile(const QString &folder) const
{
    return FindFileNoCase(folder, m_programName + QStringLiteral(".INI"));
}

void TCWINIT::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), m_startFolder);
    if (chosen.isEmpty())
        return;
    SetFolder(chosen);
    // Kept even when SetFolder refused the folder, so the next browse starts near the last place
    // looked at.
    m_startFolder = chosen;
}

// Takes either kind of slash. On success the folder becomes m_currentDir and its settings file is
// in the memo; on failure m_currentDir is empty. The edit is rewritten in both cases, so it shows
// the accepted folder or nothing.
void TCWINIT::SetFolder(const QString &chosen)
{
    const QString folder = AddBackslash(QString(chosen).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!exeFile(folder).isEmpty()) {
        // Choosing the current folder again must not reload the memo, as that would drop unsaved
        // edits.
        if (!sameFolder(folder, m_currentDir)) {
            // Must run before m_currentDir changes, because SaveMemo derives the file name from it
            // and would otherwise write the old text into the new folder's file.
            if (!m_currentDir.isEmpty())
                SaveMemo(true);
            if (m_kind == 1) {
                // CWGet hands its QSO data to the logbook through our exchange file.
                QString ini = iniFile(folder);
                // With no settings file present, a name is built so that the exchange entries
                // still have a target.
                if (ini.isEmpty())
                    ini = folder + m_programName + QStringLiteral(".INI");
                // These entries are written before loadMemo reads the file. In the other order the
                // memo would lack them, and saving it would overwrite them with the older text.
                tnk::profile::ProfileFile file(ini);
                const QString exchange = ProgramDir() + QStringLiteral("TNK_CWTYPE.INI");
                file.WriteEntries(QStringLiteral("CwGet"),
                                  {{QStringLiteral("ExternIniFile"), exchange},
                                   {QStringLiteral("ExportIniFile"), exchange},
                                   {QStringLiteral("ExportIniSection"), QStringLiteral("QSO")},
                                   {QStringLiteral("ExternIniSection"), QStringLiteral("TNKQSO")}});
            }
            m_currentDir = folder;
            loadMemo();
        }
        // Also reached for the same folder, where it takes over a spelling that differs only in
        // case.
        m_currentDir = folder;
    } else {
        ShowInfoMessage(withProgram(QStringLiteral("%s does not contain CWTYPE.EXE!"),
                                    {folder, m_programName}, m_programName) +
                            QStringLiteral("\n\n") +
                            TranslateText(QStringLiteral("Please select the correct directory.")),
                        this);
        // The empty folder switches off the Save button's action and the saving in done, which
        // both test for it.
        m_currentDir.clear();
    }
    m_dirEdit->setText(m_currentDir);
}

void TCWINIT::loadMemo()
{
    // Stays set through both clear and setPlainText, since each can fire textChanged.
    m_loading = true;
    m_memo->clear();
    const QString name = iniFile(m_currentDir);
    QFile file(name);
    if (!name.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        // The error state is known only after the conversion to QString in the line above. A lone
        // byte 0xFC, for example, is invalid UTF-8, so the whole file is read again as Latin-1,
        // and SaveMemo writes it back that way.
        m_latin1 = utf8.hasError();
        if (m_latin1)
            text = QString::fromLatin1(bytes);
        // The memo works with plain "\n"; SaveMemo restores the "\r\n".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_memo->setPlainText(text);
    }
    m_loading = false;
    m_modified = false;
}

void TCWINIT::SaveMemo(bool ask)
{
    const QString name = iniFile(m_currentDir);
    // The name is looked up afresh and must exist, so saving replaces a settings file but does not
    // create the first one.
    if (!m_modified || name.isEmpty())
        return;
    if (ask) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Question;
        box.text = FormatPattern(TranslateText(QStringLiteral("%s was modified !")), {name}) +
                   QStringLiteral("\n\n") + TranslateText(QStringLiteral("Do you want to save it ?"));
        box.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
        const auto answer = ShowMessageBox(this, box);
        // A box closed without an answer counts as Cancel. The text stays marked as modified,
        // unlike after No.
        if (answer == TMsgBox::Cancel || answer == TMsgBox::NoButton)
            return;
        if (answer == TMsgBox::No) {
            // The edits are given up, so a later save does not ask about them again.
            m_modified = false;
            return;
        }
    }
    QString text = m_memo->toPlainText();
    // Ends the last line before the line ends are converted: "A=1" is written as "A=1\r\n". The
    // memo's text holds bare "\n" at this point, so no "\r" is doubled.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray bytes = m_latin1 ? text.toLatin1() : text.toUtf8();
    QString error;
    // On failure the operator sees the reason and m_modified stays set, so another save can try
    // again.
    if (!tnk::files::WriteFileWhole(name, bytes, &error)) {
        ShowErrorMessage(name + QStringLiteral(": ") + error, this);
        return;
    }
    m_modified = false;
}

void TCWINIT::showEvent(QShowEvent *event)
{
    LoadFormPos(this);
    TTNKDialogForm::showEvent(event);
}

// OK, Cancel and Escape all end here, so position and folder are kept whatever the result. The
// question about unsaved text comes before the base class closes the dialog.
void TCWINIT::done(int result)
{
    SaveFormPos(this);
    if (!m_currentDir.isEmpty()) {
        SettingsIni().WriteString(m_programName, QStringLiteral("CWDIR"), m_currentDir);
        SaveMemo(true);
        // Kind 1 has no folder in the program values; its folder is kept in the settings file
        // only.
        if (m_kind == 2)
            ProgramValues().TrueTTYProgramFolder = m_currentDir;
        else if (m_kind == 3)
            ProgramValues().CWProgramFolder = m_currentDir;
    }
    // Only OK makes TrueTTY the chosen PSK program; Cancel leaves the earlier choice in place.
    if (result == QDialog::Accepted && m_kind == 2)
        SettingsIni().WriteString(kCommon, QStringLiteral("PSK"), QStringLiteral("TrueTTY"));
    TTNKDialogForm::done(result);
}

bool ShowCWInterfaceDialog(int kind)
{
    TCWINIT dialog(kind, ProgramValues().MainWindowHandle);
    return ExecModalDialog(dialog) == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// PSK programs

int &PSKDialogMode()
{
    static int mode = 0;
    return mode;
}

TPSKSelectDialog::TPSKSelectDialog(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("PSKSelectDialog"));
    setWindowTitle(QStringLiteral("PSK-Interface"));
    auto *layout = new QVBoxLayout(this);
    m_info = new QLabel(TranslateText(QStringLiteral("Please select the PSK-Program")), this);
    m_info->setObjectName(QStringLiteral("InfoLabel"));
    layout->addWidget(m_info);

    m_programButtons = new QWidget(this);
    m_programButtons->setObjectName(QStringLiteral("ProgramButtons"));
    auto *row = new QHBoxLayout(m_programButtons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *hamscope = new QPushButton(QStringLiteral("HamScope"), m_programButtons);
    hamscope->setObjectName(QStringLiteral("HamScopeBtn"));
    auto *mixw = new QPushButton(QStringLiteral("MixW"), m_programButtons);
    mixw->setObjectName(QStringLiteral("MixWBtn"));
    auto *truetty = new QPushButton(QStringLiteral("TrueTTY     "), m_programButtons);
    truetty->setObjectName(QStringLiteral("TrueTTYBtn"));
    row->addWidget(hamscope);
    row->addWidget(mixw);
    row->addWidget(truetty);
    layout->addWidget(m_programButtons);
    m_windowsNote = MakeWindowsProgramNote(this);
    layout->addWidget(m_windowsNote);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("OptionsPanel"));
    auto *form = new QFormLayout(m_options);
    auto *pathRow = new QHBoxLayout;
    m_path = new QLineEdit(m_options);
    m_path->setObjectName(QStringLiteral("PathEdit"));
    auto *browse = new QPushButton(QStringLiteral("durchsuchen..."), m_options);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Programm:"), pathRow);
    m_warn = new QCheckBox(QStringLiteral("Warn if a new Call is entered without saving the current QSO"),
                           m_options);
    m_warn->setObjectName(QStringLiteral("WarnBox"));
    m_setCall = new QCheckBox(QStringLiteral("Set the call in Hamscope from TARNWICK when call is changed"),
                              m_options);
    m_setCall->setObjectName(QStringLiteral("SetCallBox"));
    m_setName = new QCheckBox(QStringLiteral("Set the name in Hamscope from TARNWICK when call is changed"),
                              m_options);
    m_setName->setObjectName(QStringLiteral("SetNameBox"));
    m_getTX = new QCheckBox(QStringLiteral("Get TX-Data from PSK-Program"), m_options);
    m_getTX->setObjectName(QStringLiteral("GetTXBox"));
    for (QCheckBox *b : {m_warn, m_setCall, m_setName, m_getTX})
        form->addRow(b);
    layout->addWidget(m_options);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Creation
    TTNKINI &ini = SettingsIni();
    m_program = ini.ReadString(kCommon, QStringLiteral("PSK"));
    // The boxes are filled before their toggled signals are connected below, so showing the stored
    // flags does not write them back.
    const TPSKExchange &x = ProgramValues().PSKExchange;
    m_setName->setChecked(x.SetName);
    m_setCall->setChecked(x.SetCall);
    m_warn->setChecked(x.WarnforCall);
    m_getTX->setChecked(x.GetTXFromPSK);
    // A preset skips the choice of program: with 2, m_program is "MixW", the path comes from
    // section [MixW] and the program buttons are hidden. Otherwise the options stay hidden until
    // ChooseProgram.
    const int mode = PSKDialogMode();
    if (mode == 1 || mode == 2) {
        m_program = mode == 1 ? QStringLiteral("HamScope") : QStringLiteral("MixW");
        m_path->setText(ini.ReadString(m_program, QStringLiteral("PogramPath")));
        m_programButtons->setVisible(false);
        m_info->setText(TranslateText(QStringLiteral("Please select the Options")));
        setWindowTitle(m_program + QLatin1Char(' ') + TranslateText(QStringLiteral("Options")));
    } else {
        m_options->setVisible(false);
    }
    showRows();
    // Used up here, so a dialog created later without a preset starts with the choice of program.
    PSKDialogMode() = 0;

    connect(hamscope, &QPushButton::clicked, this, [this] { ChooseProgram(QStringLiteral("HamScope")); });
    connect(mixw, &QPushButton::clicked, this, [this] { ChooseProgram(QStringLiteral("MixW")); });
    // Closes with Yes instead of going through accept, so nothing is stored here and the caller
    // can tell TrueTTY from OK.
    connect(truetty, &QPushButton::clicked, this, [this] { done(int(TMsgBox::Yes)); });
    // Ties a box to one flag and one key. Each toggle takes effect at once, and Cancel does not
    // undo it. m_program is read at the moment of the toggle, so the value lands in the section of
    // the program chosen by then.
    auto flag = [this](QCheckBox *box, bool TPSKExchange::*member, const char *key) {
        connect(box, &QCheckBox::toggled, this, [this, member, key](bool on) {
            ProgramValues().PSKExchange.*member = on;
            if (!m_program.isEmpty())
                SettingsIni().WriteBool(m_program, QString::fromLatin1(key), on);
        });
    };
    flag(m_warn, &TPSKExchange::WarnforCall, "WarnforCall");
    flag(m_setCall, &TPSKExchange::SetCall, "SetCall");
    flag(m_setName, &TPSKExchange::SetName, "SetName");
    flag(m_getTX, &TPSKExchange::GetTXFromPSK, "GetTXFromPSK");
    // A browsed path is stored immediately; one typed by hand is stored only in accept.
    connect(browse, &QPushButton::clicked, this, [this] {
        m_path->setText(ChooseFileName(this, m_path->text(), QStringLiteral("EXE Files|*.exe"), false));
        if (!m_program.isEmpty())
            SettingsIni().WriteString(m_program, QStringLiteral("PogramPath"), m_path->text());
    });
    connect(ok, &QPushButton::clicked, this, &TPSKSelectDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetEscapeButton(cancel);
}

TPSKSelectDialog::~TPSKSelectDialog() = default;

// Fits the rows to m_program. It asks isHidden, not isVisible, because the constructor calls it
// before the dialog is on screen, when isVisible would be false even for an options panel that is
// meant to show.
void TPSKSelectDialog::showRows()
{
    // Every name but MixW, the empty one included, gets the two Hamscope rows.
    const bool hamscope = m_program != QLatin1String("MixW");
    m_setCall->setVisible(hamscope);
    m_setName->setVisible(hamscope);
    // both are reached over DDE, which no Windows program answers here
    const bool chosen = !m_options->isHidden() &&
                        (m_program == QLatin1String("HamScope") || m_program == QLatin1String("MixW"));
    ShowWindowsProgramNote(m_windowsNote, chosen ? m_program : QString());
}

// The program buttons stay in view, so the operator may switch again. The choice is stored right
// away and survives Cancel. The path is reloaded for each program, while the check boxes keep
// their state.
void TPSKSelectDialog::ChooseProgram(const QString &name)
{
    // Must come before showRows, which shows the program note only when this panel is not hidden.
    m_options->setVisible(true);
    m_program = name;
    SettingsIni().WriteString(kCommon, QStringLiteral("PSK"), m_program);
    m_path->setText(SettingsIni().ReadString(m_program, QStringLiteral("PogramPath")));
    showRows();
    PSKProgramName() = m_program;
}

void TPSKSelectDialog::accept()
{
    SettingsIni().WriteString(kCommon, QStringLiteral("PSK"), m_program);
    // With no program chosen there is no section to hold the path.
    if (!m_program.isEmpty())
        SettingsIni().WriteString(m_program, QStringLiteral("PogramPath"), m_path->text());
    PSKProgramName() = m_program;
    TTNKDialogForm::accept();
}

int ShowPSKSelectDialog(int mode)
{
    // The preset must be set before the dialog is built, because only the constructor looks at it.
    PSKDialogMode() = mode;
    TPSKSelectDialog dialog(ProgramValues().MainWindowHandle);
    return ExecModalDialog(dialog);
}
