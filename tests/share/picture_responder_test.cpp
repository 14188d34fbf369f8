/*
 * Runs a PictureResponder on a real QTcpServer on the loopback and checks what requesters receive
 * and when their connections end. The fixture owns the server, the responder, the gate and the
 * picture; the responder reads the last two through hooks, so a test steers it by changing them.
 * Clients live in the same thread, so nothing moves unless a wait runs the event loop.
 * LoopbackClient reads all that arrives, while RawLoopbackClient reads only when told and so can
 * stall an answer. Tests cover the head, request matching, the awaited address, the time and
 * connection limits, half-closes and teardown.
 */
#include "share/picture_responder.h"

#include "app/globals.h"
#include "share/loopback_client.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>

namespace {

// The head exactly as a requester sees it, spelled out byte for byte.
QByteArray ExpectedHead(const char* length)
{
    // The Server value is written as escaped bytes, so the encoding of this source file cannot
    // change what is compared.
    return QByteArray("HTTP/1.1 200 OK\r\n"
                      "Server: \xCE\xC4\xBC\xFE\xB4\xAB\xCA\xE4\r\n"
                      "Content-Disposition: attachment; filename=\"image\"\r\n"
                      "Content-Length: ") +
           length + "\r\n\r\n";
}

// The same size and seed give the same bytes again, and different seeds give pictures that can be
// told apart. The array starts uninitialized because the loop writes all of it.
QByteArray Pattern(qsizetype n, int seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    std::mt19937 rng(seed);
    for (char& b : bytes) b = char(rng());
    return bytes;
}

// gate_ and picture_ are declared after responder_ and so are destroyed before it, although its
// hooks read them. TearDown therefore has to drop the responder itself and not leave that to the
// destructor.
class PictureResponderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; clients ask serverPort() for it.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        InitGlobals();
        // At most 32 connections, 400 ms for a request to arrive and 8192 bytes gathered while
        // looking for it. The tests below count on these numbers.
        Start(PictureResponder::Limits{32, 400, 8192});
    }
    void TearDown() override
    {
        // The responder goes before the globals, the reverse of SetUp.
        responder_.reset();
        ReleaseGlobals();
    }
    void Start(PictureResponder::Limits limits)
    {
        // Tests call Start again to change the limits. Dropping the old responder first keeps two
        // of them from serving the same server at once.
        responder_.reset();
        // The hooks look up gate_ and picture_ at the time of the call, so a change made after
        // Start takes effect.
        responder_ = std::make_unique<PictureResponder>(
            &server_, PictureResponder::Hooks{[this] { return gate_; }, [this] { return picture_; }}, limits);
        responder_->SetAwaitedRequester(QHostAddress(QStringLiteral("127.0.0.1")));
    }
    // Sends a request and returns what came back before the server closed the connection.
    QByteArray Exchange(const QByteArray& request)
    {
        LoopbackClient client(server_.serverPort());
        if (client.WaitConnected()) client.Send(request);  // a refused one may close at once
        EXPECT_TRUE(client.WaitClosed());
        return client.Received();
    }

    QTcpServer server_;
    std::unique_ptr<PictureResponder> responder_;
    bool gate_ = true;
    QByteArray picture_;
};

// The lengths pin the head's size: 107 bytes with the one digit of "0", and six more for the seven
// digits of 1234567.
TEST_F(PictureResponderTest, HeadHasTheExactBytesAndLength)
{
    EXPECT_EQ(PictureResponseHeader(0), ExpectedHead("0"));
    EXPECT_EQ(PictureResponseHeader(0).size(), 107);
    EXPECT_EQ(PictureResponseHeader(1234567), ExpectedHead("1234567"));
    EXPECT_EQ(PictureResponseHeader(1234567).size(), 113);
}

struct BodyCase {
    const char* name;
    qsizetype size;
};
// Printed by name in test listings.
void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}


class ResponseBodyTest : public PictureResponderTest, public ::testing::WithParamInterface<BodyCase> {};

