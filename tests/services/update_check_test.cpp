#include "services/update_check.h"

#include "../app/started_window.h"
#include "https_test_server.h"
#include "platform/shell.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMouseEvent>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages must carry this marker unless the 更新校验 setting names another; letter case counts, as the
// lower-cased one fails.
const QString kMarker = QStringLiteral("kPT2XZhBtZHPzengy434M67Y9cMD0A51TCa3A7OKgYeJkf42FJlIHIH9H9Y0iLho");
const QString kChecking = QStringLiteral("正在检测更新...");
const QString kFailed = QStringLiteral("网络连接失败,请手动更新");
const QString kUpToDate = QStringLiteral("已更新到最新版本");
const QString kNewer = QStringLiteral("发现新版本,点击查看");

// One flat colour in a lossless format, so a single pixel identifies the advert.
QByteArray Png(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray Jpeg(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The start of a PNG that announces width x height RGBA pixels and holds none of them.
QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    auto be = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const QByteArray ihdr = "IHDR" + be(width) + be(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(Crc32(ihdr));
}

// An information page: section "信息" with the given lines.
QByteArray Page(const QStringList& lines)
{
    return ToGbk(QStringLiteral("[信息]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

class UpdateCheckTest : public StartedWindowTest {
protected:
    void SetUp() override
    {
        StartedWindowTest::SetUp();
        AdvertIndex = 0;  // a plain int the globals' release leaves as it was
        SetHttpCaCertificates(HttpsTestServer::Authority());
        // Records the address in place of opening it; the lambda holds this, so TearDown() has to
        // remove it.
        SetUrlOpenerForTests([this](const QUrl& url) {
            opened_.append(url.toString());
            return true;
        });
        // Tests change the host as settings_[2] and the shop as settings_[3], so this order
        // matters, and NotFirstRun() has to supply exactly two entries.
        settings_ = NotFirstRun();
        settings_.push_back({"更新主机", server_.Base()});
        settings_.push_back({"商城网址", "https://shop.example/"});
    }
    void TearDown() override
    {
        StartedWindowTest::TearDown();
        SetUrlOpenerForTests(nullptr);
        SetHttpCaCertificates({});
    }
    void StartWith(const QByteArray& page)
    {
        server_.Serve("/up/plra.html", page);
        WriteSettings(settings_);
        Start();
    }
    QLabel* Notice() const { return MainUi().标签16; }
    bool WaitForOutcome()
    {
        return PumpUntil([this] { return Notice()->text() != kChecking; });
    }
    bool WaitForAdverts(int n)
    {
        return PumpUntil([n] { return AdvertList->size() == n; });
    }
    // The colour of the advert shown; 0 when none is.
    static QRgb Shown()
    {
        const QPixmap p = MainUi().广告图片->pixmap();
        // pixel() puts the alpha in the top byte, so 0xFFFF0000 becomes 0xFF0000 here. A black
        // advert would read 0 as well.
        return p.isNull() ? 0 : p.toImage().pixel(0, 0) & 0xFFFFFF;
    }
    static void Click(QWidget* w, QEvent::Type type)
    {
        // A release reports no button as held any more, a press the left one. sendEvent() returns
        // after the widget has handled the event, so results can be checked at once.
        QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const DialogCall& c : RecordedDialogs())
            if (c.kind == DialogCall::Message) out << c.text + " /" + QString::number(c.flags, 16);
        return out;
    }

    HttpsTestServer server_;
    std::vector<std::pair<QString, QString>> settings_;
    QStringList opened_;
};

TEST_F(UpdateCheckTest, NewerVersionIsNoticedAndTwoAdvertsTakeTurnsEveryThreeSeconds)
{
    server_.Serve("/ad/1.png", Png(0xFF0000));
    server_.Serve("/ad/2.png", Png(0x00FF00));
    StartWith(Page({"校验=" + kMarker, "版本=PLRA V4.1", "下载地址=https://dl.example/new", "AD1=" + server_.Url("/ad/1.png"),
                    "AD地址1=https://ad.example/1", "AD2=" + server_.Url("/ad/2.png"), "AD地址2=https://ad.example/2"}));
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Notice()->text(), kNewer);
    EXPECT_EQ(Notice()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(UpdateAddress, "https://dl.example/new");
    ASSERT_TRUE(WaitForAdverts(2));
    QTimer* clock = MainUi().广告时钟;
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 3000);
    // Nothing shows before the first tick; a click then opens the shop.
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(AdvertIndex, 0);
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened_, QStringList{"https://shop.example/"});

    QList<QRgb> shown;
    // Calling the handler directly avoids waiting three seconds per tick. AdvertIndex goes 0, 1,
    // 2, 1: it is the number of the advert shown, 0 for none, and wraps from the last to the
    // first, so the click below opens advert 1.
    for (int tick = 0; tick < 3; ++tick) {
        OnMainAdvertTimer();
        shown << Shown();
    }
    EXPECT_EQ(shown, (QList<QRgb>{0xFF0000, 0x00FF00, 0xFF0000}));
    opened_.clear();
    // The advert answers to the release of the button, the notice to the press.
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    Click(Notice(), QEvent::MouseButtonPress);
    EXPECT_EQ(opened_, (QStringList{"https://ad.example/1", "https://dl.example/new"}));

    // The clock's ticks reach the slideshow.
    clock->setInterval(1);
    EXPECT_TRUE(PumpUntil([] { return AdvertIndex == 2; }));
    EXPECT_TRUE(Messages().isEmpty());
}

struct OutcomeCase {
    const char* name;
    QString host;  // "server": the test server's https base
    QByteArray page;
    QString notice;
    int pageRequests;
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateOutcomeTest : public UpdateCheckTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UpdateOutcomeTest, NoticeReadsTheOutcome)
{
    const OutcomeCase& c = GetParam();
    server_.Serve("/ad/1.png", Png(0x0000FF));
    settings_[2].second = c.host == "server" ? server_.Base() : c.host;
    // Same address and port as the server, so the scheme is all that differs.
    if (c.host == "plain") settings_[2].second = server_.Base().replace("https:", "http:");
    // A null page is not served and the server answers 404; QByteArray("") is empty but not null
    // and is served as an empty body.
    if (!c.page.isNull()) server_.Serve("/up/plra.html", c.page);
    WriteSettings(settings_);
    Start();
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Notice()->text(), c.notice);
    EXPECT_EQ(server_.Requests("/up/plra.html"), c.pageRequests);
    if (c.notice == kFailed) {
        EXPECT_TRUE(UpdateAddress.isEmpty());
        EXPECT_EQ(server_.Requests("/ad/1.png"), 0);  // no advert without the right marker
    }
}

const QString kAd = QStringLiteral("AD1=https://127.0.0.1:1/ad/1.png");

// Versions are compared as text for equality with PLRA V4.0: a longer one, other letter case or
// none at all counts as newer. In the size case 1 << 20 is 1,048,576 letters, so heading and keys
// push the page over the limit. The last three hosts are turned down before any page request,
// hence the count of 0.
INSTANTIATE_TEST_SUITE_P(
    Pages, UpdateOutcomeTest,
    ::testing::Values(
        OutcomeCase{"SameVersionIsUpToDate", "server", Page({"校验=" + kMarker, "版本=PLRA V4.0"}), kUpToDate, 1},
        OutcomeCase{"LongerVersionIsNewer", "server", Page({"校验=" + kMarker, "版本=PLRA V4.0 x"}), kNewer, 1},
        OutcomeCase{"OtherLetterCaseIsNewer", "server", Page({"校验=" + kMarker, "版本=plra v4.0"}), kNewer, 1},
        OutcomeCase{"MissingVersionIsNewer", "server", Page({"校验=" + kMarker}), kNewer, 1},
        OutcomeCase{"WrongMarkerFails", "server", Page({"校验=" + kMarker.toLower(), "版本=PLRA V4.0", kAd}), kFailed, 1},
        OutcomeCase{"MissingPageFails", "server", QByteArray(), kFailed, 1},
        OutcomeCase{"EmptyPageFails", "server", QByteArray(""), kFailed, 1},
        OutcomeCase{"PageOverOneMegabyteFails", "server",
                    Page({"校验=" + kMarker, "版本=PLRA V4.0", QString(1 << 20, 'x')}), kFailed, 1},
        OutcomeCase{"NoHostMakesNoRequest", "", Page({"校验=" + kMarker, "版本=PLRA V4.0"}), kFailed, 0},
        OutcomeCase{"PlainHttpHostCountsAsNone", "plain", Page({"校验=" + kMarker, "版本=PLRA V4.0"}), kFailed, 0},
        OutcomeCase{"HostWithPathCountsAsNone", "https://127.0.0.1:1/up", Page({}), kFailed, 0}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, MarkerComesFromItsSettingAndThePageIsKeptInThePrivateTemporaryFolder)
{
    // Appended after the entries that tests reach by index, so those keep their places.
    settings_.push_back({"更新校验", "OwnMarker"});
    const QByteArray page = Page({"校验=OwnMarker", "版本=PLRA V4.0"});
    StartWith(page);
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Notice()->text(), kUpToDate);
    EXPECT_EQ(ReadFileBytes(File("temp/qeplra.ini")), page);
    EXPECT_FALSE(QFile::exists(File("qeplra.ini")));
}

// What another local user left under the private folder's name in the shared temporary folder,
// each time with "qeplra.ini" inside linked to a file of this user.
enum class Plant { FolderOfAnotherUser, LinkToAnotherFolder };

void PrintTo(Plant plant, std::ostream* os)
{
    *os << (plant == Plant::FolderOfAnotherUser ? "FolderOfAnotherUser" : "LinkToAnotherFolder");
}

class PlantedTempFolderTest : public UpdateCheckTest, public ::testing::WithParamInterface<Plant> {
protected:
    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Shared()));
        SetPrivateTempDirForTests(QString());
        SetPrivateTempBaseForTests(Shared());
    }
    void TearDown() override
    {
        SetPrivateTempBaseForTests(QString());
        UpdateCheckTest::TearDown();
    }
    QString Shared() const { return File("shared"); }
};

