// The remote branch of the scan start against a scripted sharer: its replies are delivered to
// the datagram handler during the waits, and its picture comes over loopback HTTP, from the
// picture responder or from a raw server that answers with chosen bytes.
#include "app/main_toolbar.h"
#include "platform/printer.h"
#include "scan/scan_start.h"
#include "share/loopback_client.h"
#include "share/picture_responder.h"
#include "share/remote_scan.h"
#include "share/share_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace {

// Requester and sharer both use the loopback address here, since ChosenLocalAddress is set to it
// too.
const QString kSharer = QStringLiteral("127.0.0.1");
// Differs from OwnUdpPort, 2030, so a datagram addressed to the sharer cannot be mistaken for one
// to the program's own port.
constexpr int kSharerUdp = 3050;

// Answers every connection with the same bytes and closes it; with no bytes it stays silent.
class RawHttpServer {
public:
    explicit RawHttpServer(QByteArray response) : response_(std::move(response))
    {
        // Port 0 lets the system pick a free port, which Port() then reports, so tests running
        // side by side do not collide.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is drained each
            // time.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // Counted on connecting, before any request is read, so a silent server also shows
                // that it was contacted.
                ++connections_;
                // The socket is the context object, so the handler disappears with it. The first
                // bytes received trigger the answer; the request is not parsed.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    // The connection stays open without an answer, leaving it to the requester to
                    // give up.
                    if (response_.isEmpty()) return;
                    s->write(response_);
                    // Closes only after the written bytes have gone out. A body shorter than its
                    // announced length therefore reaches the client as a broken transfer.
                    s->disconnectFromHost();
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    int Connections() const { return connections_; }

private:
    QTcpServer server_;
    QByteArray response_;
    int connections_ = 0;
};

// The corner pixel differs from the rest, so a test can recognise this very picture by reading one
// pixel of the canvas.
QImage Page(QRgb colour, QRgb corner)
{
    QImage img = Solid(1200, 4, colour);
    img.setPixel(0, 0, corner);
    return img;
}

class RemoteScanTest : public ShareWindowTest {
protected:
    void SetUp() override
    {
        ShareWindowTest::SetUp();
        // The small-picture hint is not what these tests look at.
        ASSERT_TRUE(WriteSetting(QStringLiteral("偏小"), QStringLiteral("1")));
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        // The second hook reads picture_ when it is called, so a test may set or replace the
        // picture after SetUp.
        responder_ = std::make_unique<PictureResponder>(
            &server_, PictureResponder::Hooks{[] { return true; }, [this] { return picture_; }});
        // The download comes from this same machine, so the awaited requester is the loopback
        // address.
        responder_->SetAwaitedRequester(QHostAddress(kSharer));
        ui().搜索共享扫描仪->setChecked(true);
        ChosenLocalAddress = QStringLiteral("127.0.0.1");
        OwnUdpPort = 2030;
        OwnServerPort = 3550;
        // The record carries the port the system chose for server_, which is where the download
        // goes.
        AddSharer(server_.serverPort());
        ui().组合框1->clear();
        // The item's data selects the record: 100 leads to the first entry of SharerList, while 0
        // marks a local device, as the last test uses it.
        ui().组合框1->addItem(QStringLiteral("甲机\x05test:0"), 100);
        ui().组合框1->setCurrentIndex(0);
        ui().编辑框4->setText(QStringLiteral("210"));
        ui().编辑框5->setText(QStringLiteral("297"));
        ui().编辑框1->setText(QStringLiteral("150"));
        // Long enough steps for a loopback download to finish inside its 100 steps.
        SetWaitStepScale(0.05);
    }
    void TearDown() override
    {
        // The hook captures the fixture or locals of a test and must not outlive them. The step
        // scale and the PDF output are also global and would carry over into the next test.
        SetWaitStepHookForTests(nullptr);
        SetWaitStepScale(0.001);
        PrinterDevice::SetPdfOutputForTests(QString());
        // The responder holds a pointer to server_ and a hook into this fixture, so it goes first.
        // Declaring server_ before responder_ gives the same order on destruction.
        responder_.reset();
        ShareWindowTest::TearDown();
    }
    void AddSharer(int serverPort)
    {
        SharerList->append(SharerRecord{kSharer, serverPort, kSharerUdp, {QStringLiteral("test:0")}, QStringLiteral("甲机")});
    }
    // The sharer answers every request it receives with these codes, one per wait step.
    void SharerAnswers(const QStringList& codes)
    {
        // The codes are captured by value because the hook runs long after this call has returned.
        SetWaitStepHookForTests([this, codes] {
            // Each request queues the whole list exactly once. Before a request is sent nothing is
            // queued, so no reply can arrive early.
            while (answeredRequests_ < RequestsSent()) {
                ++answeredRequests_;
                pending_ += codes;
            }
            // Recorded before the delivery, and also in steps without one, so it shows the window
            // as it was while waiting. The values follow the member order of Observed.
            observed_.push_back({ui().标签18 ? ui().标签18->text() : QString(),
                              ui().central && ui().central->isEnabled(), ui().图片框2 && ui().图片框2->isVisible()});
            if (pending_.isEmpty()) return;
            // One code per step: 10, 11 and -1 reach the handler in three successive steps. An
            // empty list makes a sharer that never replies.
            Deliver(QStringLiteral("@10@") + pending_.takeFirst(), kSharer, kSharerUdp);
        });
    }
    // The remote-scan requests the program sent to the sharer.
    int RequestsSent() const
    {
        // Counts by address and port without looking at the text, so any datagram sent to the
        // sharer adds to it.
        int n = 0;
        for (const SentDatagram& d : SentDatagrams())
            if (d.address == kSharer && d.port == kSharerUdp) ++n;
        return n;
    }
    QStringList DownloadFiles() const
    {
        // Directories and hidden entries are listed too, so a leftover under any name starting
        // with "download" is noticed.
        return QDir(Dir()).entryList({QStringLiteral("download*")}, QDir::Files | QDir::Dirs | QDir::Hidden);
    }

