/*
 * Edits the callbook settings and, after OK, makes the running program use them. The constructor
 * builds the widgets and load fills them; until OK the choices live in the widgets and in members
 * such as m_chosenType and m_drives. SyncSelection is the centre: it files the edits under the CD
 * type chosen before, works out the new type and refreshes what depends on it. accept runs it once
 * more and then save, which writes the result. ShowCallBookOptions runs one dialog at a time and
 * rebuilds the callbook controller and the manager sources from the saved settings.
 */
#include "qso/ui/callbook_options_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "qso/callbook.h"
#include "qso/internet_callbook.h"
#include "qso/qsl_manager_sources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Callbook-CD");
const QString kNone = QStringLiteral("None");

// The QRZ address is shown as typed unless it carries a password (in its login part or as a query
// value, as the XML service takes it).
bool CarriesPassword(const QString &address)
{
    // The name must stand at the start or after ?, & or ; and have at least one character behind
    // its equals sign: "?username=x;password=y" counts, an empty "password=" or a name such as
    // "mypass=" does not.
    static const QRegularExpression queryPassword(QStringLiteral("(^|[?&;])(password|passwd|pass|pw)=[^&;]"),
                                                  QRegularExpression::CaseInsensitiveOption);
    return !QUrl(address.trimmed()).password().isEmpty() || queryPassword.match(address).hasMatch();
}

void MaskIfPassword(QLineEdit *edit)
{
    edit->setEchoMode(CarriesPassword(edit->text()) ? QLineEdit::PasswordEchoOnEdit : QLineEdit::Normal);
}

// Captions and bits of the fields a new QSO takes from the callbook.
struct FieldBox {
    const char *name;
    const char *caption;
};
// The order is part of the stored format: load and save use an entry's index as its bit, so
// FldAuto is bit 0 and FldCity bit 4. New entries belong at the end, or masks already saved would
// tick other boxes.
constexpr FieldBox kFieldBoxes[] = {
    {"FldAuto", "automatisch übernehmen"},
    {"FldFirstName", "Vorname"},
    {"FldMiddleName", "Mittelname"},
    {"FldName", "Familienname"},
    {"FldCity", "Ortschaft (QTH)"},
    {"FldState", "State (Region)"},
    {"FldSubRegion", "County (Sub-Region)"},
    {"FldTimeZone", "Zeitzone"},
    {"FldLongitude", "Geografische  Angaben"},
};

