#include "core/data_module.h"
#include "core/internet_status.h"
#include "core/startup.h"
#include "country/country_services.h"

int main(int argc, char **argv)
{
    RegisterDataModuleServices();
    RegisterCountryServices();
    StartupServices().StartInternetStatusCheck = [] { StartInternetStatusCheck(); };
    return RunTarnwick(argc, argv);
}