    struct Observed {
        // Text of 标签18, which names what is being waited for.
        QString phase;
        bool enabled;
        bool panel;
    };

    QTcpServer server_;
    std::unique_ptr<PictureResponder> responder_;
    // The bytes the responder hands out; empty until a test fills it.
    QByteArray picture_;
    // Codes queued but not yet delivered.
    QStringList pending_;
    // Requests whose codes are already queued, compared with RequestsSent() to find new ones.
    int answeredRequests_ = 0;
    std::vector<Observed> observed_;
};

TEST_F(RemoteScanTest, PictureOfTheSharerLandsOnTheCanvas)
{
    const QImage page = Page(qRgb(240, 240, 240), qRgb(10, 20, 30));
    picture_ = EncodeBmp24(page);
    DownloadFailed = 1;  // from an earlier download: cleared for this one
    // A reply that comes while the picture downloads does not end that wait.
    SharerAnswers({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("-1")});
    // Returns only when the waits and the download are over, so the results can be checked right
    // away.
    StartScan();

    // Ends the test if nothing was sent, as the first datagram is read below.
    ASSERT_EQ(SentDatagrams().size(), 1u);
    // The edits' texts as they stand and the colour list's item value.
    const QString colour = QString::number(ui().组合框2->currentData().toInt());
    EXPECT_EQ(Sent().first(), QStringLiteral("127.0.0.1:3050 #10#") + G(F("127.0.0.1") + F("2030") + F("3550")) +
                                  G(F("test:0") + F("210") + F("297") + F("150") + F(colour)));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(canvas().width(), 1200);
    // The mask drops the alpha byte; 10, 20, 30 is 0x0A141E.
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    // The file stays after the picture is shown and holds exactly the bytes that were served.
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("download.bmp"))), picture_);
    EXPECT_EQ(DownloadTask->field1, 4096);
    EXPECT_EQ(DownloadTask->url, QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
    EXPECT_EQ(DownloadTask->localFile, File(QStringLiteral("download.bmp")));
    EXPECT_EQ(DownloadFailed, 0);
    EXPECT_FALSE(ui().图片框2->isVisible());
    EXPECT_TRUE(ui().central->isEnabled());

    // The window was disabled and the panel up while it waited, first for the answer.
    ASSERT_FALSE(observed_.empty());
    EXPECT_EQ(observed_.front().phase, QStringLiteral("等待响应"));
    bool sawTransferPhase = false;
    for (const Observed& o : observed_) {
        EXPECT_FALSE(o.enabled);
        // One step in this phase is enough, because how many steps the download takes depends on
        // the machine.
        sawTransferPhase = sawTransferPhase || o.phase == QStringLiteral("等待传送");
    }
    EXPECT_TRUE(sawTransferPhase);
}