// A QPointer turns null when the dialog is destroyed, so even a dialog left through an exception
// does not block later calls.
QPointer<TRACBOptiondialog> &RunningDialog()
{
    static QPointer<TRACBOptiondialog> dialog;
    return dialog;
}

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// build must come before load, which writes to the widgets. Without settings load is skipped and
// the type stays None.
TRACBOptiondialog::TRACBOptiondialog(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(QStringLiteral("TRACBOptiondialog"));
    setWindowTitle(QStringLiteral("Callbook-CD Angaben"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetHelpKeyword(tnk::help::At(tnk::help::CallbookDatabase, "Configure"));
    build();
    if (EnsureSettingsIni())
        load();
}

void TRACBOptiondialog::build()
{
    m_pages = named(new QTabWidget(Content()), "Pages");
    auto *contentLayout = new QVBoxLayout(Content());
    contentLayout->addWidget(m_pages);

    auto *typePage = named(new QWidget, "TypePage");
    auto *typeLayout = new QVBoxLayout(typePage);
    auto *cdBox = new QGroupBox(QStringLiteral("CD-Callbuch"), typePage);
    auto *cdLayout = new QVBoxLayout(cdBox);
    m_racb = named(new QRadioButton(QStringLiteral("Radio Amateur Callbook (RACB)")), "RACBRadio");
    m_hamCall = named(new QRadioButton(QStringLiteral("BUCKMASTER HamCall")), "HamCallRadio");
    m_noCD = named(new QRadioButton(QStringLiteral("Kein CD-Callbuch")), "NoCDRadio");
    auto *cdGroup = new QButtonGroup(this);
    for (QRadioButton *r : {m_racb, m_hamCall, m_noCD}) {
        cdGroup->addButton(r);
        cdLayout->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this] { SyncSelection(true); });
    }
    m_filePanel = named(new QWidget(cdBox), "FilePanel");
    auto *fileLayout = new QHBoxLayout(m_filePanel);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    m_cdFileLabel = named(new QLabel(m_filePanel), "CdFileLabel");
    m_cdFileLabel->setFixedHeight(40);
    m_cdFileLabel->setWordWrap(true);
    m_cdEdit = named(new QLineEdit(m_filePanel), "CdEdit");
    m_browse = named(new QPushButton(QStringLiteral("Durchsuchen..."), m_filePanel), "cdbrowsebtn");
    fileLayout->addWidget(m_cdFileLabel);
    fileLayout->addWidget(m_cdEdit, 1);
    fileLayout->addWidget(m_browse);
    cdLayout->addWidget(m_filePanel);
    typeLayout->addWidget(cdBox);

    auto *netBox = new QGroupBox(QStringLiteral("Internet"), typePage);
    auto *netLayout = new QVBoxLayout(netBox);
    m_internet = named(new QCheckBox(QStringLiteral("Internet Callsign Database")), "InternetRadio");
    m_internetFirst = named(new QCheckBox(QStringLiteral("Search Internet before the Local Callbook DB")),
                            "InternetFirstCheckBox");
    m_buck = named(new QRadioButton(QStringLiteral("HammCall (Subscription needed))")), "BuckInternetRadio");
    m_qrz = named(new QRadioButton(QStringLiteral("QRZ")), "ORZInternetRadio");
    auto *serviceGroup = new QButtonGroup(this);
    serviceGroup->addButton(m_buck);
    serviceGroup->addButton(m_qrz);
    for (QWidget *w : std::initializer_list<QWidget *>{m_internet, m_internetFirst, m_buck, m_qrz})
        netLayout->addWidget(w);
    auto *form = new QFormLayout;
    m_proxy = named(new QLineEdit, "ProxyEdit");
    m_proxyPort = named(new QLineEdit, "ProxyPortEdit");
    m_userNameEdit = named(new QLineEdit, "UserNameEdit");
    m_passwordEdit = named(new QLineEdit, "PasswordEdit");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_qrzUrl = named(new QLineEdit, "QRZURLEdit");
    form->addRow(QStringLiteral("Proxy:"), m_proxy);
    form->addRow(QStringLiteral("Proxy-Port:"), m_proxyPort);
    form->addRow(new QLabel(QStringLiteral("Enter Username and Password for Internet - Access")));
    form->addRow(QStringLiteral("Username:"), m_userNameEdit);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    form->addRow(QStringLiteral("URL:"), m_qrzUrl);
    netLayout->addLayout(form);
    typeLayout->addWidget(netBox);
    typeLayout->addStretch(1);
    m_pages->addTab(typePage, QStringLiteral("&Callbuch-Typ"));

    auto *fieldPage = named(new QWidget, "FieldPage");
    auto *fieldLayout = new QVBoxLayout(fieldPage);
    fieldLayout->addWidget(
        new QLabel(QStringLiteral("Felder, welche bei neuen QSO's übernommen werden sollen")));
    for (const FieldBox &f : kFieldBoxes) {
        auto *box = named(new QCheckBox(QString::fromUtf8(f.caption)), f.name);
        m_fields << box;
        fieldLayout->addWidget(box);
    }
    fieldLayout->addStretch(1);
    m_pages->addTab(fieldPage, QStringLiteral("&Datenübernahme"));

    connect(m_buck, &QRadioButton::clicked, this, [this] { m_firstService = QStringLiteral("HAMCALL"); });
    connect(m_qrz, &QRadioButton::clicked, this, [this] { m_firstService = QStringLiteral("QRZ"); });
    for (QLineEdit *e : {m_cdEdit, m_userNameEdit, m_passwordEdit})
        connect(e, &QLineEdit::editingFinished, this, [this] { SyncSelection(true); });
    // judged when the field is left: a mask set while typing would empty the field at the next key
    connect(m_qrzUrl, &QLineEdit::editingFinished, this, [this] { MaskIfPassword(m_qrzUrl); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString file = ChooseFileName(
            this, m_cdEdit->text(), QStringLiteral("Callbook (*.DAT);;alle Dateien (*)"), false,
            TranslateText(QStringLiteral("CD-Callbook")), QString(), QStringLiteral("Dat"));
        // An empty result leaves the path alone. setText does not emit editingFinished, so a
        // chosen path reaches m_drives only with the next SyncSelection(true), at the latest in
        // accept.
        if (!file.isEmpty())
            m_cdEdit->setText(file);
    });
}

