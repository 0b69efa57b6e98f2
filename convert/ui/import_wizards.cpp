#include "convert/ui/import_wizards.h"

#include "convert/adif_reader.h"
#include "convert/conv_data.h"
#include "convert/conv_util.h"
#include "convert/ui/import_window.h"
#include "core/base/connection_string_text.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kImportHelpTopic = QString::fromUtf8(tnk::help::ImportQSOs);

void ShowPageError(QWidget *page, const QString &pattern, const QString &name)
{
    ShowErrorMessage(FormatPattern(TranslateText(pattern), {name}), page);
}

} // namespace

// ---- controllers ----------------------------------------------------------------------------------

TConvWizardController::TConvWizardController(std::unique_ptr<TConvData> converter,
                                             std::vector<TPageFactory> pages)
    : m_converter(std::move(converter)), m_pages(std::move(pages))
{
    if (m_pages.empty())
        m_pages = {[]() -> TWizardForm * { return new TWizardConvOpenFile; },
                   []() -> TWizardForm * { return new TWizardConvOpenFld; },
                   []() -> TWizardForm * { return new TWizardv3Finish; }};
}

TConvWizardController::~TConvWizardController()
{
    // After Finish the converter belongs to the import window; after Cancel it goes with the wizard.
    ReleasePage();
    m_converter.reset();
}

void TConvWizardController::CreatePage(int index)
{
    TAbstractWizardCtrl::CreatePage(index);
    if (index >= 0 && index < int(m_pages.size()))
        Page = m_pages[size_t(index)]();
}

TConvAdifWizardController::TConvAdifWizardController() : TConvWizardController(std::make_unique<TConvADIF>())
{
}

TConvData *TConvWizardPage::Converter() const
{
    return ConvController() ? ConvController()->Converter() : nullptr;
}

QLabel *TConvWizardPage::WrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QGridLayout *TConvWizardPage::PathLayout(const QString &explanation, const QString &caption, QLineEdit *edit,
                                         QToolButton *browse)
{
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    browse->setText(QStringLiteral("..."));
    auto *layout = new QGridLayout(Content());
    layout->addWidget(WrappedLabel(explanation, Content()), 0, 0, 1, 3);
    layout->addWidget(new QLabel(caption, Content()), 1, 0);
    layout->addWidget(edit, 1, 1);
    layout->addWidget(browse, 1, 2);
    return layout;
}

// ---- input file -----------------------------------------------------------------------------------

TWizardConvOpenFile::TWizardConvOpenFile(QWidget *parent)
    : TConvWizardPage(parent), FileEdit(new QLineEdit(Content())), BrowseBtn(new QToolButton(Content()))
{
    setObjectName(QStringLiteral("WizardConvOpenFile"));
    setWindowTitle(QStringLiteral("OSO's importieren : Input Datei"));
    SetHelpKeyword(kImportHelpTopic);
    BackBtn()->hide();
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    BrowseBtn->setToolTip(QStringLiteral("Datei Suchen...."));
    PathLayout(QStringLiteral("Bitte geben Sie den Namen der Datei ein, welche die zu importierenden QSO's "
                              "enthält."),
               QStringLiteral("Name der Input Datei:"), FileEdit, BrowseBtn)
        ->setRowStretch(2, 1);
    connect(BrowseBtn, &QToolButton::clicked, this, &TWizardConvOpenFile::Browse);
}

void TWizardConvOpenFile::FormActivate()
{
    if (TConvData *converter = Converter())
        setWindowTitle(converter->GetTitle());
    FileEdit->setText(Controller ? Controller->GetValue(QStringLiteral("InputFile")) : QString());
    // The operator starts by naming the file, not by going on.
    FileEdit->setFocus();
}

void TWizardConvOpenFile::Browse()
{
    TConvData *converter = Converter();
    const QString filter = converter ? converter->GetFileCaption() : QString();
    const QString title = converter ? converter->GetOptionTitle() : QString();
    const QString file = ChooseFileName(this, FileEdit->text(), filter, false, title);
    if (!file.isEmpty())
        FileEdit->setText(file);
}

bool TWizardConvOpenFile::ValidateName()
{
    QString name = FileEdit->text();
    name.remove(u'"');
    name = name.trimmed();
    FileEdit->setText(name);
    const QFileInfo info(name);
    // dBase and Paradox tables keep the old short names.
    if (info.suffix().left(3).startsWith(QLatin1String("DB"), Qt::CaseInsensitive) &&
        info.completeBaseName().size() > 8) {
        ShowPageError(
            this,
            QStringLiteral("Der Dateiname %s ist zu lang ! Er darf nur 8 Charakter lang sein. Bitte geben "
                           "Sie der Datei einen entsprechenden Namen"),
            info.fileName());
        return false;
    }
    if (name.isEmpty() || !info.isFile()) {
        ShowPageError(this, QStringLiteral("Die Datei %s existiert nicht"), name);
        return false;
    }
    return true;
}

bool TWizardConvOpenFile::FormCloseQuery(int result)
{
    const bool valid = result == wrCancel || result == wrAbort || ValidateName();
    if (!valid)
        return false;
    if (Controller)
        Controller->SetValue(QStringLiteral("InputFile"), FileEdit->text());
    if (TConvData *converter = Converter())
        converter->InputFile = CutText(FileEdit->text(), 100);
    return true;
}

// ---- field assignment -----------------------------------------------------------------------------

