#pragma once

// "Edit Server Configuration": edits one row of the server list shown in the telnet control window.
// Moving to another row with unsaved changes asks whether to keep them.

#include "core/widgets/base_forms.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace tnk::dataset {
class TDataSet;
}

// The alternate hosts as the list keeps them (each entry followed by ";" and a line feed) from one
// host per line, and back.
QString AltHostsForList(const QString &memoText);
QString AltHostsForMemo(const QString &stored);

class TTelnetEditForm : public TTNKBaseForm {
    Q_OBJECT
public:
    // saveTable writes the table to the server list file; false when it could not.
    TTelnetEditForm(tnk::dataset::TDataSet &table, std::function<bool()> saveTable,
                    QWidget *parent = nullptr);

    // Binds the editor to the row with that record number (-1: unbound and cleared). Unsaved
    // changes of the row bound before are offered for saving first.
    void BindRow(qint32 recId);
    // Unbound and cleared without a question (its row is gone).
    void Unbind();
    qint32 BoundRow() const { return m_bound; }
    bool Modified() const;
    // Writes the controls into the bound row and the file; nothing when unchanged.
    void Save();
    // The bound row's values again.
    void Reset();

    QLineEdit *NameEdit() const { return m_name; }
    QLineEdit *PortEdit() const { return m_port; }
    QLineEdit *HostEdit() const { return m_host; }
    QLineEdit *DescriptionEdit() const { return m_description; }
    QPlainTextEdit *ScriptMemo() const { return m_script; }
    QPlainTextEdit *AltHostMemo() const { return m_altHosts; }
    QCheckBox *AutostartBox() const { return m_autostart; }
    QRadioButton *TypeButton(int index) const { return m_types[index]; }

private:
    struct Snapshot {
        QString Name, Description, Host, Port, Script, AltHosts, Type;
        bool Autostart = false;
        qint32 RecId = -1;
    };
    Snapshot current() const;
    void load();
    void clear();
    QString typeText() const;

    QPointer<tnk::dataset::TDataSet> m_table;
    std::function<bool()> m_saveTable;
    qint32 m_bound = -1;
    Snapshot m_snapshot;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_description = nullptr;
    QRadioButton *m_types[3] = {};
    QCheckBox *m_autostart = nullptr;
    QPlainTextEdit *m_script = nullptr;
    QPlainTextEdit *m_altHosts = nullptr;
};
