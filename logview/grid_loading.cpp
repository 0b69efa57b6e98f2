/*
 * Loads a query or report definition, runs it and builds a log grid on the result.
 * LoadReportIntoGrid empties the grid, gets the definition by a file choice, the query dialog or
 * the file already named, and lets ExecuteDefinition fill definition.DataSet, from which columns,
 * footer, key field and layout follow. TGridDefinition carries the report, the parameter values
 * and the data set through these steps. The functions at the end count the records in the grouped
 * rows and step from one to the next.
 */
#include "logview/grid_loading.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/not_available.h"
#include "logview/logging.h"
#include "logview/query_model.h"
#include "logview/report_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace tnk::logview {

using grid::TGridModel;
using grid::TGridNode;

namespace {

const char *const kStatusColumns[] = {"L_QSL_RECEIVED", "L_QSL_SEND", "L_INCOMPLETE", "L_LOTW_RECEIVED",
                                      "L_eQSL_RECEIVED"};

jet::Connection &LogOf(TGridDefinition &definition)
{
    return *definition.Connection;
}

// The column behind a result field: the value's column in the definition's select list.
QString SourceColumn(const TGridDefinition &definition, const QString &field)
{
    // A field Call with the expression L_CALL gives L_CALL. Where the expression begins with $, or
    // no visible value matches, the field's own name is returned.
    for (const TspqQueryValue &v : definition.Report.Query.Values)
        if (!v.Hidden() &&
            (v.ValueAlias.compare(field, Qt::CaseInsensitive) == 0 ||
             (v.ValueAlias.isEmpty() && v.Expression.compare(field, Qt::CaseInsensitive) == 0)))
            return v.Expression.startsWith(u'$') ? field : v.Expression;
    return field;
}

QString TableOfValue(const TGridDefinition &definition, const QString &field)
{
    for (const TspqQueryValue &v : definition.Report.Query.Values)
        if (!v.Hidden() && v.ValueAlias.compare(field, Qt::CaseInsensitive) == 0)
            for (const TspqQueryTable &t : definition.Report.Query.Tables)
                if (t.TableAlias.compare(v.TableAlias, Qt::CaseInsensitive) == 0)
                    return t.TableName;
    return {};
}

QString IdentifierOnly(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.isLetterOrNumber() || c == u'_')
            out += c;
    return out;
}

} // namespace

QString GridLayoutFileName(const TGridDefinition &definition)
{
    const QString file = definition.Report.FileName.isEmpty() ? ProgramDir() + QStringLiteral("Default")
                                                              : definition.Report.FileName;
    const QFileInfo info(file);
    QString folder = info.path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The name is cut at its first dot and joined to the owner's class, so two window classes
    // showing one definition keep separate layouts: Log.SPQ with the class TMain gives
    // Log_TMain.RPL in the same folder.
    const QString name = info.fileName().section(u'.', 0, 0);
    return folder + name + u'_' + definition.OwnerClassName + QStringLiteral(".RPL");
}

void SaveGridLayout(TGridModel &grid, const TGridDefinition &definition)
{
    // Sorting and filter are taken from the grid itself before the write, so a caller that goes on
    // using the grid finds both gone.
    grid.ClearSorting(true);
    grid.ClearFilter();
    const QString file = GridLayoutFileName(definition);
    if (!file.isEmpty() && !grid.SaveLayout(file))
        qCWarning(lcLogview) << "grid layout not written:" << file;
}

// An empty fileName means the definition already in memory is run. Asks for the parameters the
// query names, then fills the data set through RunQuery. False when the file cannot be read, the
// parameters are not given or the query throws a std::exception; the last is shown to the operator
// here and goes no further up.
bool ExecuteDefinition(TGridDefinition &definition, const QString &fileName)
{
    TsrwReport &report = definition.Report;
    if (!fileName.isEmpty()) {
        if (!report.LoadFromFile(fileName))
            return false;
        report.FileName = fileName;
    } else if (report.OnAfterReportLoaded) {
        // Nothing was loaded here, so the owner's follow-up to a load is called by hand.
        report.OnAfterReportLoaded(report);
    }
    const QStringList names = QueryParameterNames(report.Query);
    if (!names.isEmpty()) {
        if (!QueryParamsPrompt()) {
            TMessageBoxRequest request;
            request.icon = TMsgBox::Critical;
            request.text = QStringLiteral("Error: The query parameters cannot be asked for here.");
            ShowMessageBox(nullptr, request);
            return false;
        }
        if (!QueryParamsPrompt()(names, definition.ParamValues))
            return false; // cancelled: nothing runs
    }
    try {
        RunQuery(report.Query, LogOf(definition), definition.DataSet, definition.ParamValues);
    } catch (const std::exception &e) {
        TMessageBoxRequest request;
        request.icon = TMsgBox::Critical;
        request.text = QString::fromUtf8(e.what());
        ShowMessageBox(nullptr, request);
        return false;
    }
    return true;
}

