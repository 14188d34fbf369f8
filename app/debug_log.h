#pragma once
#include <QString>

// Appends "date-time + eventText" to ts.log when the menu item "调试" is ticked and the log
// opened; eventText begins with three spaces by convention ("   保存文件成功 【 ...").
void WriteLogLine(const QString& eventText);

// Menu 菜单 > 调试: ticking opens ts.log for appending (once; later ticks reuse the handle).
void OnMainDebugMenuSelected();
