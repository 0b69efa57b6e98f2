#pragma once

// The definition a new log view starts from: the usual QSO columns of the stored query QSO.

#include "logview/report.h"

namespace tnk::logview {

TsrwReport DefaultLogViewDefinition();

} // namespace tnk::logview
