#include "core/data_module.h"
#include "core/startup.h"
#include "country/country_services.h"

int main(int argc, char **argv)
{
    RegisterDataModuleServices();
    RegisterCountryServices();
    return RunTarnwick(argc, argv);
}
