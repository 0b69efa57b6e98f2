#include "core/widgets/property_sets.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSectionRole = Qt::UserRole;
constexpr int kCancelResult = 2; // the Cancel button

QString sectionOf(const QListWidgetItem *item)
{
    return item ? item->data(kSectionRole).toString() : QString();
}

QString run(TWindowselection &dialog)
{
    dialog.FillList();
    if (dialog.SelectionMode() == TWindowselection::Mode::Pick && !dialog.GroupHadLines())
        return QStringLiteral("Default");
    // Only OK chooses: a window closed any other way must not load or open the standard set.
    if (ExecModalDialog(dialog) == QDialog::Accepted)
        return dialog.Result();
    return WindowCancelled;
}

} // namespace

TWindowselection::TWindowselection(Mode mode, const QString &group, const QString &caption,
                                   const QString &preselected, TFormINI *ini, QWidget *window,
                                   QWidget *parent)
    : TTNKBaseForm(parent), m_mode(mode), m_group(group), m_preselected(preselected), m_ini(ini),
      m_window(window), m_list(new QListWidget(this)), m_edit(new QLineEdit(this)),
      m_newBtn(new QPushButton(QStringLiteral("&Neu"), this)),
      m_delBtn(new QPushButton(QStringLiteral("&Löschen"), this)),
      m_okBtn(new QPushButton(QStringLiteral("OK"), this)),
      m_cancelBtn(new QPushButton(QStringLiteral("Abbrechen"), this)),
      m_changeBtn(new QPushButton(QStringLiteral("Ändern"), this))
{
    setObjectName(QStringLiteral("TWindowselection"));
    setWindowTitle(QStringLiteral("Fenster Auswahl"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_list->setObjectName(QStringLiteral("SearchList"));
    m_list->setSortingEnabled(true);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_newBtn->setObjectName(QStringLiteral("NewBtn"));
    m_delBtn->setObjectName(QStringLiteral("DelBtn"));
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    m_changeBtn->setObjectName(QStringLiteral("ChangeBtn"));
    m_changeBtn->hide();
    m_newBtn->setVisible(mode != Mode::Pick);
    m_okBtn->setDefault(true);
    auto *label = new QLabel(QStringLiteral("Beschreibung:"), this);
    label->setObjectName(QStringLiteral("Label1"));

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_newBtn);
    buttons->addWidget(m_delBtn);
    buttons->addWidget(m_changeBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    resize(380, 320);
    if (!caption.isEmpty())
        setWindowTitle(caption);

    connect(m_list, &QListWidget::itemClicked, this, &TWindowselection::ItemClicked);
    connect(m_newBtn, &QPushButton::clicked, this, &TWindowselection::NewBtnClick);
    connect(m_delBtn, &QPushButton::clicked, this, &TWindowselection::DelBtnClick);
    connect(m_okBtn, &QPushButton::clicked, this, &TWindowselection::OKBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { done(kCancelResult); });
    SetEscapeButton(m_cancelBtn);
    SetReturnButton(m_okBtn);
    m_edit->installEventFilter(this);
}

QListWidgetItem *TWindowselection::selectedItem() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

void TWindowselection::FillList()
{
    TTNKINI &ini = SettingsIni();
    m_list->clear();
    QStringList lines;
    ini.ReadSectionValues(m_group, &lines);
    m_groupHadLines = !lines.isEmpty();

    QString defaultSection;
    if (m_mode == Mode::SaveWindowProperties && m_ini)
        defaultSection = m_ini->DefaultSection();
    else if (m_mode == Mode::Pick)
        defaultSection = QStringLiteral("Default");
    QListWidgetItem *defaultItem = nullptr;
    if (!defaultSection.isEmpty()) {
        defaultItem = new QListWidgetItem(TranslateText(QStringLiteral("Default")));
        defaultItem->setData(kSectionRole, defaultSection);
        m_list->addItem(defaultItem);
        m_result = defaultSection;
    }

    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString section = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString description = eq < 0 ? QString() : line.mid(eq + 1);
        if (section.isEmpty())
            continue;
        if (ini.SectionExists(section)) {
            auto *item = new QListWidgetItem(description.trimmed().isEmpty() ? section : description);
            item->setData(kSectionRole, section);
            m_list->addItem(item);
        } else {
            // The set is gone: its line goes too.
            ini.DeleteKey(m_group, section);
            ini.EraseSection(section);
        }
    }

    QListWidgetItem *match = nullptr;
    for (int i = 0; i < m_list->count() && !match; ++i) {
        if (sectionOf(m_list->item(i)).trimmed().compare(m_preselected.trimmed(), Qt::CaseInsensitive) == 0)
            match = m_list->item(i);
    }
    if (match) {
        m_list->setCurrentItem(match);
        ItemClicked(match);
    }
    if (m_mode == Mode::Pick) {
        if (!match && defaultItem && m_list->row(defaultItem) != 0) {
            m_list->setCurrentItem(defaultItem);
            ItemClicked(defaultItem);
        }
        return;
    }
    m_result = QStringLiteral("Default");
    m_entryState = 1;
    m_edit->setText(m_description);
    if (m_mode == Mode::SaveWindowProperties)
        m_list->clearSelection();
}

void TWindowselection::ItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    m_result = sectionOf(item);
    m_description = item->text();
    m_edit->setText(m_description);
    m_entryState = 0;
}