TEST_P(PlantedTempFolderTest, PageIsKeptInAFolderOfItsOwnAndTheLinkedFileKeepsItsBytes)
{
    const QString victim = File("precious.ini");
    ASSERT_TRUE(WriteFileBytes(victim, "precious"));
    const QString planted = Shared() + "/pelora";
    if (GetParam() == Plant::FolderOfAnotherUser) {
        if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
        ASSERT_EQ(::mkdir(QFile::encodeName(planted).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
        ASSERT_TRUE(QFile::link(victim, planted + "/qeplra.ini"));
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 12345, 12345), 0);
    } else {
        const QString other = File("other");
        ASSERT_TRUE(QDir().mkpath(other));
        ASSERT_TRUE(QFile::link(victim, other + "/qeplra.ini"));
        ASSERT_TRUE(QFile::link(other, planted));
    }
    const QByteArray page = Page({"校验=" + kMarker, "版本=PLRA V4.0"});
    StartWith(page);
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Notice()->text(), kUpToDate);
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
    const QString own = PrivateTempDir();
    EXPECT_TRUE(own.startsWith(Shared() + "/pelora-")) << own.toStdString();
    EXPECT_EQ(ReadFileBytes(own + "/qeplra.ini"), page);
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedTempFolderTest,
                         ::testing::Values(Plant::FolderOfAnotherUser, Plant::LinkToAnotherFolder),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_F(UpdateCheckTest, SingleAdvertShowsAtOnceWithoutClockAndUnfetchableOnesStayEmpty)
{
    server_.Serve("/ad/1.png", Png(0x123456));
    StartWith(Page({"校验=" + kMarker, "版本=PLRA V4.0", "AD1=" + server_.Url("/ad/1.png")}));
    ASSERT_TRUE(WaitForAdverts(1));
    EXPECT_EQ(Shown(), 0x123456u);
    // One advert needs no turns: it is shown without a tick and the clock stays off.
    EXPECT_EQ(AdvertIndex, 1);
    EXPECT_FALSE(MainUi().广告时钟->isActive());
    // Its address key is missing: the click opens nothing.
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

// A 404 and an ftp address both leave an entry with an empty picture, so numbers and click
// addresses stay paired: the first tick selects advert 1, shows nothing, and the click still opens
// its address.
TEST_F(UpdateCheckTest, AdvertThatCannotBeFetchedKeepsItsPlaceWithNoPicture)
{
    server_.Serve("/ad/2.png", Png(0x00FF00));
    StartWith(Page({"校验=" + kMarker, "AD1=" + server_.Url("/ad/gone.png"), "AD地址1=https://ad.example/1",
                    "AD2=" + server_.Url("/ad/2.png"), "AD3=ftp://127.0.0.1/3.png"}));
    ASSERT_TRUE(WaitForAdverts(3));
    EXPECT_TRUE(AdvertList->at(0).picture.isEmpty());
    EXPECT_TRUE(AdvertList->at(2).picture.isEmpty());
    OnMainAdvertTimer();
    EXPECT_EQ(Shown(), 0u);
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened_, QStringList{"https://ad.example/1"});
}

