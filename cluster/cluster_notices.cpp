#include "cluster/cluster_notices.h"

TClusterNotices &ClusterNotices()
{
    static TClusterNotices notices;
    return notices;
}
