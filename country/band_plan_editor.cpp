#include "country/band_plan_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/logging.h"
#include "country/mode_list.h"

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

namespace {

quint8 &choiceCell()
{
    static quint8 choice = 0;
    return choice;
}

// A refused row: the operator has been told, the post stops.
class TRowRefused : public TNKException {
public:
    TRowRefused() : TNKException(QStringLiteral("BandPlan: row refused")) {}
};

} // namespace

quint8 &QRGBandChoice()
{
    return choiceCell();
}

void ResetQRGBandChoice()
{
    choiceCell() = 0;
}

TBandPlanEditor::TBandPlanEditor(TdbformP &module, QObject *parent)
    : QObject(parent), AskSave([](const QString &name) { return AskYesNo(name); }), m_module(module)
{
    Table.SetConnection(&m_module.MTNKDB->Jet());
    Table.SetTableName(QStringLiteral("BANDPLAN"));
    Table.SetKeyFields(QStringLiteral("LOW_FREQ;BANDPLANID"));
    Table.SetIndexFieldNames(QStringLiteral("LOW_FREQ"));
    Table.BeforePost = [this](TDataSet &ds) {
        if (!checkRequired())
            throw TRowRefused();
        if (ds.FieldByName(QStringLiteral("LOW_FREQ")).AsInteger() >=
            ds.FieldByName(QStringLiteral("HIGH_FREQ")).AsInteger()) {
            ShowErrorMessage(TranslateText(QStringLiteral("BTQRGRange")));
            if (FocusField)
                FocusField(QStringLiteral("HIGH_FREQ"));
            throw TRowRefused();
        }
        if (GetModeList().IDOfName(ds.FieldByName(QStringLiteral("Mode")).AsString().trimmed()) <= 0) {
            ShowErrorMessage(TranslateText(QStringLiteral("Invalid Mode")));
            if (FocusField)
                FocusField(QStringLiteral("Mode"));
            throw TRowRefused();
        }
        if (ds.State() == DataSetState::Insert)
            ds.FieldByName(QStringLiteral("BANDPLANID")).SetValue(++IDCounter);
    };
}

TBandPlanEditor::~TBandPlanEditor() = default;

void TBandPlanEditor::Open()
{
    Table.Open();
    const QVariant highest = m_module.MTNKDB->Scalar(QStringLiteral("SELECT  Max(BANDPLANID) FROM BANDPLAN"));
    IDCounter = highest.isNull() ? 0 : highest.toInt();
}

bool TBandPlanEditor::checkRequired()
{
    const QString mode = Table.FieldByName(QStringLiteral("Mode")).AsString();
    if (mode.trimmed().isEmpty() || Table.FieldByName(QStringLiteral("LOW_FREQ")).AsInteger() == 0 ||
        Table.FieldByName(QStringLiteral("HIGH_FREQ")).AsInteger() == 0) {
        ShowErrorMessage(TranslateText(QStringLiteral("FldRequired")));
        return false;
    }
    return true;
}

void TBandPlanEditor::NewRow()
{
    // A refused row has been told about and stays for correction.
    if (Table.IsEditing() && !SaveRow())
        return;
    Table.Append();
}

bool TBandPlanEditor::SaveRow()
{
    if (!Table.IsEditing())
        return false;
    try {
        Table.Post();
        return true;
    } catch (const TRowRefused &) {
        return false; // told already; the row stays for correction
    } catch (const std::exception &e) {
        ShowErrorMessage(ExplainDatabaseError(m_module.LogState(), m_module.Values(), e, QString(), false));
        return false;
    }
}

bool TBandPlanEditor::DeleteRow()
{
    if (!Table.Active() || (Table.RecNo() < 0 && !Table.IsEditing()))
        return false;
    try {
        Table.Delete();
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(ExplainDatabaseError(m_module.LogState(), m_module.Values(), e, QString(), false));
        return false;
    }
}

void TBandPlanEditor::RefreshTable()
{
    if (Table.IsEditing())
        Table.Cancel();
    Table.Refresh();
}

void TBandPlanEditor::CancelRow()
{
    Table.Cancel();
}

bool TBandPlanEditor::CanClose()
{
    if (!Table.IsEditing())
        return true;
    if (!AskSave(TranslateText(QStringLiteral("Band"))))
        return false;
    // "Yes" to the save question saves what was typed; a refused row keeps the window open for
    // correction. A new row nothing was typed into is dropped.
    if (!Table.Modified()) {
        Table.Cancel();
        return true;
    }
    return SaveRow();
}

void TBandPlanEditor::Closed()
{
    GetModeList().LoadBandPlan();
}
