#include "cluster/ui/telnet_server_editor.h"

#include "cluster/ui/telnet_window_support.h"
#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "platform/dataset/dataset.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

namespace {

const char *const kTypes[] = {"Std", "DXC", "IRC"};

QString cleanEntry(const QString &entry)
{
    QString e = entry.trimmed();
    e.remove(u'\r').remove(u'\n').remove(u';');
    return e;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString AltHostsForList(const QString &memoText)
{
    QString stored;
    for (const QString &line : memoText.split(u'\n')) {
        const QString entry = cleanEntry(line);
        if (!entry.isEmpty())
            stored += entry + QStringLiteral(";\n");
    }
    return stored;
}

QString AltHostsForMemo(const QString &stored)
{
    QStringList lines;
    for (const QString &entry : stored.split(u';')) {
        const QString e = cleanEntry(entry);
        if (!e.isEmpty())
            lines << e;
    }
    return lines.join(u'\n');
}

TTelnetEditForm::TTelnetEditForm(TDataSet &table, std::function<bool()> saveTable, QWidget *parent)
    : TTNKBaseForm(parent), m_table(&table), m_saveTable(std::move(saveTable))
{
    setObjectName(QStringLiteral("TelnetEditForm"));
    setWindowTitle(QStringLiteral("Edit Server Configuration"));
    setAttribute(Qt::WA_DeleteOnClose);

    const auto line = [this](const char *name, const char *hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(QLatin1String(hint));
        return e;
    };
    m_name = line("NameEdit", "This is the Name of the Server. You can select a Name of your choice");
    m_port = line("PortEdit", "Port Number if a none standard Port is used");
    m_host = line("HostEdit", "This is the Address of the Host. Either a URL or a TCP/IP Address ");
    m_description = line("DescriptionEdit", "This is a Descripton of the Server. ");
    m_name->setMaxLength(80);
    m_port->setMaxLength(30);
    m_host->setMaxLength(50);
    m_description->setMaxLength(50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Host:"), m_host);
    form->addRow(QStringLiteral("Description:"), m_description);

    auto *types = new QGroupBox(QStringLiteral("Server Type"), this);
    types->setObjectName(QStringLiteral("TypeGroup"));
    auto *typeRow = new QHBoxLayout(types);
    const char *typeTexts[] = {"Standard", "DX-Cluster", "IRC-Server"};
    const char *typeNames[] = {"StandardRadio", "DXClusterRadio", "IRCServerRadio"};
    for (int i = 0; i < 3; ++i) {
        m_types[i] = new QRadioButton(QLatin1String(typeTexts[i]), types);
        m_types[i]->setObjectName(QLatin1String(typeNames[i]));
        typeRow->addWidget(m_types[i]);
    }
    m_types[0]->setChecked(true);
    m_autostart = new QCheckBox(QStringLiteral("Start Automatically"), this);
    m_autostart->setObjectName(QStringLiteral("AutostartBox"));
    m_autostart->setToolTip(QStringLiteral("Mark this box if the serer shoud be started automatically "));

    m_script = new QPlainTextEdit(this);
    m_script->setObjectName(QStringLiteral("ScriptMemo"));
    m_script->setToolTip(QStringLiteral("This is the optional logon script"));
    m_altHosts = new QPlainTextEdit(this);
    m_altHosts->setObjectName(QStringLiteral("AltHostMemo"));
    m_altHosts->setToolTip(QStringLiteral("One Host per Line"));
    auto *memos = new QHBoxLayout;
    auto *scriptBox = new QVBoxLayout;
    scriptBox->addWidget(new QLabel(QStringLiteral("Logon Script"), this));
    scriptBox->addWidget(m_script);
    auto *altBox = new QVBoxLayout;
    altBox->addWidget(new QLabel(QStringLiteral("Alternate Host List"), this));
    altBox->addWidget(m_altHosts);
    memos->addLayout(scriptBox);
    memos->addLayout(altBox);

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("SaveBtn"));
    auto *reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("ResetBtn"));
    reset->setToolTip(QStringLiteral("Restore initial  values"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(reset);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(types);
    layout->addWidget(m_autostart);
    layout->addLayout(memos, 1);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TTelnetEditForm::Save);
    connect(reset, &QPushButton::clicked, this, &TTelnetEditForm::Reset);
    resize(520, 420);
    setEnabled(true);
}

QString TTelnetEditForm::typeText() const
{
    for (int i = 0; i < 3; ++i)
        if (m_types[i]->isChecked())
            return QLatin1String(kTypes[i]);
    return QLatin1String(kTypes[0]);
}

TTelnetEditForm::Snapshot TTelnetEditForm::current() const
{
    Snapshot s;
    s.Name = m_name->text();
    s.Description = m_description->text();
    s.Host = m_host->text();
    s.Port = m_port->text();
    s.Script = m_script->toPlainText();
    s.AltHosts = m_altHosts->toPlainText();
    s.Type = typeText();
    s.Autostart = m_autostart->isChecked();
    s.RecId = m_bound;
    return s;
}

bool TTelnetEditForm::Modified() const
{
    if (m_bound < 0)
        return false;
    const Snapshot now = current();
    const Snapshot &was = m_snapshot;
    return !sameText(now.Name, was.Name) || !sameText(now.Description, was.Description) ||
           !sameText(now.Port, was.Port) || !sameText(now.Host, was.Host) ||
           !sameText(now.Script, was.Script) || now.Autostart != was.Autostart || now.Type != was.Type ||
           now.AltHosts != was.AltHosts;
}

void TTelnetEditForm::clear()
{
    for (QLineEdit *e : {m_name, m_port, m_host, m_description})
        e->clear();
    m_script->clear();
    m_altHosts->clear();
    m_autostart->setChecked(false);
    m_types[0]->setChecked(true);
    m_snapshot = current();
}

void TTelnetEditForm::load()
{
    if (!m_table || m_bound < 0 || !m_table->Locate(QStringLiteral("RecId"), {m_bound})) {
        m_bound = -1;
        clear();
        return;
    }
    const TDataSet &t = *m_table;
    const auto text = [&t](const char *field) { return t.FieldByName(QLatin1String(field)).AsString(); };
    m_name->setText(text("Name"));
    m_description->setText(text("Description"));
    m_host->setText(text("Host"));
    m_port->setText(text("Port"));
    m_script->setPlainText(text("Script"));
    m_altHosts->setPlainText(AltHostsForMemo(text("AltHost")));
    m_autostart->setChecked(t.FieldByName(QStringLiteral("Autostart")).AsInteger() != 0);
    const QString type = text("Type").trimmed();
    int index = 0;
    for (int i = 0; i < 3; ++i)
        if (type.compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0)
            index = i;
    m_types[index]->setChecked(true);
    m_snapshot = current();
}

void TTelnetEditForm::BindRow(qint32 recId)
{
    if (Modified()) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.text = TranslateText(QStringLiteral("Aenderung noch nicht gespeichert ! Speichern ?"));
        box.buttons = TMsgBox::Yes | TMsgBox::No;
        box.defaultButton = TMsgBox::Yes;
        if (ShowMessageBox(this, box) == TMsgBox::Yes)
            Save();
    }
    m_bound = recId;
    if (recId < 0)
        clear();
    else
        load();
}

void TTelnetEditForm::Unbind()
{
    m_bound = -1;
    clear();
}

void TTelnetEditForm::Save()
{
    if (!Modified() || !m_table)
        return;
    TDataSet &t = *m_table;
    const QVariant recIdField = QStringLiteral("RecId");
    qint32 back = -1;
    if (t.State() != DataSetState::Insert) {
        const qint32 at = t.RecNo() >= 0 ? qint32(t.FieldByName(QStringLiteral("RecId")).AsInteger()) : -1;
        if (at != m_snapshot.RecId) {
            back = at;
            if (!t.Locate(QStringLiteral("RecId"), {m_snapshot.RecId}))
                return; // the row went meanwhile
        }
        t.Edit();
    }
    const Snapshot now = current();
    const auto set = [&t](const char *field, const QVariant &value) {
        t.FieldByName(QLatin1String(field)).SetValue(value);
    };
    set("Name", now.Name);
    set("Description", now.Description);
    set("Host", now.Host);
    set("Port", now.Port);
    set("Type", now.Type);
    set("AltHost", AltHostsForList(now.AltHosts));
    set("Script", now.Script);
    set("Autostart", now.Autostart ? 1 : 0);
    t.Post();
    if (m_saveTable)
        m_saveTable();
    if (back >= 0)
        t.Locate(QStringLiteral("RecId"), {back});
    m_snapshot = current();
}

void TTelnetEditForm::Reset()
{
    load();
}
