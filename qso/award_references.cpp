// The free award references of a QSO in two trees (the station's C_SP1..C_SP15, the worked QTH's
// P_DIPL_1..P_DIPL_15), the prompts the award statistics give them and the labels of the QTH page,
// the values looked up in description tables, and the world map's view of the QSO.

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/locator.h"
#include "platform/jet/jet_types.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

using tnk::dataset::TDataSet;

using qso_support::S;

namespace {

// Links the numeric field codes of award statistics to fields of the QSO, the call book and the
// worked QTH, and keeps two trees of fifteen nodes over those fields. InitStatTrees has to run
// first, as it builds the nodes. FillStatTrees loads them and takes InitValue as the baseline,
// RefreshStatPrompts lays prompts and looked-up values of the active statistics over them, and a
// node whose Value differs from InitValue is written back to its data set. The map update stands
// apart and reads the data sets directly.
const char *const kTreePrefix[2] = {"C_SP", "P_DIPL_"};

// The codes of the four labelled fields of the QTH page, in the order of the statistic panel's Labels.
const int kLabelCodes[4] = {7, 17, 18, 20};
// Entry i belongs to kLabelCodes[i] and to Labels[i] of the panel, so the two arrays must keep the
// same order and length.
const char *const kLabelKeys[4] = {"Region:", "Sub_Reg:", "IOTA:", "Spez:"};

} // namespace

// Gives the data set and field behind a statistic's field code, or false with dataSet null and
// field empty. It doesn't open the data set, so callers test Active() themselves.
bool TQSOEntry::FieldOfStatCode(int code, TDataSet *&dataSet, QString &field)
{
    dataSet = nullptr;
    field.clear();
    switch (code) {
    case 7:
        dataSet = &PQTH(), field = S("P_REGION");
        break;
    case 17:
        dataSet = &PQTH(), field = S("P_SUB_REGION");
        break;
    case 18:
        dataSet = &PQTH(), field = S("P_IOTA");
        break;
    case 20:
        dataSet = &LogBook(), field = S("L_SPEZ");
        break;
    default:
        // The numbered fields lie in split code ranges, each with its own offset: 21 to 25 are
        // P_DIPL_1 to 5, 33 to 42 are P_DIPL_6 to 15, 26 to 29 are C_SP1 to 4 and 43 to 53 are
        // C_SP5 to 15. Code 33 gives 33 - 27 = 6, code 43 gives 43 - 38 = 5. Codes 30 to 32 match
        // no range and yield false.
        if (code >= 21 && code <= 25)
            dataSet = &PQTH(), field = S("P_DIPL_%1").arg(code - 20);
        else if (code >= 26 && code <= 29)
            dataSet = &CallBook(), field = S("C_SP%1").arg(code - 25);
        else if (code >= 33 && code <= 42)
            dataSet = &PQTH(), field = S("P_DIPL_%1").arg(code - 27);
        else if (code >= 43 && code <= 53)
            dataSet = &CallBook(), field = S("C_SP%1").arg(code - 38);
    }
    return dataSet != nullptr;
}

void TQSOEntry::InitStatTrees()
{
    // Stands in when the panel has no statistic check, so that the nodes can still get their field
    // codes.
    const TEntryStatCheck fallback;
    const TEntryStatCheck &check = m_statPanel.Check ? *m_statPanel.Check : fallback;
    for (int tree = 0; tree < 2; ++tree) {
        m_statPanel.Nodes[tree].clear();
        for (int n = 1; n <= 15; ++n) {
            TStatNode node;
            node.FieldCode = check.FieldCode(S(kTreePrefix[tree]) + QString::number(n));
            // PromptID counts from 1 like the field name, while the node's index in the vector
            // counts from 0: C_SP1 is node 0.
            node.PromptID = n;
            m_statPanel.Nodes[tree].push_back(node);
        }
    }
    emit StatTreesChanged();
}