// With no scan yet the picture is empty and the answer is a head with length 0, not a refusal.
TEST_P(ResponseBodyTest, ResponseIsTheHeadThenThePictureAndNothingAfter)
{
    picture_ = Pattern(GetParam().size, 7);
    const QByteArray got = Exchange("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(got.size(), PictureResponseHeader(picture_.size()).size() + picture_.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print 26 million bytes; the size check
    // before it gives the useful numbers.
    EXPECT_TRUE(got == ExpectedHead(QByteArray::number(picture_.size())) + picture_);
    EXPECT_EQ(responder_->OpenConnections(), 0);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, ResponseBodyTest,
                         ::testing::Values(BodyCase{"NoScanYet", 0}, BodyCase{"Small", 5},
                                           BodyCase{"SevenDigits", 1234567},
                                           BodyCase{"A4At300Dpi", 26100054}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RequestCase {
    const char* name;
    QByteArray request;
    bool answered;
};
// Printed by name in test listings.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}


// The request line is looked for anywhere in the first 8192 bytes, with exact case and without
// needing a line end. It is 14 bytes long: behind 8178 others it ends at 8192 and is found, behind
// 8185 only its first 7 bytes are gathered, and behind 8192 none. Garbage states its length
// because its first byte is zero, where a plain string would end.
const RequestCase kRequests[] = {
    {"RequestLineAlone", "GET / HTTP/1.1\r\n\r\n", true},
    {"RequestLineWithHeaders", "GET / HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n", true},
    {"RequestLineWithoutBlankLine", "GET / HTTP/1.1\r\n", true},
    {"RequestLineBehindOtherBytes", "junk GET / HTTP/1.1\r\n", true},
    {"OtherPath", "GET /image HTTP/1.1\r\n\r\n", false},
    {"LowerCase", "get / http/1.1\r\n\r\n", false},
    {"OtherMethod", "POST / HTTP/1.1\r\n\r\n", false},
    {"OlderVersion", "GET / HTTP/1.0\r\n\r\n", false},
    {"Garbage", QByteArray("\x00\xff\x16\x03\x01", 5), false},
    {"RequestLineBeyondTheGatheredBytes", QByteArray(8192, 'a') + "GET / HTTP/1.1\r\n\r\n", false},
    {"RequestLineCutByTheGatheredBytes", QByteArray(8185, 'a') + "GET / HTTP/1.1\r\n\r\n", false},
    {"RequestLineEndingAtTheGatheredBytes", QByteArray(8178, 'a') + "GET / HTTP/1.1", true},
};

class RequestMatchTest : public PictureResponderTest, public ::testing::WithParamInterface<RequestCase> {};

// Exchange waits for the close, so an unanswered request passes only if the responder ends the
// connection as well as staying silent.
TEST_P(RequestMatchTest, OnlyTheRootRequestLineIsAnsweredAndEveryConnectionEnds)
{
    picture_ = "BMpicture";
    const QByteArray got = Exchange(GetParam().request);
    if (GetParam().answered)
        EXPECT_EQ(got, ExpectedHead("9") + picture_);
    else
        EXPECT_TRUE(got.isEmpty()) << got.toStdString();
    EXPECT_EQ(responder_->OpenConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestMatchTest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureResponderTest, RequestLineSplitOverSeveralReadsIsAnswered)
{
    picture_ = "split";
    LoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.WaitConnected());
    // The pause after each piece lets it arrive as a read of its own. Three pieces give "GET /
    // HTTP/1", so the line is complete only with the fourth, about 90 ms in and well within the
    // 400 ms.
    for (const char* piece : {"GE", "T / HT", "TP/1", ".1\r\nHost: a\r\n\r\n"}) {
        client.Send(piece);
        PumpFor(30);
        if (client.Closed()) break;
    }
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Received(), ExpectedHead("5") + "split");
}

TEST_F(PictureResponderTest, OnlyTheAwaitedRequesterIsAnswered)
{
    picture_ = "mine";
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    responder_->SetAwaitedRequester(other);
    {
        LoopbackClient stranger(server_.serverPort());  // from 127.0.0.1
        // The result is not checked, as a refused client may be closed already at this point.
        stranger.WaitConnected();
        stranger.Send("GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(stranger.WaitClosed());
        EXPECT_TRUE(stranger.Received().isEmpty());
    }
    // Same server, picture and request as for the stranger; only the address it connects from
    // differs.
    LoopbackClient awaited(server_.serverPort(), other);
    ASSERT_TRUE(awaited.WaitConnected());
    awaited.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(awaited.WaitClosed());
    EXPECT_EQ(awaited.Received(), ExpectedHead("4") + "mine");
}

TEST_F(PictureResponderTest, NobodyIsAnsweredBeforeARemoteScanWasAccepted)
{
    responder_->SetAwaitedRequester(QHostAddress());
    EXPECT_TRUE(Exchange("GET / HTTP/1.1\r\n\r\n").isEmpty());
}

// A closed gate does not refuse at once: the complete request is held, and the connection ends
// without a byte when the 400 ms are over.
TEST_F(PictureResponderTest, ClosedGateLeavesARequestUnansweredUntilItsTimeEnds)
{
    gate_ = false;
    picture_ = "hidden";
    LoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.WaitConnected());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    PumpFor(150);
    EXPECT_FALSE(client.Closed());  // still waiting within its 400 ms
    ASSERT_TRUE(client.WaitClosed(3000));
    EXPECT_TRUE(client.Received().isEmpty());
}

TEST_F(PictureResponderTest, ResponseCarriesThePictureAsItWasWhenTheRequestArrived)
{
    // Both pictures are 20 MiB, so the Content-Length already sent would fit either and only the
    // bytes show which one was used. Waiting for the first received bytes makes sure that the
    // request was taken before the swap.
    const QByteArray first = Pattern(20 << 20, 1);
    picture_ = first;
    LoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.WaitConnected());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !client.Received().isEmpty(); }));
    picture_ = Pattern(20 << 20, 2);  // the next scan replaces the picture meanwhile
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_TRUE(client.Received() == PictureResponseHeader(first.size()) + first);
}