TWizardConvOpenFld::TWizardConvOpenFld(QWidget *parent)
    : TConvWizardPage(parent), CreateBtn(new QPushButton(QStringLiteral("Erstellen"), Content())),
      LoadBtn(new QPushButton(QStringLiteral("Laden"), Content()))
{
    setObjectName(QStringLiteral("WizardConvOpenFld"));
    setWindowTitle(QStringLiteral("OSO's importieren : Zuordnungsinformationen"));
    SetHelpKeyword(kImportHelpTopic);
    CreateBtn->setObjectName(QStringLiteral("CreateBtn"));
    LoadBtn->setObjectName(QStringLiteral("LoadBtn"));
    auto *layout = new QGridLayout(Content());
    layout->addWidget(
        WrappedLabel(
            QStringLiteral("Sie können nun eine bestehend Feld-Zuordnungs-Datei laden, eine erstellen oder "
                           "einfach mit der Konversion beginnen. Werden Zuordnungsinformationen benötigt, "
                           "so wird die Konversion unterbrochen und die Zuordnungsinformationen "
                           "verlangt."),
            Content()),
        0, 0, 1, 3);
    layout->addWidget(CreateBtn, 1, 0);
    layout->addWidget(LoadBtn, 1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
    connect(CreateBtn, &QPushButton::clicked, this, &TWizardConvOpenFld::CreateBtnClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TWizardConvOpenFld::LoadBtnClick);
}

void TWizardConvOpenFld::LoadBtnClick()
{
    QString file =
        ChooseFileName(this, Controller ? Controller->GetValue(QStringLiteral("FldFile")) : QString(),
                       QStringLiteral("Feld-Zuordnungs-Datei (*.Fld *.FLD)"), false, QString(), QString(),
                       QStringLiteral("FLD"));
    file.remove(u'"');
    if (file.isEmpty())
        return;
    if (Controller)
        Controller->SetValue(QStringLiteral("FldFile"), file);
    if (!QFileInfo(file).isFile()) {
        ShowPageError(this, QStringLiteral("Die Datei %s existiert nicht"), file);
        return;
    }
    try {
        GetConvUtil().LoadAssignment(file);
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
    }
}

void TWizardConvOpenFld::CreateBtnClick()
{
    // Asked for by the operator, whatever an earlier run's cancel left behind.
    TTNKConvUtil &util = GetConvUtil();
    util.Cancel = false;
    // A name is asked about once; the button's empty name is asked each time it is pressed.
    util.Fields.removeIf([](const QString &entry) { return entry.section(u'=', 0, 0).trimmed().isEmpty(); });
    util.AssignField(QString());
    if (Controller)
        Controller->SetValue(QStringLiteral("FldFile"), GetConvUtil().AssignmentFileName());
}

bool TWizardConvOpenFld::FormCloseQuery(int result)
{
    if (result == wrOK && Controller)
        Controller->SetValue(QStringLiteral("FldFile"), GetConvUtil().AssignmentFileName());
    return true;
}

// ---- finish ---------------------------------------------------------------------------------------

TWizardv3Finish::TWizardv3Finish(QWidget *parent)
    : TConvWizardPage(parent), KindLabel(new QLabel(Content())), DatabaseLabel(new QLabel(Content())),
      InputLabel(new QLabel(Content())), FldLabel(new QLabel(Content()))
{
    setObjectName(QStringLiteral("Wizardv3Finish"));
    setWindowTitle(QStringLiteral("OSO's importieren : Konversionangaben"));
    SetHelpKeyword(tnk::help::At(tnk::help::ImportQSOs, "DOSVersion"));
    FwdBtn()->setText(QStringLiteral("&Fertigstellen"));
    KindLabel->setObjectName(QStringLiteral("KindLabel"));
    DatabaseLabel->setObjectName(QStringLiteral("DatabaseLabel"));
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    FldLabel->setObjectName(QStringLiteral("FldLabel"));
    auto *layout = new QGridLayout(Content());
    layout->addWidget(
        WrappedLabel(QStringLiteral("Um den Import der QSO's zu starten 'Fertigstellen' drücken. Der "
                                    "Import erfolg mit folgenden Einstellungen :"),
                     Content()),
        0, 0, 1, 2);
    const std::pair<const char *, QLabel *> rows[] = {{"Art Import-Funktion:", KindLabel},
                                                      {"Datenbank:", DatabaseLabel},
                                                      {"Name der Input Datei:", InputLabel},
                                                      {"Feld-Zuordnungs-Datei ", FldLabel}};
    int row = 1;
    for (const auto &[caption, label] : rows) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption), Content()), row, 0);
        layout->addWidget(label, row++, 1);
    }
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(row, 1);
}

void TWizardv3Finish::FormActivate()
{
    DatabaseLabel->setText(
        GetConnStrValue(QStringLiteral("Data Source"), LogDBState().LogDBConnectionString));
    FldLabel->setText(Controller ? Controller->GetValue(QStringLiteral("FldFile")) : QString());
    InputLabel->setText(Controller ? Controller->GetValue(QStringLiteral("InputFile")) : QString());
    KindLabel->setText(Converter() ? Converter()->GetTitle() : QString());
}

bool TWizardv3Finish::FormCloseQuery(int result)
{
    if (result != wrYes || !ConvController())
        return true;
    std::unique_ptr<TConvData> converter = ConvController()->TakeConverter();
    if (converter)
        StartImport(std::move(converter));
    return true;
}

void RunAdifImportWizard()
{
    TConvAdifWizardController wizard;
    wizard.Run(0);
}
