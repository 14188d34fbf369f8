#include "app/debug_log.h"

#include "app/globals.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "ui/main_ui.h"

#include <QDateTime>
#include <QFile>

namespace {
QFile& Log()
{
    static QFile file;
    return file;
}

// Opens ts.log unless the handle already holds it; appending keeps earlier sessions whole.
void OpenLog()
{
    const QString path = ProgramFile(QStringLiteral("ts.log"));
    QFile& log = Log();
    if (log.isOpen() && log.fileName() == path) return;
    log.close();
    log.setFileName(path);
    LogFile = log.open(QIODevice::WriteOnly | QIODevice::Append) ? 1 : 0;
}
}  // namespace

void OnMainDebugMenuSelected()
{
    // Unticking leaves the file open: the writers test the tick.
    QAction* item = MainUi().调试;
    item->setChecked(!item->isChecked());
    if (item->isChecked()) OpenLog();
}

void WriteLogLine(const QString& eventText)
{
    const QAction* item = MainUi().调试;
    if (!item || !item->isChecked() || LogFile == 0 || !Log().isOpen()) return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                         eventText + QStringLiteral("\r\n");
    Log().write(ToGbk(line));
    Log().flush();
}