void TRACBOptiondialog::load()
{
    TTNKINI &ini = SettingsIni();
    // While this is set SyncSelection returns at once. It must be cleared before the call further
    // down, or the file panel and the service buttons would stay as built.
    m_loading = true;
    m_cdFileLabel->setText(FormatWithTexts(
        TranslateText(QStringLiteral("%s of %s")),
        {TranslateText(QStringLiteral("Filename")), TranslateText(QStringLiteral("Callbuch-CD:"))}));
    m_chosenType = ini.ReadString(kSection, QStringLiteral("CDType")).left(20);
    m_firstService = ini.ReadString(kSection, QStringLiteral("FirstInternetCB")).left(20);
    // A CDType of "InternetCallBook" ticks the internet box too. It matches neither CD type below,
    // so the button for no CD gets checked and SyncSelection turns the type into None, which OK
    // then writes.
    m_internet->setChecked(ini.ReadBool(kSection, QStringLiteral("InternetCallBook")) ||
                           m_chosenType == QLatin1String("InternetCallBook"));
    m_internetFirst->setChecked(ini.ReadBool(kSection, QStringLiteral("SearchLocalDBFirst")));
    m_proxy->setText(ini.ReadString(QStringLiteral("Internet"), QStringLiteral("Proxy")));
    m_proxyPort->setText(ini.ReadString(QStringLiteral("Internet"), QStringLiteral("ProxyPort")));
    m_qrzUrl->setText(QRZTemplate(SettingsIni()));
    MaskIfPassword(m_qrzUrl);
    m_userName = ini.ReadString(kSection, QStringLiteral("HAMCALL_UserName"));
    m_password = CallbookPassword(SettingsIni());
    m_userNameEdit->setText(m_userName);
    m_passwordEdit->setText(m_password);
    if (m_chosenType == QLatin1String("HAMCALL"))
        m_hamCall->setChecked(true);
    else if (m_chosenType == QLatin1String("RACB"))
        m_racb->setChecked(true);
    else
        m_noCD->setChecked(true);
    // older versions kept one data folder for the RACB CD
    const QString oldDrive = ini.ReadString(kSection, QStringLiteral("CDDrive"));
    // Moves the single path to the RACB key and blanks the old one, so that it happens once. It
    // has to come before the loop that reads the CDDrive_ keys. The settings are changed here,
    // while loading, so leaving the dialog without OK does not take it back.
    if (!oldDrive.trimmed().isEmpty()) {
        ini.WriteString(kSection, QStringLiteral("CDDrive_RACB"), oldDrive);
        ini.WriteString(kSection, QStringLiteral("CDDrive"), QString());
    }
    for (const QString &type : {QStringLiteral("RACB"), QStringLiteral("HAMCALL")})
        m_drives[type] = ini.ReadString(kSection, QStringLiteral("CDDrive_") + type);
    m_loading = false;
    // With true, the still empty m_cdEdit would be stored for the type just loaded and replace its
    // path in m_drives.
    SyncSelection(false);
    // The mask in force serves as the default when none is stored. A stored 17 is binary 10001 and
    // ticks box 0, FldAuto, and box 4, FldCity.
    const int mask =
        ini.ReadInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), CallbookFillMask());
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setChecked(mask & (1 << i));
}

