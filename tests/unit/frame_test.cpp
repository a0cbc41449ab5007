// The frame codec and the receiver, byte for byte.
#include "fixture.h"

#include "link/messages.h"

namespace zr45 {
namespace {

using Bytes = std::vector<uint8_t>;

// Captures what the channel writes.
class CapturePort final : public Port {
public:
    // The port only borrows the vector, so the vector must outlive it; EncoderTest's sent does,
    // being a member of the same fixture.
    explicit CapturePort(Bytes& out) : out_(out) {}
    // Reads always return 0 bytes, since the encoder tests only look at what is written.
    int read(uint8_t*, int) override { return 0; }
    bool write(const uint8_t* d, int n) override
    {
        out_.insert(out_.end(), d, d + n);
        // Counted per call, so a test can tell how many separate writes a frame took, not only
        // which bytes it produced.
        ++writes;
        return true;
    }
    void close() override {}
    int writes = 0;

private:
    Bytes& out_;
};

class EncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The channel builds its port through this opener when it is opened; the lambda keeps a
        // raw pointer to it so the tests can read its write count, and that pointer is used only
        // until channel_close in TearDown.
        ch.opener = [this](const std::string&, long) {
            auto p = std::make_unique<CapturePort>(sent);
            port = p.get();
            return p;
        };
        ch.clock = &clock;
        ASSERT_TRUE(channel_open(ch, "x", "921600,N,8,1", kChannelBufferSize, kChannelBufferSize));
    }
    void TearDown() override { channel_close(ch); }
    FakeClock clock;
    SerialChannel ch;
    CapturePort* port = nullptr;
    Bytes sent;
};

TEST_F(EncoderTest, CommandFramesAreByteExact)
{
    // Frame layout traced here: A0 A2, the length 0x0001 low byte first, the id 0x4B, the checksum
    // 0x004B (the sum of the payload bytes, low byte first), then B0 B3.
    send_command(ch, 0x4B);
    EXPECT_EQ(sent, (Bytes{0xA0, 0xA2, 0x01, 0x00, 0x4B, 0x4B, 0x00, 0xB0, 0xB3}));
    sent.clear();
    // With an argument the payload is 05 06, so the length is 2 and the checksum is 0x05 + 0x06 =
    // 0x0B.
    send_command_arg(ch, 0x05, 0x06);
    EXPECT_EQ(sent, (Bytes{0xA0, 0xA2, 0x02, 0x00, 0x05, 0x06, 0x0B, 0x00, 0xB0, 0xB3}));
    EXPECT_EQ(port->writes, 2);
}

TEST_F(EncoderTest, MessageIsWrittenInThreePartsWithLengthAndChecksum)
{
    const Bytes data = {1, 2, 3, 4, 5, 6};
    // The length counts the id as well, 1 + 6 = 7, and the checksum is 0x0C + 1 + 2 + 3 + 4 + 5 +
    // 6 = 0x21; the frame goes out in three writes where a command frame took one.
    send_message(ch, 0x0C, data.data(), 6);
    EXPECT_EQ(sent, (Bytes{0xA0, 0xA2, 0x07, 0x00, 0x0C, 1, 2, 3, 4, 5, 6, 0x21, 0x00, 0xB0, 0xB3}));
    EXPECT_EQ(port->writes, 3);
}

TEST(FrameCodec, ChecksumOverSevenFffIsMasked)
{
    // 0x81 + 0xFF * 128 = 0x8001
    Bytes payload(129, 0xFF);
    payload[0] = 0x81;
    // 0x81 + 0xFF * 128 = 32769 = 0x8001; only the low 15 bits are kept, giving 0x0001.
    EXPECT_EQ(frame_checksum(payload.data(), 129), 0x0001);
    // Eight bytes of framing around the payload: two start bytes, two length bytes, two checksum
    // bytes and two end bytes.
    Bytes out(payload.size() + 8);
    build_frame(payload[0], payload.data() + 1, 128, out.data(), false);
    // The checksum sits just before B0 B3, low byte first, so out[size-4] holds 0x01 and
    // out[size-3] holds 0x00.
    EXPECT_EQ(out[out.size() - 4], 0x01);
    EXPECT_EQ(out[out.size() - 3], 0x00);
}

