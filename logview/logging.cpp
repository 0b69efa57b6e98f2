/*
 * Defines the Qt logging category tnk.logview, reached in code as lcLogview.
 */
#include "logview/logging.h"

Q_LOGGING_CATEGORY(lcLogview, "tnk.logview")
