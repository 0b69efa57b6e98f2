/*
 * Supplies the import wizards for text files, database tables and version 3 logs, with the extra
 * pages that the version 3 import needs. A controller chooses the converter and, where the base's
 * default pages do not fit, the list of pages. The version 3 pages work alike: FormActivate fills
 * the controls from the controller's stored values, and FormCloseQuery writes them back to the
 * store and into the converter. The store thus supplies the next proposals, while the converter
 * carries the settings into the import.
 */
#include "convert/ui/text_table_v3_wizards.h"

#include "convert/conv_util.h"
#include "convert/table_converter.h"
#include "convert/text_converter.h"
#include "convert/v3_converter.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kHelpTopic = QString::fromUtf8(tnk::help::ImportQSOs);
const QString kDOSHelpTopic = tnk::help::At(tnk::help::ImportQSOs, "DOSVersion");

// C:/LOG/QSO.DXD gives C:/LOG. An empty name stays empty, and the pages test for that before they
// build a path on it.
QString DirectoryOf(const QString &fileName)
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

} // namespace

TConvTextWizardController::TConvTextWizardController() : TConvWizardController(std::make_unique<TConvASCI>())
{
}

TConvDBWizardController::TConvDBWizardController() : TConvWizardController(std::make_unique<TConvDBase>()) {}

// The order of the pages carries data: the special-country and notes pages propose paths beside
// InputFile, so the input file comes before them, and the options page looks at the assignment
// file, so it follows the field assignment. The factories are plain function pointers, so these
// lambdas cannot capture anything.
TConv3WizardController::TConv3WizardController()
    : TConvWizardController(std::make_unique<TConvV3>(),
                            {[]() -> TWizardForm * { return new TWizardConvOpenFile; },
                             []() -> TWizardForm * { return new TWizardConvOpenSpez; },
                             []() -> TWizardForm * { return new TWizardV3ConvOpenNote; },
                             []() -> TWizardForm * { return new TWizardConvOpenFld; },
                             []() -> TWizardForm * { return new TWizardV3ConvOpenOption; },
                             []() -> TWizardForm * { return new TWizardv3Finish; }})
{
}

// ---- special-country file ---------------------------------------------------------------------------

TWizardConvOpenSpez::TWizardConvOpenSpez(QWidget *parent)
    : TConvWizardPage(parent), FileEdit(new QLineEdit(Content())), BrowseBtn(new QToolButton(Content()))
{
    setObjectName(QStringLiteral("WizardConvOpenSpez"));
    setWindowTitle(QStringLiteral("OSO's importieren : TARNSPEZ Datei"));
    SetHelpKeyword(kHelpTopic);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    PathLayout(QStringLiteral("Bitte wählen Sie die zu diesem Log gehörende TARNSPEZ-Datei"),
               QStringLiteral("Name der Input Datei:"), FileEdit, BrowseBtn)
        ->setRowStretch(2, 1);
    connect(BrowseBtn, &QToolButton::clicked, this, [this] {
        const QString file =
            ChooseFileName(this, FileEdit->text(), QStringLiteral("TARNSPEZ.DXD (*.DXD *.dxd)"), false,
                           TranslateText(QStringLiteral("TARNWICK Version 3 TARNSPEZ Datei")));
        if (!file.isEmpty())
            FileEdit->setText(file);
    });
}

// A stored name wins. Otherwise the file is expected beside the input file: C:/LOG/QSO.DXD leads
// to C:/LOG/TARNSPEZ.DXD, and without an input file just the bare name is proposed.
void TWizardConvOpenSpez::FormActivate()
{
    setWindowTitle(TranslateText(QStringLiteral("TARNWICK Version 3 TARNSPEZ Datei")));
    QString file = Controller ? Controller->GetValue(QStringLiteral("SpezFile")) : QString();
    if (file.isEmpty() && Controller) {
        const QString dir = DirectoryOf(Controller->GetValue(QStringLiteral("InputFile")));
        file = dir.isEmpty() ? QStringLiteral("TARNSPEZ.DXD")
                             : QDir(dir).filePath(QStringLiteral("TARNSPEZ.DXD"));
    }
    FileEdit->setText(file);
}

