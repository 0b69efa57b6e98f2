#pragma once

// The choices the program puts in front of some windows, answered as the operator answers them: a
// statistic and its report to choose, and saved property sets beside "Default".

#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "stats/stat_definitions.h"
#include "support/widget_probe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace tnk::test {

// A statistic "DXCC" and a plain report to choose, so that the statistics windows open.
inline void DefineStatisticToChoose()
{
    MainConnection().Execute("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) "
                             "VALUES (1, 'DXCC', 'P_DXCC', 'PQTH', 'M')");
    MainConnection().Execute("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
                             "VALUES (4, 'DX', 13, '\"20m\",\"40m\"', '\"CW\"', '', 0)");
    ReloadSTCheckStatList(MainConnection());
}

// A saved set of properties for each window that offers its sets before it opens, so that the choice
// of sets shows.
inline void SaveAPropertySetOfEachKind()
{
    for (const char *group :
         {"GROUPVIEWS", "PIVOTVIEW", "TestVIEW", "PropagationForm", "PacketMsgs", "InfoEdit"}) {
        const QString set = QString::fromLatin1(group) + QStringLiteral("1");
        SettingsIni().WriteString(QString::fromLatin1(group), set, QStringLiteral("Evening"));
        SettingsIni().WriteString(set, QStringLiteral("FormClass"), QStringLiteral("Evening"));
    }
}

// Answers the choice in front of a window as the operator does and tells whether it was one: the
// statistic "DXCC" clicked on its page (the first report is the chosen one there), or "Default" clicked
// in the list of saved sets (a set keeps the place it was saved with); then OK. The same dialogs made
// for editing awards or saving a desktop are no such choice.
inline bool AnswerWindowChoice(QDialog &dialog)
{
    const auto click = [](QAbstractItemView *view, const QModelIndex &index) {
        view->scrollTo(index);
        MouseClick(view->viewport(), view->visualRect(index).center());
    };
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"));
    auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("SelectionPage"));
    auto *statPage = dialog.findChild<QWidget *>(QStringLiteral("StatisticTabSheet"));
    auto *stats = dialog.findChild<QTreeView *>(QStringLiteral("StatView"));
    auto *sets = dialog.findChild<QListWidget *>(QStringLiteral("SearchList"));
    const bool statistic = dialog.objectName() == QLatin1String("StatRepEingabe") && ok && pages && stats &&
                           pages->indexOf(statPage) >= 0;
    const bool set = dialog.objectName() == QLatin1String("TWindowselection") && ok && sets;
    if (!statistic && !set)
        return false;
    // Shown, as a modal dialog is, so that the mouse finds its rows.
    if (!dialog.isVisible())
        dialog.show();
    QApplication::processEvents();
    if (statistic) {
        QTabBar *tabs = pages->tabBar();
        MouseClick(tabs, tabs->tabRect(pages->indexOf(statPage)).center());
        const QModelIndexList found =
            stats->model()->match(stats->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("DXCC"), 1,
                                  Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            return false;
        click(stats, found.front());
    } else {
        const QList<QListWidgetItem *> standard =
            sets->findItems(QStringLiteral("Default"), Qt::MatchExactly);
        if (standard.isEmpty())
            return false;
        click(sets, sets->indexFromItem(standard.front()));
    }
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

} // namespace tnk::test
