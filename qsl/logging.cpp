#include "qsl/logging.h"

// Defines the logging category that the LoTW code's warnings go to.
Q_LOGGING_CATEGORY(lcQsl, "tnk.qsl")