jet::Params DefinitionParams(const TGridDefinition &definition)
{
    jet::Params params;
    // Every name in the query is bound, in lower case; one without an answer gets an invalid
    // QVariant. Names and answers are matched without regard to case.
    for (const QString &name : QueryParameterNames(definition.Report.Query)) {
        QVariant value;
        for (auto it = definition.ParamValues.begin(); it != definition.ParamValues.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                value = it.value();
        params.bind(name.toLower(), value);
    }
    return params;
}

TGridLoadingHooks &GridLoadingHooks()
{
    // One shared set, handed out by reference so that a caller can assign a hook; it lasts until
    // ResetGridLoadingHooks.
    static TGridLoadingHooks hooks;
    return hooks;
}

void ResetGridLoadingHooks()
{
    GridLoadingHooks() = TGridLoadingHooks();
}

QString DefinitionFolder(int kind)
{
    return ProgramDir() + (kind == 0 ? QStringLiteral("Queries/") : QStringLiteral("Reports/"));
}

QString ChooseDefinitionFile(const QString &folder, const QString &current)
{
    // Without a hook the current name is proposed, and ChooseFileName gives that name back on
    // cancel, so the current file is then loaded again.
    return GridLoadingHooks().ChooseDefinitionFile
               ? GridLoadingHooks().ChooseDefinitionFile(folder)
               : ChooseFileName(nullptr, current,
                                QStringLiteral("Reports and queries (*.RPT *.SPQ)|*.RPT;*.SPQ"), false,
                                QString(), folder);
}

bool ChooseAndLoadQueryFile(TGridDefinition &definition)
{
    TsrwReport &report = definition.Report;
    // A name set beforehand in ChosenFile replaces the question once; the exchange empties it, so
    // the next call asks again.
    const QString chosen = definition.ChosenFile.isEmpty()
                               ? ChooseDefinitionFile(DefinitionFolder(report.Kind), report.FileName)
                               : std::exchange(definition.ChosenFile, QString());
    if (!chosen.isEmpty())
        report.FileName = chosen;
    const QString file = report.FileName;
    if (!file.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive))
        return ExecuteDefinition(definition, file);

    TsrwReport read;
    read.FileName = file;
    read.LoadOldReportFile = report.LoadOldReportFile;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        TMessageBoxRequest request;
        request.icon = TMsgBox::Information;
        request.text = in.errorString();
        ShowMessageBox(nullptr, request);
        return false;
    }
    QString text = DecodeAnsi(in.readAll());
    in.close();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    read.Lines = text.split(u'\n');
    const bool older =
        read.Lines.isEmpty() || !read.Lines.first().toUpper().contains(QLatin1String("OBJECT"));
    const bool readOk = read.LoadFromLines(file);
    report.Assign(read);
    report.FileName = file;
    // Converted to the current format; a file the older reader could not read stays as it is.
    if (older && readOk && !read.SaveToFile(file))
        qCWarning(lcLogview) << "report not converted:" << file;
    // The definition is in memory now; the empty name keeps ExecuteDefinition from reading the
    // file again.
    return ExecuteDefinition(definition, QString());
}

// Without a dialog hook the definition is only run again. A query with a file is edited in a
// separate copy read from that file, written if accepted and then run from the file. A report, or
// a query without a file, is edited in memory and run from there.
bool EditQueryInDialog(TGridDefinition &definition)
{
    TsrwReport &report = definition.Report;
    const QString remembered = report.FileName;
    const bool reportFile = remembered.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive);
    if (!GridLoadingHooks().EditQuery) {
        ReportNotAvailable(QStringLiteral("Query dialog"));
        return ExecuteDefinition(definition, reportFile ? QString() : remembered);
    }
    if (!reportFile && !remembered.isEmpty()) {
        // The file as stored: what a run adds to the loaded definition (its data source) stays out of it.
        TsrwReport stored;
        stored.LoadOldReportFile = report.LoadOldReportFile;
        QString file = remembered;
        if (stored.LoadFromFile(file)) {
            // Loading keeps the kind it had: a query file is written back as a query.
            stored.Kind = stored.Lines.value(0).contains(QLatin1String("TsrwReport")) ? 1 : 0;
            stored.FileName = file;
            const bool accepted = GridLoadingHooks().EditQuery(stored, LogOf(definition));
            file = stored.FileName; // "Save As" moved it
            if (accepted && !stored.SaveToFile(file))
                qCWarning(lcLogview) << "query not written:" << file;
        }
        // Runs also after a cancelled dialog, because LoadReportIntoGrid has already emptied the
        // grid.
        return ExecuteDefinition(definition, file);
    }
    // Cleared so that a name found after the dialog can only come from a save there; otherwise the
    // remembered name is put back once the run is over.
    report.FileName.clear();
    GridLoadingHooks().EditQuery(report, LogOf(definition));
    const QString savedAs = report.FileName;
    const bool ok = ExecuteDefinition(definition, QString());
    report.FileName = savedAs.isEmpty() ? remembered : savedAs;
    return ok;
}

