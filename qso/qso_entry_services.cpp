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
    s.ClearQSLInfoCache = [] {};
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
