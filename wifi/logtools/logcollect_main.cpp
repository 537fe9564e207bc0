// drvlogcollect and fwlogcollect: CV_COLLECTOR picks the row of the collector table.
#include "log_collector.h"

int main() {
    return wlanlog::runCollector(wlanlog::kCollectors[CV_COLLECTOR], 0);
}
