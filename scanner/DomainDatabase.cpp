// Reading the companion application's domain database.
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"

void tmrScan::readDomains() {}