TEST_F(PictureResponderTest, AtTheLimitANewRequesterConnectionClosesTheOldestWaitingOne)
{
    picture_ = "last";
    // A list, because the client's signal handlers hold its this pointer: elements of a list stay
    // where they are, while a growing vector would move them.
    std::list<LoopbackClient> idle;
    for (int i = 0; i < 32; ++i) {
        idle.emplace_back(server_.serverPort());
        ASSERT_TRUE(idle.back().WaitConnected());
    }
    // A client counts as connected before the server has accepted it, so the table is full only
    // once the responder itself reports 32.
    ASSERT_TRUE(PumpUntil([&] { return responder_->OpenConnections() == 32; }));
    LoopbackClient real(server_.serverPort());
    ASSERT_TRUE(real.WaitConnected());
    real.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(real.WaitClosed());
    EXPECT_EQ(real.Received(), ExpectedHead("4") + "last");
    EXPECT_TRUE(idle.front().WaitClosed(1000));
    // One newcomer costs one connection: the 31 younger ones stay open.
    for (auto it = std::next(idle.begin()); it != idle.end(); ++it) EXPECT_FALSE(it->Closed());
}

// Idle, garbage and half-sent connections, far more than the limit: none keeps a descriptor
// once their time is up, and a real request among them is still answered.
TEST_F(PictureResponderTest, HundredsOfBadConnectionsLeaveNoDescriptorBehind)
{
    picture_ = "survivor";
    // One exchange first, so that what the process opens once for sockets is there already.
    ASSERT_EQ(Exchange("GET / HTTP/1.1\r\n\r\n"), ExpectedHead("8") + "survivor");
    // Lets the descriptors of the finished exchange go before they are counted.
    PumpFor(20);
    const int before = OpenDescriptors();
    const std::string beforeList = DescribeDescriptors();
    std::list<LoopbackClient> bad;
    std::mt19937 rng(5);
    // 50 connections of each kind. One that is already closed when its turn comes is skipped,
    // which is allowed here; what matters is that the responder never holds more than 32.
    for (int i = 0; i < 200; ++i) {
        bad.emplace_back(server_.serverPort());
        LoopbackClient& c = bad.back();
        if (!c.WaitConnected(2000)) continue;
        switch (i % 4) {
        case 0: break;  // idle
        case 1: c.Send(Pattern(100 + int(rng() % 3000), i)); break;
        case 2: c.Send(Pattern(9000, i)); break;  // more than is ever gathered
        case 3: c.Send("GET / HT"); break;
        }
        if (i % 20 == 0) PumpFor(5);
        EXPECT_LE(responder_->OpenConnections(), 32);
    }
    LoopbackClient real(server_.serverPort());
    ASSERT_TRUE(real.WaitConnected());
    real.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(real.WaitClosed());
    EXPECT_EQ(real.Received(), ExpectedHead("8") + "survivor");

    // The server ends each of them by itself within its time.
    EXPECT_TRUE(PumpUntil([&] { return responder_->OpenConnections() == 0; }, 5000));
    for (LoopbackClient& c : bad) EXPECT_TRUE(c.WaitClosed(1000));
    // Both ends of a connection are descriptors of this process, so the clients must release
    // theirs before the count can fall back to where it began.
    for (LoopbackClient& c : bad) c.Drop();
    real.Drop();
    EXPECT_TRUE(PumpUntil([&] { return OpenDescriptors() <= before; }, 5000))
        << "before:\n" << beforeList << "after:\n" << DescribeDescriptors();
}

