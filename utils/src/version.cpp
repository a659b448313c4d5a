#include "zev/version.h"

#include "platform/log.h"

void getVersion() { zev::logError("ZEVCommonUtils version 1.0.0 %s %s", __DATE__, __TIME__); }
