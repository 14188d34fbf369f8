#pragma once
#include <QString>

// Appends "date-time + eventText" to ts.log when the menu item "调试" is ticked and the log
// opened; eventText begins with three spaces by convention ("   保存文件成功 【 ...").
void WriteLogLine(const QString& eventText);
