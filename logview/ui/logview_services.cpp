#include "logview/ui/logview_services.h"

#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "logview/query_model.h"

void RegisterLogviewServices()
{
    TLogviewSeam &seam = LogviewSeam();
    seam.SetupQueryModel = [](const QString &defaultFolder, const QString &dateFormats) {
        tnk::logview::TNKDataModel().DefaultFolder = defaultFolder;
        tnk::logview::TNKDataModel().DateFormats = dateFormats;
    };
    seam.AddTableToQueryModel = [](const QString &table) {
        TZDQ_ADOConnection &log = MainConnection();
        if (log.Connected())
            tnk::logview::TNKDataModel().AddTableFromConnection(log.Jet(), table);
    };
}
