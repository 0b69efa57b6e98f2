#include "qso/qso_entry_services.h"

namespace {

TQsoEntryServices defaults()
{
    TQsoEntryServices s;
    s.MakeStatCheck = [] { return std::make_unique<TEntryStatCheck>(); };
    s.RefreshQuickViews = [] {};
    s.VariableStatisticCount = [] { return 0; };
    s.QSLActionNames = [] { return QStringList(); };
    s.SaveQSLRules = [] {};
    s.MakeQSLProposer = [] { return std::make_unique<TQSLActionProposer>(); };
    s.AddQSLAction = [](const QString &) {};
    s.QSLGridRows = [](qint32, const QString &) { return QList<QStringList>(); };
    s.VarStatSaveQSO = [](qint32) {};
    s.VarStatDeleteQSO = [](qint32) {};
    return s;
}

} // namespace

TQsoEntryServices &QsoEntryServices()
{
    static TQsoEntryServices services = defaults();
    return services;
}

void ResetQsoEntryServices()
{
    QsoEntryServices() = defaults();
}
