// The serial channel: the receive ring, timed polling, pumping, and the real
// port's exclusive open and restore-at-close on a pseudo-terminal.
#include "fixture.h"

#include "link/messages.h"
#include "sim/pty_server.h"

#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zr45 {
namespace {

// A port that hands out a scripted byte stream, n bytes per read, and counts reads.
class ScriptPort final : public Port {
public:
    ScriptPort(std::vector<uint8_t> bytes, Clock& clock) : bytes_(std::move(bytes)), clock_(clock) {}
    int read(uint8_t* buf, int max) override
    {
        ++reads;
        clock_.sleep_us(1000);
        int n = 0;
        while (n < max && pos_ < bytes_.size())
            buf[n++] = bytes_[pos_++];
        return n;
    }
    bool write(const uint8_t*, int) override { return true; }
    void close() override {}
    int reads = 0;

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    Clock& clock_;
};

class ChannelTest : public ::testing::Test {
protected:
    void open_with(std::vector<uint8_t> bytes)
    {
        ch.opener = [this, bytes](const std::string&, long) {
            auto p = std::make_unique<ScriptPort>(bytes, clock);
            port = p.get();
            return p;
        };
        ASSERT_TRUE(channel_open(ch, "x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    void SetUp() override { ch.clock = &clock; }
    void TearDown() override { channel_close(ch); }
    FakeClock clock;
    SerialChannel ch;
    ScriptPort* port = nullptr;
};

TEST_F(ChannelTest, BytesComeOutInArrivalOrderAcrossTheRingsWrap)
{
    std::vector<uint8_t> stream(kChannelBufferSize + 500);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 7);
    open_with(stream);
    ch.read_chunk = 128;
    std::vector<uint8_t> got;
    // Read and consume in turns so the ring wraps without overrunning.
    while (got.size() < stream.size()) {
        poll_port(ch, 0);
        for (int b; (b = channel_next_byte(ch)) >= 0;)
            got.push_back(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(got, stream);
    EXPECT_GT(ch.ring_write, 0);
    EXPECT_LT(ch.ring_write, 600);  // it did wrap
}

TEST_F(ChannelTest, EmptyRingAndClearedRingGiveMinusOne)
{
    open_with({1, 2, 3});
    EXPECT_EQ(channel_next_byte(ch), -1);
    poll_port(ch, 0);
    channel_clear(ch);
    EXPECT_EQ(channel_next_byte(ch), -1);
}

TEST_F(ChannelTest, PollOfZeroMsStillReadsOnce)
{
    open_with({});
    poll_port(ch, 0);
    EXPECT_EQ(port->reads, 1);
    poll_port(ch, 5);
    EXPECT_EQ(port->reads, 6);
}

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
    EXPECT_EQ(clock.now_us() - t0, 1401'000);
}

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
    void SetUp() override
    {
        ASSERT_TRUE(channel_open(s.device.channel, "sim", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    SerialChannel& ch = s.device.channel;
};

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

TEST_F(WaitTest, FrameOfAnotherIdIsSkippedAndDoesNotShortenTheWait)
{
    // The device answers the status request with a firmware frame first, and
    // the status frame 1.5 s later.
    model().on(sim::request_key(0x05, 0x05), [](sim::DeviceModel& d, const auto&) {
        d.reply(0x86, {'V', 0});
        d.reply(0x85, std::vector<uint8_t>(13, 0), 1'500'000);
    });
    send_command_arg(ch, msg::SUB, msg::SUB_LOGGER_STATUS);
    EXPECT_EQ(wait_response(ch, 0x85, 2000), 0);
    EXPECT_EQ(ch.frames_seen, 2);
    EXPECT_EQ(ch.RxFrame[4], 0x85);

    // With only the other id, the whole count still runs out.
    model().on(sim::request_key(0x05, 0x05), [](sim::DeviceModel& d, const auto&) { d.reply(0x86, {'V', 0}); });
    const int64_t t0 = now_ms();
    send_command_arg(ch, msg::SUB, msg::SUB_LOGGER_STATUS);
    EXPECT_EQ(wait_response(ch, 0x85, 300), 1);
    EXPECT_GE(now_ms() - t0, 400);
    EXPECT_EQ(ch.frames_seen, 1);
}

TEST_F(WaitTest, AnAnswerIsTakenWithinAMillisecondOfItsArrivalNotAtTheNextPump)
{
    // The acknowledgement comes 1234 ms after the request, between two turns
    // of the window.
    model().on(0x01, [](sim::DeviceModel& d, const auto&) { d.ack(1'234'000); });
    const int64_t t0 = now_ms();
    send_command(ch, msg::SYNC);
    EXPECT_EQ(wait_response(ch, msg::ACK, 2000), 0);
    const int64_t arrived = 1 + 1234;  // the device's reaction time, then the delay
    EXPECT_GE(now_ms() - t0, arrived);
    EXPECT_LE(now_ms() - t0, arrived + 2);
}

TEST_F(WaitTest, PumpsOncePer200EmptyPolls)
{
    model().faults.silent = true;
    int pumps = 0;
    ch.message_pump = [&] { ++pumps; };
    wait_response(ch, msg::ACK, 1000);
    EXPECT_EQ(pumps, 5);
}

TEST_F(WaitTest, CancelEndsTheWaitAsATimeOut)
{
    model().faults.silent = true;
    ch.message_pump = [this] { ch.cancel_wait = true; };
    const int64_t t0 = now_ms();
    EXPECT_EQ(wait_response(ch, msg::ACK, 20000), 1);
    EXPECT_LT(now_ms() - t0, 1000);
}

TEST_F(WaitTest, FineWaitReadsNineBytesAtATime)
{
    send_command(ch, msg::SYNC);
    EXPECT_EQ(wait_response_fine(ch, msg::ACK, 100), 0);
    EXPECT_EQ(ch.read_chunk, 9);
    EXPECT_EQ(wait_response(ch, msg::ACK, 1), 1);
    EXPECT_EQ(ch.read_chunk, 128);
}

// The real port, on a pseudo-terminal served by the device model.
class PtyPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = server.open();
        ASSERT_FALSE(path.empty());
    }
    sim::DeviceModel model;
    sim::PtyServer server{model};
    std::string path;
};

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
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ::tcgetattr(fd, &before);
    before.c_lflag |= ECHO | ICANON;
    ::tcsetattr(fd, TCSANOW, &before);

    auto port = open_serial_port(path, 921600);
    ASSERT_NE(port, nullptr);
    termios during{};
    ::tcgetattr(fd, &during);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(during.c_cflag & PARENB, 0u);
    port->close();

    termios after{};
    ::tcgetattr(fd, &after);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
    ::close(fd);
}

TEST_F(PtyPortTest, ExchangeThroughThePseudoTerminal)
{
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });
    SerialChannel ch;
    ASSERT_TRUE(channel_open(ch, path, "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    send_command_arg(ch, msg::SUB, msg::SUB_FIRMWARE_VERSION);
    EXPECT_EQ(wait_response(ch, 0x86, 2000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rx_payload(ch) + 1)), "V1.2");
    channel_close(ch);
    stop = true;
    serving.join();
}

}  // namespace
}  // namespace zr45