// Never holds the operator on the page. The name is stored whatever the result and even if the
// file is missing, so it is there again when the page is next shown.
bool TWizardConvOpenSpez::FormCloseQuery(int result)
{
    QString name = FileEdit->text();
    // Windows puts double quotes around a path that is copied as text; they cannot be part of a
    // file name there and would make the isFile test fail.
    name.remove(u'"');
    FileEdit->setText(name);
    // Without the file the import goes on without special-country data: the operator is only told.
    if (result == wrOK && !QFileInfo(name).isFile())
        ShowErrorMessage(FormatPattern(TranslateText(QStringLiteral("Die Datei %s existiert nicht")), {name}),
                         this);
    if (Controller)
        Controller->SetValue(QStringLiteral("SpezFile"), name);
    // The cast gives null for another kind of converter and also when the controller no longer
    // holds one; the name then goes to the store only.
    if (auto *v3 = dynamic_cast<TConvV3 *>(Converter()))
        v3->SpezFile = name;
    return true;
}

// ---- notes directory --------------------------------------------------------------------------------

TWizardV3ConvOpenNote::TWizardV3ConvOpenNote(QWidget *parent)
    : TConvWizardPage(parent), DirEdit(new QLineEdit(Content())), BrowseBtn(new QToolButton(Content())),
      FileCountLabel(new QLabel(Content()))
{
    setObjectName(QStringLiteral("WizardV3ConvOpenNote"));
    setWindowTitle(QStringLiteral("Version 3 Verzeichnis mir Bemerkungs-Dateien (Notes)"));
    SetHelpKeyword(kDOSHelpTopic);
    DirEdit->setObjectName(QStringLiteral("DirEdit"));
    FileCountLabel->setObjectName(QStringLiteral("FileCountLabel"));
    QGridLayout *layout =
        PathLayout(QStringLiteral("Bitte wählen Sie das Verzeichnis, welches die Bemerkungs-Dateien (Notes) "
                                  "enthält."),
                   QStringLiteral("Verzeichnis:"), DirEdit, BrowseBtn);
    layout->addWidget(FileCountLabel, 2, 1);
    layout->setRowStretch(3, 1);
    connect(BrowseBtn, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), DirEdit->text());
        if (!dir.isEmpty())
            DirEdit->setText(dir);
    });
    // Recounts at each change of the text, so the operator sees at once whether the directory
    // holds notes. A file is listed once even if several of the patterns match it, and a directory
    // that does not exist gives 0.
    connect(DirEdit, &QLineEdit::textChanged, this, [this](const QString &dir) {
        const QStringList notes = QDir(dir).entryList(
            {QStringLiteral("*.NOT"), QStringLiteral("*.not"), QStringLiteral("*.Not")}, QDir::Files);
        FileCountLabel->setText(QStringLiteral("*.NOT: %1").arg(notes.size()));
    });
}

// A stored directory counts only while it still exists; otherwise Note beside the input file is
// proposed, without a test whether it is there. With no input file known, the stored text is shown
// as it is.
void TWizardV3ConvOpenNote::FormActivate()
{
    QString dir = Controller ? Controller->GetValue(QStringLiteral("NoteDir")) : QString();
    if ((dir.isEmpty() || !QFileInfo(dir).isDir()) && Controller) {
        const QString input = DirectoryOf(Controller->GetValue(QStringLiteral("InputFile")));
        if (!input.isEmpty())
            dir = QDir(input).filePath(QStringLiteral("Note"));
    }
    DirEdit->setText(dir);
}