// Puts default prompts on the nodes and drops what earlier statistics left there. With clear set
// the values stay empty; otherwise they are read from the data sets. Edits not yet stored in a
// data set are lost either way.
void TQSOEntry::FillStatTrees(bool clear)
{
    m_statPanel.SpezialLabel = TranslateText(S("Spezial"));
    m_statPanel.DiplomLabel = TranslateText(S("Diplom"));
    for (int tree = 0; tree < 2; ++tree) {
        const QString &label = tree == StationTree ? m_statPanel.SpezialLabel : m_statPanel.DiplomLabel;
        for (TStatNode &node : m_statPanel.Nodes[tree]) {
            node.Prompt = label + u' ' + QString::number(node.PromptID);
            node.InfoTable.clear();
            node.InitValue.clear();
            node.Value.clear();
            node.DescKey.clear();
            TDataSet *ds = nullptr;
            QString field;
            if (!clear && FieldOfStatCode(node.FieldCode, ds, field) && ds->Active()) {
                // Both values get the same upper-case text, so a field stored in lower case
                // doesn't count as changed and isn't rewritten just for its case.
                node.InitValue = ds->FieldByName(field).AsString().toUpper();
                node.Value = node.InitValue;
            }
        }
    }
    emit StatTreesChanged();
}

// Returns a pointer into the node vectors, valid until InitStatTrees rebuilds them. The tree
// argument may be null and is set only on a hit.
TStatNode *TQSOEntry::FindStatNode(int code, int *tree)
{
    for (int t = 0; t < 2; ++t)
        for (TStatNode &node : m_statPanel.Nodes[t])
            if (node.FieldCode == code) {
                if (tree)
                    *tree = t;
                return &node;
            }
    return nullptr;
}

// Looks keyValue up in a description table and puts the result where the code points: into the
// tree node if there is one, else straight into the field. A value already present wins over the
// looked-up one.
void TQSOEntry::SetStatValue(const QString &table, int code, const QString &keyValue,
                             const QString &keyColumn, const QString &resultColumn)
{
    if (table.isEmpty() || keyValue.isEmpty() || keyColumn.isEmpty() || resultColumn.isEmpty())
        return;
    TStatNode *node = FindStatNode(code);
    TDataSet *ds = nullptr;
    QString field;
    if (node) {
        // Set before the test for an existing value, so the node knows its description columns
        // even when nothing is looked up.
        node->DescKey = resultColumn + u';' + keyColumn;
        if (!node->Value.trimmed().isEmpty())
            return;
    } else if (!FieldOfStatCode(code, ds, field) || !ds->Active() ||
               !ds->FieldByName(field).AsString().trimmed().isEmpty()) {
        return;
    }
    // Table and columns come from a statistic definition, which can be imported: only names the
    // catalogue knows go into the statement, quoted; the key is bound.
    tnk::jet::Connection &jet = m_log.Jet();
    if (!jet.tableOrViewExists(table) || !jet.columnExists(table, keyColumn) ||
        !jet.columnExists(table, resultColumn)) {
        qCInfo(lcQso) << "no description table" << table << "with" << keyColumn << resultColumn;
        return;
    }
    try {
        tnk::jet::Query q = m_log.OpenQuery(S("Select ") + tnk::jet::quotedName(resultColumn) + S("  from ") +
                                                tnk::jet::quotedName(table) + S("\nWhere ") +
                                                tnk::jet::quotedName(keyColumn) + S("= :val"),
                                            {{S("val"), keyValue}});
        // No row for the key leaves the node or field as it was.
        if (!q.next())
            return;
        const QString value = q.value(0).toString().trimmed();
        if (node) {
            // InitValue is left alone on purpose: the difference is what makes StoreStatTrees
            // write the value to the data set.
            node->Value = value;
        } else {
            if (!ds->IsEditing())
                ds->Edit();
            ds->FieldByName(field).SetValue(value);
        }
    } catch (const std::exception &e) {
        // A failed look-up is only logged, so RefreshStatPrompts can go on with the next
        // statistic.
        qCWarning(lcQso) << "description look-up in" << table << e.what();
    }
}

// Writes the changed nodes of both trees to their data sets without posting them. InitValue keeps
// the loaded text, so a node still counts as changed until the trees are filled again.
void TQSOEntry::StoreStatTrees()
{
    for (int tree = 0; tree < 2; ++tree)
        for (const TStatNode &node : m_statPanel.Nodes[tree]) {
            TDataSet *ds = nullptr;
            QString field;
            if (node.Value == node.InitValue || !FieldOfStatCode(node.FieldCode, ds, field) || !ds->Active())
                continue;
            // A row being inserted or edited is already open for changes; Edit is called only for
            // one that is merely shown.
            if (!ds->IsEditing())
                ds->Edit();
            ds->FieldByName(field).SetValue(node.Value);
        }
}

