// Environment files are outside input: any text must parse and apply without a crash.
#include "core/base/program_values.h"
#include "map/globe_map.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TEnvElement root;
    if (!ReadEnvDocument(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), root))
        return 0;
    TGlobe4 map{ProgramValues()};
    // layer files named in the text are looked for in a folder that does not exist
    map.ProgramFolder = QStringLiteral("/nonexistent-fuzz-folder");
    map.SetDataDirectory(QStringLiteral("/nonexistent-fuzz-folder"));
    map.ApplyEnvironment(root);
    WriteEnvDocument(map.EnvironmentDocument());
    return 0;
}
