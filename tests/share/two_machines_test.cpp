// Two program instances in two network namespaces joined by a veth pair: machine A shares the
// virtual scanner; machine B searches, lists A's device and scans on it (普通扫描 with auto-save,
// 复印 and 证件复印), every picture travelling through A's picture responder and B's downloader.
#include "platform/bmp_codec.h"
#include "platform/gbk.h"
#include "share/network_namespace.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {
const QString kDriver = QStringLiteral(PELORA_SHARE_DRIVER_PATH);

// Replaces the whole boot.ini. The given settings land in the same section as the fixed keys, so
// they must be complete lines ending in \r\n, without a section header. A failed write ends just
// this helper, not the calling test.
void WriteBootIni(const QString& dir, const QString& settings)
{
    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("/boot.ini"),
                               ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n偏小=1\r\n") + settings)));
}

// Polls every 20 ms, because the file is written by another process. The last look after the
// deadline still counts a file that appeared during the final sleep.
bool WaitForFile(const QString& path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(path)) return true;
        QThread::msleep(20);
    }
    return QFileInfo::exists(path);
}

// A missing file reads as an empty string, just like an empty one.
QString ReadText(const QString& path)
{
    return QString::fromUtf8(ReadFileBytes(path));
}

QImage ReadPicture(const QString& path)
{
    return DecodeBmp(ReadFileBytes(path));
}

QStringList DriverArgs(const QString& dir, const QString& role, const QString& waitScale)
{
    return {QStringLiteral("--dir"), dir, QStringLiteral("--role"), role, QStringLiteral("--wait-scale"), waitScale};
}

// Keeps one directory per machine. The program instances run as separate driver processes, so the
// test steers and observes them through files there: ready.txt and stop for the sharer, device
// lists, replies, pictures and dialog logs for the results.
class TwoMachinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(a_.isValid() && b_.isValid());
        // Machine A is set up the same way in both tests: sharing on, named 甲机, with test:0 as its
        // one shared device, closed by the \x01 field end. Machine B's settings differ, so each
        // test writes its own.
        WriteBootIni(a_.path(), QStringLiteral("共享=1\r\n共享名=甲机\r\n共享机器=test:0\x01\r\n分辨率=50\r\n"));
    }
    QString A(const QString& name) const { return a_.path() + QLatin1Char('/') + name; }
    QString B(const QString& name) const { return b_.path() + QLatin1Char('/') + name; }
    QTemporaryDir a_, b_;
};
}  // namespace