// Writes a single node after the user changed it and, unlike StoreStatTrees, reports the field
// through DataChanged so that dependent parts can follow.
void TQSOEntry::ApplyStatNode(int tree, int index)
{
    if (tree < 0 || tree > 1 || index < 0 || index >= int(m_statPanel.Nodes[tree].size()))
        return;
    const TStatNode &node = m_statPanel.Nodes[tree][size_t(index)];
    TDataSet *ds = nullptr;
    QString field;
    if (node.Value == node.InitValue || !FieldOfStatCode(node.FieldCode, ds, field) || !ds->Active())
        return;
    if (!ds->IsEditing())
        ds->Edit();
    ds->FieldByName(field).SetValue(node.Value);
    DataChanged(field);
}

// Finds the first award reference of the worked QTH that had a value and now has another. Filling
// an empty reference doesn't count; emptying a filled one does, and then value comes back empty.
// On false, value is untouched.
bool TQSOEntry::ChangedQTHStatValue(QString &value)
{
    for (const TStatNode &node : m_statPanel.Nodes[QTHTree])
        if (!node.InitValue.isEmpty() && node.Value != node.InitValue) {
            value = node.Value;
            return true;
        }
    return false;
}

QString TQSOEntry::InfoTableOfNode(int tree, int index)
{
    if (tree < 0 || tree > 1 || index < 0 || index >= int(m_statPanel.Nodes[tree].size()))
        return {};
    const TStatNode &node = m_statPanel.Nodes[tree][size_t(index)];
    if (!node.InfoTable.isEmpty())
        return node.InfoTable;
    // Without a table from a statistic the setting stored under the field name decides, for
    // example C_SP3 for the third node of the station tree.
    return m_statPanel.InfoTableSetting(S(kTreePrefix[tree]) + QString::number(node.PromptID));
}

int TQSOEntry::CompareStatPrompts(const QString &a, const QString &b) const
{
    // A default prompt ("Spezial 9") sorts after every statistic's prompt, and by its number.
    const auto key = [this](const QString &text) {
        // The labels are empty until FillStatTrees has run, and every text contains an empty
        // string; without the isEmpty tests each prompt would pass as a default one.
        const bool byDefault =
            (!m_statPanel.SpezialLabel.isEmpty() && text.contains(m_statPanel.SpezialLabel)) ||
            (!m_statPanel.DiplomLabel.isEmpty() && text.contains(m_statPanel.DiplomLabel));
        if (!byDefault)
            return text;
        // Right-justifying makes the text comparison follow the number: 9 becomes two spaces and
        // 9, which sorts before a space and 10. Only the number counts, so default prompts of both
        // trees with the same number compare equal.
        return QString(22, u'Z') +
               text.section(u' ', 1, 1, QString::SectionSkipEmpty).rightJustified(3, u' ');
    };
    const QString x = key(a), y = key(b);
    if (x == y)
        return 0;
    return x.compare(y, Qt::CaseSensitive) > 0 ? 1 : -1;
}

void TQSOEntry::ResetStatPrompts()
{
    for (int i = 0; i < 4; ++i)
        m_statPanel.Labels[i] = TranslateText(S(kLabelKeys[i]));
    QsoEntryServices().VarStatListClear();
    if (m_statPanel.VarStats) {
        m_statPanel.VarStats->ShowStatistics(QString());
        emit VarStatsChanged(false);
    }
    // Also emits StatTreesChanged, so only the labels need a signal of their own here.
    FillStatTrees(true);
    emit StatLabelsChanged();
}