bool SaveQueryAs(TsrwReport &definition, QWidget *parent)
{
    const bool query = definition.Kind == 0;
    const QStringList extensions = TNKDataModel().DefaultExtensions.split(u';');
    const QString extension =
        extensions.value(query ? 0 : 1, query ? QStringLiteral("spq") : QStringLiteral("rpt"));
    const QString kind = TranslateText(query ? QStringLiteral("Query") : QStringLiteral("Report"));
    const QString title =
        TranslateText(query ? QStringLiteral("Query Save As") : QStringLiteral("Report Save As"));
    QString folder = query ? ProgramDir() + QStringLiteral("Queries") : TNKDataModel().DefaultFolder;
    if (folder.isEmpty())
        folder = ProgramDir() + QStringLiteral("Reports");
    // A new program folder has none yet: the operator starts in it all the same.
    if (!QDir().mkpath(folder))
        qCWarning(lcLogview) << "folder not made:" << folder;
    const QString filter = kind + QStringLiteral(" (*.") + extension + QStringLiteral(")|*.") + extension +
                           QStringLiteral("|All Files (*.*)|*.*");
    const QString current = definition.FileName;
    const QString chosen = ChooseFileName(parent, current, filter, true, title, folder, extension);
    // The file dialog gives the proposed name back when cancelled: only another name is a choice.
    if (chosen.isEmpty() || chosen == current)
        return false;
    if (!QFileInfo(chosen).dir().exists()) {
        ShowErrorMessage(QStringLiteral("Error: The folder ") + QFileInfo(chosen).path() +
                         QStringLiteral(" does not exist"));
        return false;
    }
    QString name = chosen;
    if (QFileInfo(name).suffix().isEmpty())
        name += u'.' + extension;
    return definition.SaveToFile(name);
}

void MakeStatusCheckColumn(const QString &sourceName, TGridModel &grid, TGridDefinition &definition)
{
    int column = grid.FindColumnByField(sourceName);
    // An alias may hide the column's name, so the search goes on by the column behind each field.
    if (column < 0)
        for (int i = 0; i < grid.ColumnCount(); ++i)
            if (SourceColumn(definition, grid.Column(i).FieldName).compare(sourceName, Qt::CaseInsensitive) ==
                0) {
                column = i;
                break;
            }
    if (column < 0)
        return;
    grid::TGridColumn &c = grid.Column(column);
    c.Kind = grid::TColumnKind::Check;
    c.Name = IdentifierOnly(sourceName);
    c.Width = 50;
    c.CheckedValue = QStringLiteral("1");
    c.UncheckedValue = QStringLiteral("0");
}

