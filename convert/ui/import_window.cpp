#include "convert/ui/import_window.h"

#include "convert/conv_data.h"
#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "platform/files/whole_file.h"
#include "qso/ui/own_station_selector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QPointer<TTNKConvForm> &Instance()
{
    static QPointer<TTNKConvForm> instance;
    return instance;
}

// The run holds the log's transaction and writes its batches at the end: while it runs, nothing else
// of the program can be used to log or change QSOs.
class TRunLock {
public:
    explicit TRunLock(QWidget *keep)
    {
        const auto disable = [this](QWidget *widget) {
            if (widget && widget->isEnabled()) {
                widget->setEnabled(false);
                m_disabled.append(widget);
            }
        };
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && !top->isAncestorOf(keep) && top != keep)
                disable(top);
        if (TMainForm *main = MainForm(); main && main->isAncestorOf(keep)) {
            disable(main->menuBar());
            for (QToolBar *bar : main->findChildren<QToolBar *>())
                disable(bar);
            if (main->MdiArea())
                for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
                    if (!sub->isAncestorOf(keep))
                        disable(sub);
        }
    }
    ~TRunLock()
    {
        for (const QPointer<QWidget> &widget : m_disabled)
            if (widget)
                widget->setEnabled(true);
    }
    TRunLock(const TRunLock &) = delete;
    TRunLock &operator=(const TRunLock &) = delete;

private:
    QList<QPointer<QWidget>> m_disabled;
};

// The call-sign analyser asks nothing about the calls a run stores; its switches are restored however
// the run ends, so that the QSO entry warns again afterwards.
class TAnalyserQuiet {
public:
    TAnalyserQuiet() : m_onSet(LogKey().WarnOnSet), m_onCheck(LogKey().WarnOnCheck)
    {
        LogKey().WarnOnSet = false;
        LogKey().WarnOnCheck = false;
    }
    ~TAnalyserQuiet()
    {
        LogKey().WarnOnSet = m_onSet;
        LogKey().WarnOnCheck = m_onCheck;
    }
    TAnalyserQuiet(const TAnalyserQuiet &) = delete;
    TAnalyserQuiet &operator=(const TAnalyserQuiet &) = delete;

private:
    bool m_onSet;
    bool m_onCheck;
};

} // namespace

void SaveErrorList(QWidget *parent, const QString &lines)
{
    const QString file =
        ChooseFileName(parent, QString(), TranslateText(QStringLiteral("Alle Dateien (*)")), true);
    if (file.isEmpty())
        return;
    QString error;
    if (!tnk::files::WriteFileWhole(file, lines.toUtf8() + '\n', &error))
        ShowErrorMessage(error, parent);
}

TTNKConvForm *ConvForm()
{
    return Instance().data();
}

// ---- the working-conditions dialog ----------------------------------------------------------------

TMyCondSelectionDLGForm::TMyCondSelectionDLGForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("MyCondSelectionDLGForm"));
    setWindowTitle(QStringLiteral("Select Your current Working Conditiions"));
    auto *layout = new QVBoxLayout(this);
    m_selector = new TMyCondselectForm(MainConnection().Jet(), this);
    m_selector->setWindowFlags(Qt::Widget);
    layout->addWidget(m_selector, 1);
    m_selector->Initboxes();
    m_selector->show();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The selector's lists keep Enter to themselves: it is watched here, so that Enter takes the choice.
    for (QWidget *child : m_selector->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TMyCondSelectionDLGForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const auto *box = qobject_cast<QComboBox *>(watched);
        // An open list takes Enter for its item first, a button for itself.
        if (enter && key->modifiers() == Qt::NoModifier && !(box && box->view()->isVisible()) &&
            !qobject_cast<QAbstractButton *>(watched)) {
            accept();
            return true;
        }
    }
    return TTNKDialogForm::eventFilter(watched, event);
}

// ---- the import window ----------------------------------------------------------------------------

