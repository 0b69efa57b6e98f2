#include "support/work_time.h"

#include <ctime>

namespace tnk::test {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

qint64 boundMs(qint64 ms)
{
    // parsing that allocates block by block runs about ten times slower there
    return underAddressSanitizer() ? ms * 10 : ms;
}

qint64 boundBytes(qint64 bytes)
{
    // the quarantine alone holds up to 256 MB of freed blocks
    return underAddressSanitizer() ? bytes * 2 + (qint64(256) << 20) : bytes;
}

} // namespace tnk::test
