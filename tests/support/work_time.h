#pragma once

#include <QtGlobal>

namespace tnk::test {

// The processor time this thread has used, in milliseconds: what a bound on work is measured in, which
// the machine's other load barely moves.
qint64 threadCpuMs();
// Whether this build runs under the address sanitizer.
bool underAddressSanitizer();
// A bound in milliseconds as this build can keep it: under the sanitizers the same work takes several
// times as long.
qint64 boundMs(qint64 ms);
// A bound on memory in bytes as this build can keep it: the address sanitizer pads every block and
// keeps freed ones in quarantine.
qint64 boundBytes(qint64 bytes);

} // namespace tnk::test