TEST_F(TwoMachinesTest, SearchListsTheSharedDeviceAndARemoteScanRunsOnTheSharer)
{
    NamespaceRig rig(2);
    SKIP_WITHOUT_NAMESPACE(rig.Ready(), rig.Reason());
    WriteBootIni(b_.path(), QStringLiteral("搜索共享=1\r\n分辨率=50\r\n"));

    QProcess* sharer = rig.Start(0, kDriver, DriverArgs(a_.path(), QStringLiteral("sharer"), QStringLiteral("0.5")));
    // B is started only after A has reported ready, so its search has a sharer to find.
    ASSERT_TRUE(WaitForFile(a_.path() + QStringLiteral("/ready.txt"), 60000)) << "machine A did not start";
    EXPECT_EQ(ReadText(a_.path() + QStringLiteral("/ready.txt")), QStringLiteral("2030 3550 Pelora V4.0 共享已启动"));

    QString out;
    // Run waits for machine B to finish and returns its exit code, while Start above left machine
    // A running beside it.
    const int rc = rig.Run(1, kDriver,
                           DriverArgs(b_.path(), QStringLiteral("searcher"), QStringLiteral("0.05")) +
                               QStringList{QStringLiteral("--remote-scan"), QStringLiteral("--seconds"), QStringLiteral("60")},
                           180000, &out);
    // A is stopped before B's result is judged, so it gets its stop file even when B failed.
    // Waiting for its exit also means that the files A leaves behind are complete when they are
    // read below.
    ASSERT_TRUE(WriteFileBytes(a_.path() + QStringLiteral("/stop"), "1"));
    ASSERT_TRUE(sharer->waitForFinished(60000));
    EXPECT_EQ(rc, 0) << out.toStdString();

    // B lists its local sources, then A's shared device behind them.
    const QStringList lines = ReadText(b_.path() + QStringLiteral("/devices.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The text is the sharer's name, \x05 and the device, then a tab and the entry's number. The
    // shared device has 100 and the local sources stay below it, which is how the loop below tells
    // the two kinds apart.
    EXPECT_EQ(lines.last(), QStringLiteral("甲机\x05test:0\t100"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_LT(lines[i].section(QLatin1Char('\t'), 1).toInt(), 100);

    // A answered "started" at once and "ready" once the virtual scanner's page arrived.
    EXPECT_EQ(ReadText(b_.path() + QStringLiteral("/replies.txt")), QStringLiteral("10\n11\n"));
    const QImage picture = DecodeBmp(ReadFileBytes(a_.path() + QStringLiteral("/remote_scan.bmp")));
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(ReadText(a_.path() + QStringLiteral("/state.txt")), QStringLiteral("0"));
    EXPECT_TRUE(ReadText(a_.path() + QStringLiteral("/dialogs.txt")).isEmpty());
    EXPECT_TRUE(ReadText(b_.path() + QStringLiteral("/dialogs.txt")).isEmpty());
}

TEST_F(TwoMachinesTest, PicturesOfTheSharedScannerAreShownSavedPrintedAndComposed)
{
    NamespaceRig rig(2);
    SKIP_WITHOUT_NAMESPACE(rig.Ready(), rig.Reason());
    WriteBootIni(b_.path(), QStringLiteral("搜索共享=1\r\n分辨率=50\r\n自动保存=1\r\n"));

    QProcess* sharer = rig.Start(0, kDriver, DriverArgs(a_.path(), QStringLiteral("sharer"), QStringLiteral("0.5")));
    ASSERT_TRUE(WaitForFile(A(QStringLiteral("ready.txt")), 60000)) << "machine A did not start";

    QString out;
    // The numbers given to --press come back in the result names: press 1 leaves canvas_1.bmp and
    // print_1.pdf.
    const int rc = rig.Run(1, kDriver,
                           DriverArgs(b_.path(), QStringLiteral("searcher"), QStringLiteral("0.2")) +
                               QStringList{QStringLiteral("--press"), QStringLiteral("0,1,2")},
                           240000, &out);
    ASSERT_TRUE(WriteFileBytes(A(QStringLiteral("stop")), "1"));
    ASSERT_TRUE(sharer->waitForFinished(60000));
    ASSERT_EQ(rc, 0) << out.toStdString();

    // A's page, as it kept it for the last requester: every remote scan gives the same one.
    const QImage page = ReadPicture(A(QStringLiteral("remote_scan.bmp")));
    // Has to stop the test: two null images compare equal in Qt, so without a real page the canvas
    // comparisons below could pass with no picture at all.
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(ReadText(A(QStringLiteral("state.txt"))), QStringLiteral("0"));

    // 普通扫描: on B's canvas and saved by the auto-save.
    const QImage scanned = ReadPicture(B(QStringLiteral("canvas_0.bmp")));
    EXPECT_EQ(scanned, page);
    const QStringList saved = ReadText(B(QStringLiteral("saved.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three presses but one saved file: the copy jobs do not go through the auto-save.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(QFileInfo(saved.first()).size() > 0) << saved.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(B(QStringLiteral("print_0.pdf"))));

    // 复印: shown and printed.
    EXPECT_EQ(ReadPicture(B(QStringLiteral("canvas_1.bmp"))), page);
    EXPECT_TRUE(ReadFileBytes(B(QStringLiteral("print_1.pdf"))).startsWith("%PDF"));

    // 证件复印: both sides fetched from A, composed and printed.
    const QImage composed = ReadPicture(B(QStringLiteral("canvas_2.bmp")));
    // The composed sheet is built from two sides and need not equal the page, so its size alone is
    // compared.
    EXPECT_EQ(composed.size(), page.size());
    EXPECT_TRUE(ReadFileBytes(B(QStringLiteral("print_2.pdf"))).startsWith("%PDF"));

    const QStringList dialogs = ReadText(B(QStringLiteral("dialogs.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one prompt for the second side: the ID copy asks once, and the other two presses do
    // not ask.
    EXPECT_EQ(dialogs.filter(QStringLiteral("准备好复印第二面后请点击【确定】")).size(), 1);
    // filter() matches substrings, so a failure is found even when its message carries more text
    // around it.
    for (const QString& failure : {QStringLiteral("图片传送失败"), QStringLiteral("扫描第二面失败"),
                                   QStringLiteral("网络扫描仪未响应"), QStringLiteral("传送图片获取超时"),
                                   QStringLiteral("扫描出错"), QStringLiteral("保存文件失败"),
                                   QStringLiteral("打印失败")})
        EXPECT_TRUE(dialogs.filter(failure).isEmpty()) << dialogs.join(u'|').toStdString();
    EXPECT_TRUE(ReadText(A(QStringLiteral("dialogs.txt"))).isEmpty());
}
