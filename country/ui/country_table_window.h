#pragma once

// The maintenance window of the country database: entities, designations, country information and
// the test page that traces a call through the scanners.

#include "core/widgets/base_forms.h"
#include "country/country_table.h"
#include "country/country_trace.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTableWidget;
class QWidget;

namespace tnk::dataset {
class TDataBinder;
}

class TCtryTabForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TCtryTabForm(QWidget *parent = nullptr);
    ~TCtryTabForm() override;

    TCountryTable &Table() { return m_table; }
    void ShowPage(int page);
    int CurrentPage() const { return m_table.Page; }
    void SelectDXCCwithDialog();
    void RunTrace();
    QString LastTraceCall() const { return m_lastTraceCall; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEntitiesPage();
    QWidget *buildArgumentsPage();
    QWidget *buildRegionsPage();
    QWidget *buildRegionArgsPage();
    // A grid over a data set: the view's current row and the data set's follow each other.
    QTableView *followingGrid(QWidget *parent, const char *name, tnk::dataset::TDataSet &ds,
                              const QString &fields);
    void showArguments();
    void showRegion();
    void showRegionFields();
    void readRegionFields();
    QWidget *buildTestPage();
    QWidget *buildStrPanel();
    QWidget *buildInfoPanel();
    void ShowSelectedDXCC(bool visible);
    void showEntityFields();
    void showSelection();
    void readEntityFields();
    void TRCalleditExit();
    void ShowTraceRegions();
    void ShowTraceCtryInfo();
    void fillTraceGrid(QTableWidget *view, const TTraceTable &table);
    void DBInsertBtnClick();
    void DBDeleteBtnClick();
    void DBPostBtnClick();
    void SaveStrBtnClick();
    // The designation of the list's row into a name field: its text, its StrID remembered for that
    // name, and the page savable without anything typed.
    void DropDesignation(QLineEdit *field, int row);

    TCountryTable m_table;
    std::unique_ptr<TTKCtryInfoT> m_traceEngine;
    TTraceTable m_dxccTrace{9};
    TTraceTable m_regionTrace{7};
    QString m_lastTraceCall;
    bool m_creating = true;
    bool m_positioned = false;

    QTabBar *m_tabSet;
    QStackedWidget *m_notebook;
    QWidget *m_strPanel;
    QWidget *m_infoPanel;
    QLabel *m_dxccLabel;
    QLineEdit *m_selDxcc;
    QWidget *m_dxccSearchBtn;
    QLineEdit *m_dxccSearch, *m_abbr, *m_dxccName, *m_ctryName, *m_deleted, *m_adif;
    QTableView *m_dxccGrid;
    QLineEdit *m_strSearch;
    QTableView *m_strGrid;
    // The name field of a page that last had the focus: a double click on the list fills it.
    QLineEdit *m_lastNameField = nullptr;
    QComboBox *m_continentBox;
    QLabel *m_ctryLink;
    tnk::dataset::TDataBinder *m_infoBinder;
    QLineEdit *m_trCall;
    QDateEdit *m_trDate;
    QLabel *m_trNrDXCC, *m_trNrReg;
    QListWidget *m_trDXCCBox, *m_trRegBox;
    QLineEdit *m_trITU, *m_trWAZ, *m_trWAE, *m_trTimeDiff, *m_trLongitude, *m_trLatitude, *m_trContinent;
    QTableWidget *m_dxccTraceGrid, *m_regTraceGrid;
    // Page 1.
    QLineEdit *m_dxccSearch1, *m_dxprxStrEdit;
    QDateEdit *m_dxprxFrom, *m_dxprxTo;
    QTableView *m_dxPrxDXGrid, *m_dxPrxAllGrid;
    QListWidget *m_selDXBox, *m_selStrBox;
    QPushButton *m_includeOneBtn, *m_remSelBtn, *m_remAllBtn;
    // Pages 2 and 3.
    QTableView *m_regionGrid, *m_regprxGrid, *m_regPrxStrGrid;
    QLineEdit *m_regAbbr, *m_regNr, *m_regName, *m_regTyp, *m_regPrxStrEdit;
    QListWidget *m_regPrxSelBox, *m_regPrxSelStrBox;
    QPushButton *m_insertOneBtnReg, *m_remSelBtnReg, *m_remAllBtnReg;
};

// Brings the window to the front, or creates it.
TCtryTabForm *OpenCountryTableWindow();
TCtryTabForm *CountryTableWindow();
