// The user name and serial number writes: the request data, the checks of
// the typed text and of the echo, and both writes on the in-process device.
#include "fixture.h"

#include "content/identity_write.h"

namespace zr45::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using sim::request_key;

// Turns a fixed-size request array into a vector, so it compares against Bytes literals and prints
// on failure.
template <size_t N>
Bytes bytes(const std::array<uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

TEST(UserNameField, BlanksRemovedAndTheFieldZeroFilled)
{
    EXPECT_EQ(without_blanks(" Rider 1 "), "Rider1");
    EXPECT_EQ(without_blanks("   "), "");
    // 17 bytes: the sub-code 0x03, the name bytes, then zeros up to index 16.
    EXPECT_EQ(bytes(user_name_request("Rider1")),
              (Bytes{0x03, 0x52, 0x69, 0x64, 0x65, 0x72, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::string name = "ABCDEFGHIJKLMNO";
    // A 15-character name fills indexes 1 to 15 and index 16 stays 0, so 15 is the longest name
    // accepted.
    const Bytes fifteen = bytes(user_name_request(name));
    EXPECT_EQ(std::string(fifteen.begin() + 1, fifteen.begin() + 16), name);
    EXPECT_EQ(fifteen[16], 0);
    EXPECT_TRUE(user_name_acceptable("A"));
    EXPECT_TRUE(user_name_acceptable("ABCDEFGHIJKLMNO"));
    EXPECT_FALSE(user_name_acceptable("ABCDEFGHIJKLMNOP"));
    EXPECT_FALSE(user_name_acceptable(""));
}

TEST(UserNameField, EchoComparedOverTheNamesLength)
{
    // The answer's sub-code 0x83 is the request's 0x03 with the high bit set.
    const Bytes answer = {0x83, 'R', 'i', 'd', 'e', 'r', '1', 0, 0};
    EXPECT_TRUE(user_name_echoed(answer.data(), 9, "Rider1"));
    // Only as many bytes as the given name has are compared, so a prefix of the echoed name also
    // passes.
    EXPECT_TRUE(user_name_echoed(answer.data(), 9, "Rider"));
    EXPECT_FALSE(user_name_echoed(answer.data(), 9, "Rider2"));
    EXPECT_FALSE(user_name_echoed(answer.data(), 4, "Rider1")) << "an answer too short to hold the name";
}

struct SerialTextCase {
    const char* text;
    std::optional<int32_t> value;
    const char* refusal;
};

TEST(SerialNumberText, NumbersAndRefusals)
{
    // Leading zeros are accepted and dropped. Ten digits get the plain format refusal and a minus
    // sign the range refusal, while text that is not a whole decimal number is quoted in its
    // refusal.
    const SerialTextCase cases[] = {
        {"12345", 12345, ""},
        {"0", 0, ""},
        {"999999999", 999999999, ""},
        {"000004711", 4711, ""},
        {"1234567890", std::nullopt, "SNO format Error!"},
        {"-1", std::nullopt, "SNO format Error(0~999999999)!"},
        {"12a", std::nullopt, "SNO format Error: \"12a\" is not a whole number!"},
        {"-", std::nullopt, "SNO format Error: \"-\" is not a whole number!"},
        {"$1F", std::nullopt, "SNO format Error: \"$1F\" is not a whole number!"},
        {"", std::nullopt, "SNO format Error: no number given!"},
    };
    for (const SerialTextCase& c : cases) {
        const SerialNumberText r = parse_serial_number(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.refusal, c.refusal) << c.text;
    }
}

TEST(SerialNumberRequest, LittleEndianAfterTheSubCode)
{
    // 12345 = 0x3039 and 999999999 = 0x3B9AC9FF, each written low byte first after the sub-code
    // 0x02.
    EXPECT_EQ(bytes(serial_number_request(12345)), (Bytes{0x02, 0x39, 0x30, 0x00, 0x00}));
    EXPECT_EQ(bytes(serial_number_request(999999999)), (Bytes{0x02, 0xFF, 0xC9, 0x9A, 0x3B}));
    const Bytes echo = {0x82, 0x39, 0x30, 0x00, 0x00};
    const Bytes zero = {0x82, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(serial_number_echoed(echo.data(), 5, 12345));
    // The echo, with sub-code 0x82, must carry the same four value bytes, and an answer shorter
    // than five bytes fails.
    EXPECT_FALSE(serial_number_echoed(zero.data(), 5, 12345));
    EXPECT_FALSE(serial_number_echoed(echo.data(), 4, 12345));
}

class IdentityWriteTest : public DeviceTest {
protected:
    void connect()
    {
        connect_ok();
        // Marks where the connection's own log lines end, so the tests compare only the lines the
        // write added.
        connected_at = lines().size();
    }
    Lines lines_after_connect() { return Lines(lines().begin() + static_cast<long>(connected_at), lines().end()); }
    // The payloads of the requests with this key.
    std::vector<Bytes> sent(int key)
    {
        std::vector<Bytes> v;
        for (const Bytes& p : model().requests)
            if (request_key(p[0], p.size() > 1 ? p[1] : 0) == key)
                v.push_back(p);
        return v;
    }
    size_t connected_at = 0;
};

TEST_F(IdentityWriteTest, UserNameIsSentWithoutBlanksAndShown)
{
    connect();
    s.form.Edit_username = " Rider 1 ";
    EXPECT_EQ(write_user_name(s), 0);
    // The model records the command byte 0x05 ahead of the request data that user_name_request
    // builds.
    EXPECT_EQ(sent(request_key(0x05, 0x03)),
              (std::vector<Bytes>{{0x05, 0x03, 0x52, 0x69, 0x64, 0x65, 0x72, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(lines_after_connect(), Lines{"Username updated successfully."});
    EXPECT_EQ(s.device.identity.user_name, "Rider1");
    EXPECT_EQ(s.form.Edit_username, "Rider1");
    // The caption joins the serial number 4711 from the simulated device, padded to nine digits,
    // with the new name.
    EXPECT_EQ(s.form.caption, "ZR45 UTIL V1.1B1021B (000004711::Rider1)");
    EXPECT_EQ(model().state.user_name, "Rider1");
    EXPECT_FALSE(ui.busy);
}

struct RefusedName {
    const char* text;
    const char* left_in_the_box;
};

TEST_F(IdentityWriteTest, RefusedNamesSendNothing)
{
    connect();
    // The blank-only text becomes empty and is refused. The other loses its blank but, at 16
    // characters, is still too long, and it is left in the box without blanks.
    for (const RefusedName& c : {RefusedName{"   ", ""}, RefusedName{"ABCDEFGH IJKLMNOP", "ABCDEFGHIJKLMNOP"}}) {
        s.form.Edit_username = c.text;
        EXPECT_EQ(write_user_name(s), 1) << c.text;
        EXPECT_EQ(s.form.Edit_username, c.left_in_the_box);
    }
    EXPECT_EQ(ui.boxes, (Lines{"Username format Error(1~15 char)!", "Username format Error(1~15 char)!"}));
    EXPECT_TRUE(sent(request_key(0x05, 0x03)).empty());
    // RIDER is the name read on connection, and a refused name leaves it unchanged.
    EXPECT_EQ(s.device.identity.user_name, "RIDER");
}

struct NameFailure {
    const char* legend;
    bool wrong_echo;  // else no answer
    const char* line;
};

TEST_F(IdentityWriteTest, UserNameTimeOutAndWrongEchoChangeNothing)
{
    for (const NameFailure& c : {NameFailure{"no answer", false, "Timeout Error!"},
                                 NameFailure{"wrong echo", true, "Username updated unsuccessfully!"}}) {
        // The faults are cleared on each round, so only this case's fault applies.
        model().faults = {};
        (c.wrong_echo ? model().faults.wrong_echo : model().faults.no_answer).insert(request_key(0x05, 0x03));
        s.form.Edit_username = "Rider1";
        // Connects only when not already connected, since the previous round may have left the
        // connection either way.
        if (!s.device.connected)
            connect();
        const size_t from = lines().size();
        EXPECT_EQ(write_user_name(s), 1) << c.legend;
        EXPECT_EQ(Lines(lines().begin() + static_cast<long>(from), lines().end()), Lines{c.line}) << c.legend;
        EXPECT_EQ(s.device.identity.user_name, "RIDER") << c.legend;
    }
}

TEST_F(IdentityWriteTest, NoPortGivesTheBoxes)
{
    s.form.Edit_username = "Rider1";
    s.form.MaskEdit_sno = "12345";
    // Without a connection both writes stop at the port check with a box, and no request reaches
    // the model.
    EXPECT_EQ(write_user_name(s), 1);
    EXPECT_EQ(write_serial_number(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com Port Error!", "Com Port Error!"}));
    EXPECT_TRUE(model().requests.empty());
}

TEST_F(IdentityWriteTest, SerialNumberEchoedIsTakenOverAndShown)
{
    connect();
    // Blanks around the number are trimmed, and the trimmed text is written back into the box.
    s.form.MaskEdit_sno = "  12345  ";
    EXPECT_EQ(write_serial_number(s), 0);
    EXPECT_EQ(sent(request_key(0x05, 0x02)), (std::vector<Bytes>{{0x05, 0x02, 0x39, 0x30, 0x00, 0x00}}));
    EXPECT_EQ(s.form.MaskEdit_sno, "12345");
    EXPECT_EQ(s.device.identity.serial_number, 12345);
    EXPECT_EQ(s.form.Label_current_sno, "000012345");
    EXPECT_EQ(s.form.caption, "ZR45 UTIL V1.1B1021B (000012345::RIDER)");
    // With the auto options off, a successful serial write logs nothing, asks nothing and stays
    // connected.
    EXPECT_TRUE(lines_after_connect().empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(s.device.connected);
}

TEST_F(IdentityWriteTest, SerialNumberZeroIsWritten)
{
    connect();
    s.form.MaskEdit_sno = "0";
    EXPECT_EQ(write_serial_number(s), 0);
    EXPECT_EQ(s.device.identity.serial_number, 0);
    // Zero is a valid serial number and is shown padded to nine digits.
    EXPECT_EQ(s.form.Label_current_sno, "000000000");
}

TEST_F(IdentityWriteTest, SerialNumberWrongEchoIsReportedAndChangesNothing)
{
    model().faults.wrong_echo.insert(request_key(0x05, 0x02));
    connect();
    s.form.MaskEdit_sno = "12345";
    EXPECT_EQ(write_serial_number(s), 1);
    EXPECT_EQ(lines_after_connect(), Lines{"Serial number updated unsuccessfully!"});
    // The wrong echo leaves the serial number 4711 read on connection.
    EXPECT_EQ(s.device.identity.serial_number, 4711);
    EXPECT_EQ(s.form.Label_current_sno, "000004711");
}

TEST_F(IdentityWriteTest, SerialNumberRefusedSendsNothing)
{
    connect();
    s.form.MaskEdit_sno = "12a";
    s.form.CheckBox_auto_poweroff = true;
    EXPECT_EQ(write_serial_number(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"SNO format Error: \"12a\" is not a whole number!"});
    EXPECT_TRUE(sent(request_key(0x05, 0x02)).empty());
    // Auto power-off is ticked, yet no request keyed 0x40 is counted, so the refusal ends the
    // operation before any follow-up step.
    EXPECT_EQ(model().request_count[0x40], 0);
    EXPECT_TRUE(s.device.connected);
}

TEST_F(IdentityWriteTest, SerialNumberTimeOutStillClearsAndSwitchesOff)
{
    model().faults.no_answer.insert(request_key(0x05, 0x02));
    connect();
    s.form.MaskEdit_sno = "12345";
    s.form.CheckBox_auto_log_clear = true;
    s.form.CheckBox_auto_poweroff = true;
    // The scripted yes answers the clear-log question.
    ui.answers = {true};
    EXPECT_EQ(write_serial_number(s), 1);
    EXPECT_EQ(ui.questions, Lines{" Clear log data?"});
    // Even after the timeout the follow-ups run: the log is cleared with one request keyed 05 0B,
    // then the device is switched off and disconnected.
    EXPECT_EQ(lines_after_connect(),
              (Lines{"Timeout Error", "Clearing log data...", "Log data cleared successfully", "Poweroff device...",
                     "Device off OK.", "Device disconnected.", "Remove USB Cable now."}));
    EXPECT_EQ(model().request_count[request_key(0x05, 0x0B)], 1);
    EXPECT_EQ(s.device.identity.serial_number, 4711);
    EXPECT_FALSE(s.device.connected);
    EXPECT_FALSE(ui.busy);
}

}  // namespace
}  // namespace zr45::testing
