#pragma once

// The QSO entry's side of the programs that run beside the logbook: the single entry through which
// PSK programs put values into the QSO (AddlogField), the CW/RTTY panel with its exchange file
// TNK_CWTYPE.INI and its commands, the PSK and TRX-Manager buttons and the QSL-manager search.
// Headless: the form shows the state kept here and calls the methods for its buttons.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class TQSOEntry;
class TCWProgramLink;

namespace tnk::profile {
class ProfileFile;
}

// Bits of a CW/RTTY program's lParam: which keys of the exchange file's section "QSO" it wrote.
enum TCWExchangeBits : qint64 {
    CWCall = 4,
    CWMode = 8,
    CWBand = 16,
    CWReport = 64,
    CWName = 128,
    CWQTH = 256,
    CWQSLVia = 512,
    CWNote = 1024,
    CWNumber = 1048576
};

// The image the PSK button shows for PSKProgramName.
enum TPSKButtonImage { PSKImageOther = 0, PSKImageHamScope = 1, PSKImageNone = 2, PSKImageMixW = 3 };

class TQSOLinks : public QObject {
    Q_OBJECT
public:
    // The program messages of the link in use reach CWProgramMessage from the event loop.
    explicit TQSOLinks(TQSOEntry &entry, QObject *parent = nullptr);
    ~TQSOLinks() override;

    // A value of a PSK program by its field code (2 call, 4 name, 5 QTH ... 29 log it).
    void AddlogField(const QString &value, int code);
    // The QSL-manager window hands a manager to the QSO.
    void SetQSLManager(const QString &managerCall);

    // The CW button (psk false) or the PSK button (psk true).
    void CWTypeButtonClick(bool psk);
    void PauseBtnClick(bool down);
    void TXBtnClick(bool down);
    // Writes the QSO to the exchange file, then sends the macro (0 to 32).
    void SendMacro(int number);
    void SendCWCommand(int command);
    void OpenCWExchangeFile();
    void WriteQSOToCWExchange();
    // The own station a new QSO took, for the program's macros (written with the QSO).
    void TakeOwnStation(const QVariantMap &qth, const QVariantMap &conditions);
    // Starts the panel's program from its folder (the entry's tick runs it after three silent
    // seconds).
    void StartCWProgram();
    // A message of the CW/RTTY program: the low 16 bits of its wParam and its lParam.
    void CWProgramMessage(quint32 wParam, qint64 lParam);
    // The PSK button's image follows PSKProgramName; true when it changed.
    bool UpdatePSKButton();

    void TRXMgrCallBtnClick();
    void ShowQSLManagerClick();

    // A file of a folder whose name matches without regard to case; the folder joined with the name
    // as written when there is none.
    static QString FindFileNoCase(const QString &folder, const QString &name);
    QString CWExchangeFileName() const;

    bool CWPanelShown = false;
    bool CWPanelIsRTTY = false;
    QString CWProgramDir;
    bool AddingLogField = false;
    bool LocatorFromProgram = false;
    QString RemovedCall;
    QString PSKButtonProgram = QStringLiteral("$none$");
    int PSKButtonImage = -1;
    QString LastQSLMgrSearch;
    // What the panel shows: the program's label, the macro chosen, the TX and pause buttons.
    QString PanelLabel;
    int MacroIndex = -1;
    bool TXDown = false;
    bool PauseDown = false;

    // The form writes what was typed into the rows (before a program's value goes in).
    std::function<void()> StoreTyped;

signals:
    // The panel was shown or hidden, or its program changed.
    void PanelChanged();
    void TXChanged(bool down);
    void PauseChanged(bool down);
    void PSKButtonChanged(int image);
    // The country-name display shows a program's text.
    void CountryTextChanged(const QString &text);
    // A program says its frequency changed (the form tells every window, command 23).
    void FrequencyChanged();
    // A program asks to log the QSO (the form posts its save, command 1005).
    void SaveRequested();

private:
    bool HasExchangeFile() const { return m_exchange != nullptr; }
    void ApplyField(const QString &value, int code);
    void AppendNote(const QString &text);
    void SetLogField(const char *field, const QVariant &value);
    void SetQTHField(const char *field, const QVariant &value);
    void WriteProgramSettings(const QString &iniName, const QString &section);
    void EnsureTickTimer();

    TQSOEntry &m_entry;
    std::unique_ptr<tnk::profile::ProfileFile> m_exchange;
    QList<QPair<QString, QString>> m_ownStation;
};