// A client that shuts its sending side after the request, as "nc -N" does, still reads the
// whole answer.
struct HalfCloseCase {
    const char* name;
    qsizetype size;
    bool afterFirstBytes;  // shuts once the answer has begun, else right behind the request
};
// Printed by name in test listings.
void PrintTo(const HalfCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class HalfCloseTest : public PictureResponderTest, public ::testing::WithParamInterface<HalfCloseCase> {};

TEST_P(HalfCloseTest, ClientThatShutsItsSendingSideGetsTheWholeResponse)
{
    picture_ = Pattern(GetParam().size, 11);
    RawLoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    if (GetParam().afterFirstBytes) {
        // Reads at most 4096 bytes per look, so the answer has begun while most of its 26 million
        // bytes are still to be sent.
        ASSERT_TRUE(PumpUntil([&] { client.Read(4096); return !client.Received().isEmpty(); }));
    }
    // The server now sees the end of the client's input. After a complete request that must not
    // count as the client leaving, or the answer would be cut.
    client.ShutdownWrite();
    ASSERT_TRUE(client.ReadToEnd());
    EXPECT_EQ(client.Ended(), RawLoopbackClient::End::Closed);
    EXPECT_EQ(client.Received().size(), PictureResponseHeader(picture_.size()).size() + picture_.size());
    EXPECT_TRUE(client.Received() == ExpectedHead(QByteArray::number(picture_.size())) + picture_);
    EXPECT_TRUE(PumpUntil([&] { return responder_->OpenConnections() == 0; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Pictures, HalfCloseTest,
                         ::testing::Values(HalfCloseCase{"SmallRightBehindTheRequest", 5, false},
                                           HalfCloseCase{"A4RightBehindTheRequest", 26100054, false},
                                           HalfCloseCase{"A4OnceTheAnswerHasBegun", 26100054, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the input ends before the request line does, so no request can follow. The 2000 ms leave
// room both for an end at the half-close and for one at the 400 ms limit.
TEST_F(PictureResponderTest, HalfCloseBeforeACompleteRequestEndsTheConnectionUnanswered)
{
    picture_ = "never";
    RawLoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("GET / HT"));
    client.ShutdownWrite();
    ASSERT_TRUE(client.ReadToEnd(2000));
    EXPECT_TRUE(client.Received().isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return responder_->OpenConnections() == 0; }, 2000));
}

// Readers that take the answer's start and then read no more, each with a small receive buffer.
class StalledReadersTest : public PictureResponderTest {
protected:
    static constexpr qsizetype kPicture = 8 << 20;  // far more than the system buffers hold

    // Connects from the address, asks and reads nothing; true once the answer has stalled.
    bool AddStalledReader(const char* from)
    {
        // The 4096-byte receive buffer makes the answer back up into the server early. This
        // returns once the request is sent; a caller that needs the send to be stalled runs Settle
        // next.
        stalled_.push_back(std::make_unique<RawLoopbackClient>(server_.serverPort(), from, 4096));
        RawLoopbackClient& c = *stalled_.back();
        return c.Connected() && c.Send("GET / HTTP/1.1\r\n\r\n");
    }
    // Runs events until the responder holds n connections and their sends have had time to
    // fill the system's buffers.
    bool Settle(int n)
    {
        // The count is checked again after the 100 ms, so a connection dropped in the meantime
        // fails the step.
        const bool held = PumpUntil([&] { return responder_->OpenConnections() == n; }, 5000);
        PumpFor(100);
        return held && responder_->OpenConnections() == n;
    }
    // Counts only what an earlier look has recorded, since Ended() does not ask the socket. Call
    // LookForResets first, or fresh resets are missed.
    int ResetReaders() const
    {
        return int(std::count_if(stalled_.begin(), stalled_.end(),
                                 [](const auto& c) { return c->Ended() == RawLoopbackClient::End::Reset; }));
    }
    // A requester that reads at full speed; what it got by the server's close.
    QByteArray Fetch(const QHostAddress& from)
    {
        LoopbackClient client(server_.serverPort(), from);
        if (client.WaitConnected()) client.Send("GET / HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(client.WaitClosed(20000));
        return client.Received();
    }
    // Runs events, peeking at every stalled reader for a reset and reading nothing, until all
    // of them were reset or ms pass.
    void LookForResets(int ms)
    {
        // Returns early only when all readers were reset. When fewer are expected, the whole ms
        // pass, which also gives an unwanted reset time to show.
        PumpUntil([&] {
            for (auto& c : stalled_) c->WaitReset(0);
            return ResetReaders() == int(stalled_.size());
        }, ms);
    }

    // In order of connecting, so front() is the one that has stalled longest. A reader's
    // destructor closes its descriptor, so they are kept here to hold their connections open.
    std::vector<std::unique_ptr<RawLoopbackClient>> stalled_;
};

TEST_F(StalledReadersTest, SendWithoutProgressForItsLimitIsResetWhileASlowReaderFinishes)
{
    // The added fourth value is the time in ms a send may go without progress.
    Start(PictureResponder::Limits{32, 400, 8192, 300, 300});
    picture_ = Pattern(2 * kPicture, 21);
    ASSERT_TRUE(AddStalledReader("127.0.0.1"));
    // The slow reader takes far longer than the limit in all, but never pauses for as long.
    RawLoopbackClient slow(server_.serverPort(), "127.0.0.1", 64 * 1024);
    ASSERT_TRUE(slow.Connected() && slow.Send("GET / HTTP/1.1\r\n\r\n"));
    QElapsedTimer clock, sinceRead;
    clock.start();
    sinceRead.start();
    bool slowHeldPastTheLimit = false;
    ASSERT_TRUE(PumpUntil([&] {
        // At most 128 KiB every 20 ms: the 16 MiB picture takes at least 128 reads, some 2.5
        // seconds, over eight times the 300 ms limit, while each gap stays far below it.
        if (sinceRead.elapsed() >= 20) {
            slow.Read(128 * 1024);
            sinceRead.start();
        }
        stalled_.front()->WaitReset(0);
        // After 900 ms, three times the limit, a single open connection while the slow reader is
        // unfinished means that the stalled one is gone and the slow one was kept.
        if (clock.elapsed() > 900 && slow.Ended() == RawLoopbackClient::End::Open)
            slowHeldPastTheLimit = slowHeldPastTheLimit || responder_->OpenConnections() == 1;
        return slow.Ended() != RawLoopbackClient::End::Open;
    }, 30000));
    EXPECT_TRUE(slowHeldPastTheLimit);
    EXPECT_EQ(slow.Ended(), RawLoopbackClient::End::Closed);
    EXPECT_TRUE(slow.Received() == PictureResponseHeader(picture_.size()) + picture_);
    EXPECT_TRUE(stalled_.front()->WaitReset(2000));
    EXPECT_EQ(responder_->OpenConnections(), 0);
}

TEST_F(StalledReadersTest, NextRequesterGetsItsWholePicturePastThirtyTwoStalledReaders)
{
    const QHostAddress earlier(QStringLiteral("127.0.0.2")), next(QStringLiteral("127.0.0.3"));
    responder_->SetAwaitedRequester(earlier);
    picture_ = Pattern(kPicture, 22);
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(AddStalledReader("127.0.0.2"));
    ASSERT_TRUE(Settle(32));
    // A first look, to show that the 32 were still held before the next requester is awaited;
    // otherwise the resets counted later would prove nothing.
    LookForResets(0);
    ASSERT_EQ(ResetReaders(), 0);

    // The next remote scan: another requester, another picture, fetched at once.
    picture_ = Pattern(kPicture, 23);
    responder_->SetAwaitedRequester(next);
    // The table is full of earlier sends when this one connects, yet it must get in and receive
    // the new picture whole.
    EXPECT_TRUE(Fetch(next) == PictureResponseHeader(kPicture) + picture_);
    LookForResets(3000);
    // All 32 go, not just the one that had to make room.
    EXPECT_EQ(ResetReaders(), 32);
    EXPECT_EQ(responder_->OpenConnections(), 0);
}

TEST_F(StalledReadersTest, WhenTheNextRequesterIsAwaitedTheEarlierOnesSendThatGoesOnFinishes)
{
    // A request and a stalled send normally get 10 seconds here, so the quick ends below can only
    // come from the change of the awaited requester. The last value, 1000 ms, is what a stalled
    // send has left after that change.
    Start(PictureResponder::Limits{32, 10000, 8192, 10000, 1000});
    picture_ = Pattern(kPicture, 25);
    const QByteArray earlierPicture = picture_;
    ASSERT_TRUE(AddStalledReader("127.0.0.1"));
    ASSERT_TRUE(Settle(1));
    LoopbackClient waiting(server_.serverPort());
    ASSERT_TRUE(waiting.WaitConnected());
    RawLoopbackClient going(server_.serverPort(), "127.0.0.1");
    ASSERT_TRUE(going.Connected() && going.Send("GET / HTTP/1.1\r\n\r\n"));
    // Three held connections: one stalled send, one that has asked nothing, and one whose client
    // has not begun to read.
    ASSERT_TRUE(Settle(3));

    picture_ = Pattern(kPicture, 26);
    responder_->SetAwaitedRequester(QHostAddress(QStringLiteral("127.0.0.3")));
    EXPECT_TRUE(waiting.WaitClosed(500));  // at once, long before its time for a request ends
    // Reading starts only after the change, so this send moves on again and must finish, with the
    // picture it began with.
    ASSERT_TRUE(going.ReadToEnd());
    EXPECT_EQ(going.Ended(), RawLoopbackClient::End::Closed);
    EXPECT_TRUE(going.Received() == PictureResponseHeader(kPicture) + earlierPicture);
    EXPECT_TRUE(stalled_.front()->WaitReset(3000));
    EXPECT_EQ(responder_->OpenConnections(), 0);
}

TEST_F(StalledReadersTest, FullTableGivesWayToTheOldestWaitingConnectionElseTheLongestStalledSend)
{
    picture_ = Pattern(kPicture, 24);
    // The first stalls well before the others.
    ASSERT_TRUE(AddStalledReader("127.0.0.1"));
    ASSERT_TRUE(Settle(1));
    // 1 + 30 sends and the idle connection fill the table of 32, so the next fetch needs a place.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddStalledReader("127.0.0.1"));
    ASSERT_TRUE(Settle(31));
    LoopbackClient idle(server_.serverPort());
    ASSERT_TRUE(idle.WaitConnected());
    ASSERT_TRUE(Settle(32));

    // A waiting connection goes first.
    EXPECT_TRUE(Fetch(QHostAddress(QHostAddress::LocalHost)) == PictureResponseHeader(kPicture) + picture_);
    EXPECT_TRUE(idle.WaitClosed(2000));
    LookForResets(100);
    EXPECT_EQ(ResetReaders(), 0);
    // 32 held, less the idle one, with the fetch itself finished: 31 sends remain.
    EXPECT_EQ(responder_->OpenConnections(), 31);

    // With sends alone, the one stalled longest goes.
    ASSERT_TRUE(AddStalledReader("127.0.0.1"));
    ASSERT_TRUE(Settle(32));
    // No waiting connection is left to give way this time, so one of the 32 sends has to.
    EXPECT_TRUE(Fetch(QHostAddress(QHostAddress::LocalHost)) == PictureResponseHeader(kPicture) + picture_);
    LookForResets(100);
    EXPECT_EQ(ResetReaders(), 1);
    EXPECT_EQ(stalled_.front()->Ended(), RawLoopbackClient::End::Reset);
    EXPECT_EQ(responder_->OpenConnections(), 31);
}

TEST_F(PictureResponderTest, ClientGoingAwayMidResponseEndsTheConnection)
{
    picture_ = Pattern(26 << 20, 3);
    LoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.WaitConnected());
    // A 64 KiB read buffer keeps the client from taking the 26 MiB in one go, so the answer is
    // still under way when the client drops.
    client.Socket().setReadBufferSize(64 * 1024);
    client.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !client.Received().isEmpty(); }));
    client.Drop();
    EXPECT_TRUE(PumpUntil([&] { return responder_->OpenConnections() == 0; }, 5000));
}

TEST_F(PictureResponderTest, RemovingTheResponderMidResponseClosesItsConnections)
{
    picture_ = Pattern(26 << 20, 4);
    LoopbackClient client(server_.serverPort());
    ASSERT_TRUE(client.WaitConnected());
    client.Socket().setReadBufferSize(64 * 1024);
    client.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !client.Received().isEmpty(); }));
    // Only the responder goes; server_ lives on, so the close the client sees must come from the
    // responder ending its own connections.
    responder_.reset();
    EXPECT_TRUE(client.WaitClosed(5000));
    // Fewer bytes than the picture alone show that the answer was cut short and had not simply
    // finished first.
    EXPECT_LT(client.Received().size(), picture_.size());
}

}  // namespace
