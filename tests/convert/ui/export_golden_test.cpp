// The bytes of the exports a user makes of a log view: a small log with the values that are easy to
// get wrong (umlauts, quotes and separators in text, seconds, empty and zero values, a call with a
// slash, dates of several years) exported through the log view's menu as ADIF, CSV and worksheet, and
// through a data set as ADIF, compared byte for byte with the files in tests/convert/data/export_golden.
// The ADIF header's export time is the only line that may differ.
//
// TNK_WRITE_EXPORT_GOLDEN=1 writes the files anew instead (after a change of the output that is meant).

#include "convert/export_dataset.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "convert/ui/export_grid_adapters.h"
#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/convert_seam.h"
#include "logview/ui/grid_log_window.h"
#include "platform/dataset/dataset.h"
#include "support/test_support.h"
#include "view_export_fixture.h"

#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The export time of the ADIF header made constant.
QByteArray WithoutExportTime(QByteArray bytes)
{
    static const QRegularExpression line(QStringLiteral("\r\nDate : [^\r\n]*\r\n"));
    return QString::fromLatin1(bytes).replace(line, QStringLiteral("\r\nDate : -\r\n")).toLatin1();
}

class ExportGolden : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        OpenFixtureLog();
        // Call-book and QTH rows, then QSOs: several years, seconds, a long note with quotes and
        // separators, a QSO without name or QTH.
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_QTHID, C_DXCC) VALUES "
             "(1, 'DL1ABC', 'Jürgen', 1, 'DL'), (2, 'K1XYZ', 'Bob \"Bobby\" Smith', 2, 'K'), "
             "(3, 'OH2/DL3QQ', NULL, 3, 'OH'), (4, 'JA1AA', 'Kenji, Taro', 4, 'JA')");
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_CONTINENT, P_DXCC, P_WAZ, P_ITU, P_QTHLOCATOR, "
             "P_QTH) VALUES (1, 1, 'Home', 'EU', 'DL', 14, 28, 'JO31LK', 'München'), "
             "(2, 2, 'Home', 'NA', 'K', 5, 8, 'FN42', 'Boston; MA'), (3, 3, 'Home', 'EU', 'OH', 15, 18, NULL, NULL), "
             "(4, 4, 'Home', 'AS', 'JA', 25, 45, 'PM95', 'Tokyo')");
        const char *const qsos[] = {
            "(1, 'DL1ABC', 1, 1, 1, 3, 1, 7012, 38353, 0.5, '599', '579', 1, 0, 'tnx fer QSO', 1)",
            "(2, 'K1XYZ', 2, 2, 1, 5, 2, 14195, 40000, 0.73125, '59', '57', 0, 1, "
            "'said \"hi\", then; left', 1)",
            "(3, 'OH2/DL3QQ', 3, 3, 1, 7, 3, 21074, 44927, 0.0001157407407, '-10', '+03', NULL, NULL, NULL, 1)",
            "(4, 'JA1AA', 4, 4, 1, 1, 1, 1830, 45658, 0.99998842, '', '', 0, 0, '', 1)",
            "(5, 'DL1ABC', 1, 1, 1, 3, 2, 0, 45659, 0, '599', '599', 1, 1, 'Ärger über Öl', 1)"};
        for (const char *values : qsos)
            Exec(QStringLiteral("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, "
                                "L_MODEID, L_QRG, L_DATE, L_TIME, L_RSTS, L_RSTR, L_QSL_RECEIVED, L_QSL_SEND, "
                                "L_NOTE, L_MyQTHID) VALUES ") +
                 QString::fromUtf8(values));
        DBForm().QSORowCount = 5;
    }
    void TearDown() override
    {
        DialogPresenter().ChooseFileName = nullptr;
        ResetExportEnvironment();
        ResetConvertSeam();
        QLocale::setDefault(QLocale::c());
        DataModuleTest::TearDown();
    }

    // The log view's export of every row as the type, through its choice dialog.
    QByteArray ExportLogView(TExportType type)
    {
        const QString file = home->file(QStringLiteral("view.") + ExportTypeExtension(type));
        TGridLogWindow *window = OpenGridLogWindow(QStringLiteral("Golden"));
        ExportFromLogView(*window, type, file, true, onModal);
        delete window;
        return ReadAll(file);
    }

    // The golden file's bytes, or (when asked) the bytes written as the new golden file.
    static QByteArray Golden(const QString &name, const QByteArray &made)
    {
        const QString file = tnk::test::sourceDir() + QStringLiteral("/convert/data/export_golden/") + name;
        if (qEnvironmentVariableIsSet("TNK_WRITE_EXPORT_GOLDEN")) {
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(made);
            return made;
        }
        return ReadAll(file);
    }
};

TEST_F(ExportGolden, LogViewExportsKeepTheirBytes)
{
    const struct {
        TExportType type;
        const char *golden;
    } cases[] = {{TExportType::xADIF, "log_view.adi"},
                 {TExportType::xText_Comma_Delimited, "log_view.csv"},
                 {TExportType::xMicrosoft_Excel, "log_view.xls"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        QByteArray made = ExportLogView(c.type);
        ASSERT_FALSE(made.isEmpty()) << boxTexts().join(u'|').toStdString();
        if (c.type == TExportType::xADIF)
            made = WithoutExportTime(made);
        const QByteArray golden = Golden(QString::fromLatin1(c.golden), made);
        ASSERT_FALSE(golden.isEmpty()) << "no golden file";
        EXPECT_EQ(made, golden);
    }
}

TEST_F(ExportGolden, DataSetAdifKeepsItsBytes)
{
    tnk::dataset::TDataSet ds;
    ds.SetConnection(&MainConnection().Jet());
    ds.SetSQL(QStringLiteral(
        "SELECT L_QSONR, L_CALL, L_DATE, L_TIME, L_DURATION, BANDS.[BAND], MODES.MODE, L_QRG, L_RSTS, L_RSTR, "
        "L_QSL_RECEIVED, L_QSL_SEND, L_NOTE, C_OP_NAME, P_QTH, P_QTHLOCATOR, P_DXCC, P_WAZ, P_ITU, P_CONTINENT "
        "FROM LOGBOOK, CALLBOOK, PQTH, BANDS, MODES WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID "
        "AND L_BANDID = BANDS.BANDID AND L_MODEID = MODES.MODEID ORDER BY L_QSONR"));
    ds.Open();
    TExportTable table(&ds);
    table.SetOptions(TExportOption::ShowColHeaders);
    table.ExportType = TExportType::xADIF;
    table.ViewOnly = false;
    table.ExportFile = home->file(QStringLiteral("table.adi"));
    ASSERT_TRUE(table.Execute()) << boxTexts().join(u'|').toStdString();
    const QByteArray made = WithoutExportTime(ReadAll(home->file(QStringLiteral("table.adi"))));
    const QByteArray golden = Golden(QStringLiteral("data_set.adi"), made);
    ASSERT_FALSE(golden.isEmpty()) << "no golden file";
    EXPECT_EQ(made, golden);
}

} // namespace