TEST_F(RemoteScanTest, StartedAndReadyWithinOneStepStillBringThePicture)
{
    picture_ = EncodeBmp24(Page(qRgb(240, 240, 240), qRgb(10, 20, 30)));
    bool answered = false;
    SetWaitStepHookForTests([&] {
        // Answers once, and not before the request has gone out.
        if (answered || RequestsSent() == 0) return;
        answered = true;
        Deliver(QStringLiteral("@10@10"), kSharer, kSharerUdp);
        // Both replies arrive between two looks of the waiting code, which then finds only the
        // state left by the second. That must still count as accepted and ready.
        Deliver(QStringLiteral("@10@11"), kSharer, kSharerUdp);
    });
    StartScan();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("download.bmp"))), picture_);
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
}

// How the sharer answers, and what the requester then says. Nothing is fetched in any case.
struct ReplyCase {
    // Becomes part of the test's name, so it must be unique and consist of letters and digits.
    const char* name;
    // Delivered one per step through SharerAnswers.
    QStringList codes;
    QString message;  // "" = none
};
// Printed by name in test listings.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}


class RemoteReplyTest : public RemoteScanTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RemoteReplyTest, EndsWithItsMessageAndNothingOnTheCanvas)
{
    // No download has to finish here, so the waits may run out at the fast scale.
    SetWaitStepScale(0.001);
    picture_ = EncodeBmp24(Page(qRgb(1, 2, 3), qRgb(1, 2, 3)));
    // The odd size and dark fill make both effects visible: the scan start turns the pixels white,
    // while the size stays 7 because no picture arrives.
    canvas().resize(7, 7);
    canvas().MutableImage().fill(qRgb(9, 9, 9));
    // With automatic saving on, a picture accepted by mistake would leave a file in the save
    // directory.
    ui().普通扫描自动保存->setChecked(true);
    SharerAnswers(GetParam().codes);
    OnMainToolbarButtonClick(0);

    EXPECT_EQ(Messages(), GetParam().message.isEmpty() ? QStringList{} : QStringList{GetParam().message});
    // The requester asks once; a silent or refusing sharer is not asked again.
    EXPECT_EQ(RequestsSent(), 1);
    EXPECT_EQ(canvas().width(), 7);
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // cleared by the scan start
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_TRUE(DownloadFiles().isEmpty());
    EXPECT_TRUE(QDir(ui().编辑框2->text()).entryList(QDir::Files).isEmpty()) << "nothing is saved";
    EXPECT_FALSE(ui().图片框2->isVisible());
    EXPECT_TRUE(ui().central->isEnabled());
}