TEST_F(UpdateCheckTest, AdvertsAreDecodedOnceAtTheSizeOfTheirBoxAndATickOnlyShowsThem)
{
    const QByteArray oversized = PngHeaderOnly(8000, 6000);
    server_.Serve("/ad/1.jpg", Jpeg(3000, 2000, 0xFF0000));
    server_.Serve("/ad/2.png", Png(0x00FF00));
    server_.Serve("/ad/3.png", oversized);
    StartWith(Page({"校验=" + kMarker, "AD1=" + server_.Url("/ad/1.jpg"), "AD2=" + server_.Url("/ad/2.png"),
                    "AD3=" + server_.Url("/ad/3.png"), "AD地址3=https://ad.example/3"}));
    ASSERT_TRUE(WaitForAdverts(3));
    const QSize box = MainUi().广告图片->contentsRect().size();
    EXPECT_EQ(AdvertList->at(0).image.size(), box);
    EXPECT_EQ(AdvertList->at(1).image.size(), box);
    // Too large to decode: kept as fetched, with no picture to show.
    EXPECT_EQ(AdvertList->at(2).picture, oversized);
    EXPECT_TRUE(AdvertList->at(2).image.isNull());

    // With the fetched bytes gone the slideshow still shows every advert: a tick decodes nothing.
    for (AdvertRecord& advert : *AdvertList) advert.picture = "no picture";
    QList<QRgb> shown;
    for (int tick = 0; tick < 3; ++tick) {
        OnMainAdvertTimer();
        shown << Shown();
        EXPECT_EQ(MainUi().广告图片->pixmap().size(), tick < 2 ? box : QSize(0, 0)) << tick;
    }
    ASSERT_EQ(shown.size(), 3);
    EXPECT_GT(qRed(shown[0]), 240);  // a JPEG's red is near red
    EXPECT_LT(qGreen(shown[0]) + qBlue(shown[0]), 24);
    EXPECT_EQ(shown[1], 0x00FF00u);
    EXPECT_EQ(shown[2], 0u);
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened_, QStringList{"https://ad.example/3"});
}

