#pragma once

// The settings of the links to outside digital-mode programs: the CW/RTTY dialog finds the
// folder of CWGet, TrueTTY or CWType and edits that program's own settings file; the PSK dialog
// chooses HamScope or MixW and sets its options.

#include "core/widgets/base_forms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TCWINIT : public TTNKDialogForm {
    Q_OBJECT
public:
    // kind 1 CWGet, 2 TrueTTY, 3 CWType.
    explicit TCWINIT(int kind, QWidget *parent = nullptr);
    ~TCWINIT() override;

    int Kind() const { return m_kind; }
    QString ProgramName() const { return m_programName; }
    QString CurrentDir() const { return m_currentDir; }
    // Where the directory edit's dialog starts.
    QString StartFolder() const { return m_startFolder; }
    bool Modified() const { return m_modified; }
    // The folder chosen in the directory edit (or at creation).
    void SetFolder(const QString &folder);
    // Saves the program's settings file when changed; with ask, the operator decides.
    void SaveMemo(bool ask);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString iniFile(const QString &folder) const;
    QString exeFile(const QString &folder) const;
    void loadMemo();
    void browse();

    int m_kind;
    QString m_kindLabel, m_programName;
    QString m_currentDir, m_startFolder;
    bool m_modified = false;
    bool m_loading = false;
    bool m_latin1 = false; // the file was not UTF-8: written back in its own code page
    QLineEdit *m_dirEdit = nullptr;
    QPlainTextEdit *m_memo = nullptr;
};

bool ShowCWInterfaceDialog(int kind);

class TPSKSelectDialog : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TPSKSelectDialog(QWidget *parent = nullptr);
    ~TPSKSelectDialog() override;

    QString Program() const { return m_program; }
    void ChooseProgram(const QString &name);
    void accept() override;

private:
    void showRows();

    QString m_program;
    QWidget *m_programButtons = nullptr;
    QWidget *m_options = nullptr;
    QLabel *m_info = nullptr;
    QLabel *m_windowsNote = nullptr;
    QLineEdit *m_path = nullptr;
    QCheckBox *m_warn = nullptr, *m_setCall = nullptr, *m_setName = nullptr, *m_getTX = nullptr;
};

// The preset of the next PSK dialog: 0 choose the program, 1 HamScope options, 2 MixW options.
int &PSKDialogMode();
// Shows the PSK dialog modally with the preset; its result (Accepted, Rejected, or Yes for TrueTTY).
int ShowPSKSelectDialog(int mode);
