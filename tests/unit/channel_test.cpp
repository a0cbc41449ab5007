// The serial channel: the receive ring, timed polling, pumping, and the real
// port's exclusive open and restore-at-close on a pseudo-terminal.
#include "fixture.h"

#include "link/messages.h"
#include "sim/pty_server.h"

#include <fcntl.h>
#include <optional>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zr45 {
namespace {

// A port that hands out a scripted byte stream, n bytes per read, and counts reads.
class ScriptPort final : public Port {
public:
    // Takes the scripted stream by move and keeps only a reference to the clock, so the clock must
    // outlive the port.
    ScriptPort(std::vector<uint8_t> bytes, Clock& clock) : bytes_(std::move(bytes)), clock_(clock) {}
    // Hands out the next bytes from the script, up to max per call; a 3-byte script read with max
    // 128 gives 3, then 0 on every later call.
    int read(uint8_t* buf, int max) override
    {
        // Counted before anything else, so reads that return nothing count too; the
        // zero-millisecond poll test relies on this.
        ++reads;
        // Each read costs one millisecond of fake time, so a poll of n ms comes out as n reads.
        clock_.sleep_us(1000);
        int n = 0;
        while (n < max && pos_ < bytes_.size())
            buf[n++] = bytes_[pos_++];
        return n;
    }
    // Writes always succeed and are dropped; these tests only look at the receive side.
    bool write(const uint8_t*, int) override { return true; }
    void close() override {}
    // Public so the tests can check how many reads a poll made.
    int reads = 0;

private:
    std::vector<uint8_t> bytes_;
    // Only moves forward, so each scripted byte is handed out exactly once.
    size_t pos_ = 0;
    Clock& clock_;
};

class ChannelTest : public ::testing::Test {
protected:
    // The channel owns the port the opener makes; `port` is only a raw view of it and stays valid
    // only while the channel is open. A failed ASSERT here ends only this helper, not the test.
    void open_with(std::vector<uint8_t> bytes)
    {
        // The bytes are captured by value, so every open gets its own copy of the script.
        ch.opener = [this, bytes](const std::string&, long) {
            auto p = std::make_unique<ScriptPort>(bytes, clock);
            port = p.get();
            return p;
        };
        // The path is ignored by the opener; both buffer sizes are the full channel size.
        ASSERT_TRUE(channel_open(ch, "x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    // The clock is set before any test body runs, so open_with and the waits already use the fake
    // clock.
    void SetUp() override { ch.clock = &clock; }
    // This also runs for tests that never opened the channel, such as the sleep-pumping test.
    void TearDown() override { channel_close(ch); }
    FakeClock clock;
    SerialChannel ch;
    ScriptPort* port = nullptr;
};

// Sends more bytes than kChannelBufferSize, so the ring's write index has to pass its end and
// start again.
TEST_F(ChannelTest, BytesComeOutInArrivalOrderAcrossTheRingsWrap)
{
    std::vector<uint8_t> stream(kChannelBufferSize + 500);
    // The pattern is i*7 cut to a byte, so a byte lost, repeated or swapped changes the sequence.
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 7);
    open_with(stream);
    // Caps each read at 128 bytes, so one poll never brings in more than the loop drains right
    // after.
    ch.read_chunk = 128;
    std::vector<uint8_t> got;
    // Read and consume in turns so the ring wraps without overrunning.
    while (got.size() < stream.size()) {
        // A zero-millisecond poll makes exactly one read.
        poll_port(ch, 0);
        // channel_next_byte gives -1 once the ring is empty, which ends the drain.
        for (int b; (b = channel_next_byte(ch)) >= 0;)
            got.push_back(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(got, stream);
    // More bytes than kChannelBufferSize went through, so a write index below 600 shows it ran
    // past the end and started again.
    EXPECT_GT(ch.ring_write, 0);
    EXPECT_LT(ch.ring_write, 600);  // it did wrap
}

// Before any poll the ring is empty; after a poll that brought three bytes, channel_clear drops
// them all.
TEST_F(ChannelTest, EmptyRingAndClearedRingGiveMinusOne)
{
    open_with({1, 2, 3});
    EXPECT_EQ(channel_next_byte(ch), -1);
    poll_port(ch, 0);
    channel_clear(ch);
    EXPECT_EQ(channel_next_byte(ch), -1);
}

// A poll always reads at least once; after that each millisecond is one read, since every read
// costs 1 ms: 1 + 5 = 6.
TEST_F(ChannelTest, PollOfZeroMsStillReadsOnce)
{
    open_with({});
    poll_port(ch, 0);
    EXPECT_EQ(port->reads, 1);
    poll_port(ch, 5);
    EXPECT_EQ(port->reads, 6);
}

// The sleep goes in 200 ms steps and pumps between steps, not after the last one: 200 ms is one
// step and no pump, 201 ms pumps once, and 1000 ms is five steps with four pumps, so 0, 1 and then
// 1 + 4 = 5 in total.
TEST_F(ChannelTest, SleepPumpingPumpsEvery200msButNotAfterTheLastStep)
{
    int pumps = 0;
    ch.message_pump = [&] { ++pumps; };
    const int64_t t0 = clock.now_us();
    sleep_pumping(ch, 200);
    EXPECT_EQ(pumps, 0);
    sleep_pumping(ch, 201);
    EXPECT_EQ(pumps, 1);
    sleep_pumping(ch, 1000);
    EXPECT_EQ(pumps, 5);
    // 200 + 201 + 1000 = 1401 ms: the sleeps take exactly their length and the pumps take no fake
    // time.
    EXPECT_EQ(clock.now_us() - t0, 1401'000);
}

// Closing an open port waits at least 250 ms on the channel's clock.
TEST_F(ChannelTest, CloseTakesAtLeast250ms)
{
    open_with({});
    const int64_t t0 = clock.now_us();
    channel_close(ch);
    EXPECT_GE(clock.now_us() - t0, 250'000);
}

// The waits, on a fake clock with a simulated device.
class WaitTest : public testing::DeviceTest {
protected:
    // Opens the simulated device's own channel; each test then drives the device model through
    // `model()`.
    void SetUp() override
    {
        ASSERT_TRUE(channel_open(s.device.channel, "sim", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    // Bound at construction to the session's device channel, so the tests can use the short name.
    SerialChannel& ch = s.device.channel;
};

// A silent device costs an initial 100 ms and then the count in milliseconds, give or take 5 ms,
// before the wait returns 1 for a time-out; this holds for both 150 and 2000.
TEST_F(WaitTest, SilentDeviceTimesOutAfterInitialReadPlusCount)
{
    model().faults.silent = true;
    for (uint16_t count : {150, 2000}) {
        const int64_t t0 = now_ms();
        send_command(ch, msg::SYNC);
        EXPECT_EQ(wait_response(ch, msg::ACK, count), 1);
        EXPECT_GE(now_ms() - t0, 100 + count);
        EXPECT_LE(now_ms() - t0, 100 + count + 5);
    }
}

// A frame with the wrong id is counted and skipped, and the wait goes on for the right one.
TEST_F(WaitTest, FrameOfAnotherIdIsSkippedAndDoesNotShortenTheWait)
{
    // The device answers the status request with a firmware frame first, and
    // the status frame 1.5 s later.
    model().on(sim::request_key(0x05, 0x05), [](sim::DeviceModel& d, const auto&) {
        d.reply(0x86, {'V', 0});
        // The status frame comes 1'500'000 µs, which is 1.5 s, after the request, well inside the
        // 2000 ms count.
        d.reply(0x85, std::vector<uint8_t>(13, 0), 1'500'000);
    });
    send_command_arg(ch, msg::SUB, msg::SUB_LOGGER_STATUS);
    EXPECT_EQ(wait_response(ch, 0x85, 2000), 0);
    // Both frames count, the skipped firmware one and the status one that was taken.
    EXPECT_EQ(ch.frames_seen, 2);
    // Byte 4 is the id: a frame has two start bytes and two length bytes before it.
    EXPECT_EQ(ch.RxFrame[4], 0x85);

    // With only the other id, the whole count still runs out.
    model().on(sim::request_key(0x05, 0x05), [](sim::DeviceModel& d, const auto&) { d.reply(0x86, {'V', 0}); });
    const int64_t t0 = now_ms();
    send_command_arg(ch, msg::SUB, msg::SUB_LOGGER_STATUS);
    // Only the wrong id comes back, so the wait runs 100 + 300 ms and returns 1.
    EXPECT_EQ(wait_response(ch, 0x85, 300), 1);
    EXPECT_GE(now_ms() - t0, 400);
    // The count starts again for this wait and sees only the firmware frame.
    EXPECT_EQ(ch.frames_seen, 1);
}

// The answer must be taken within 2 ms of its arrival, not rounded up to the next pump 200 polls
// later.
TEST_F(WaitTest, AnAnswerIsTakenWithinAMillisecondOfItsArrivalNotAtTheNextPump)
{
    // The acknowledgement comes 1234 ms after the request, between two turns
    // of the window.
    model().on(0x01, [](sim::DeviceModel& d, const auto&) { d.ack(1'234'000); });
    const int64_t t0 = now_ms();
    send_command(ch, msg::SYNC);
    EXPECT_EQ(wait_response(ch, msg::ACK, 2000), 0);
    // 1 ms for the device to react, then the 1234 ms delay set in its handler.
    const int64_t arrived = 1 + 1234;  // the device's reaction time, then the delay
    EXPECT_GE(now_ms() - t0, arrived);
    EXPECT_LE(now_ms() - t0, arrived + 2);
}

// A 1000 ms wait on a silent device makes 1000 empty polls, which is five pumps.
TEST_F(WaitTest, PumpsOncePer200EmptyPolls)
{
    model().faults.silent = true;
    int pumps = 0;
    ch.message_pump = [&] { ++pumps; };
    wait_response(ch, msg::ACK, 1000);
    EXPECT_EQ(pumps, 5);
}

// The pump sets cancel_wait; the wait returns 1 as if it had timed out, long before its 20 s
// count.
TEST_F(WaitTest, CancelEndsTheWaitAsATimeOut)
{
    model().faults.silent = true;
    ch.message_pump = [this] { ch.cancel_wait = true; };
    const int64_t t0 = now_ms();
    EXPECT_EQ(wait_response(ch, msg::ACK, 20000), 1);
    EXPECT_LT(now_ms() - t0, 1000);
}

// A stop request (an interrupt) is seen at the next step of a wait (a
// signal also ends the port's sleep at once) and ends the sleeps too; the
// wait then counts as cancelled.
TEST_F(WaitTest, AStopRequestEndsWaitsAndSleepsAtTheNextStep)
{
    // The stop function turns true 300 ms from now; the wait must end within one pump interval
    // after that.
    model().faults.silent = true;
    int64_t stop_at_ms = now_ms() + 300;
    ch.stop_requested = [&] { return now_ms() >= stop_at_ms; };
    EXPECT_EQ(wait_response(ch, msg::ACK, 20000), 1);
    EXPECT_LE(now_ms() - stop_at_ms, 200);
    // The wait marks itself cancelled when the stop request ends it.
    EXPECT_TRUE(ch.cancel_wait);

    // Clearing the flag shows that sleep_plain sets it again on its own.
    ch.cancel_wait = false;
    stop_at_ms = now_ms() + 50;
    // A 10 s sleep must end within 20 ms after the stop request comes true.
    sleep_plain(ch, 10000);
    EXPECT_LE(now_ms() - stop_at_ms, 20);
    EXPECT_TRUE(ch.cancel_wait);
}

// The fine wait reads 9 bytes at a time, and a later normal wait sets the chunk back to 128.
TEST_F(WaitTest, FineWaitReadsNineBytesAtATime)
{
    send_command(ch, msg::SYNC);
    EXPECT_EQ(wait_response_fine(ch, msg::ACK, 100), 0);
    EXPECT_EQ(ch.read_chunk, 9);
    // No second request was sent, so this 1 ms wait times out; it is only here to reset the read
    // chunk.
    EXPECT_EQ(wait_response(ch, msg::ACK, 1), 1);
    EXPECT_EQ(ch.read_chunk, 128);
}

// A port whose device is pulled out at a given time on the fake clock.
class HangUpPort final : public Port {
public:
    // `at_us` is an absolute time on the fake clock, not a delay.
    HangUpPort(Clock& clock, int64_t at_us) : clock_(clock), at_us_(at_us) {}
    // Every read brings nothing and costs 1 ms, so only the hang-up can end a wait early.
    int read(uint8_t*, int) override
    {
        clock_.sleep_us(1000);
        return 0;
    }
    // Writes fail from the hang-up on.
    bool write(const uint8_t*, int) override { return !hung_up(); }
    // The port counts as hung up from the given time on.
    bool hung_up() override { return clock_.now_us() >= at_us_; }
    void close() override {}

private:
    Clock& clock_;
    int64_t at_us_;
};

struct HangUpCase {
    const char* legend;
    // Each run would take 1.5 s or more on a live port, so finishing before 75 ms shows the
    // hang-up cut it short.
    std::function<void(SerialChannel&)> run;  // would take 1.5 s or more on a live port
};
// gtest prints the legend, not the raw struct, when naming a failed case.
void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.legend; }

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

// The port hangs up at 50 ms. Every waiting or pausing call must end within 25 ms after that, set
// hung_up and call on_hang_up once, and later waits and the close must not wait either.
TEST_P(HangUp, EndsTheWaitOrPauseAtOnceAndIsToldOnce)
{
    FakeClock clock;
    SerialChannel ch;
    ch.clock = &clock;
    int told = 0;
    ch.on_hang_up = [&told] { ++told; };
    // The opener holds the clock by reference; the channel is closed at the end of this test,
    // while the clock is still alive.
    ch.opener = [&clock](const std::string&, long) { return std::make_unique<HangUpPort>(clock, 50'000); };
    ASSERT_TRUE(channel_open(ch, "x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    GetParam().run(ch);
    EXPECT_LT(clock.now_us(), 50'000 + 25'000) << GetParam().legend;
    EXPECT_TRUE(ch.hung_up);
    EXPECT_EQ(told, 1);
    // Later waits on the dead port do not wait either.
    EXPECT_EQ(wait_response(ch, msg::ACK, 2000), 1);
    EXPECT_LT(clock.now_us(), 50'000 + 25'000) << GetParam().legend;
    EXPECT_EQ(told, 1);
    channel_close(ch);
    EXPECT_LT(clock.now_us(), 50'000 + 25'000) << "no settling pause for a device that is gone";
}

INSTANTIATE_TEST_SUITE_P(
    WaitsAndPauses, HangUp,
    ::testing::Values(HangUpCase{"wait_response", [](SerialChannel& c) { EXPECT_EQ(wait_response(c, msg::ACK, 20000), 1); }},
                      HangUpCase{"wait_response_fine",
                                 [](SerialChannel& c) { EXPECT_EQ(wait_response_fine(c, msg::ACK, 2000), 1); }},
                      HangUpCase{"poll_port", [](SerialChannel& c) { poll_port(c, 5000); }},
                      HangUpCase{"sleep_plain", [](SerialChannel& c) { sleep_plain(c, 1500); }},
                      HangUpCase{"sleep_pumping", [](SerialChannel& c) { sleep_pumping(c, 3000); }},
                      HangUpCase{"a write after the hang-up", [](SerialChannel& c) {
                                     // Steps 60 ms, past the 50 ms hang-up, so the write sees a
                                     // port that is already gone.
                                     c.clock->sleep_us(60'000);
                                     const uint8_t sync[9] = {0xA0, 0xA2, 0x01, 0x00, 0x01, 0x01, 0x00, 0xB0, 0xB3};
                                     EXPECT_FALSE(channel_write(c, sync, sizeof sync));
                                 }}));

// Byte streams a real link produces, through the channel's waits: a port that
// hands over pieces of the stream, each in a read of its own, each after a
// pause on the fake clock.
using Bytes = std::vector<uint8_t>;

struct Piece {
    // The pause starts when the previous piece has been fully handed out, or when the port is
    // built for the first piece.
    int64_t pause_ms;  // after the previous piece (or the start)
    Bytes bytes;
};

// Hands each piece over in reads of its own and never mixes two pieces in one read; a piece longer
// than the read size takes several reads.
class PiecePort final : public Port {
public:
    PiecePort(std::vector<Piece> pieces, Clock& clock) : pieces_(std::move(pieces)), clock_(clock)
    {
        // With no pieces the due time is now, but read returns 0 anyway because next_ is already
        // past the end.
        due_us_ = clock_.now_us() + (pieces_.empty() ? 0 : pieces_.front().pause_ms * 1000);
    }
    int read(uint8_t* buf, int max) override
    {
        clock_.sleep_us(1000);
        // Before a piece is due, or after the last one, a read still costs 1 ms and returns
        // nothing.
        if (next_ >= pieces_.size() || clock_.now_us() < due_us_)
            return 0;
        Bytes& b = pieces_[next_].bytes;
        // n is the smaller of max and what is left of the piece: a 25-byte piece read 9 at a time
        // comes out as 9, 9 and 7.
        const int n = std::min<int>(max, static_cast<int>(b.size() - pos_));
        std::copy_n(b.begin() + static_cast<long>(pos_), n, buf);
        pos_ += static_cast<size_t>(n);
        // Once a piece is done, the next one's pause starts counting from now.
        if (pos_ == b.size()) {
            pos_ = 0;
            if (++next_ < pieces_.size())
                due_us_ = clock_.now_us() + pieces_[next_].pause_ms * 1000;
        }
        return n;
    }
    bool write(const uint8_t*, int) override { return true; }
    void close() override {}

private:
    std::vector<Piece> pieces_;
    Clock& clock_;
    size_t next_ = 0;
    size_t pos_ = 0;
    int64_t due_us_ = 0;
};

// A frame has 9 bytes of framing around its data: two start bytes, two length bytes, the id, two
// checksum bytes and two end bytes.
Bytes frame_of(uint8_t id, const Bytes& data)
{
    Bytes f(data.size() + 9);
    build_frame(id, data.data(), static_cast<int>(data.size()), f.data(), false);
    return f;
}

// A memory-read answer of 16 bytes, 25 bytes on the line.
const Bytes kData = {0x00, 0xA0, 0xA2, 0xB0, 0xB3, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xFE, 0xFF};
// 16 data bytes plus 9 framing bytes make the 25 bytes on the line.
const Bytes kAnswer = frame_of(0x84, kData);

// Takes the left side by value and appends to it, so neither side is changed.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LinkStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ch.clock = &clock; }
    void TearDown() override { channel_close(ch); }
    void open_with(std::vector<Piece> pieces)
    {
        ch.opener = [this, pieces](const std::string&, long) { return std::make_unique<PiecePort>(pieces, clock); };
        ASSERT_TRUE(channel_open(ch, "x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    // The answer's data when the wait took it, else nothing.
    std::optional<Bytes> wait_for_answer(uint16_t count = 650)
    {
        if (wait_response(ch, 0x84, count) != 0)
            return std::nullopt;
        return Bytes(rx_payload(ch) + 1, rx_payload(ch) + rx_payload_length(ch));
    }
    FakeClock clock;
    SerialChannel ch;
};

// The parameter is where the answer is cut in two; the second part arrives 30 ms after the first.
class SplitAnswer : public LinkStreamTest, public ::testing::WithParamInterface<int> {};

TEST_P(SplitAnswer, IsTakenWhole)
{
    const auto at = static_cast<long>(GetParam());
    open_with({{0, Bytes(kAnswer.begin(), kAnswer.begin() + at)}, {30, Bytes(kAnswer.begin() + at, kAnswer.end())}});
    EXPECT_EQ(wait_for_answer(), kData);
}

// Range(1, 25) leaves out 0 and 25, so neither part is ever empty.
INSTANTIATE_TEST_SUITE_P(EveryPosition, SplitAnswer, ::testing::Range(1, static_cast<int>(kAnswer.size())));

struct StreamCase {
    const char* legend;
    std::vector<Piece> pieces;
    uint16_t count;
    bool taken;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.legend; }

class LinkStream : public LinkStreamTest, public ::testing::WithParamInterface<StreamCase> {};

// The answer must be either missing or exactly right.
TEST_P(LinkStream, TakesTheAnswerExactlyOrNothing)
{
    const StreamCase& c = GetParam();
    open_with(c.pieces);
    const auto got = wait_for_answer(c.count);
    EXPECT_EQ(got.has_value(), c.taken) << c.legend;
    // When nothing was taken, kData is compared with itself, so this only checks the data of an
    // answer that was taken.
    EXPECT_EQ(got.value_or(kData), kData) << c.legend;
}

// Makes one piece per byte of kAnswer, 25 in all, each after the given pause.
std::vector<Piece> one_byte_every(int64_t pause_ms)
{
    std::vector<Piece> v;
    for (uint8_t b : kAnswer)
        v.push_back({pause_ms, {b}});
    return v;
}

// Flips the lowest bit of one byte in a copy of the frame.
Bytes corrupted(Bytes f, size_t at)
{
    f[at] ^= 0x01;
    return f;
}

// With a count of 650: one byte every 20 ms gives about 25 × 20 = 500 ms of silence, which passes;
// 40 ms gives about 1000 ms, and a single 900 ms pause is too long as well. Byte 10 lies in the
// data; size - 4 is the first checksum byte, followed by the second one and the two end bytes.
INSTANTIATE_TEST_SUITE_P(
    Streams, LinkStream,
    ::testing::Values(
        StreamCase{"garbage burst before", {{0, Bytes{0x13, 0xB0, 0xB3, 0xA2, 0x55, 0x00} + kAnswer}}, 650, true},
        StreamCase{"garbage ending in A0 just before the start", {{0, Bytes{0x55, 0xA0} + kAnswer}}, 650, true},
        StreamCase{"garbage between a frame of another id and the answer",
                   {{0, frame_of(0x86, {'V', 0}) + Bytes{0xA0, 0x13, 0xFF}}, {40, kAnswer}},
                   650, true},
        StreamCase{"garbage in its own reads between pieces of the answer",
                   {{0, Bytes{0x77, 0x66}}, {10, Bytes(kAnswer.begin(), kAnswer.begin() + 7)},
                    {10, Bytes(kAnswer.begin() + 7, kAnswer.end()) + Bytes{0xA0, 0x01}}},
                   650, true},
        // The count is of silent milliseconds over the whole wait.
        StreamCase{"slow: a byte every 20 ms, the silences within the count", one_byte_every(20), 650, true},
        StreamCase{"slower: a byte every 40 ms, the silences beyond the count", one_byte_every(40), 650, false},
        StreamCase{"a pause longer than the count mid-frame", {{0, Bytes(kAnswer.begin(), kAnswer.begin() + 9)},
                                                              {900, Bytes(kAnswer.begin() + 9, kAnswer.end())}},
                   650, false},
        StreamCase{"a payload byte changed on the way", {{0, corrupted(kAnswer, 10)}}, 650, false},
        StreamCase{"a checksum byte changed on the way", {{0, corrupted(kAnswer, kAnswer.size() - 4)}}, 650, false}));

// The stale half frame is 100 of the 8201 bytes of an 8192-byte answer; it stays in the receiver
// until channel_clear drops it, after which the next answer, due 1000 ms after the half, is read
// whole.
TEST_F(LinkStreamTest, AStaleHalfFrameOfAnEarlierWaitDoesNotSwallowTheNextAnswer)
{
    // The first wait ends with half of a late 8 KB answer in the receiver;
    // the request asked again clears the channel, and its answer comes whole.
    const Bytes late = frame_of(0x84, Bytes(8192, 0x5A));
    const Bytes half(late.begin(), late.begin() + 100);
    open_with({{0, half}, {1000, kAnswer}});
    EXPECT_FALSE(wait_for_answer(300).has_value());
    // The receiver is left in the state the test expects after a frame that was cut off.
    EXPECT_EQ(ch.receiver.state, 4);
    channel_clear(ch);
    EXPECT_EQ(wait_for_answer(), kData);
}

// The real port, on a pseudo-terminal served by the device model.
class PtyPortTest : public ::testing::Test {
protected:
    // The server makes the pseudo-terminal and gives its path; an empty path means it could not.
    void SetUp() override
    {
        path = server.open();
        ASSERT_FALSE(path.empty());
    }
    sim::DeviceModel model;
    // Declared after the model it refers to, so the model is built first and destroyed last.
    sim::PtyServer server{model};
    std::string path;
};

// A held port cannot be opened a second time, and can be opened again once the first handle is
// closed.
TEST_F(PtyPortTest, SecondOpenOfAHeldPortFails)
{
    auto first = open_serial_port(path, 921600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open_serial_port(path, 921600), nullptr);
    first->close();
    EXPECT_NE(open_serial_port(path, 921600), nullptr);
}

TEST_F(PtyPortTest, CloseRestoresTheLineSettingsFoundAtOpen)
{
    // A second descriptor on the same terminal, used to set the line and watch it; O_NOCTTY keeps
    // the terminal from becoming the test's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ::tcgetattr(fd, &before);
    // Turns on echo and canonical mode so the test can tell whether close put them back.
    before.c_lflag |= ECHO | ICANON;
    ::tcsetattr(fd, TCSANOW, &before);

    auto port = open_serial_port(path, 921600);
    ASSERT_NE(port, nullptr);
    termios during{};
    ::tcgetattr(fd, &during);
    // While the port is open the line is raw, with 8 data bits and no parity.
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(during.c_cflag & PARENB, 0u);
    port->close();

    termios after{};
    ::tcgetattr(fd, &after);
    // Close put back the echo and canonical bits that were set before the open.
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    ::close(fd);
}

// The server answers in its own thread until `stop` is set; the channel is closed before the
// server is stopped and joined.
TEST_F(PtyPortTest, ExchangeThroughThePseudoTerminal)
{
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });
    SerialChannel ch;
    ASSERT_TRUE(channel_open(ch, path, "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    send_command_arg(ch, msg::SUB, msg::SUB_FIRMWARE_VERSION);
    EXPECT_EQ(wait_response(ch, 0x86, 2000), 0);
    // The payload after the id is a zero-terminated text, so the string stops at its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rx_payload(ch) + 1)), "V1.2");
    channel_close(ch);
    stop = true;
    serving.join();
}

}  // namespace
}  // namespace zr45
