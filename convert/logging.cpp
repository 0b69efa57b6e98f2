/*
 * Gives the converters' log messages one category, filterable as tnk.convert.
 */
#include "convert/logging.h"

Q_LOGGING_CATEGORY(lcConvert, "tnk.convert")