// Rebuilds prompts, labels and the list of variable statistics from the active statistics. The
// trees are filled first, because the loop overwrites the defaults and looks values up only for
// empty nodes.
void TQSOEntry::RefreshStatPrompts()
{
    if (!m_statPanel.Check || m_statPanel.RefreshingPrompts)
        return;
    m_statPanel.RefreshingPrompts = true;
    // Clears the flag on every way out, including an exception; otherwise later refreshes would
    // return at once.
    struct TEnd {
        bool &flag;
        ~TEnd() { flag = false; }
    } end{m_statPanel.RefreshingPrompts};
    TEntryStatCheck &check = *m_statPanel.Check;
    TQsoEntryServices &services = QsoEntryServices();
    FillStatTrees(false);
    for (int i = 0; i < 4; ++i)
        m_statPanel.Labels[i] = TranslateText(S(kLabelKeys[i]));
    // One character per field code, code 1 at position 0: a space means free, 1 means taken by an
    // earlier statistic.
    QString used(200, u' ');
    LoadStatCheck(&check);
    services.VarStatListClear();
    for (int i = check.FirstStat(); i >= 0; i = check.NextStat()) {
        if (!check.StatActive() || check.StatType() == QLatin1String("S"))
            continue;
        QString prompt = check.StatPrompt().trimmed().left(40);
        const int code = check.StatFieldCode();
        if (check.StatType() == QLatin1String("V")) {
            // Variable statistics occupy no field; they are only listed by name for
            // ShowVariableStatistics.
            if (check.StatApplies())
                services.VarStatListAdd(check.StatName());
            continue;
        }
        // Bit 0 of the status marks a statistic whose value is looked up by the base call; it is
        // taken without asking StatApplies.
        const bool byCall = check.StatStatus() & 1;
        if (!byCall && !check.StatApplies())
            continue;
        if (prompt.isEmpty())
            prompt = check.StatName().left(40);
        // The prompt keeps to 40 characters with its colon, so one that already fills them gets
        // none.
        if (!prompt.endsWith(u':'))
            prompt = (prompt + u':').left(40);
        if (code >= 1 && code <= used.size()) {
            if (used[code - 1] == u' ') {
                used[code - 1] = u'1';
                for (int l = 0; l < 4; ++l)
                    if (kLabelCodes[l] == code && !prompt.isEmpty())
                        m_statPanel.Labels[l] = prompt;
            } else {
                // The label stays with the first statistic of a field, while the tree node below
                // takes the prompt and table of the last one.
                const QString text = FormatWithTexts(
                    TranslateText(S("Statistic %s is reusing the field  '%s' which is already used by an ") +
                                  S("\r\n") + S("other statistic.")),
                    {check.StatName(), check.StatField()});
                ShowMessageBox(nullptr, {TMsgBox::Warning, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
            }
        }
        if (TStatNode *node = FindStatNode(code)) {
            node->Prompt = prompt;
            node->InfoTable = check.StatDescTable();
            node->DescKey = check.StatDescKey() + u';';
        }
        // The call column is the key and the description key is the result, so a call finds its
        // award reference.
        if (byCall)
            SetStatValue(check.StatDescTable(), code, BaseCall, check.StatDescCall(), check.StatDescKey());
    }
    // Values just looked up go into the data sets here, which may put a row that was only shown
    // into edit state.
    StoreStatTrees();
    emit StatTreesChanged();
    emit StatLabelsChanged();
}

// Shows the own station and the path to the worked one. The force argument overrides the
// AutoUpdateMap option, but not a missing call or closed data sets.
void TQSOEntry::UpdateMap(bool force)
{
    if (!LogBook().Active() || !PQTH().Active())
        return;
    const QString call = Value(LogBook(), "L_CALL").toString();
    if (call.isEmpty() || !(Options.AutoUpdateMap || force))
        return;
    TDataSet &pqth = PQTH();
    double longitude = 0, latitude = 0;
    const QString locator = Value(pqth, "P_QTHLOCATOR").toString();
    // A locator takes precedence; the stored coordinates count only when it is empty.
    if (!locator.isEmpty()) {
        LocatorToPosition(locator, longitude, latitude);
    } else {
        latitude = Value(pqth, "P_LATITUDE").toDouble();
        longitude = Value(pqth, "P_LONGITUDE").toDouble();
    }
    QString ownCall;
    double ownLongitude = 0, ownLatitude = 0;
    OwnPosition(ownCall, ownLongitude, ownLatitude);
    MapSeam().ShowStationOnMap(ownCall, 51, ownLongitude, ownLatitude);
    MapSeam().ShowQSOPathOnMap(call, longitude, latitude, ownLongitude, ownLatitude);
}

// Relies on the names RefreshStatPrompts collected, so it has to run after it. The page is created
// on first need and kept; with no names it is only reported as not to be shown.
void TQSOEntry::ShowVariableStatistics(qint32 qsoNr)
{
    if (QsoEntryServices().VarStatNames().isEmpty()) {
        emit VarStatsChanged(false);
        return;
    }
    if (!m_statPanel.VarStats)
        m_statPanel.VarStats = std::make_unique<TVarStatPage>();
    m_statPanel.VarStats->ShowStatistics(BaseCall);
    m_statPanel.VarStats->LoadQSO(qsoNr);
    emit VarStatsChanged(true);
}
