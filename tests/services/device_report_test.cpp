/*
 * Checks the path from detected devices to the report the user sees. Devices are written into one
 * listing of three sections, parsed back into names of printers, scanners and unknown devices, and
 * turned into headings plus lines for names found in two sections. Text tests feed that chain
 * directly, a temporary folder tree plays the USB part of sysfs, and window tests set off a
 * detection with replaced sources and read the recorded messages. The inventory runs on a thread
 * while the window waits in steps, so those tests control the step length and stop the inventory
 * at the end.
 */
#include "services/device_report.h"

#include "platform/device_inventory.h"
#include "platform/wait.h"
#include "ui/main_window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <thread>

namespace {

const QString kEnd = QStringLiteral("\r\n");

// A listing as the inventory writes it: "identity: name" lines, a count line per section.
QString Listing(const QStringList& printers, const QStringList& scanners, const QStringList& unknown)
{
    auto section = [](const QString& prefix, const QStringList& names) {
        QString text;
        for (int i = 0; i < names.size(); ++i) text += prefix + QString::number(i) + QStringLiteral(": ") + names[i] + kEnd;
        return text + QString::number(names.size()) + QStringLiteral(" matching device(s) found.") + kEnd;
    };
    return section("PRINTER\\", printers) + "*=*" + kEnd + section("IMAGE\\", scanners) + "*=*" + kEnd +
           section("UNKNOWN\\", unknown);
}

// Takes names already joined with " , ". Each heading keeps its line end even with no names, so a
// report without devices is still three lines.
QString Headings(const QString& printers, const QString& scanners, const QString& unknown)
{
    return "发现打印机：" + printers + kEnd + "发现扫描仪：" + scanners + kEnd + "未知设备(疑似驱动未安装)：" + unknown + kEnd;
}

// name doubles as the suffix of the test name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
struct ReportCase {
    const char* name;
    QString listing;
    QString report;
};

// GoogleTest finds this overload through the namespace of ReportCase and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceReportTableTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(DeviceReportTableTest, ListingGivesTheReport)
{
    EXPECT_EQ(DeviceReportText(ParseDeviceListing(GetParam().listing)), GetParam().report);
}

// A name among both printers and scanners is an all-in-one; a name among both printers and unknown
// devices is one whose scanner lacks a driver. Matching goes printer by printer, so D listed twice
// against one scanner D gives "D   D   ". The driver line starts with a line end of its own, which
// leaves an empty line when no all-in-one line comes before it. In the "*=*: odd" case the text is
// cut right after the separator, so ": odd" becomes the first line of the unknown section and
// yields the name "odd".
INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceReportTableTest,
    ::testing::Values(
        ReportCase{"AllInOneAndOneWithoutScannerDriver", Listing({"A", "B"}, {"B"}, {"A"}),
                   Headings("A , B", "B", "A") + "发现一体机：B   " + kEnd + "疑似未安装驱动的一体机扫描设备：A   "},
        ReportCase{"AllInOneEndsTheReport", Listing({"P"}, {"P"}, {}), Headings("P", "P", "") + "发现一体机：P   "},
        ReportCase{"NoDevicesGiveThreeEmptyHeadings", Listing({}, {}, {}), Headings("", "", "")},
        ReportCase{"OnlyTheFirstColonEndsTheIdentity", Listing({"HP: LaserJet"}, {"test:0"}, {}),
                   Headings("HP: LaserJet", "test:0", "")},
        ReportCase{"MissingDriverBlockAloneFollowsALineEnd", Listing({"X"}, {}, {"X", "Y"}),
                   Headings("X", "", "X , Y") + kEnd + "疑似未安装驱动的一体机扫描设备：X   "},
        ReportCase{"DuplicatesArePairedEachTime", Listing({"D", "D"}, {"D"}, {}),
                   Headings("D , D", "D", "") + "发现一体机：D   D   "},
        ReportCase{"NamesCompareWithLetterCase", Listing({"Scan"}, {"scan"}, {"SCAN"}), Headings("Scan", "scan", "SCAN")},
        ReportCase{"TextAfterTheLastLineEndIsNotRead", QStringLiteral("P\\0: A\r\nP\\1: half"),
                   Headings("A", "", "")},
        ReportCase{"RestOfTheSeparatorLineIsNoName",
                   QStringLiteral("P\\0: A\r\n*=* rest\r\nI\\0: B\r\n*=*: odd\r\nU\\0: C\r\n"),
                   Headings("A", "B", "odd , C")},
        ReportCase{"WithoutSecondSeparatorTheRestAreScanners", QStringLiteral("P\\0: A\r\n*=*\r\nI\\0: B\r\nU\\0: C\r\n"),
                   Headings("A", "B , C", "")},
        ReportCase{"WithoutAnySeparatorAllArePrinters", QStringLiteral("P\\0: A\r\nI\\0: B\r\n"), Headings("A , B", "", "")}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(DeviceListingTest, NamesKeepTheirColonsAndLoseWhatWouldBreakTheListing)
{
    // Removing the separator has to be repeated until none is left: "**=*=*Canon" loses the "*=*"
    // at its second character, which leaves "*=*Canon", and only the next pass gives "Canon". Line
    // ends go as well, while colons stay in names because the parser stops at the first one, and
    // identities lose theirs.
    const QString listing = DeviceListingText({{"cups:queue", "Office\r\nJet *=*3830"}}, {{"epson2:libusb:001:004", "epson2:libusb:001:004"}},
                                              {{"USB\\VID_04A9&PID_1234\\1-2", "**=*=*Canon"}});
    const DetectedDeviceNames names = ParseDeviceListing(listing);
    EXPECT_EQ(names.printers, QStringList{"OfficeJet 3830"});
    EXPECT_EQ(names.scanners, QStringList{"epson2:libusb:001:004"});
    EXPECT_EQ(names.unknown, QStringList{"Canon"});
}

// Printer identities CUPS allows that hold the section separator once a colon is gone: each
// device still lands in its own section, under its own name.
struct IdentityCase {
    const char* name;
    QString identity;
    QString cleaned;
};
void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListingIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ListingIdentityTest, KeepsEveryDeviceInItsSection)
{
    const QString listing = DeviceListingText({{GetParam().identity, "Office"}}, {{"test:0", "Scanner"}},
                                              {{GetParam().identity, "Stray"}});
    // With an identity cleaned down to nothing the line starts with the colon itself, and the name
    // must still be found behind it.
    EXPECT_TRUE(listing.startsWith(GetParam().cleaned + ": Office\r\n")) << listing.toStdString();
    // Exactly two separators make three sections. An identity left as "*=*" would add one in the
    // printer section and one in the unknown section, giving 4 and shifting the devices behind
    // them.
    EXPECT_EQ(listing.count("*=*"), 2) << listing.toStdString();
    const DetectedDeviceNames names = ParseDeviceListing(listing);
    EXPECT_EQ(names.printers, QStringList{"Office"});
    EXPECT_EQ(names.scanners, QStringList{"Scanner"});
    EXPECT_EQ(names.unknown, QStringList{"Stray"});
}

// Colons and line ends must go before the separator is looked for, since taking them out can
// create one: "*=:*" turns into "*=*" and then into nothing. The nested case needs two passes:
// without its colon it is "**=*=**=*", the first pass leaves "*=*" and the second removes that.
INSTANTIATE_TEST_SUITE_P(
    Identities, ListingIdentityTest,
    ::testing::Values(IdentityCase{"ColonInsideTheSeparator", "*=:*", ""},
                      IdentityCase{"ColonBeforeTheSeparator", "a:*=*b", "ab"},
                      IdentityCase{"SeparatorMadeByTwoColons", "*:=:*x", "x"},
                      IdentityCase{"SeparatorsNestedAroundAColon", "**=*=:**=*", ""},
                      IdentityCase{"LineEndInsideTheSeparator", "q*=\r\n:*", "q"},
                      IdentityCase{"PlainQueue", "cups:Office_Jet", "cupsOffice_Jet"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sysfs tree under a temporary folder: devices and their interfaces as plain folders.
class FakeSysfs {
public:
    // dir_ is a member and so exists before this body runs. Creating the devices folder at once
    // means that a tree without devices is still a present one.
    FakeSysfs() { QDir().mkpath(Devices()); }
    QString Root() const { return dir_.path(); }
    // Each attribute is given as "file=value": "product=OfficeJet 3830" writes "OfficeJet 3830"
    // and a line end into the file product. Interfaces such as "1-2:1.0" are made with the same
    // call, next to their device and not inside it.
    void Device(const QString& entry, const QStringList& attributes)
    {
        QDir().mkpath(Devices() + "/" + entry);
        for (const QString& a : attributes) {
            const qsizetype eq = a.indexOf('=');
            QFile f(Devices() + "/" + entry + "/" + a.left(eq));
            // A fatal failure leaves just this call; the test that made it goes on with an
            // incomplete tree.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(a.mid(eq + 1).toUtf8() + "\n");
        }
    }

private:
    QString Devices() const { return dir_.path() + "/bus/usb/devices"; }
    // Deletes the tree when the object goes, so a FakeSysfs has to live as long as its root is
    // being read.
    QTemporaryDir dir_;
};

QStringList Names(const QList<InventoryDevice>& devices)
{
    QStringList out;
    for (const InventoryDevice& d : devices) out << d.name;
    return out;
}

TEST(UnservedUsbDevicesTest, PrinterAndImagingInterfacesNeitherCupsNorSaneServeAreUnknown)
{
    FakeSysfs sysfs;
    // A root hub, a keyboard and a vendor-specific device are no printers or scanners.
    sysfs.Device("usb1", {"idVendor=1d6b", "idProduct=0002", "bDeviceClass=09", "product=EHCI Host Controller"});
    sysfs.Device("1-1", {"idVendor=046d", "idProduct=c31c", "product=Keyboard"});
    sysfs.Device("1-1:1.0", {"bInterfaceClass=03"});
    sysfs.Device("1-5", {"idVendor=04b8", "idProduct=0142", "product=Vendor Scanner"});
    sysfs.Device("1-5:1.0", {"bInterfaceClass=ff"});
    // An all-in-one whose printer CUPS serves (queue name with underscores) but whose scanner no
    // SANE backend has.
    sysfs.Device("1-2", {"idVendor=03f0", "idProduct=5511", "manufacturer=HP", "product=OfficeJet 3830", "busnum=1", "devnum=7"});
    sysfs.Device("1-2:1.0", {"bInterfaceClass=07"});
    sysfs.Device("1-2:1.1", {"bInterfaceClass=06"});
    // A scanner SANE serves through libusb, known by bus and device number.
    sysfs.Device("1-3", {"idVendor=04a9", "idProduct=1909", "product=CanoScan", "busnum=1", "devnum=4"});
    sysfs.Device("1-3:1.0", {"bInterfaceClass=06"});
    // A printer without names or driver.
    sysfs.Device("2-1", {"idVendor=0a5f", "idProduct=0008", "bDeviceClass=07"});

    // The queue name equals "HP OfficeJet 3830" once spaces are underscores, so the printer
    // interface of 1-2 is served, but its imaging interface is not and the device stays unknown.
    // In "pixma:libusb:001:004" the last two numbers match busnum 1 and devnum 4 despite the
    // zeros, which takes out 1-3.
    const QList<InventoryDevice> unknown = UnservedUsbDevices(
        sysfs.Root(), {{"HP_OfficeJet_3830", "HP_OfficeJet_3830"}}, {{"pixma:libusb:001:004", "pixma:libusb:001:004"}});
    // Maker and product are joined with a space. Without either, the name is built from the ids in
    // capitals: 0a5f and 0008 give "USB VID_0A5F&PID_0008". That device has its class on the
    // device entry and no interface folder, and still counts.
    EXPECT_EQ(Names(unknown), (QStringList{"HP OfficeJet 3830", "USB VID_0A5F&PID_0008"}));
    ASSERT_EQ(unknown.size(), 2);
    EXPECT_EQ(unknown[0].identity, "USB\\VID_03F0&PID_5511\\1-2");
}

TEST(UnservedUsbDevicesTest, AMissingTreeHasNoDevices)
{
    // The window tests below count on this when they pass a root that does not exist to keep USB
    // devices out of the report.
    EXPECT_TRUE(UnservedUsbDevices("/nonexistent/sysfs", {}, {}).isEmpty());
}

class DetectionWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The inventory runs on a thread: give it real time to finish within the ten steps.
        SetWaitStepScale(0.05);
    }
    // The inventory is stopped before its sources and the wait hook are taken back, so that a
    // collection still running does not have them changed under it.
    void TearDown() override
    {
        StopDeviceInventory();
        SetDeviceInventorySourcesForTests({});
        SetWaitStepHookForTests(nullptr);
        SetWaitStepScale(0.001);
        MainWindowTest::TearDown();
    }
    // Adds the dialog flags in hexadecimal to each text, so one comparison covers both: flags of
    // 64 end the entry with " /40".
    QStringList Messages() const
    {
        QStringList out;
        for (const DialogCall& c : RecordedDialogs())
            if (c.kind == DialogCall::Message) out << c.text + QStringLiteral(" /") + QString::number(c.flags, 16);
        return out;
    }
};

TEST_F(DetectionWindowTest, DetectMenuReportsPrintersScannersAndDevicesWithoutDriver)
{
    FakeSysfs sysfs;
    sysfs.Device("3-1", {"idVendor=04f9", "idProduct=0248", "product=Brother MFC", "busnum=3", "devnum=2"});
    sysfs.Device("3-1:1.0", {"bInterfaceClass=07"});
    sysfs.Device("3-1:1.1", {"bInterfaceClass=06"});
    sysfs.Device("3-2", {"idVendor=04f9", "idProduct=0250", "product=Label Printer"});
    sysfs.Device("3-2:1.0", {"bInterfaceClass=07"});
    // In order: printers, scanners and the sysfs root. The two devices named Both have different
    // identities, so pairing them shows that names are compared.
    SetDeviceInventorySourcesForTests({[] { return QList<InventoryDevice>{{"Brother_MFC", "Brother MFC"}, {"Both", "Both"}}; },
                                       [] { return QList<InventoryDevice>{{"test:0", "test:0"}, {"net:Both", "Both"}}; },
                                       sysfs.Root()});
    MainUi().检测->trigger();
    // Brother MFC has a queue but an unserved imaging interface, so it is both printer and unknown
    // and gets the driver line. Label Printer has no queue, so it is listed as unknown without
    // that line.
    const QString report = Headings("Brother MFC , Both", "test:0 , Both", "Brother MFC , Label Printer") +
                           "发现一体机：Both   " + kEnd + "疑似未安装驱动的一体机扫描设备：Brother MFC   ";
    EXPECT_EQ(Messages(), QStringList{report + " /40"});
}

TEST_F(DetectionWindowTest, CollectionThatDoesNotFinishInTenStepsGivesTheErrorAndEmptyHeadings)
{
    // Atomic because the test sets it while the inventory thread reads it.
    std::atomic<bool> release{false};
    SetDeviceInventorySourcesForTests({[] { return QList<InventoryDevice>{{"P", "P"}}; },
                                       [&release] {
                                           // At most 2000 rounds of 5 ms, about 10 s, so the
                                           // thread ends even if release is not set.
                                           for (int i = 0; i < 2000 && !release; ++i)
                                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                           return QList<InventoryDevice>{};
                                       },
                                       "/nonexistent"});
    // Undoes the longer steps of SetUp, so the ten steps pass while the scanner source is still
    // blocked.
    SetWaitStepScale(0.001);
    MainUi().检测->trigger();
    // Printer P is missing from the headings although its source answers at once: an unfinished
    // collection counts as a whole, not in part.
    EXPECT_EQ(Messages(), (QStringList{"获取驱动信息错误,请检查是否被杀毒软件拦截 /10", Headings("", "", "") + " /40"}));
    // The source refers to this local, so it is let go and the inventory stopped before the test
    // returns. Running events afterwards gives a late result the chance to show up as a third
    // message.
    release = true;
    StopDeviceInventory();
    QApplication::processEvents();
    EXPECT_EQ(Messages().size(), 2);  // the late listing is dropped
}

TEST_F(DetectionWindowTest, SecondRequestWhileOneRunsIsIgnored)
{
    SetDeviceInventorySourcesForTests({[] { return QList<InventoryDevice>{}; }, [] { return QList<InventoryDevice>{}; }, "/nonexistent"});
    int step = 0;
    // Triggers the menu from inside the first request's wait. The counter rises before the
    // trigger, so a second request that did wait would not start a third.
    SetWaitStepHookForTests([&step] {
        if (step++ == 0) MainUi().检测->trigger();
    });
    MainUi().检测->trigger();
    EXPECT_EQ(Messages(), QStringList{Headings("", "", "") + " /40"});
}

// SANE reads its configuration once per process: the test runs itself again in a process whose
// SANE configuration names no backend, so the device list stays empty.
TEST_F(DetectionWindowTest, RefreshThatFindsNoDeviceRunsTheReport)
{
    // Must match this test's own suite and name, as the child process picks its test by it.
    const QString name = QStringLiteral("DetectionWindowTest.RefreshThatFindsNoDeviceRunsTheReport");
    // Tells the child from the parent; without the mark each child would start another one.
    if (qEnvironmentVariable("PELORA_TEST_WITHOUT_SCANNERS") != QLatin1String("1")) {
        QTemporaryDir sane;
        ASSERT_TRUE(WriteFileBytes(sane.filePath("dll.conf"), "# no backend\n"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SANE_CONFIG_DIR", sane.path());
        env.insert("PELORA_TEST_WITHOUT_SCANNERS", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        // The exit code is not enough: a filter that matches nothing also ends with 0, so the
        // output must say that one test passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    // From here on only the child runs. P comes from the replaced printer source, while the
    // refresh asks the real SANE, which has no backend here.
    SetDeviceInventorySourcesForTests({[] { return QList<InventoryDevice>{{"P", "P"}}; },
                                       [] { return QList<InventoryDevice>{}; }, "/nonexistent"});
    MainUi().按钮1->click();
    EXPECT_EQ(MainUi().组合框1->count(), 0);
    EXPECT_EQ(Messages(), QStringList{Headings("P", "", "") + " /40"});
}

}  // namespace