// The meaning of a code depends on when it comes: -1 as the first answer is reported, but after 10
// it ends the wait without a message. Codes 2 and 7 are passed over in silence too. Sending
// nothing and falling silent after 10 give two different timeout messages.
INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteReplyTest,
    ::testing::Values(ReplyCase{"Silent", {}, QStringLiteral("网络扫描仪未响应,错误代码：0x010")},
                      ReplyCase{"DeviceUnknown", {QStringLiteral("-1")}, QStringLiteral("扫描出错 错误代码：-1")},
                      ReplyCase{"BusyWithALocalScan", {QStringLiteral("3")}, QStringLiteral("扫描仪繁忙,扫描出错 错误代码：3")},
                      ReplyCase{"BusyWithAnotherRequester", {QStringLiteral("2")}, QString()},
                      ReplyCase{"CodeOfNoMeaning", {QStringLiteral("7")}, QString()},
                      ReplyCase{"AcceptedThenSilent", {QStringLiteral("10")}, QStringLiteral("传送图片获取超时")},
                      ReplyCase{"AcceptedThenFailed", {QStringLiteral("10"), QStringLiteral("-1")}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteScanTest, SilentSharerCountsEveryStepInThePanel)
{
    SetWaitStepScale(0.001);
    std::vector<QString> counts;
    // The hook reads the label during each step, so entry 1 shows "1%", and "100%" appears only
    // after the last of the 100 calls.
    SetWaitStepHookForTests([&] { counts.push_back(ui().标签17->text()); });
    StartScan();
    // Removed before counts goes out of scope, since the hook refers to it.
    SetWaitStepHookForTests(nullptr);
    ASSERT_EQ(counts.size(), 100u);
    EXPECT_EQ(counts[1], QStringLiteral("1%"));
    EXPECT_EQ(ui().标签17->text(), QStringLiteral("100%"));
}

TEST_F(RemoteScanTest, EntryBeyondTheSharerListIsReportedAndNothingIsSent)
{
    AddSharer(server_.serverPort());
    // With two sharers in the list, 300 points at a third. The message ends with the number of
    // records, 2.
    ui().组合框1->setItemData(0, 300);
    StartScan();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("共享扫描仪溢出,错误代码：0x0103  2")});
    EXPECT_TRUE(SentDatagrams().empty());
    EXPECT_FALSE(ui().图片框2->isVisible());
}

// Bodies that are no picture the requester can take: reported, never shown, saved or printed.
struct BodyCase {
    const char* name;
    // May contain placeholders such as @GOOD@ that the test replaces, because the picture and the
    // port are known only at run time.
    QByteArray response;  // empty: the server never answers
};
// Printed by name in test listings.
void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}


// A negative announced size means the true one. Any other value lets the header disagree with the
// body, as in the case that sends 2 bytes and announces a huge picture.
QByteArray HttpOk(const QByteArray& body, qint64 announced = -1)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced < 0 ? body.size() : announced) +
           "\r\n\r\n" + body;
}

class RemoteBodyTest : public RemoteScanTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(RemoteBodyTest, IsReportedAndNeverShownSavedOrPrinted)
{
    const QByteArray good = EncodeBmp24(Page(qRgb(250, 250, 250), qRgb(1, 2, 3)));
    QByteArray response = GetParam().response;
    response.replace("@GOOD@", good);
    // Sent under an announced length of 999999, so the connection closes long before the promised
    // bytes have come.
    response.replace("@HALF@", good.left(good.size() / 2));
    // A listener on this machine that would hand out a picture, for a sharer to redirect to.
    RawHttpServer elsewhere(HttpOk(good));
    // The other listener offers a perfectly good picture, so following the redirect would succeed
    // and show up in its connection count.
    response.replace("@ELSEWHERE@", QByteArray::number(elsewhere.Port()));
    RawHttpServer raw(response);
    (*SharerList)[0].serverPort = raw.Port();
    const QString pdf = File(QStringLiteral("copy.pdf"));
    PrinterDevice::SetPdfOutputForTests(pdf);
    ui().普通扫描自动保存->setChecked(true);
    // The replies are those of a normal scan, so the requester goes on to fetch and the outcome
    // depends on the HTTP answer alone.
    SharerAnswers({QStringLiteral("10"), QStringLiteral("11")});
    // Together with the PDF output this would turn an accepted picture into copy.pdf, whose
    // absence is checked below.
    CopyPrintPending = 1;  // a copy prints what arrives
    OnMainToolbarButtonClick(0);