// The result is ignored, so the directory is taken over whichever way the page is left. The store
// gets the whole path, the converter at most 255 characters of it.
bool TWizardV3ConvOpenNote::FormCloseQuery(int)
{
    const QString dir = DirEdit->text().trimmed();
    if (Controller)
        Controller->SetValue(QStringLiteral("NoteDir"), dir);
    if (auto *v3 = dynamic_cast<TConvV3 *>(Converter())) {
        v3->NoteDir = CutText(dir, 255);
        // Gets no path as an argument, so NoteDir has to be set before this call.
        v3->ListNoteFiles();
    }
    return true;
}

// ---- options ----------------------------------------------------------------------------------------

TWizardV3ConvOpenOption::TWizardV3ConvOpenOption(QWidget *parent) : TConvWizardPage(parent)
{
    setObjectName(QStringLiteral("WizardV3ConvOpenOption"));
    setWindowTitle(QStringLiteral("OSO's importieren :  Sepezial-Optionen"));
    SetHelpKeyword(kDOSHelpTopic);
    auto *group = new QGroupBox(QStringLiteral("Format des Name_QTH Feldes"), Content());
    auto *groupLayout = new QVBoxLayout(group);
    NameQTHRadio = new QRadioButton(QStringLiteral("Name und QTH"), group);
    NameQTHRadio->setObjectName(QStringLiteral("NameQTHRadio"));
    NameRadio = new QRadioButton(QStringLiteral("nur Name"), group);
    NameRadio->setObjectName(QStringLiteral("NameRadio"));
    QTHRadio = new QRadioButton(QStringLiteral("nur QTH"), group);
    QTHRadio->setObjectName(QStringLiteral("QTHRadio"));
    NoneRadio = new QRadioButton(QStringLiteral("nicht übernehmen"), group);
    NoneRadio->setObjectName(QStringLiteral("NoneRadio"));
    // Radio buttons with the same parent exclude each other, so FormActivate needs to check just
    // one and FormCloseQuery finds at most one checked.
    for (QRadioButton *radio : {NameQTHRadio, NameRadio, QTHRadio, NoneRadio})
        groupLayout->addWidget(radio);
    SepEdit = new QLineEdit(Content());
    SepEdit->setObjectName(QStringLiteral("SepEdit"));
    SepEdit->setToolTip(QStringLiteral("Zeichen, welches den Namen vom QTH trennt im Name_QTH Feld"));
    USACheck = new QCheckBox(QStringLiteral("Spez-Feld für USA in Region Feld kopieren"), Content());
    USACheck->setObjectName(QStringLiteral("USACheck"));
    USACheck->setToolTip(QStringLiteral(
        "Falls es in QSO mit einer US Station ist, soll das Spezial-Feld ins Region-Feld kopiert werden"));
    SubCheck = new QCheckBox(QStringLiteral("Spez-Feld in Sub-Region Feld kopieren"), Content());
    SubCheck->setObjectName(QStringLiteral("SubCheck"));
    SubCheck->setToolTip(QStringLiteral("Spezial Feldinhalt soll ins Sub-Region Feld kopiert werden"));
    auto *layout = new QGridLayout(Content());
    layout->addWidget(
        WrappedLabel(
            QStringLiteral("Bitte geben sie an wie das QTH / Namen- und das SPEZ -Feld genutzt sind."),
            Content()),
        0, 0, 1, 2);
    layout->addWidget(group, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Trennzeichen Name / QTH:"), Content()), 2, 0);
    layout->addWidget(SepEdit, 2, 1);
    layout->addWidget(USACheck, 3, 0, 1, 2);
    layout->addWidget(SubCheck, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);
}

// Null when the converter is of another kind or was already taken from the controller; both
// callers then leave everything unchanged.
TConvV3 *TWizardV3ConvOpenOption::V3() const
{
    return dynamic_cast<TConvV3 *>(Converter());
}

// The options come from one of two places: with an assignment file loaded, the converter's present
// values stand; without one, the stored values of an earlier run are put into the converter first.
// The controls are then set from the converter, so both cases end alike.
void TWizardV3ConvOpenOption::FormActivate()
{
    TConvV3 *v3 = V3();
    if (!v3 || !Controller)
        return;
    QString separators;
    if (!GetConvUtil().AssignmentFileName().isEmpty()) {
        // The assignment file set the options.
        separators = v3->Separators.left(80);
    } else {
        // An empty value means that nothing was stored and gives the default; otherwise only a
        // leading 1 means on. For FirstName, an empty value gives true and 0 gives false.
        const auto on = [this](const char *name, bool absent) {
            const QString value = Controller->GetValue(QString::fromLatin1(name));
            return value.isEmpty() ? absent : value.startsWith(u'1');
        };
        v3->FirstName = on("FirstName", true);
        v3->HaveQTH = on("HaveQTH", true);
        v3->SpeztoSub = on("SPEZinSub", false);
        v3->UStoRegion = on("SPEZUSA", false);
        separators = Controller->GetValue(QStringLiteral("SPezChar"));
    }
    // Reached with an empty text when the assignment file names no separators: the stored ones are
    // tried next, then the built-in slash, blank, semicolon and comma.
    if (separators.isEmpty())
        separators = Controller->GetValue(QStringLiteral("SPezChar"));
    if (separators.isEmpty())
        separators = QStringLiteral("/ ;,");
    separators.replace(QChar(254), u' ');
    // The two flags make four cases: both on is name and QTH, one on is that part alone, both off
    // is not taken over. The first case has to be tested first, since FirstName alone is also true
    // there.
    QRadioButton *choice = v3->FirstName && v3->HaveQTH ? NameQTHRadio
                           : v3->FirstName              ? NameRadio
                           : v3->HaveQTH                ? QTHRadio
                                                        : NoneRadio;
    choice->setChecked(true);
    SepEdit->setText(separators);
    USACheck->setChecked(v3->UStoRegion);
    SubCheck->setChecked(v3->SpeztoSub);
}

// Turns the one choice back into the two flags: "nur Name" gives FirstName 1 and HaveQTH 0, "nicht
// übernehmen" gives 0 for both. The flags are stored as 1 or 0, the form that FormActivate reads.
bool TWizardV3ConvOpenOption::FormCloseQuery(int)
{
    TConvV3 *v3 = V3();
    if (!v3 || !Controller)
        return true;
    v3->FirstName = NameRadio->isChecked() || NameQTHRadio->isChecked();
    v3->HaveQTH = QTHRadio->isChecked() || NameQTHRadio->isChecked();
    v3->UStoRegion = USACheck->isChecked();
    v3->SpeztoSub = SubCheck->isChecked();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    Controller->SetValue(QStringLiteral("FirstName"), flag(v3->FirstName));
    Controller->SetValue(QStringLiteral("HaveQTH"), flag(v3->HaveQTH));
    Controller->SetValue(QStringLiteral("SPEZinSub"), flag(v3->SpeztoSub));
    Controller->SetValue(QStringLiteral("SPEZUSA"), flag(v3->UStoRegion));
    // The store trims its values: a blank separator is kept as the character of code 254.
    QString stored = SepEdit->text();
    stored.replace(u' ', QChar(254));
    Controller->SetValue(QStringLiteral("SPezChar"), stored);
    // Starts from nothing, so no separator from the assignment file or an earlier visit remains
    // beside the new ones. The converter gets the text of the edit with real blanks, not the
    // stored form.
    v3->Separators.clear();
    v3->SetSeparators(SepEdit->text());
    return true;
}

// ---- menu commands ----------------------------------------------------------------------------------

void RunTextImportWizard()
{
    TConvTextWizardController wizard;
    wizard.Run(0);
}

void RunDBImportWizard()
{
    TConvDBWizardController wizard;
    wizard.Run(0);
}

void RunV3ImportWizard()
{
    TConv3WizardController wizard;
    wizard.Run(0);
}
