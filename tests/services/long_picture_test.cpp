#include "services/long_picture.h"

#include "https_test_server.h"
#include "pe_file_builder.h"
#include "picture/saving.h"
#include "platform/bmp_codec.h"
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "ui/main_window_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

const QList<std::pair<QString, QString>> kGenuine = {{"CompanyName", "Norvane"}, {"ProductName", "合成长图"}};

class LongPictureTest : public MainWindowTest {
protected:
    QString Module() const { return File("合成长图.exe"); }
    QString HandOver() const { return File("hc.ini"); }
    void PlaceModule(const QByteArray& bytes) { ASSERT_TRUE(WriteFileBytes(Module(), bytes)); }
    // Rows as the save routines add them, ticked as the user does.
    void AddRows(const QStringList& paths, const QList<int>& ticked)
    {
        // ticked holds row numbers counted from 1, as in the first column, and each must name a
        // row already in the list.
        QTreeWidget* list = MainUi().超级列表框1;
        for (const QString& p : paths) {
            auto* row = new QTreeWidgetItem(list, {QString::number(list->topLevelItemCount() + 1), p});
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
        }
        for (int r : ticked) list->topLevelItem(r - 1)->setCheckState(0, Qt::Checked);
    }
    // Found by its place in the toolbar, so a button added before it shifts this index.
    void Press() { MainUi().工具条1按钮.at(8)->trigger(); }
    QString Key(int n) const { return ReadIniValue(HandOver(), "图片", QString::number(n), "<none>"); }
    // Flattens the recorded dialogs in their order; a message with flags 65 reads "text /41",
    // since flags are written in hexadecimal.
    QStringList Calls() const
    {
        QStringList out;
        for (const DialogCall& c : RecordedDialogs())
            out << (c.kind == DialogCall::BeepSound ? QStringLiteral("beep")
                                                   : c.text + QStringLiteral(" /") + QString::number(c.flags, 16));
        return out;
    }
};

// Goes through the real save routine, which ties the rows built by AddRows() to those the program
// makes.
TEST_F(LongPictureTest, SavedRowsCarryACheckBoxThatStartsUnticked)
{
    MainUi().编辑框2->setText(Dir());
    MainUi().组合框3->setCurrentIndex(1);
    SavePictureBytes(NewBmp24(4, 4));
    ASSERT_EQ(MainUi().超级列表框1->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = MainUi().超级列表框1->topLevelItem(0);
    EXPECT_TRUE(row->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
}

// Keys are row numbers, not a running count: with rows 1 and 3 of 3 ticked, key 2 is absent and
// the end mark is key 4. The old keys 2 and 9 must go while the other section stays.
TEST_F(LongPictureTest, GenuineModuleGetsTheTickedRowsAndTheEndMarkWithoutStaleKeys)
{
    PlaceModule(pe_file::BuildPe(kGenuine));
    ASSERT_TRUE(WriteFileBytes(HandOver(), ToGbk("[其他]\r\na=1\r\n[图片]\r\n2=/old/2.jpg\r\n9=/old/9.jpg\r\n")));
    AddRows({"/p/一.jpg", "/p/2.jpg", "/p/3.png"}, {1, 3});
    Press();
    EXPECT_EQ(Key(1), "/p/一.jpg");
    EXPECT_EQ(Key(2), "<none>");
    EXPECT_EQ(Key(3), "/p/3.png");
    EXPECT_EQ(Key(4), "");
    EXPECT_EQ(Key(9), "<none>");
    EXPECT_EQ(ReadIniValue(HandOver(), "其他", "a"), "1");
    EXPECT_TRUE(Calls().isEmpty());
}

// No rows put the end mark at 0 + 1; comparing the whole file also pins the line ends.
TEST_F(LongPictureTest, EmptyListWritesOnlyTheEndMark)
{
    PlaceModule(pe_file::BuildPe(kGenuine, true));
    Press();
    EXPECT_EQ(ReadFileBytes(HandOver()), ToGbk("[图片]\r\n1=\r\n"));
}

// GBK has no code for the emoji, so rows 1 and 3 are left out, yet one message covers both. The
// end mark keeps its place after three rows, at key 4.
TEST_F(LongPictureTest, PathThatGbkCannotHoldIsReportedOnceAndTheEndMarkIsStillWritten)
{
    PlaceModule(pe_file::BuildPe(kGenuine));
    AddRows({"/p/\U0001F600.jpg", "/p/2.jpg", "/p/\u00e9\U0001F600.jpg"}, {1, 2, 3});
    Press();
    EXPECT_EQ(Key(1), "<none>");
    EXPECT_EQ(Key(2), "/p/2.jpg");
    EXPECT_EQ(Key(4), "");
    EXPECT_EQ(Calls(), QStringList{"部分图片的路径无法写入hc.ini,这些图片未交给长图合成 /10"});
}

struct ForgedModule {
    const char* name;
    QByteArray bytes;
};

// gtest uses this to print the parameter; otherwise its raw bytes would appear in the output.
void PrintTo(const ForgedModule& m, std::ostream* os)
{
    *os << m.name;
}

class ForgedModuleTest : public LongPictureTest, public ::testing::WithParamInterface<ForgedModule> {};

TEST_P(ForgedModuleTest, IsNotHandedTheRowsAndOffersADownload)
{
    PlaceModule(GetParam().bytes);
    AddRows({"/p/1.jpg"}, {1});
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{1, {}, true}; });
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", "模块异常,是否重新下载？ /11"}));
    EXPECT_FALSE(QFile::exists(HandOver()));

    // OK goes on to the information page, which cannot be had without a host.
    ClearRecordedDialogs();
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{0, {}, true}; });
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", "模块异常,是否重新下载？ /11", "网络异常,无法获取模块信息 /40"}));
    EXPECT_EQ(ReadFileBytes(Module()), GetParam().bytes);
}

