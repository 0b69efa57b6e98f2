#include "core/seams/qso_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TQsoSeam qsoSeamDefaults()
{
    TQsoSeam s;
    using S = const QString &;

    s.OpenQSOEntryWindow = notAvailable<S>("QSO-Eingabe");
    s.ShowQSORoundWindow = notAvailable("QSO-Runde");
    s.OpenCallBookWindow = notAvailable<S>("Callbook");
    s.OpenCallBookView = notAvailable("Callbook-Tabelle");
    s.ShowCallBookOptions = notAvailableAnswer("Callbook-CD Angaben", 0);
    s.EditOwnStationConditions = notAvailable("Eigene Station");
    return s;
}

} // namespace

TQsoSeam &QsoSeam()
{
    static TQsoSeam seam = qsoSeamDefaults();
    return seam;
}

void ResetQsoSeam()
{
    QsoSeam() = qsoSeamDefaults();
}
