#include "core/shell/startup.h"

#include "core/base/process_exit.h"

#include "core/base/program_environment.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/connection_string_text.h"
#include "core/widgets/help_viewer.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/seams/logview_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/stats_seam.h"
#include "core/base/program_values.h"
#include "core/widgets/splash_screen.h"
#include "core/base/translate.h"
#include "platform/instance/single_instance.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {

TStartupServices defaults()
{
    TStartupServices s;
    const auto opened = [](const QString &, bool) { return true; };
    s.OpenStatDB = opened;
    s.OpenCtryDB = opened;
    s.OpenLogDB = opened;
    s.DisconnectLogDB = [] {};
    s.SetCtryLanguage = [](const QString &) {};
    s.LoadCurrentMyQTH = [] { return true; };
    s.LogConnectionString = [] { return QString(); };
    s.RecreateBandModeLists = [] {};
    s.FreeReferenceLists = [] {};
    s.StartInternetStatusCheck = [] {};
    s.ContinueWizard = [](qintptr) {};
    s.FatalError = [](const QString &detail) {
        ShowMessageBox(ProgramValues().MainWindowHandle, {TMsgBox::Critical, QStringLiteral("Fatal Error"), detail,
                                          TMsgBox::Ok, TMsgBox::Ok});
        ProcessExit(999);
    };
    return s;
}

QString &rememberedDataSource()
{
    static QString source;
    return source;
}

// Exceptions that no window handles end here instead of ending the program.
class TTNKApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowProgramException(std::current_exception());
            return false;
        }
    }
};

} // namespace

TStartupServices &StartupServices()
{
    static TStartupServices services = defaults();
    return services;
}

void ResetStartupServices()
{
    StartupServices() = defaults();
}

void ShowProgramException(std::exception_ptr error)
{
    if (!error)
        return;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const TNKException &e) {
        text = e.Message();
    } catch (const TNKInputError &e) {
        text = e.Message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    ShowErrorMessage(text, ProgramValues().MainWindowHandle);
}

void CheckDatabaseChanged()
{
    TStartupServices &db = StartupServices();
        const QString source = GetConnStrValue(QStringLiteral("Data Source"), db.LogConnectionString()).left(80);
    QString &remembered = rememberedDataSource();
    if (!remembered.isNull() && remembered.compare(source, Qt::CaseInsensitive) == 0)
        return;
    db.RecreateBandModeLists();
    StatsSeam().FreeSTCheckStatList();
    if (!db.LoadCurrentMyQTH()) {
        ShowInfoMessage(TranslateText(QStringLiteral("NEEDMYCONDS")), ProgramValues().MainWindowHandle);
        QsoSeam().EditOwnStationConditions();
    }
    StatsSeam().ReloadSTCheckStatList();
    remembered = source.isNull() ? QStringLiteral("") : source;
}

void ResetCheckDatabaseChanged()
{
    rememberedDataSource() = QString();
}

TProgramStart::TProgramStart() = default;
TProgramStart::~TProgramStart() = default;
TProgramStart::TProgramStart(TProgramStart &&) noexcept = default;

TProgramStart StartProgram(const QString &instanceKey)
{
    TProgramStart start;
    const QString key =
        instanceKey.isEmpty()
            ? tnk::instance::SingleInstance::keyForProgram(QCoreApplication::applicationFilePath())
            : instanceKey;
    start.instance = std::make_unique<tnk::instance::SingleInstance>(key);
    if (!start.instance->tryAcquire()) {
        start.anotherInstanceRuns = true;
        return start;
    }
    QApplication::setApplicationName(QStringLiteral("TARNWICK V5"));
    InstallHtmlHelpViewer();

    auto *main = new TMainForm();
    main->setAttribute(Qt::WA_DeleteOnClose);
    start.mainForm = main;
    QObject::connect(start.instance.get(), &tnk::instance::SingleInstance::activationRequested, main,
                     [main] { tnk::instance::bringWindowForward(main); });
    LogviewSeam().CreateStyledefDM();
    main->show();
    ShowSplashScreen();
    QApplication::processEvents();
    QslSeam().CreateQSLInfo();
    tnk::messages::post(main, MsgProgramCommand, 2, 0);
    return start;
}

int RunTarnwick(int argc, char **argv)
{
    TTNKApplication app(argc, argv);
    TProgramStart start = StartProgram();
    if (start.anotherInstanceRuns)
        return 0;
    const int code = app.exec();
    RemoveHtmlHelpViewer();
    return code;
}
