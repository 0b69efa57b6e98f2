#include "qso/callbook_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/secret_store.h"
#include "core/seams/qso_seam.h"
#include "qso/callbook.h"
#include "qso/internet_callbook.h"
#include "qso/qsl_manager_sources.h"
#include "qso/racb_callbook.h"
#include "qso/ui/callbook_options_dialog.h"
#include "qso/ui/qsl_index_progress.h"
#include "qso/ui/qso_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using tnk::test::CallbookTest;
using tnk::test::MemoryKeyStore;

namespace {

template <typename W> W *Find(QWidget *root, const char *name)
{
    auto *w = root->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void TypeInto(QWidget *root, const char *name, const QString &text)
{
    auto *edit = Find<QLineEdit>(root, name);
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// The operator leaves the field.
void Leave(QWidget *root, const char *name)
{
    emit Find<QLineEdit>(root, name)->editingFinished();
}

void Click(QWidget *root, const char *name)
{
    Find<QAbstractButton>(root, name)->click();
}

// A manager source that notes when it is freed.
class NotedSource : public TQSLMBase {
public:
    explicit NotedSource(QStringList *log) : m_log(log) {}
    ~NotedSource() override { *m_log << "freed"; }
    bool IsSource(const QString &name) const override { return name == QLatin1String("MGRLS"); }

private:
    QStringList *m_log;
};

class CallbookOptionsTest : public CallbookTest {
protected:
    void SetUp() override
    {
        CallbookTest::SetUp();
        // no desktop key store here: the secrets go to the user's 0600 file
        ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<MemoryKeyStore>(&keyStore, false)));
        ResetQSLManagerState();
        RegisterQsoServices();
    }
    void TearDown() override
    {
        ResetQSLManagerState();
        CallbookTest::TearDown();
    }
    // Opens the dialog through the menu's entry; body works the window and returns its result.
    int run(const std::function<int(TRACBOptiondialog &)> &body)
    {
        TDialogHookScope hook(
            [this](const TMessageBoxRequest &r) {
                boxes << r.text;
                return TMsgBox::Ok;
            },
            [&body](QDialog &d) {
                auto *dialog = dynamic_cast<TRACBOptiondialog *>(&d);
                EXPECT_NE(dialog, nullptr);
                return dialog ? body(*dialog) : 0;
            });
        return QsoSeam().ShowCallBookOptions();
    }
    QString ini(const char *section, const char *key) { return SettingsIni().ReadString(section, key); }
    // outlives the sources, which are freed after the test
    QStringList sourceLog;

    QByteArray iniBytes()
    {
        QFile f(SettingsIni().GetFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(CallbookOptionsTest, EachCDTypeKeepsItsFolder)
{
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    SettingsIni().WriteString("Callbook-CD", "CDDrive", "/media/racb");
    SettingsIni().WriteString("Callbook-CD", "CDDrive_HAMCALL", "/media/hamcall");
    const int result = run([this](TRACBOptiondialog &d) {
        EXPECT_EQ(Find<QLineEdit>(&d, "CdEdit")->text(), "/media/racb");
        EXPECT_EQ(ini("Callbook-CD", "CDDrive_RACB"), "/media/racb");
        EXPECT_EQ(ini("Callbook-CD", "CDDrive"), "");
        EXPECT_FALSE(Find<QWidget>(&d, "FilePanel")->isHidden());
        TypeInto(&d, "CdEdit", "/media/racb2");
        Click(&d, "HamCallRadio");
        EXPECT_EQ(d.ChosenType(), "HAMCALL");
        EXPECT_EQ(Find<QLineEdit>(&d, "CdEdit")->text(), "/media/hamcall");
        Click(&d, "RACBRadio");
        EXPECT_EQ(Find<QLineEdit>(&d, "CdEdit")->text(), "/media/racb2");
        Click(&d, "NoCDRadio");
        EXPECT_TRUE(Find<QWidget>(&d, "FilePanel")->isHidden());
        Click(&d, "OKBtn");
        return d.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(ini("Callbook-CD", "CDType"), "None");
    EXPECT_EQ(ini("Callbook-CD", "CDDrive_RACB"), "/media/racb2");
    EXPECT_EQ(ini("Callbook-CD", "CDDrive_HAMCALL"), "/media/hamcall");

    // the old key moves only once
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    run([](TRACBOptiondialog &d) {
        EXPECT_EQ(Find<QLineEdit>(&d, "CdEdit")->text(), "/media/racb2");
        Click(&d, "CancelBtn");
        return d.result();
    });
}

TEST_F(CallbookOptionsTest, FieldsAndCancel)
{
    EXPECT_EQ(run([](TRACBOptiondialog &d) {
                  for (const char *box : {"FldAuto", "FldName", "FldLongitude"})
                      Click(&d, box);
                  Click(&d, "OKBtn");
                  return d.result();
              }),
              QDialog::Accepted);
    EXPECT_EQ(ini("QSL_Manager", "QSOFields"), "265");
    EXPECT_EQ(CallbookFillMask(), 265);

    const QByteArray before = iniBytes();
    EXPECT_EQ(run([](TRACBOptiondialog &d) {
                  EXPECT_TRUE(Find<QCheckBox>(&d, "FldName")->isChecked());
                  EXPECT_FALSE(Find<QCheckBox>(&d, "FldCity")->isChecked());
                  Click(&d, "FldName");
                  Click(&d, "RACBRadio");
                  TypeInto(&d, "CdEdit", "/media/elsewhere");
                  Click(&d, "HamCallRadio");
                  TypeInto(&d, "ProxyEdit", "proxy.example");
                  Click(&d, "InternetRadio");
                  Click(&d, "CancelBtn");
                  return d.result();
              }),
              2);
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(CallbookFillMask(), 265);
}

TEST_F(CallbookOptionsTest, LoginStaysOutOfTheSettingsFile)
{
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    SettingsIni().WriteString("Callbook-CD", "FirstInternetCB", "HAMCALL");
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_UserName", "dl1abc");
    // as an older version stored it
    SettingsIni().WriteString("Callbook-CD", "HAMCALL_PW", "oldpw");
    const QString url = "https://xmldata.qrz.com/xml/current/?username=me;password=urlpw";
    run([&](TRACBOptiondialog &d) {
        auto *password = Find<QLineEdit>(&d, "PasswordEdit");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), "oldpw");
        EXPECT_TRUE(ini("Callbook-CD", "HAMCALL_PW").isEmpty());
        auto *buck = Find<QRadioButton>(&d, "BuckInternetRadio");
        EXPECT_TRUE(buck->isEnabled());
        EXPECT_TRUE(buck->isChecked());

        // the HamCall service needs both parts of the login
        TypeInto(&d, "PasswordEdit", "");
        Leave(&d, "PasswordEdit");
        EXPECT_FALSE(buck->isEnabled());
        EXPECT_TRUE(Find<QRadioButton>(&d, "ORZInternetRadio")->isChecked());
        EXPECT_EQ(d.FirstInternetService(), "QRZ");
        TypeInto(&d, "PasswordEdit", "s3cret");
        Leave(&d, "PasswordEdit");
        EXPECT_TRUE(buck->isEnabled());
        Click(&d, "BuckInternetRadio");
        TypeInto(&d, "QRZURLEdit", url);
        Leave(&d, "QRZURLEdit");
        EXPECT_NE(Find<QLineEdit>(&d, "QRZURLEdit")->echoMode(), QLineEdit::Normal);
        Click(&d, "OKBtn");
        return d.result();
    });
    EXPECT_EQ(ini("Callbook-CD", "FirstInternetCB"), "HAMCALL");
    EXPECT_EQ(ini("Callbook-CD", "HAMCALL_UserName"), "dl1abc");
    const QByteArray settings = iniBytes();
    for (const char *secret : {"s3cret", "oldpw", "urlpw"})
        EXPECT_FALSE(settings.contains(secret)) << secret;
    EXPECT_EQ(SecretStore().Read(TSecretStore::KeyOf("Callbook-CD", "HAMCALL_PW")), "s3cret");
    EXPECT_EQ(SecretStore().Read(TSecretStore::KeyOf("Callbook-CD", "QRZURL")), url);
    EXPECT_TRUE(SecretStore().UsedFallback());
    EXPECT_TRUE(keyStore.empty());
    const QFileInfo file(SecretFileName());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// Only a secret is masked: the QRZ address shows as typed unless it carries a password, stored or typed.
TEST_F(CallbookOptionsTest, TheAddressIsMaskedOnlyWhenItCarriesAPassword)
{
    const struct {
        const char *address;
        bool masked;
    } cases[] = {
        {"", false}, // a fresh start
        {"https://www.qrz.com/db/%s", false},
        {"https://xmldata.qrz.com/xml/current/?username=me;password=urlpw", true},
        {"https://xmldata.qrz.com/xml/current/?s=%s&PW=urlpw", true},
        {"https://me:urlpw@example.org/call/%s", true},
        {"https://example.org/?passcode=%s", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        SetQRZTemplate(SettingsIni(), QString::fromUtf8(c.address));
        run([&](TRACBOptiondialog &d) {
            auto *edit = Find<QLineEdit>(&d, "QRZURLEdit");
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.address));
            EXPECT_EQ(edit->echoMode(), c.masked ? QLineEdit::PasswordEchoOnEdit : QLineEdit::Normal);
            // typed afresh, it is judged when the field is left
            TypeInto(&d, "QRZURLEdit", "https://www.qrz.com/db/%s");
            Leave(&d, "QRZURLEdit");
            EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
            TypeInto(&d, "QRZURLEdit", "https://xmldata.qrz.com/xml/current/?username=me;password=x");
            EXPECT_EQ(edit->text(), "https://xmldata.qrz.com/xml/current/?username=me;password=x");
            Leave(&d, "QRZURLEdit");
            EXPECT_EQ(edit->echoMode(), QLineEdit::PasswordEchoOnEdit);
            Click(&d, "CancelBtn");
            return d.result();
        });
    }
}

TEST_F(CallbookOptionsTest, OKRebuildsTheCallbooksQuietly)
{
    SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "MGRLS");
    QStringList &log = sourceLog;
    QSLManagerState().Controller = std::make_unique<TQSLMBaseController>();
    QSLManagerState().Controller->Sources.push_back(std::make_unique<NotedSource>(&log));
    QSLManagerState().MakeSource = [&log](const QString &word) -> std::unique_ptr<TQSLMBase> {
        log << "made " + word;
        return std::make_unique<NotedSource>(&log);
    };
    const int result = run([](TRACBOptiondialog &d) {
        EXPECT_EQ(ShowCallBookOptions(), 2);
        Click(&d, "RACBRadio");
        Click(&d, "OKBtn");
        return d.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_NE(CallBookController(), nullptr);
    ASSERT_NE(dynamic_cast<TRACBCallBook *>(CallBookController()->CDBook.get()), nullptr);
    // no library here: not ready, and nobody is told
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(log, (QStringList{"freed", "made MGRLS"}));
    EXPECT_EQ(QSLManagerController()->Sources.size(), 1u);
}

TEST_F(CallbookOptionsTest, Screenshot)
{
    SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
    SettingsIni().WriteString("Callbook-CD", "CDDrive_RACB", "/media/racb");
    SettingsIni().WriteString("QSL_Manager", "QSOFields", "265");
    run([](TRACBOptiondialog &d) {
        const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
        QDir().mkpath(folder);
        auto *pages = Find<QTabWidget>(&d, "Pages");
        d.resize(520, 620);
        for (int page = 0; page < 2; ++page) {
            pages->setCurrentIndex(page);
            const QString png = folder + QStringLiteral("/callbook_options_page%1.png").arg(page + 1);
            EXPECT_TRUE(d.grab().save(png));
            EXPECT_GT(QFileInfo(png).size(), 1000);
        }
        Click(&d, "CancelBtn");
        return d.result();
    });
}

TEST_F(CallbookOptionsTest, IndexProgressWindow)
{
    TQSLMCreateIXForm form;
    EXPECT_EQ(form.windowTitle(), "QSL-Manager Index-Dateien erstellen");
    QStringList labels;
    for (const QLabel *label : form.findChildren<QLabel *>())
        if (label->objectName().isEmpty())
            labels << label->text();
    EXPECT_EQ(labels, (QStringList{"QSL-Manager Index-Dateien werden erstellt",
                                   "Anzahl Datensätze :", "Rufzeichen : ", "Datensatz-Nr: "}));
    form.Start(250);
    form.Show("DL1ABC", 100);
    EXPECT_EQ(Find<QLabel>(&form, "Call")->text(), "DL1ABC");
    EXPECT_EQ(Find<QLabel>(&form, "RecNr")->text(), "100");
    EXPECT_EQ(Find<QLabel>(&form, "TotRec")->text(), "250");
    EXPECT_EQ(Find<QProgressBar>(&form, "Gauge")->value(), 100);
    EXPECT_FALSE(form.Cancelled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
    EXPECT_TRUE(form.Cancelled());
    EXPECT_TRUE(form.isVisible());
}
