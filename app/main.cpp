#include "app/program_services.h"
#include "core/shell/startup.h"

int main(int argc, char **argv)
{
    RegisterProgramServices();
    return RunTarnwick(argc, argv);
}