    EXPECT_GE(raw.Connections(), 1);  // the client may retry a reply that is no HTTP
    EXPECT_EQ(elsewhere.Connections(), 0);
    // All cases end in the same single message, whether the transfer broke off, was refused or
    // brought something that is no picture.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("图片传送失败")});
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(QDir(ui().编辑框2->text()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(ui().图片框2->isVisible());
    EXPECT_TRUE(ui().central->isEnabled());
    // A refused transfer leaves no partial file behind.
    if (GetParam().name != std::string("GarbageBody")) {
        // GarbageBody is exempt because its transfer is complete and correct as HTTP; only the
        // content is no picture, so its file may remain. The name is compared as a std::string to
        // compare characters, not pointers.
        EXPECT_TRUE(DownloadFiles().isEmpty());
    }
}

// NotHttp sends a valid picture without a status line, so it must fail for its form and not for
// its content. LargerThanAnyPicture announces one byte more than 54 plus four bytes for each of
// kMaxBmpPixels.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RemoteBodyTest,
    ::testing::Values(BodyCase{"ShortBody", "HTTP/1.1 200 OK\r\nContent-Length: 999999\r\n\r\n@HALF@"},
                      BodyCase{"LargerThanAnyPicture", HttpOk("BM", 54 + 4 * kMaxBmpPixels + 1)},
                      BodyCase{"GarbageBody", HttpOk("this is not a picture at all")},
                      BodyCase{"NotHttp", "@GOOD@"},
                      BodyCase{"ErrorStatus", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
                      BodyCase{"RedirectToAnotherListener",
                               "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:@ELSEWHERE@/\r\n"
                               "Content-Length: 0\r\n\r\n"},
                      BodyCase{"NoAnswer", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteScanTest, UndeletableDownloadFileGivesWayToARandomName)
{
    // A directory that holds another one blocks the usual name: it can be removed neither as a
    // file nor as an empty directory.
    ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("download.bmp/held")));
    picture_ = EncodeBmp24(Page(qRgb(200, 200, 200), qRgb(5, 6, 7)));
    SharerAnswers({QStringLiteral("10"), QStringLiteral("11")});
    StartScan();

    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    // Six characters from digits and capital letters: "download7KQ2ZD.bmp" would match,
    // "download.bmp" would not.
    const QRegularExpression name(QStringLiteral("^download[0-9A-Z]{6}\\.bmp$"));
    QStringList random;
    // DownloadFiles also lists the blocking directory, so the names are filtered.
    for (const QString& f : DownloadFiles())
        if (name.match(f).hasMatch()) random << f;
    ASSERT_EQ(random.size(), 1) << DownloadFiles().join(u' ').toStdString();
    EXPECT_EQ(DownloadTask->localFile, File(random.first()));
    EXPECT_EQ(ReadFileBytes(File(random.first())), picture_);
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0x050607u);
}

TEST_F(RemoteScanTest, ChoosesTheUsualDownloadFileAndDeletesAnOldOne)
{
    // Tried first with no such file present, then with an old one: the path is the same, and
    // choosing it already deletes the old file, so no stale picture can pass for a new download.
    EXPECT_EQ(ChooseDownloadFile(), File(QStringLiteral("download.bmp")));
    ASSERT_TRUE(WriteFileBytes(File(QStringLiteral("download.bmp")), "old"));
    EXPECT_EQ(ChooseDownloadFile(), File(QStringLiteral("download.bmp")));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("download.bmp"))));
}

TEST_F(RemoteScanTest, TransferEventsSetTheEndCode)
{
    DownloadFailed = 0;
    // Event 4 ends the transfer and derives the code from DownloadFailed: 0 while the flag is
    // clear.
    OnPictureTransferEvent(4, 0, 0, 0, 0);
    EXPECT_EQ(RemoteReplyCode, 0);
    OnPictureTransferEvent(7, 1, 2, 3, 4);  // no meaning here
    EXPECT_EQ(DownloadFailed, 0);
    // Event 9 only raises the flag. The following event 4 then reports -1, so the order of the two
    // decides the result. The thunk must act just like the direct call.
    PictureTransferEventThunk(9, 0, 0, 0, 0);
    EXPECT_EQ(DownloadFailed, 1);
    PictureTransferEventThunk(4, 0, 0, 0, 0);
    EXPECT_EQ(RemoteReplyCode, -1);
}