// When the run fails no columns are made, the data set is attached all the same and false is
// returned; fieldMap is then left empty.
bool LoadReportIntoGrid(TGridModel &grid, TGridDefinition &definition, int mode, QStringList *fieldMap)
{
    if (fieldMap)
        fieldMap->clear();
    // Must come before the grid is emptied and a new file name replaces the old one, as both go
    // into the layout file.
    if (mode == lmChooseFile || mode == lmEditInDialog)
        SaveGridLayout(grid, definition);
    if (grid.RedrawHook)
        grid.RedrawHook(false);
    grid.SetDataSet(nullptr);
    grid.ClearColumns();
    grid.ClearFilter();
    grid.ClearRows();

    TsrwReport &report = definition.Report;
    // A file that is gone is forgotten; the default case then runs the definition held in memory.
    if (!report.FileName.isEmpty() && !QFileInfo::exists(report.FileName))
        report.FileName.clear();
    bool ok = false;
    switch (mode) {
    case lmChooseFile:
        ok = ChooseAndLoadQueryFile(definition);
        break;
    case lmEditInDialog:
        ok = EditQueryInDialog(definition);
        break;
    default:
        ok = ExecuteDefinition(definition, report.FileName);
        break;
    }

    grid.SetDataSet(&definition.DataSet);
    if (ok) {
        grid.CreateDefaultColumns();
        if (fieldMap)
            for (int i = 0; i < grid.ColumnCount(); ++i) {
                // With the default definition the field L_CALL is entered as L_CALL=QSO.L_CALL;
                // without a known table the part before the dot is left out.
                const QString field = grid.Column(i).FieldName;
                const QString table = TableOfValue(definition, field);
                *fieldMap << field.toUpper() + u'=' + (table.isEmpty() ? QString() : table.toUpper() + u'.') +
                                 SourceColumn(definition, field).toUpper();
            }
        int numberColumn = -1;
        QStringList names;
        for (int i = 0; i < grid.ColumnCount(); ++i) {
            const QString source = SourceColumn(definition, grid.Column(i).FieldName);
            if (source.compare(QLatin1String("L_QSONR"), Qt::CaseInsensitive) == 0)
                numberColumn = i;
            // From 1, since 0 stands for no tag where filter_sql looks up a column's expression.
            grid.Column(i).Tag = i + 1;
            // Unique component names after the source column.
            QString name = IdentifierOnly(source), unique = name;
            // A second column from L_CALL is named L_CALL1, a third L_CALL2.
            for (int n = 1; names.contains(unique, Qt::CaseInsensitive); ++n)
                unique = name + QString::number(n);
            names << unique;
            grid.Column(i).Name = unique;
        }
        for (const char *status : kStatusColumns)
            MakeStatusCheckColumn(QLatin1String(status), grid, definition);
        grid.Footer().clear();
        if (numberColumn >= 0)
            grid.Footer().push_back({numberColumn, grid::TSummaryKind::Count,
                                     TranslateText(QStringLiteral(" (Nr. of QSO's = ")), QStringLiteral(")"),
                                     7});
        if (grid.ColumnCount() > 0)
            grid.Footer().push_back({0, grid::TSummaryKind::None, {}, {}, 0});
        // The key is the result field's name, which may be an alias of L_QSONR; without that
        // column the key name is empty.
        grid.SetKeyFieldName(numberColumn >= 0 ? grid.Column(numberColumn).FieldName : QString());
        const QString layout = GridLayoutFileName(definition);
        // A stored layout is laid over the defaults set above, so it has to come last; without one
        // the defaults are written as the first layout.
        if (QFileInfo::exists(layout))
            grid.LoadLayout(layout);
        else
            SaveGridLayout(grid, definition);
        grid.Rebuild();
    }
    // Reached after a failed run as well, so drawing switched off at the start comes back on.
    if (grid.RedrawHook)
        grid.RedrawHook(true);
    return ok;
}

int CountNodeLeaves(const TGridNode *node)
{
    if (!node)
        return 0;
    if (!node->IsGroup())
        return 1;
    // A group counts only what lies under it, not itself: groups of 3 and 2 records give 5.
    int count = 0;
    for (const auto &c : node->Children)
        count += CountNodeLeaves(c.get());
    return count;
}

int CountGridRecords(const TGridModel &grid)
{
    int count = 0;
    // Walks the tree and not the displayed rows, so records in collapsed groups count too.
    for (const auto &t : grid.TopNodes())
        count += CountNodeLeaves(t.get());
    return count;
}

// Finds the nearest record before or after node, node itself excluded, by stepping until a node
// without children turns up; null when the steps run out. With groups A (a1, a2) and B (b1),
// forwards from a2 passes B and gives b1, backwards from b1 passes B and gives a2.
TGridNode *FindEdgeLeaf(const TGridModel &grid, TGridNode *node, bool backwards, bool neighbourStep)
{
    // One step through the tree in pre-order (neighbourStep: through the displayed rows only).
    auto step = [&](TGridNode *n) -> TGridNode * {
        // Rows inside a collapsed group are not displayed and so are jumped over; a node that is
        // not displayed itself has no neighbour.
        if (neighbourStep) {
            const int at = grid.AbsoluteVisibleIndex(n);
            return at < 0 ? nullptr : grid.VisibleNode(at + (backwards ? -1 : 1));
        }
        if (!backwards) {
            if (n->HasChildren())
                return n->Children.front().get();
            for (TGridNode *p = n; p; p = p->Parent) {
                const auto &siblings = p->Parent ? p->Parent->Children : grid.TopNodes();
                if (p->IndexInParent + 1 < int(siblings.size()))
                    return siblings[size_t(p->IndexInParent + 1)].get();
            }
            return nullptr;
        }
        const auto &siblings = n->Parent ? n->Parent->Children : grid.TopNodes();
        // A first child is preceded by its parent; for the first top node that is null, which ends
        // the search.
        if (n->IndexInParent == 0)
            return n->Parent;
        TGridNode *p = siblings[size_t(n->IndexInParent - 1)].get();
        while (p->HasChildren())
            p = p->Children.back().get();
        return p;
    };
    if (!node)
        return nullptr;
    TGridNode *n = step(node);
    while (n && n->HasChildren())
        n = step(n);
    return n;
}

} // namespace tnk::logview
