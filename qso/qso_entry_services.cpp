#include "qso/qso_entry_services.h"

#include "core/seams/seam_defaults.h"

namespace {

// The QSO fields the entry window shows by code, at their place in the statistic check's list.
int EntryFieldCode(const QString &field)
{
    const QString f = field.trimmed().toUpper();
    static const QHash<QString, int> fixed = {{QStringLiteral("P_REGION"), 7},
                                              {QStringLiteral("P_SUB_REGION"), 17},
                                              {QStringLiteral("P_IOTA"), 18},
                                              {QStringLiteral("L_SPEZ"), 20}};
    if (fixed.contains(f))
        return fixed.value(f);
    bool isNumber = false;
    if (f.startsWith(QLatin1String("P_DIPL_"))) {
        const int n = f.mid(7).toInt(&isNumber);
        // The numbering has a gap: P_DIPL_1 to P_DIPL_5 give 21 to 25, P_DIPL_6 to P_DIPL_15 give
        // 33 to 42.
        if (isNumber && n >= 1 && n <= 15)
            return n <= 5 ? 20 + n : 27 + n;
    } else if (f.startsWith(QLatin1String("C_SP"))) {
        const int n = f.mid(4).toInt(&isNumber);
        // C_SP1 to C_SP4 give 26 to 29, C_SP5 to C_SP15 give 43 to 53, which keeps them clear of
        // the P_DIPL codes.
        if (isNumber && n >= 1 && n <= 15)
            return n <= 4 ? 25 + n : 38 + n;
    }
    return 0;
}

constexpr char kSaveRules[] = "QSL-Aktionen und -Regeln speichern";

TQsoEntryServices defaults()
{
    TQsoEntryServices s;
    s.MakeStatCheck = [] { return std::make_unique<TEntryStatCheck>(); };
    s.RefreshQuickViews = [] {};
    s.ProgramStatCheck = []() -> TEntryStatCheck * { return nullptr; };
    s.QuickViewFieldChanged = [](const QString &) {};
    s.QSLActionNames = [] { return QStringList(); };
    s.SaveQSLRules = notAvailable(kSaveRules);
    // Must return an object, as TQSOEntryQSLPage::Proposer dereferences the result unchecked.
    s.MakeQSLProposer = [] { return std::make_unique<TQSLActionProposer>(); };
    s.AddQSLAction = notAvailable<const QString &>(kSaveRules);
    s.QSLGridRows = [](qint32, const QString &) { return QList<QStringList>(); };
    s.VarStatDeleteQSO = [](qint32) {};
    s.VarStatListClear = [] {};
    s.VarStatListAdd = [](const QString &) {};
    s.VarStatNames = [] { return QStringList(); };
    s.VarStatKeyOfQSO = [](qint32, const QString &) { return std::optional<QString>(); };
    s.VarStatSetKey = [](qint32, const QString &, const QString &) {};
    s.VarStatKeyByCall = [](const QString &, const QString &) { return QString(); };
    s.VarStatDescription = [](const QString &) { return TVarStatDescription(); };
    s.QSLActions = []() -> TEntryQSLActions & {
        // Static because a reference is returned; its actions and rules therefore outlive a reset
        // of the services.
        static TEntryQSLActions memoryOnly;
        return memoryOnly;
    };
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
    // Assigns into the same object, so references to the table stay valid, while proposers and
    // checks already made live on.
    QsoEntryServices() = defaults();
}

void TEntryQSLActions::SaveRules()
{
    ReportNotAvailable(QString::fromUtf8(kSaveRules));
}

int TEntryStatCheck::FieldCode(const QString &field) const
{
    return EntryFieldCode(field);
}