// Each entry misses the genuine pair in its own way: the comparison is exact in case and blanks,
// and the product name counts only in its own field. The names become parts of test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modules, ForgedModuleTest,
    ::testing::Values(
        ForgedModule{"OtherCompany", pe_file::BuildPe({{"CompanyName", "Other"}, {"ProductName", "合成长图"}})},
        ForgedModule{"CompanyWithTrailingBlank", pe_file::BuildPe({{"CompanyName", "Norvane "}, {"ProductName", "合成长图"}})},
        ForgedModule{"CompanyInOtherCase", pe_file::BuildPe({{"CompanyName", "norvane"}, {"ProductName", "合成长图"}})},
        ForgedModule{"NameOnlyInTheDescription",
                     pe_file::BuildPe({{"CompanyName", "Norvane"}, {"FileDescription", "合成长图"}})},
        ForgedModule{"NoVersionInformation", QByteArray("MZ not really a program")},
        ForgedModule{"EmptyFile", QByteArray()}),
    [](const ::testing::TestParamInfo<ForgedModule>& info) { return std::string(info.param.name); });

TEST_F(LongPictureTest, InstallRefusesWithoutDigestOrOverPlainHttpAndKeepsTheOldModule)
{
    PlaceModule("old module");
    InstallLongPictureModule("https://127.0.0.1:1/m/合成长图.exe");
    // With a digest set, the next two refusals come from the address scheme.
    WriteIniValue(File("boot.ini"), "设置", "模块校验", QString(64, 'a'));
    InstallLongPictureModule("http://127.0.0.1:1/m/合成长图.exe");
    InstallLongPictureModule("file:///etc/合成长图.exe");
    EXPECT_EQ(Calls(), (QStringList{"未设置模块校验值,不能安装模块 /10", "模块地址不安全,未下载模块 /10",
                                    "模块地址不安全,未下载模块 /10"}));
    EXPECT_EQ(ReadFileBytes(Module()), "old module");
}

class ModuleDownloadTest : public LongPictureTest {
protected:
    void SetUp() override
    {
        LongPictureTest::SetUp();
        SetHttpCaCertificates(HttpsTestServer::Authority());
        Setting("更新主机", server_.Base());
        module_ = pe_file::BuildPe(kGenuine);
        server_.Serve("/m/module.exe", module_);
        Setting("模块校验", QString::fromLatin1(QCryptographicHash::hash(module_, QCryptographicHash::Sha256).toHex()));
    }
    void TearDown() override
    {
        SetModuleModeSetterForTests(nullptr);
        SetHttpCaCertificates({});
        LongPictureTest::TearDown();
    }
    void Setting(const QString& key, const QString& value) { WriteIniValue(File("boot.ini"), "设置", key, value); }
    void Offer(const QByteArray& body) { server_.Serve("/up/plract.html", body); }

    HttpsTestServer server_;
    QByteArray module_;
};

const QString kOffer = QStringLiteral("检测到此功能模块,点击确定将联网更新否则请取消 /41");