TEST_F(RemoteScanTest, CopyPrintsTheRemotePicture)
{
    picture_ = EncodeBmp24(Page(qRgb(230, 230, 230), qRgb(0, 0, 0)));
    const QString pdf = File(QStringLiteral("copy.pdf"));
    PrinterDevice::SetPdfOutputForTests(pdf);
    SharerAnswers({QStringLiteral("10"), QStringLiteral("11")});
    // Button 1 copies: it scans and then prints. CopyPrintPending is back at 0 afterwards, so a
    // later plain scan does not print.
    OnMainToolbarButtonClick(1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(CopyPrintPending, 0);
    EXPECT_TRUE(ReadFileBytes(pdf).startsWith("%PDF"));
    EXPECT_EQ(canvas().width(), 1200);
}

// Both sides come from the sharer; the second is composed from the picture handed over, even
// when both downloads had to take random names and "download.bmp" holds something else.
TEST_F(RemoteScanTest, IdCardCopyComposesBothRemoteSidesAndPrintsThem)
{
    // Blocks the usual name for both downloads, so reading the second side from "download.bmp"
    // would fail.
    ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("download.bmp/held")));
    QImage first = Solid(1200, 4, qRgb(200, 0, 0));
    QImage second = Solid(1200, 4, qRgb(252, 252, 252));
    // The second side is near white except for this one mark, which sits beside the pixel that
    // must show the first side.
    second.setPixel(1, 0, qRgb(0, 0, 200));
    picture_ = EncodeBmp24(first);
    const QString pdf = File(QStringLiteral("id.pdf"));
    PrinterDevice::SetPdfOutputForTests(pdf);
    // The picture is exchanged before the codes of the second request are queued, so the second
    // download cannot fetch the first side again.
    SetWaitStepHookForTests([&] {
        // The second request is answered with the second side.
        if (RequestsSent() == 2 && picture_ != EncodeBmp24(second)) picture_ = EncodeBmp24(second);
        while (answeredRequests_ < RequestsSent()) {
            ++answeredRequests_;
            pending_ << QStringLiteral("10") << QStringLiteral("11");
        }
        // At most one code per step, so 10 is handled before 11 arrives.
        if (!pending_.isEmpty()) Deliver(QStringLiteral("@10@") + pending_.takeFirst(), kSharer, kSharerUdp);
    });
    OnMainToolbarButtonClick(2);

    EXPECT_EQ(RequestsSent(), 2);
    // The only message is the prompt to turn the card, shown between the two scans.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("准备好复印第二面后请点击【确定】")});
    // 252, 252, 252 counts as background and lets the red of the first side through: 200, 0, 0 is
    // 0xC80000.
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0xC80000u);  // first side under near white
    EXPECT_EQ(canvas().Image().pixel(1, 0) & 0xFFFFFF, 0x0000C8u);  // the second side's mark
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    EXPECT_TRUE(ReadFileBytes(pdf).startsWith("%PDF"));
    // Both flags are cleared, so the next copy begins with a first side again.
    EXPECT_EQ(IdCopyFirstSide, 0);
    EXPECT_EQ(IdCopySecondSide, 0);
}

TEST_F(RemoteScanTest, LocalScanIsIgnoredWhileServingARemoteScan)
{
    // Data 0 makes this entry a local device, unlike the sharer's entry with 100.
    ui().组合框1->addItem(QStringLiteral("test:0"), 0);
    ui().组合框1->setCurrentIndex(1);
    canvas().resize(5, 5);
    canvas().MutableImage().fill(qRgb(9, 9, 9));
    // The state while a scan for another machine is being served; it must survive the ignored
    // start.
    ScannerState = QStringLiteral("2");
    StartScan();
    EXPECT_EQ(ScannerState, QStringLiteral("2"));
    EXPECT_FALSE(ui().数码设备1->Busy());
    // The canvas keeps its fill, so the start returned before clearing it, whereas a refused
    // remote scan leaves it white.
    EXPECT_EQ(canvas().Image().pixel(0, 0) & 0xFFFFFF, 0x090909u);
}

}  // namespace