TTNKConvForm::TTNKConvForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TNKConvForm"));
    setWindowTitle(QStringLiteral("Import QSO's"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::ImportQSOs));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *toolBar = new QHBoxLayout;
    ExitBtn = new QPushButton(QStringLiteral("Beenden"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    // Of the hint "Beenden|" the part before the bar.
    ExitBtn->setToolTip(QStringLiteral("Beenden"));
    ConvCancelBtn = new QPushButton(QStringLiteral("Konvertierung abbrechen"), this);
    ConvCancelBtn->setObjectName(QStringLiteral("ConvCancelBtn"));
    toolBar->addWidget(ExitBtn);
    toolBar->addWidget(ConvCancelBtn);
    toolBar->addStretch(1);
    layout->addLayout(toolBar);

    auto *info = new QFormLayout;
    LRecNr = new QLabel(this);
    LRecNr->setObjectName(QStringLiteral("LRecNr"));
    LCall = new QLabel(this);
    LCall->setObjectName(QStringLiteral("LCall"));
    Lstep = new QLabel(this);
    Lstep->setObjectName(QStringLiteral("Lstep"));
    info->addRow(QStringLiteral("Datensatz-Nr.:"), LRecNr);
    info->addRow(QStringLiteral("Rufzeichen:"), LCall);
    info->addRow(QStringLiteral("Arbeitsschritt:"), Lstep);
    layout->addLayout(info);

    layout->addWidget(new QLabel(QStringLiteral("Fehlerhafte QSO, welche nicht konvertiert wurden"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);

    auto *bottom = new QHBoxLayout;
    ErrorSaveBtn = new QPushButton(QStringLiteral("Fehlerlog speichern"), this);
    ErrorSaveBtn->setObjectName(QStringLiteral("ErrorSaveBtn"));
    bottom->addWidget(ErrorSaveBtn);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    resize(560, 400);

    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(ConvCancelBtn, &QPushButton::clicked, this, &TTNKConvForm::ConvCancelBtnClick);
    connect(ErrorSaveBtn, &QPushButton::clicked, this, &TTNKConvForm::ErrorSaveBtnClick);

    // A settings file of the old name beside the program is the one settings objects open while the
    // window is there.
    const QString oldIni = ProgramDirectory() + QStringLiteral("TARNWICK.INI");
    if (QFileInfo::exists(oldIni)) {
        m_iniOverrideBefore = SettingsIniOverride();
        SettingsIniOverride() = oldIni;
        m_iniOverridden = true;
    }
    // Read from the file it is saved to, the old-named one when that is there.
    LoadFormPos(this);
    Instance() = this;
}

TTNKConvForm::~TTNKConvForm()
{
    // Shown in the main window, the window leaves no empty frame behind.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->deleteLater();
    if (m_iniOverridden)
        SettingsIniOverride() = m_iniOverrideBefore;
    if (ConvUtilExists()) {
        TTNKConvUtil &util = GetConvUtil();
        util.DetachConverter(m_converter.get());
        util.RecordEvent = nullptr;
        util.OnErrorLine = nullptr;
    }
    m_converter.reset();
    // The next import starts with a fresh service.
    FreeConvUtil();
    if (Instance() == this)
        Instance() = nullptr;
}

void TTNKConvForm::SetConverter(std::unique_ptr<TConvData> converter)
{
    if (ConvUtilExists() && m_converter)
        GetConvUtil().DetachConverter(m_converter.get());
    m_converter = std::move(converter);
    if (m_converter) {
        // A converter handed over is a new import: a cancel of the one before does not stop it.
        m_cancel = false;
        GetConvUtil().Cancel = false;
        GetConvUtil().AttachConverter(m_converter.get());
    }
}

void TTNKConvForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgStartImport) {
        message.setResult(1);
        ConvButtonClick();
    }
}

void TTNKConvForm::ShowRecord(int counter, const QString &call)
{
    m_shownCounter = counter;
    m_shownCall = call;
    m_shownPending = true;
    if (!m_sincePainted.isValid() || m_sincePainted.hasExpired(100))
        PaintRecord();
    emit RecordShown(counter, call);
}

void TTNKConvForm::PaintRecord()
{
    m_shownPending = false;
    m_sincePainted.start();
    LRecNr->setText(QString::number(m_shownCounter));
    LCall->setText(m_shownCall.leftJustified(20, u' '));
    LRecNr->repaint();
    LCall->repaint();
}

void TTNKConvForm::ConvCancelBtnClick()
{
    m_cancel = true;
    if (ConvUtilExists())
        GetConvUtil().Cancel = true;
}

void TTNKConvForm::ErrorSaveBtnClick()
{
    SaveErrorList(this, Memo1->toPlainText());
}

void TTNKConvForm::AskWorkingConditions()
{
    TMyCondSelectionDLGForm dialog(this);
    ExecModalDialog(dialog);
}

void TTNKConvForm::ConvButtonClick()
{
    if (m_running || !m_converter)
        return;
    SaveFormPos(this);
    if (!MainConnection().Connected() || !GetCtryDBConnection().Connected())
        return;
    DBForm().ResetCounters();
    if (m_cancel)
        return;
    TTNKConvUtil &util = GetConvUtil();
    util.AttachConverter(m_converter.get());
    util.RecordEvent = [this](qint32 counter, TConvData &converter) {
        ShowRecord(counter, converter.Fields().Rec.Call);
    };
    util.OnErrorLine = [this](const QString &line) { Memo1->appendPlainText(line); };
    try {
        if (!m_converter->Prepare())
            return;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        return;
    }
    // The choice of working conditions applies to this import only.
    TLogDBState &state = LogDBState();
    const TOwnStationSnapshot before = TOwnStationSnapshot::Take(state, ProgramValues());
    try {
        AskWorkingConditions();
        m_converter->OwnQTHID = state.CurrentMyQTHID;
        m_converter->OwnCondID = state.CurrentMyWCondID;
        m_converter->OwnEventID = state.CurrentMyEventID;
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
    }
    before.Restore(state, ProgramValues());
    if (m_cancel)
        return;

    Lstep->setText(TranslateText(QStringLiteral("CONVQSO")));
    Lstep->repaint();
    bool success = false;
    m_running = true;
    m_sincePainted.invalidate();
    try {
        TRunLock lock(this);
        TAnalyserQuiet quiet;
        success = m_converter->Convert();
    } catch (const std::exception &error) {
        Memo1->appendPlainText(ExplainDatabaseError(LogDBState(), ProgramValues(), error,
                                                    TranslateText(QStringLiteral("Import")), false));
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
        success = false;
    }
    m_running = false;
    if (m_shownPending)
        PaintRecord(); // the last record read stays in view
    // The reasons of the rejections and the fields the log had no place for, below the records' lines.
    for (const QString &line : util.SummaryLines())
        Memo1->appendPlainText(line);
    DBForm().ResetCounters();
    Lstep->setText(TranslateText(QStringLiteral("QSLINFOREC")));
    Lstep->repaint();
    DBForm().ResetCounters();
    // A run the operator stopped (here or in the assignment dialog) is not reported as done.
    const bool cancelled = success && (m_cancel || util.Cancel);
    if (cancelled) {
        ShowInfoMessage(TranslateText(QStringLiteral("Konversion abgebrochen")), this);
        success = false;
    } else if (success)
        ShowInfoMessage(TranslateText(QStringLiteral("Konversion erfolgreich durchgeführt")) + u'\n' +
                            util.CountsText(),
                        this);
    else
        ShowErrorMessage(TranslateText(QStringLiteral("Konversion fehlgeschlagen, sie wird abgebrochen")),
                         this);
    emit RunFinished(success);
}

void TTNKConvForm::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The run holds the log's transaction: it stops at the next record, then the window can go.
        ConvCancelBtnClick();
        event->ignore();
        return;
    }
    SaveFormPos(this);
    if (AskYesNo(TranslateText(QStringLiteral("SAVEFLDINI")), this)) {
        const QString preset = ConvUtilExists() ? GetConvUtil().AssignmentFileName() : QString();
        const QString file = ChooseFileName(this, preset, QStringLiteral(" (*.Fld) (*.Fld)"), true, QString(),
                                            QString(), QStringLiteral("Fld"));
        if (!file.isEmpty()) {
            try {
                GetConvUtil().SaveAssignment(file);
            } catch (const std::exception &error) {
                ShowErrorMessage(QString::fromUtf8(error.what()), this);
            }
        }
    }
    if (ConvCancelBtn)
        ConvCancelBtn->hide();
    TTNKBaseForm::closeEvent(event);
}

TTNKConvForm *StartImport(std::unique_ptr<TConvData> converter)
{
    TTNKConvForm *window = ConvForm();
    if (!window)
        window = new TTNKConvForm;
    window->SetConverter(std::move(converter));
    tnk::messages::post(window, MsgStartImport);
    ShowAsMdiChild(window);
    return window;
}
