#include "scan/scan_start.h"

void StartScan() {}
