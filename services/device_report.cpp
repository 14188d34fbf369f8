/*
 * Turns the inventory's text listing into three name lists and shows them in a message box.
 * Detection starts the inventory, waits in steps for its callback to fill a shared result, then
 * parses the text and compares names across the lists. g_detecting stays set throughout, message
 * boxes included, so a second call meanwhile returns at once.
 */
#include "services/device_report.h"

#include "app/entry.h"
#include "platform/device_inventory.h"
#include "platform/dialogs.h"
#include "platform/wait.h"

#include <memory>
#include <optional>

namespace {
const QString kSeparator = QStringLiteral("*=*");
const QString kLineEnd = QStringLiteral("\r\n");

// Lines up to each CR LF; text after the last one is not a complete line and is not read.
void ReadNames(const QString& section, QStringList* names)
{
    qsizetype start = 0;
    for (qsizetype end = section.indexOf(kLineEnd); end >= 0; end = section.indexOf(kLineEnd, start)) {
        const QString line = section.mid(start, end - start);
        start = end + kLineEnd.size();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Skips the colon and the one character after it: in "1: abc" the colon is at 1, so mid(3)
        // gives "abc". A line without a colon is dropped.
        if (colon >= 0) names->append(line.mid(colon + 2));
    }
}

// Appends "name   " for every equal pair; false when there was none.
bool AppendPairs(QString* block, const QStringList& outer, const QStringList& inner)
{
    // Repeated names multiply: two equal entries in each list append the name four times.
    bool found = false;
    for (const QString& a : outer)
        for (const QString& b : inner)
            if (a == b) {
                *block += a + QStringLiteral("   ");
                found = true;
            }
    return found;
}

bool g_detecting = false;
}  // namespace

DetectedDeviceNames ParseDeviceListing(const QString& listing)
{
    // A missing separator leaves the later sections empty: every line is read once.
    const qsizetype first = listing.indexOf(kSeparator);
    const qsizetype second = first < 0 ? -1 : listing.indexOf(kSeparator, first + kSeparator.size());
    QString s1 = listing, s2, s3;
    if (first >= 0) {
        // With separators at 6 and 15, the middle section starts at 9 and is 15 - 6 - 3 = 6
        // characters long.
        s1 = listing.left(first);
        s2 = second < 0 ? listing.mid(first + kSeparator.size())
                        : listing.mid(first + kSeparator.size(), second - first - kSeparator.size());
        if (second >= 0) s3 = listing.mid(second + kSeparator.size());
    }
    DetectedDeviceNames names;
    ReadNames(s1, &names.printers);
    ReadNames(s2, &names.scanners);
    ReadNames(s3, &names.unknown);
    return names;
}

QString DeviceReportText(const DetectedDeviceNames& names)
{
    const QString joint = QStringLiteral(" , ");
    QString report = QStringLiteral("发现打印机：") + names.printers.join(joint) + kLineEnd +
                     QStringLiteral("发现扫描仪：") + names.scanners.join(joint) + kLineEnd +
                     QStringLiteral("未知设备(疑似驱动未安装)：") + names.unknown.join(joint) + kLineEnd;
    QString allInOne = QStringLiteral("发现一体机：");
    // The heading is already in the string, so the result of AppendPairs decides whether the block
    // is shown at all.
    if (AppendPairs(&allInOne, names.printers, names.scanners)) report += allInOne;
    QString missing = QStringLiteral("疑似未安装驱动的一体机扫描设备：");
    if (AppendPairs(&missing, names.unknown, names.printers)) report += kLineEnd + missing;
    return report;
}

void DetectDevicesAndReport()
{
    if (g_detecting) return;
    g_detecting = true;
    RegisterWorkerStop(&StopDeviceInventory);
    // Shared with the queued result, which may come after this routine gave up waiting.
    auto listing = std::make_shared<std::optional<QString>>();
    const bool started = StartDeviceInventory([listing](const QString& text) { *listing = text; });
    // A start that fails skips the wait and takes the same error path as a timeout.
    if (started) WaitSteps(10, 1000, [&] { return listing->has_value(); });
    DetectedDeviceNames names;
    if (listing->has_value())
        names = ParseDeviceListing(**listing);
    else
        ShowMessage(QStringLiteral("获取驱动信息错误,请检查是否被杀毒软件拦截"), MbError);
    // This also follows the error message, and then shows the headings with empty lists.
    ShowMessage(DeviceReportText(names), MbInfo);
    g_detecting = false;
}

void OnMainDetectMenuSelected()
{
    DetectDevicesAndReport();
}