// Works in three steps: keep the edits for the old type, derive the new type from the radio
// buttons, then show that type's path and settle the internet service. Going from RACB to HamCall,
// the text is filed as m_drives["RACB"] because m_chosenType still says RACB, and the edit then
// shows m_drives["HAMCALL"]. With None the file panel is hidden and its text is not stored.
void TRACBOptiondialog::SyncSelection(bool store)
{
    if (m_loading)
        return;
    if (store && m_chosenType != kNone && m_drives.contains(m_chosenType)) {
        m_drives[m_chosenType] = m_cdEdit->text();
        m_userName = m_userNameEdit->text().trimmed();
        m_password = m_passwordEdit->text().trimmed();
    }
    m_chosenType = kNone;
    m_filePanel->hide();
    m_buck->setEnabled(false);
    if (m_racb->isChecked()) {
        m_chosenType = QStringLiteral("RACB");
        m_filePanel->show();
    } else if (m_hamCall->isChecked()) {
        m_chosenType = QStringLiteral("HAMCALL");
        m_filePanel->show();
    }
    if (m_chosenType != kNone) {
        m_cdEdit->setText(m_drives.value(m_chosenType));
        m_userNameEdit->setText(m_userName);
        m_passwordEdit->setText(m_password);
    }
    // The HAMCALL service can be chosen only with both a user name and a password.
    if (!m_userName.trimmed().isEmpty() && !m_password.trimmed().isEmpty())
        m_buck->setEnabled(true);
    // QRZ is the fallback: a stored FirstInternetCB of "HAMCALL" with an empty password becomes
    // "QRZ" here, and save writes that.
    if (!m_buck->isEnabled() || m_firstService.isEmpty())
        m_firstService = QStringLiteral("QRZ");
    if (m_firstService == QLatin1String("HAMCALL"))
        m_buck->setChecked(true);
    else
        m_qrz->setChecked(true);
}

// Needs SyncSelection(true) beforehand, which brings the type and the paths up to date; the login,
// the proxy and the check boxes are read straight from the widgets. The paths of both CD types are
// written, whichever is selected.
void TRACBOptiondialog::save()
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(kSection, QStringLiteral("CDType"), m_chosenType);
    ini.WriteString(kSection, QStringLiteral("FirstInternetCB"), m_firstService);
    for (auto it = m_drives.cbegin(); it != m_drives.cend(); ++it)
        ini.WriteString(kSection, QStringLiteral("CDDrive_") + it.key(), it.value());
    // the login is kept whatever the CD type, so that the HamCall service can use it without a CD
    ini.WriteString(kSection, QStringLiteral("HAMCALL_UserName"), m_userNameEdit->text().trimmed());
    SetCallbookPassword(SettingsIni(), m_passwordEdit->text().trimmed());
    ini.WriteBool(kSection, QStringLiteral("InternetCallBook"), m_internet->isChecked());
    ini.WriteBool(kSection, QStringLiteral("SearchLocalDBFirst"), m_internetFirst->isChecked());
    SetQRZTemplate(SettingsIni(), m_qrzUrl->text().trimmed());
    ini.WriteString(QStringLiteral("Internet"), QStringLiteral("Proxy"), m_proxy->text());
    ini.WriteString(QStringLiteral("Internet"), QStringLiteral("ProxyPort"), m_proxyPort->text());
    int mask = 0;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->isChecked())
            mask |= 1 << i;
    // Assigned through the returned reference, so the mask of the running program and the stored
    // one stay equal.
    CallbookFillMask() = mask;
    ini.WriteInteger(QStringLiteral("QSL_Manager"), QStringLiteral("QSOFields"), mask);
}

// Without settings nothing is saved, yet the dialog still closes as accepted.
void TRACBOptiondialog::accept()
{
    if (EnsureSettingsIni()) {
        SyncSelection(true);
        save();
    }
    TBtnBottomDlg::accept();
}

int ShowCallBookOptions()
{
    if (RunningDialog())
        return 2;
    TRACBOptiondialog dialog;
    RunningDialog() = &dialog;
    const int result = ExecModalDialog(dialog);
    // The order counts: the old controller goes first, so that EnsureCallBook works from the
    // settings save has just written. Then the managers, if there is a controller for them, drop
    // their sources and load them from the same settings.
    if (result == QDialog::Accepted) {
        // the dialog still counts as open, so that the rebuild does not offer it again
        CallBookState().Controller.reset();
        EnsureCallBook(SettingsIni(), ProgramValues(), true);
        if (TQSLMBaseController *managers = QSLManagerController()) {
            managers->FreeSources();
            managers->LoadSources(SettingsIni(), ProgramValues());
        }
    }
    RunningDialog() = nullptr;
    // The callers read 1 as confirmed and 2 as cancelled, as the dialog's own buttons answer.
    return result == QDialog::Accepted ? 1 : 2;
}
