#include "cluster/logging.h"

Q_LOGGING_CATEGORY(lcCluster, "tnk.cluster")
