#include "app/debug_log.h"

void WriteLogLine(const QString&) {}