TEST_F(ModuleDownloadTest, MissingModuleIsDownloadedCheckedAndThenHandedTheRows)
{
    Offer(ToGbk(server_.Url("/m/module.exe")));
    AddRows({"/p/1.jpg", "/p/2.jpg"}, {2});
    Press();
    // With no responder set, the dialog counts as answered with OK.
    EXPECT_EQ(Calls(), (QStringList{"beep", kOffer}));
    EXPECT_EQ(ReadFileBytes(Module()), module_);
    // Qt reports the owner and the current user separately, so mode 0644 shows both pairs; no
    // execute bit may be set.
    EXPECT_EQ(QFile::permissions(Module()) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_FALSE(QFile::exists(HandOver()));  // the download hands nothing over by itself

    ClearRecordedDialogs();
    Press();
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_EQ(Key(2), "/p/2.jpg");
    EXPECT_EQ(Key(3), "");
}

TEST_F(ModuleDownloadTest, ForgedModuleIsReplacedByACheckedDownload)
{
    PlaceModule("forged");
    ASSERT_TRUE(QFile::setPermissions(Module(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    Offer(ToGbk(server_.Url("/m/module.exe")));
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", "模块异常,是否重新下载？ /11", "beep", kOffer}));
    EXPECT_EQ(ReadFileBytes(Module()), module_);
    // The new module takes its own mode, not the forged one's.
    EXPECT_EQ(QFile::permissions(Module()) & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}

TEST_F(ModuleDownloadTest, ModuleWhoseModeCannotBeSetIsNotPutInPlaceAsTheMessageSays)
{
    PlaceModule("forged");
    Offer(ToGbk(server_.Url("/m/module.exe")));
    SetModuleModeSetterForTests([](QFileDevice&, QFileDevice::Permissions) { return false; });
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", "模块异常,是否重新下载？ /11", "beep", kOffer, "模块保存失败,原模块未改动 /10"}));
    EXPECT_EQ(ReadFileBytes(Module()), "forged");
    EXPECT_EQ(QDir(Dir()).entryList({"合成长图*"}, QDir::Files | QDir::Hidden), QStringList{"合成长图.exe"});
}

struct PageCase {
    const char* name;
    QByteArray body;  // "<module>": the module's https address on the server
    QString digest;   // "<right>": the module's digest
    QStringList calls;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModulePageTest : public ModuleDownloadTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ModulePageTest, LeavesTheOldModuleAndSaysWhy)
{
    const PageCase& c = GetParam();
    PlaceModule("old");
    QByteArray body = c.body;
    // The port is unknown when the parameter values are written, so bodies carry "<server>" until
    // the fixture's server has one.
    body.replace("<server>", server_.Base().toLatin1());
    Offer(body);
    // An empty digest is written too, overriding the one from SetUp().
    if (c.digest != "<right>") Setting("模块校验", c.digest);
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", "模块异常,是否重新下载？ /11"} + c.calls));
    EXPECT_EQ(ReadFileBytes(Module()), "old");
}

const QString kNoInfo = QStringLiteral("网络异常,无法获取模块信息 /40");

// The first four pages end before any offer: the "not open yet" text must match exactly, and an
// address in .EXE does not count. The other four are refused after the user agrees.
INSTANTIATE_TEST_SUITE_P(
    Pages, ModulePageTest,
    ::testing::Values(
        PageCase{"NotOfferedYet", ToGbk("暂未开放"), "<right>", {"此功能暂未开放,后续开放后可以自动联网更新 /40"}},
        PageCase{"NotOfferedWithLineEndIsNoInformation", ToGbk("暂未开放\r\n"), "<right>", {kNoInfo}},
        PageCase{"CapitalExeIsNoAddress", "<server>/m/module.EXE", "<right>", {kNoInfo}},
        PageCase{"OtherTextIsNoInformation", "<html>maintenance</html>", "<right>", {kNoInfo}},
        PageCase{"WrongDigestIsRefused", "<server>/m/module.exe", QString(64, '0'), {"beep", kOffer, "模块校验失败,未安装 /10"}},
        PageCase{"EmptyDigestIsRefused", "<server>/m/module.exe", "", {"beep", kOffer, "未设置模块校验值,不能安装模块 /10"}},
        PageCase{"FailedDownloadSaysSo", "<server>/m/gone.exe", "<right>", {"beep", kOffer, "模块下载失败,原模块未改动 /10"}},
        PageCase{"PlainHttpAddressIsRefused", "http://127.0.0.1:1/m/module.exe", "<right>",
                 {"beep", kOffer, "模块地址不安全,未下载模块 /10"}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(ModuleDownloadTest, CancelledOfferDownloadsNothing)
{
    Offer(ToGbk(server_.Url("/m/module.exe")));
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{1, {}, true}; });
    Press();
    EXPECT_EQ(Calls(), (QStringList{"beep", kOffer}));
    EXPECT_FALSE(QFile::exists(Module()));
    // A count of 0 shows that the question comes before the fetch.
    EXPECT_EQ(server_.Requests("/m/module.exe"), 0);
}

}  // namespace
