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
        port_opener() = [this, bytes](const std::string&, long) {
            auto p = std::make_unique<ScriptPort>(bytes, clock);
            port = p.get();
            return p;
        };
        active_channel = channel_open("x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize);
        ASSERT_NE(active_channel, nullptr);
    }
    void SetUp() override { set_clock(&clock); }
    void TearDown() override
    {
        channel_close(active_channel);
        active_channel = nullptr;
        port_opener() = open_serial_port;
        set_clock(nullptr);
        set_message_pump(nullptr);
    }
    FakeClock clock;
    ScriptPort* port = nullptr;
};

TEST_F(ChannelTest, BytesComeOutInArrivalOrderAcrossTheRingsWrap)
{
    std::vector<uint8_t> stream(kChannelBufferSize + 500);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 7);
    open_with(stream);
    active_channel->read_chunk = 128;
    std::vector<uint8_t> got;
    // Read and consume in turns so the ring wraps without overrunning.
    while (got.size() < stream.size()) {
        poll_port(0);
        for (int b; (b = channel_next_byte(active_channel)) >= 0;)
            got.push_back(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(got, stream);
    EXPECT_GT(active_channel->ring_write, 0);
    EXPECT_LT(active_channel->ring_write, 600);  // it did wrap
}

TEST_F(ChannelTest, EmptyRingAndClearedRingGiveMinusOne)
{
    open_with({1, 2, 3});
    EXPECT_EQ(channel_next_byte(active_channel), -1);
    poll_port(0);
    channel_clear(active_channel);
    EXPECT_EQ(channel_next_byte(active_channel), -1);
}

TEST_F(ChannelTest, PollOfZeroMsStillReadsOnce)
{
    open_with({});
    poll_port(0);
    EXPECT_EQ(port->reads, 1);
    poll_port(5);
    EXPECT_EQ(port->reads, 6);
}

TEST_F(ChannelTest, SleepPumpingPumpsEvery200msButNotAfterTheLastStep)
{
    int pumps = 0;
    set_message_pump([&] { ++pumps; });
    const int64_t t0 = clock.now_us();
    sleep_pumping(200);
    EXPECT_EQ(pumps, 0);
    sleep_pumping(201);
    EXPECT_EQ(pumps, 1);
    sleep_pumping(1000);
    EXPECT_EQ(pumps, 5);
    EXPECT_EQ(clock.now_us() - t0, 1401'000);
}

TEST_F(ChannelTest, CloseTakesAtLeast250ms)
{
    open_with({});
    const int64_t t0 = clock.now_us();
    channel_close(active_channel);
    EXPECT_GE(clock.now_us() - t0, 250'000);
    active_channel = nullptr;
}

// The waits, on a fake clock with a simulated device.
class WaitTest : public testing::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        active_channel = channel_open("sim", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize);
        ASSERT_NE(active_channel, nullptr);
    }
};

TEST_F(WaitTest, SilentDeviceTimesOutAfterInitialReadPlusCount)
{
    model().faults.silent = true;
    for (uint16_t count : {150, 2000}) {
        const int64_t t0 = now_ms();
        send_command(active_channel, msg::SYNC);
        EXPECT_EQ(wait_response(active_channel, msg::ACK, count), 1);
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
    send_command_arg(active_channel, msg::SUB, msg::SUB_LOGGER_STATUS);
    EXPECT_EQ(wait_response(active_channel, 0x85, 2000), 0);
    EXPECT_EQ(frames_seen, 2);
    EXPECT_EQ(RxFrame[4], 0x85);

    // With only the other id, the whole count still runs out.
    model().on(sim::request_key(0x05, 0x05), [](sim::DeviceModel& d, const auto&) { d.reply(0x86, {'V', 0}); });
    const int64_t t0 = now_ms();
    send_command_arg(active_channel, msg::SUB, msg::SUB_LOGGER_STATUS);
    EXPECT_EQ(wait_response(active_channel, 0x85, 300), 1);
    EXPECT_GE(now_ms() - t0, 400);
    EXPECT_EQ(frames_seen, 1);
}

TEST_F(WaitTest, PumpsOncePer200EmptyPolls)
{
    model().faults.silent = true;
    int pumps = 0;
    set_message_pump([&] { ++pumps; });
    wait_response(active_channel, msg::ACK, 1000);
    EXPECT_EQ(pumps, 5);
}

TEST_F(WaitTest, CancelEndsTheWaitAsATimeOut)
{
    model().faults.silent = true;
    set_message_pump([] { request_wait_cancel(); });
    const int64_t t0 = now_ms();
    EXPECT_EQ(wait_response(active_channel, msg::ACK, 20000), 1);
    EXPECT_LT(now_ms() - t0, 1000);
}

TEST_F(WaitTest, FineWaitReadsNineBytesAtATime)
{
    send_command(active_channel, msg::SYNC);
    EXPECT_EQ(wait_response_fine(active_channel, msg::ACK, 100), 0);
    EXPECT_EQ(active_channel->read_chunk, 9);
    EXPECT_EQ(wait_response(active_channel, msg::ACK, 1), 1);
    EXPECT_EQ(active_channel->read_chunk, 128);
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
    active_channel = channel_open(path, "921600,N,8,1", kChannelBufferSize, kChannelBufferSize);
    ASSERT_NE(active_channel, nullptr);
    send_command_arg(active_channel, msg::SUB, msg::SUB_FIRMWARE_VERSION);
    EXPECT_EQ(wait_response(active_channel, 0x86, 2000), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rx_payload() + 1)), "V1.2");
    channel_close(active_channel);
    active_channel = nullptr;
    stop = true;
    serving.join();
}

}  // namespace
}  // namespace zr45
