// The export of a log view writes what the view shows: a log of some thousand QSOs whose calls, dates
// and times repeat while every QSO number is new, exported through the view's menu as CSV; each cell of
// the file equals the grid's own text of that cell, row by row.

#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/convert_seam.h"
#include "logview/ui/grid_log_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ExportViewText : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        tnk::jet::Connection &db = MainConnection().Jet();
        db.beginTransaction();
        for (int c = 1; c <= 40; ++c) {
            db.execute(
                "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_QTHID, C_DXCC) VALUES (:id, :call, "
                ":name, :id, 'DL')",
                {{"id", c}, {"call", QStringLiteral("DL%1AB").arg(c)}, {"name", c % 3 ? "Hans" : "Jürgen"}});
            db.execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_QTH) VALUES (:id, :id, 'DL', :qth)",
                       {{"id", c}, {"qth", c % 2 ? "Köln" : "Bonn"}});
        }
        // More rows than the export remembers texts for before it finds that QSO numbers do not repeat;
        // several QSOs on a day and at a time of day, some with seconds.
        for (int i = 1; i <= kQSOs; ++i)
            db.execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_QRG, L_DATE, L_TIME, L_RSTS, L_RSTR, L_MyQTHID) VALUES (:n, :call, :c, :c, 1, :b, :m, "
                ":q, :d, :t, '599', '579', 1)",
                {{"n", i},
                 {"call", QStringLiteral("DL%1AB").arg(1 + i % 40)},
                 {"c", 1 + i % 40},
                 {"b", 1 + i % 7},
                 {"m", 1 + i % 3},
                 {"q", 7000 + i % 11},
                 {"d", 40000 + i / 7},
                 {"t", (i % 97) * 60.0 / 86400.0 + (i % 5 == 0 ? 7.0 / 86400.0 : 0.0)}});
        db.commit();
        DBForm().QSORowCount = kQSOs;
    }
    void TearDown() override
    {
        DialogPresenter().ChooseFileName = nullptr;
        ResetExportEnvironment();
        ResetConvertSeam();
        DataModuleTest::TearDown();
    }
    static constexpr int kQSOs = 6000;
};

TEST_F(ExportViewText, EveryCellAsTheViewShowsIt)
{
    const QString file = home->file(QStringLiteral("view.csv"));
    RegisterConvertServices();
    ExportEnvironment().ViewerExists = [](const QString &) { return false; };
    DialogPresenter().ChooseFileName = [file](QWidget *, const QString &, const QString &, bool,
                                              const QString &, const QString &) { return file; };
    onModal = [](QDialog &dialog) {
        auto *form = qobject_cast<TExportChoiceForm *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        auto *types = form->findChild<QComboBox *>(QStringLiteral("ExportTypeComboBox"));
        types->setCurrentIndex(types->findText(ExportTypeDisplayName(TExportType::xText_Comma_Delimited)));
        form->findChild<QCheckBox *>(QStringLiteral("SelectedCheckBox"))->setChecked(false);
        form->findChild<QCheckBox *>(QStringLiteral("HeaderCheckBox"))->setChecked(false);
        form->OKBtnClick();
        return form->result();
    };
    std::unique_ptr<TGridLogWindow> window(OpenGridLogWindow(QStringLiteral("ViewText")));
    window->show();
    QCoreApplication::processEvents();
    window->LoadAllRecords();
    window->MnuExportClick();
    onModal = nullptr;

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << boxTexts().join(u'|').toStdString();
    const QStringList lines =
        QString::fromUtf8(in.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
    tnk::grid::TGridModel &grid = window->Grid();
    ASSERT_EQ(grid.DataRowCount(), kQSOs);
    ASSERT_EQ(lines.size(), kQSOs + 1); // the last line ends the file
    const QString separator(QChar(lines.front().at(lines.front().indexOf(u'"', 1) + 1)));
    int differing = 0;
    for (int r = 0; r < kQSOs; ++r) {
        const tnk::grid::TGridNode *node = grid.TopNodes()[size_t(r)].get();
        QStringList shown;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            if (grid.Column(c).Visible)
                shown << u'"' + grid.data(grid.IndexOf(node, c), Qt::DisplayRole).toString() + u'"';
        if (lines[r] != shown.join(separator) && ++differing <= 3)
            ADD_FAILURE() << "row " << r << ": " << lines[r].toStdString() << " | "
                          << shown.join(separator).toStdString();
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