TEST(AdvertPictureTest, DecodesStretchedToTheBoxAndRefusesWhatIsNoPictureOrTooLarge)
{
    const QImage wide = DecodeAdvertPicture(Png(0x0000FF), QSize(30, 10));
    EXPECT_EQ(wide.size(), QSize(30, 10));
    EXPECT_EQ(wide.pixel(29, 9) & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(DecodeAdvertPicture("not a picture", QSize(30, 10)).isNull());
    EXPECT_TRUE(DecodeAdvertPicture(QByteArray(), QSize(30, 10)).isNull());
    EXPECT_TRUE(DecodeAdvertPicture(Png(0x0000FF), QSize()).isNull());
    EXPECT_TRUE(DecodeAdvertPicture(PngHeaderOnly(8000, 6000), QSize(303, 303)).isNull());
    EXPECT_TRUE(DecodeAdvertPicture(PngHeaderOnly(60000, 60000), QSize(303, 303)).isNull());
}

TEST_F(UpdateCheckTest, AdvertsEndAtTheFirstEmptyKeyAndAtTwenty)
{
    // The empty AD1 ends the list, so the filled AD2 is not requested.
    QStringList lines = {"校验=" + kMarker, "AD1=", "AD2=" + server_.Url("/ad/x.png")};
    StartWith(Page(lines));
    ASSERT_TRUE(WaitForOutcome());
    // The condition never holds, so this pumps events for its full time and gives an unwanted
    // fetch the chance to appear.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(AdvertList->isEmpty());
    EXPECT_EQ(server_.Requests("/ad/x.png"), 0);
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened_, QStringList{"https://shop.example/"});

    lines = {"校验=" + kMarker};
    // 25 are offered and 20 kept; the second pump below would let a twenty-first arrive.
    for (int n = 1; n <= 25; ++n) lines << QStringLiteral("AD%1=%2").arg(n).arg(server_.Url("/ad/x.png"));
    server_.Serve("/up/plra.html", Page(lines));
    server_.Serve("/ad/x.png", Png(0x010101));
    Restart();
    ASSERT_TRUE(WaitForAdverts(20));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(AdvertList->size(), 20);
}

