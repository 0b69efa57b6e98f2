/*
 * Lets the operator assign an INF_ table to each field in a two-column grid. The constructor fills
 * the grid from the settings and the choice list from the database's tables; closing the window
 * copies the grid back and writes the settings. ShowInfoFieldsDialog reuses an open window and
 * builds a fresh one after a close, so settings and table names are then read anew.
 */
#include "country/ui/info_fields_dialog.h"

#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/info_table.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPointer<TInfoFldsDlg> &fieldsDialogCell()
{
    static QPointer<TInfoFldsDlg> cell;
    return cell;
}

} // namespace

TInfoFldsDlg::TInfoFldsDlg(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TInfoFldsDlg"));
    setWindowTitle(QStringLiteral("Informations-Tabellen für Felder"));
    auto *ini = new TFormINI(this);
    ini->SetSection(QStringLiteral("InfoTables"));
    ini->ReadIni();
    // From here FormINI() returns this object, which CopyGridToSettings and closeEvent rely on.
    SetFormINI(ini);

    const QStringList &fields = InfoFieldNames();
    m_grid = new QTableWidget(15, 2, this);
    m_grid->setObjectName(QStringLiteral("FldGrid"));
    m_grid->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("FIELDNAME")), TranslateText(QStringLiteral("TABLENAME"))});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < fields.size(); ++r) {
        if (r >= m_grid->rowCount())
            m_grid->setRowCount(r + 1);
        m_grid->setItem(r, 0, new QTableWidgetItem(fields[r]));
        MakeFixedCell(m_grid, r, 0);
        m_grid->setItem(r, 1, new QTableWidgetItem(ini->GetValue(fields[r])));
    }
    m_tables = new TCellChoiceBox(this);
    m_tables->setObjectName(QStringLiteral("TableBox"));
    m_tables->setMaxVisibleItems(20);
    QStringList names;
    GetTableNames(MainConnection(), names, true);
    QStringList infos;
    // Upper-casing before the sort keeps the order independent of how the database spells a name:
    // inf_b and INF_A come out as INF_A, INF_B.
    for (const QString &n : names)
        if (n.left(4).compare(QLatin1String("INF_"), Qt::CaseInsensitive) == 0)
            infos.append(n.toUpper());
    infos.sort();
    // The empty entry is how an assignment is undone: chosen, it leaves an empty cell, and
    // CopyGridToSettings then removes the key.
    m_tables->addItem(QString());
    m_tables->addItems(infos);
    m_tables->setCurrentIndex(0);
    m_tables->AttachToGrid(m_grid, 1);
    // The first field's cell is current, with the list laid over it, as the window opens.
    m_grid->setCurrentCell(0, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(360, 520);
    // Follows resize, so that the default size can't overwrite what is restored.
    ini->RestoreWindowPos(this);

    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

TInfoFldsDlg::~TInfoFldsDlg()
{
    if (fieldsDialogCell() == this)
        fieldsDialogCell() = nullptr;
}

void TInfoFldsDlg::CopyGridToSettings()
{
    TFormINI *ini = FormINI();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QString field = m_grid->item(r, 0)->text();
        const QString table = m_grid->item(r, 1)->text().trimmed();
        ini->SetValue(field, table); // an empty table removes the key
    }
}

void TInfoFldsDlg::closeEvent(QCloseEvent *event)
{
    // The order counts: the choice box is left before the grid is read, and the grid is in the
    // in-memory settings before WriteIni writes them.
    m_tables->Leave(true);
    CopyGridToSettings();
    FormINI()->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

TInfoFldsDlg *ShowInfoFieldsDialog()
{
    if (TInfoFldsDlg *window = fieldsDialogCell()) {
        BringWindowToFront(window);
        return window;
    }
    auto *window = new TInfoFldsDlg;
    // The window deletes itself on closing, so the returned pointer is good only while it is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    fieldsDialogCell() = window;
    ShowAsMdiChild(window);
    return window;
}
