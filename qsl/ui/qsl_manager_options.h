#pragma once

// The QSL-manager settings: which sources to ask, their files, the web templates in their order of use
// and the proxy. The GoList account's password lives in the key store, never in the settings file.

#include "core/widgets/base_forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TQSLMOptiondialog : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TQSLMOptiondialog(QWidget *parent = nullptr);

    // Moves the focused template row one place up (-1) or down (1).
    void MoveTemplate(int step);
    // The file dialog of a source ("RACB", "GOLIST" or "MGRLS").
    void Browse(const QString &source);
    // "3,1,": the ticked templates in the list's order.
    QString TickedTemplates() const;

    QCheckBox *NoneCheck;
    QWidget *SourcesPanel;
    QCheckBox *RACBCheck;
    QCheckBox *MGRLSCheck;
    QCheckBox *GoListCheck;
    QCheckBox *InternetCheck;
    QLineEdit *RACBFileEdit;
    QLineEdit *MGRLSFileEdit;
    QLineEdit *GoListFileEdit;
    QTreeWidget *TemplateList;
    QPushButton *UpButton;
    QPushButton *DownButton;
    QLineEdit *ProxyEdit;
    QLineEdit *ProxyPortEdit;
    QLineEdit *GoListPasswordEdit;

    void accept() override;

private:
    void WriteSettings();
};

// Runs the dialog modally and returns its result; the cancel result at once when it is already open.
int ShowQSLManagerOptions();
// The GoList account's password from the key store (a value still in the settings file moves there).
QString GoListPassword();