TEST_F(UpdateCheckTest, ShopFallbackWithoutAddressSaysSo)
{
    settings_[3].second.clear();
    StartWith(Page({"校验=" + kMarker}));
    ASSERT_TRUE(WaitForOutcome());
    Click(MainUi().广告图片, QEvent::MouseButtonRelease);
    EXPECT_EQ(Messages(), QStringList{"未设置网址 /40"});
    EXPECT_TRUE(opened_.isEmpty());
}

// Unlike the check at start-up, this one reports a newer version or a failure in a dialog, and the
// notice gets a shorter text.
TEST_F(UpdateCheckTest, MenuCheckAnswersWithoutHoldingTheWindow)
{
    StartWith(Page({"校验=" + kMarker, "版本=PLRA V4.0"}));
    ASSERT_TRUE(WaitForOutcome());
    ClearRecordedDialogs();

    // Newer version: the notice changes and OK opens the address.
    server_.Serve("/up/plra.html", Page({"校验=" + kMarker, "版本=PLRA V5", "下载地址=https://dl.example/5"}));
    MainUi().更新->trigger();
    MainUi().更新->trigger();  // ignored while the first runs
    EXPECT_TRUE(Messages().isEmpty());  // the fetch runs beside the window
    ASSERT_TRUE(PumpUntil([this] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages(), QStringList{"发现新版本，点击确定查看 /41"});
    EXPECT_EQ(Notice()->text(), "发现新版本");
    EXPECT_EQ(opened_, QStringList{"https://dl.example/5"});
    // One request from the start and one from the menu: the second trigger added none.
    EXPECT_EQ(server_.Requests("/up/plra.html"), 2);

    // Up to date: only the notice.
    ClearRecordedDialogs();
    server_.Serve("/up/plra.html", Page({"校验=" + kMarker, "版本=PLRA V4.0"}));
    MainUi().更新->trigger();
    // No dialog comes in this case, so the wait is on the notice, which still showed the newer
    // version before.
    ASSERT_TRUE(PumpUntil([this] { return Notice()->text() == kUpToDate; }));

    // Cancel opens nothing; a page without the marker is a failure message.
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{1, {}, true}; });
    opened_.clear();
    server_.Serve("/up/plra.html", Page({"校验=" + kMarker, "版本=X"}));
    MainUi().更新->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !Messages().isEmpty(); }));
    EXPECT_TRUE(opened_.isEmpty());
    // Without this the wait below would end at once on the earlier message.
    ClearRecordedDialogs();
    server_.Serve("/up/plra.html", Page({"版本=X"}));
    MainUi().更新->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages(), QStringList{"联网失败,请手动查看更新 /10"});
}

}  // namespace