TEST(FrameCodec, BigEndianFrameSwapsLengthAndChecksumOnly)
{
    const Bytes text = {'A', 'B'};
    Bytes le(11), be(11);
    // 2 + 2 + 3 + 2 + 2 = 11 bytes, with checksum 0xFD + 0x41 + 0x42 = 0x0180.
    EXPECT_EQ(build_frame(0xFD, text.data(), 2, le.data(), false), 11);
    build_frame(0xFD, text.data(), 2, be.data(), true);
    EXPECT_EQ(le, (Bytes{0xA0, 0xA2, 0x03, 0x00, 0xFD, 'A', 'B', 0x80, 0x01, 0xB0, 0xB3}));
    // In big-endian mode only the length and checksum fields are swapped; the start, payload and
    // end bytes stay the same.
    EXPECT_EQ(be, (Bytes{0xA0, 0xA2, 0x00, 0x03, 0xFD, 'A', 'B', 0x01, 0x80, 0xB0, 0xB3}));
}

// Feeds bytes to a fresh receiver; returns the ids of the frames completed.
Bytes frames_in(const Bytes& bytes)
{
    // A fresh channel for each call, so no receiver state carries over from one case to the next.
    SerialChannel ch;
    Bytes ids;
    for (uint8_t b : bytes)
        if (receive_byte(ch, b))
            ids.push_back(ch.RxFrame[4]);
    return ids;
}

struct ReceiverCase {
    const char* legend;
    Bytes bytes;
    Bytes ids;
};

class ReceiverTable : public ::testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverTable, FindsExactlyTheValidFrames)
{
    EXPECT_EQ(frames_in(GetParam().bytes), GetParam().ids) << GetParam().legend;
}

const Bytes ack = {0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0xB3};

// The cases show the receiver finding A0 A2 again after garbage, even when a lone A0 comes just
// before it. It accepts one stray byte before B0 but not one between B0 and B3, and after a
// zero-length header it resumes hunting. In the second back-to-back frame, 0x86 + 0x41 gives the
// checksum 0xC7.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReceiverTable,
    ::testing::Values(
        ReceiverCase{"plain acknowledgement", ack, {0x02}},
        ReceiverCase{"leading garbage", {0x11, 0xB3, 0xA2, 0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0xB3}, {0x02}},
        ReceiverCase{"noise between checksum and B0", {0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0x55, 0xB0, 0xB3}, {0x02}},
        ReceiverCase{"noise between B0 and B3", {0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0x55, 0xB3}, {}},
        ReceiverCase{"garbage ending in A0 before the start", {0x13, 0xA0, 0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0xB3}, {0x02}},
        ReceiverCase{"wrong checksum", {0xA0, 0xA2, 0x01, 0x00, 0x02, 0x03, 0x00, 0xB0, 0xB3}, {}},
        ReceiverCase{"zero length, then a good frame",
                     {0xA0, 0xA2, 0x00, 0x00, 0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0xB3}, {0x02}},
        ReceiverCase{"two frames back to back",
                     {0xA0, 0xA2, 0x01, 0x00, 0x02, 0x02, 0x00, 0xB0, 0xB3, 0xA0, 0xA2, 0x02, 0x00, 0x86, 0x41, 0xC7,
                      0x00, 0xB0, 0xB3},
                     {0x02, 0x86}}));

TEST(Receiver, OversizedPayloadIsDroppedAtItsByte32765)
{
    SerialChannel ch;
    // FF 7F read low byte first is 0x7FFF.
    const Bytes head = {0xA0, 0xA2, 0xFF, 0x7F};  // announces 32767 bytes
    for (uint8_t b : head)
        receive_byte(ch, b);
    // None of the first kMaxPayload bytes completes a frame, and the receiver stays in state 4
    // throughout.
    for (int i = 0; i < kMaxPayload; ++i)
        ASSERT_FALSE(receive_byte(ch, 0x00));
    EXPECT_EQ(ch.receiver.state, 4);
    // One byte past kMaxPayload the receiver drops the frame and returns to state 0, without
    // waiting for the announced length.
    receive_byte(ch, 0x00);  // the 32765th payload byte
    EXPECT_EQ(ch.receiver.state, 0);
    // The receiver hunts again: a following acknowledgement is found.
    bool found = false;
    // receive_byte stands left of ||, so it is called for every byte even after a frame was found.
    for (uint8_t b : ack)
        found = receive_byte(ch, b) || found;
    EXPECT_TRUE(found);
}

TEST(Receiver, StateSurvivesBetweenCallsSoAHalfFrameContinues)
{
    SerialChannel ch;
    // The first five bytes, A0 A2 01 00 02, leave state 5; the channel keeps that state, so the
    // remaining bytes complete the frame in later calls.
    for (int i = 0; i < 5; ++i)
        receive_byte(ch, ack[static_cast<size_t>(i)]);
    EXPECT_EQ(ch.receiver.state, 5);
    bool done = false;
    for (size_t i = 5; i < ack.size(); ++i)
        done = receive_byte(ch, ack[i]);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace zr45