void TWindowselection::NewBtnClick()
{
    m_result = QStringLiteral("Default");
    m_description.clear();
    // Also where no item stands selected (the window's own set is shown, unselected, when saving its
    // properties): the new set's name is typed into an empty field, not appended to the old one.
    m_edit->clear();
    m_list->clearSelection();
    m_entryState = 1;
    m_edit->setFocus();
}

void TWindowselection::EditExit()
{
    if (m_entryState != 1)
        return;
    m_description = m_edit->text();
    m_result = QStringLiteral("Default");
}

bool TWindowselection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        EditExit();
    return TTNKBaseForm::eventFilter(watched, event);
}

void TWindowselection::DelBtnClick()
{
    QListWidgetItem *item = selectedItem();
    if (!item)
        return;
    TTNKINI &ini = SettingsIni();
    const QString section = sectionOf(item);
    if (m_mode == Mode::Edit) {
        // A desktop set lists its windows' sections as keys: they go with it.
        for (const QString &key : ini.ReadSection(section)) {
            if (key.compare(QStringLiteral("FormClass"), Qt::CaseInsensitive) != 0)
                ini.EraseSection(key);
        }
    }
    ini.EraseSection(section);
    ini.DeleteKey(m_group, section);
    const QString keepPreselection = m_preselected;
    m_preselected.clear();
    FillList();
    m_preselected = keepPreselection;
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        ItemClicked(m_list->item(0));
    }
}

void TWindowselection::OKBtnClick()
{
    EditExit();
    if (m_mode == Mode::SaveWindowProperties && m_ini) {
        if (m_entryState == 1) {
            m_ini->SetSection(m_ini->NewGroupSection());
            m_ini->SetLoadedSection(m_ini->GetSection()); // the new set is where the window is written
        } else {
            // An existing set chosen: the window's properties replace what it held, under its name.
            m_ini->SetSection(m_result);
            m_ini->SetLoadedSection(m_ini->GetSection());
        }
        if (m_description.trimmed().isEmpty())
            m_description = m_ini->LoadedSection();
        m_ini->Setdescription(m_description);
        if (m_window) {
            m_window->setWindowTitle(m_description);
            tnk::messages::send(m_window, MsgProgramCommand, 100, 0);
        }
        m_ini->WriteIni(m_ini->LoadedSection());
        if (m_entryState == 1)
            SettingsIni().WriteString(m_group, m_ini->LoadedSection(), m_edit->text().left(255));
    } else if (m_mode == Mode::Edit) {
        if (QListWidgetItem *item = selectedItem()) {
            m_result = sectionOf(item);
            m_description = item->text();
        }
    }
    accept();
}

void TWindowselection::showEvent(QShowEvent *event)
{
    LoadDefaultWindowPos(this);
    TTNKBaseForm::showEvent(event);
}

void TWindowselection::done(int result)
{
    if (isVisible())
        SaveDefaultWindowPos(this);
    TTNKBaseForm::done(result);
}

QString ChooseWindowPropertySet(const QString &group, const QString &caption)
{
    return ChoosePropertySetPreselected(group, caption, QString());
}

QString ChoosePropertySetPreselected(const QString &group, const QString &caption, const QString &preselected)
{
    TWindowselection dialog(TWindowselection::Mode::Pick, group, caption, preselected);
    return run(dialog);
}

QString EditPropertySet(const QString &group, const QString &caption, QString &description, int maxLength)
{
    TWindowselection dialog(TWindowselection::Mode::Edit, group, caption, description);
    const QString result = run(dialog);
    if (result != WindowCancelled)
        description = dialog.Description().left(maxLength);
    return result;
}

void SaveActiveWindowProperties()
{
    QWidget *window = FormRegistry().ActiveForm();
    TFormINI *ini = window ? FormRegistry().FormINI(window) : nullptr;
    if (!ini)
        return;
    TWindowselection dialog(TWindowselection::Mode::SaveWindowProperties, ini->Group(),
                            TranslateText(QStringLiteral("Fenstereigenschaften sichern")) +
                                QStringLiteral(": ") + window->windowTitle(),
                            ini->LoadedSection(), ini, window);
    dialog.FillList();
    ExecModalDialog(dialog);
}
