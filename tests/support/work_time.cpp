#include "support/work_time.h"

#include <ctime>

namespace tnk::test {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

qint64 boundMs(qint64 ms)
{
#if defined(__SANITIZE_ADDRESS__)
    return ms * 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return ms * 5;
#else
    return ms;
#endif
#else
    return ms;
#endif
}

} // namespace tnk::test
