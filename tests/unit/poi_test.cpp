// The points of interest: the coordinate text both ways, the request frames
// byte for byte, and the three buttons and the sample map on the in-process
// device.
#include "fixture.h"

#include "content/poi.h"
#include "link/messages.h"
#include "sim/options.h"

#include <climits>

namespace zr45 {
namespace {

using testing::DeviceTest;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// A raw coordinate in 1e-7 degree units, paired with the text it must give.
struct TextCase {
    int32_t value;
    const char* text;
};

TEST(PoiText, CoordinateText)
{
    // -5000000 and -1 have no whole degree, so the minus sign must come from the value and not
    // from the whole part; INT32_MIN checks the one magnitude that int32_t cannot negate.
    for (const TextCase& c : {TextCase{250000000, "25.0000000"}, TextCase{-1215000000, "-121.5000000"},
                              TextCase{-5000000, "-0.5000000"}, TextCase{0, "0.0000000"}, TextCase{-1, "-0.0000001"},
                              TextCase{123456789, "12.3456789"}, TextCase{INT32_MAX, "214.7483647"},
                              TextCase{INT32_MIN, "-214.7483648"}})
        EXPECT_EQ(coordinate_text(c.value), c.text) << c.value;
}

struct ParseCase {
    const char* text;
    int32_t limit;
    std::optional<int32_t> expected;
};

TEST(PoiText, ParseCoordinate)
{
    // The limit is inclusive: 90 and 180 degrees are accepted exactly, and one 1e-7 step beyond is
    // refused.
    constexpr int32_t lat = kLatitudeLimit;
    constexpr int32_t lon = kLongitudeLimit;
    // Only an optional minus, one or more digits, and optionally a dot followed by one to seven
    // digits is accepted; fewer decimals are scaled up, so "7.1" gives 71000000, and "-0" gives 0.
    // Blanks, a plus sign, exponents and commas all give nullopt, and the twenty-digit case must
    // be refused rather than wrapped back into range.
    const ParseCase cases[] = {
        {"12.3456789", lat, 123456789},
        {"-98.7654321", lon, -987654321},
        {"-0.5", lat, -5000000},
        {"7.1", lat, 71000000},
        {"0.0000001", lat, 1},
        {"0", lat, 0},
        {"-0", lat, 0},
        {"90", lat, 900000000},
        {"-90.0000000", lat, -900000000},
        {"180.0000000", lon, 1800000000},
        {"-180", lon, -1800000000},
        {"90.0000001", lat, std::nullopt},        // out of range
        {"-90.0000001", lat, std::nullopt},
        {"180.0000001", lon, std::nullopt},
        {"99999999999999999999", lon, std::nullopt},  // no overflow on the way
        {"12.34567891", lat, std::nullopt},       // eight decimals
        {"", lat, std::nullopt},
        {"-", lat, std::nullopt},
        {"abc", lat, std::nullopt},
        {"12.", lat, std::nullopt},               // missing decimals
        {".5", lat, std::nullopt},                // missing whole part
        {"-.5", lat, std::nullopt},
        {"12 .5", lat, std::nullopt},             // blank inside
        {" 12.5", lat, std::nullopt},
        {"12.5 ", lat, std::nullopt},
        {"+12.5", lat, std::nullopt},
        {"--1", lat, std::nullopt},
        {"12.5x", lat, std::nullopt},             // trailing garbage
        {"1.2.3", lat, std::nullopt},
        {"1e5", lat, std::nullopt},
        {"12,5", lat, std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parse_coordinate(c.text, c.limit), c.expected) << '"' << c.text << '"';
}

TEST(PoiText, PositionTextRoundTrips)
{
    // The four positions include both limits with opposite signs, so text written at the bounds
    // must parse back within them.
    for (const PoiPosition p : {PoiPosition{123456789, -987654321}, PoiPosition{-900000000, 1800000000},
                                PoiPosition{900000000, -1800000000}, PoiPosition{-5000000, 0}}) {
        EXPECT_EQ(parse_position(position_text(p)), p) << position_text(p);
    }
    // Latitude comes first, joined to longitude by a comma with no blank.
    EXPECT_EQ(position_text({123456789, -987654321}), "12.3456789,-98.7654321");
    EXPECT_EQ(parse_position("12.5,-0.25"), (PoiPosition{125000000, -2500000}));
}

TEST(PoiText, TextsThatAreNotAPosition)
{
    // Latitude beyond 90 even where a longitude would do, and the reverse.
    for (const char* t : {"12.5", "12.5,", ",3", "12.5,3,4", "12.5, 3", "91,0", "0,181", "abc", "1,2x", "0;0"})
        EXPECT_EQ(parse_position(t), std::nullopt) << '"' << t << '"';
}

// Only the exactly empty edit becomes 0,0; a single blank still fails, and any other text goes
// through the same parse as parse_position.
TEST(PoiText, AnEmptyEditUploadsZeroZero)
{
    EXPECT_EQ(position_to_upload(""), (PoiPosition{0, 0}));
    EXPECT_EQ(position_to_upload("1.5,2"), (PoiPosition{15000000, 20000000}));
    EXPECT_EQ(position_to_upload(" "), std::nullopt);
    EXPECT_EQ(position_to_upload("abc"), std::nullopt);
}

TEST(PoiFrames, WriteOfIndexOneAtZeroZero)
{
    // The nine data bytes are the slot index followed by the two coordinates; decode_poi_answer
    // below reads the pair from offset 1.
    const std::array<uint8_t, 9> data = poi_write_data(1, {0, 0});
    Bytes frame(18);
    // build_frame writes into the 18-byte buffer and returns the length it used. The expected
    // bytes equal those the upload of slot 2 puts on the wire further down, so slot n is sent as
    // index n - 1.
    ASSERT_EQ(build_frame(msg::POI_WRITE, data.data(), 9, frame.data(), false), 18);
    EXPECT_EQ(frame, (Bytes{0xA0, 0xA2, 0x0A, 0x00, 0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x32, 0x00, 0xB0, 0xB3}));
}

TEST(PoiFrames, WriteDataIsLittleEndianSigned)
{
    // The test name gives the order and sign convention; the second check reads the pair back past
    // the index byte, including INT32_MIN.
    EXPECT_EQ(poi_write_data(3, {123456789, -987654321}),
              (std::array<uint8_t, 9>{0x03, 0x15, 0xCD, 0x5B, 0x07, 0x4F, 0x97, 0x21, 0xC5}));
    const std::array<uint8_t, 9> d = poi_write_data(0, {-5000000, INT32_MIN});
    EXPECT_EQ(decode_poi_answer(d.data() + 1), (PoiPosition{-5000000, INT32_MIN}));
}

// Passes everything through to the device and keeps what the PC wrote.
class TeePort final : public Port {
public:
    // Only a reference to the test's byte vector is kept, so that vector must stay alive for every
    // write through this port.
    TeePort(std::unique_ptr<Port> inner, Bytes& wire) : inner_(std::move(inner)), wire_(wire) {}
    int read(uint8_t* buf, int max) override { return inner_->read(buf, max); }
    // Bytes are recorded before they are passed on, so even a write the inner port fails shows on
    // the wire.
    bool write(const uint8_t* data, int count) override
    {
        wire_.insert(wire_.end(), data, data + count);
        return inner_->write(data, count);
    }
    // Close is forwarded so the inner port sees the disconnect.
    void close() override { inner_->close(); }

private:
    std::unique_ptr<Port> inner_;
    Bytes& wire_;
};

class PoiOps : public DeviceTest {
protected:
    PoiOps()
    {
        // The current opener is copied before it is replaced, so the new lambda calls the original
        // one rather than itself.
        PortOpener inner = s.device.channel.opener;
        s.device.channel.opener = [this, inner](const std::string& name, long baud) -> std::unique_ptr<Port> {
            std::unique_ptr<Port> p = inner(name, baud);
            // A failed open stays a null port, so the connection code still sees the failure.
            if (!p)
                return nullptr;
            return std::make_unique<TeePort>(std::move(p), wire);
        };
    }
    // Connects; the wire and the log then hold only what follows.
    void connect_clean()
    {
        // Connecting sends frames and logs lines of its own; clearing both here leaves only what
        // the POI operation under test adds.
        connect_ok();
        wire.clear();
        s.log.clear();
    }
    // Every box is first cleared through the pointers to members in poi_slot_controls, then the
    // given 1-based slots are set; an empty list leaves all four unchecked.
    void check_only(std::initializer_list<int> slots)
    {
        for (const PoiSlotControls& c : poi_slot_controls)
            s.form.*c.check = false;
        for (int n : slots)
            s.form.*poi_slot_controls[static_cast<size_t>(n - 1)].check = true;
    }
    // The four edits, in slot order 1 to 4.
    std::array<std::string, kPoiSlots> edits() const
    {
        return {s.form.Edit_POI1, s.form.Edit_POI2, s.form.Edit_POI3, s.form.Edit_POI4};
    }
    // Maps a 1-based slot number onto the model's 0-based array; an empty optional is a slot the
    // device holds nothing in.
    std::optional<sim::PoiSlot>& slot(int n) { return model().state.poi[static_cast<size_t>(n - 1)]; }

    Bytes wire;
};

TEST_F(PoiOps, DownloadOfAllFourSendsTheFourReadsAndFillsTheEdits)
{
    // All four slots are filled first, then slots 1 and 2 are overwritten with cases that test the
    // sign; slot 3 keeps 300000000 and -30000000, which the device returns as 30.0000000 and
    // -3.0000000.
    for (int n = 1; n <= 4; ++n)
        slot(n) = sim::PoiSlot{n * 100000000, -n * 10000000};
    slot(1) = sim::PoiSlot{123456789, -987654321};
    slot(2) = sim::PoiSlot{-5000000, 0};
    connect_clean();
    // No boxes were set, yet all four reads go out, so on a fresh form every box is checked; 0
    // means every slot answered.
    EXPECT_EQ(download_pois(s), 0);
    EXPECT_EQ(wire, (Bytes{0xA0, 0xA2, 0x02, 0x00, 0x30, 0x00, 0x30, 0x00, 0xB0, 0xB3,  //
                           0xA0, 0xA2, 0x02, 0x00, 0x30, 0x01, 0x31, 0x00, 0xB0, 0xB3,  //
                           0xA0, 0xA2, 0x02, 0x00, 0x30, 0x02, 0x32, 0x00, 0xB0, 0xB3,  //
                           0xA0, 0xA2, 0x02, 0x00, 0x30, 0x03, 0x33, 0x00, 0xB0, 0xB3}));
    EXPECT_EQ(lines(), (Lines{"POI#1(12.3456789,-98.7654321).", "POI#2(-0.5000000,0.0000000).",
                              "POI#3(30.0000000,-3.0000000).", "POI#4(40.0000000,-4.0000000)."}));
    EXPECT_EQ(edits(), (std::array<std::string, 4>{"12.3456789,-98.7654321", "-0.5000000,0.0000000",
                                                   "30.0000000,-3.0000000", "40.0000000,-4.0000000"}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(PoiOps, ASlotWithoutAnswerGetsItsLineAndKeepsItsEdit)
{
    slot(1) = sim::PoiSlot{10000000, 20000000};
    slot(4) = sim::PoiSlot{-10000000, -20000000};  // slots 2 and 3 are empty: no answer
    connect_clean();
    s.form.Edit_POI3 = "mine";
    check_only({1, 3, 4});
    // A failed slot makes the result 1 but does not stop the others; unchecked slot 2 sends no
    // request, which the count of three reads confirms, and its edit stays empty.
    EXPECT_EQ(download_pois(s), 1);
    EXPECT_EQ(lines(), (Lines{"POI#1(1.0000000,2.0000000).", "POI#3 download or null failed.",
                              "POI#4(-1.0000000,-2.0000000)."}));
    EXPECT_EQ(edits(), (std::array<std::string, 4>{"1.0000000,2.0000000", "", "mine", "-1.0000000,-2.0000000"}));
    EXPECT_EQ(model().request_count[msg::POI_READ], 3);
}

TEST_F(PoiOps, AnAnswerTooShortForBothCoordinatesIsAFailure)
{
    connect_clean();
    // The model's POI_READ handler is replaced by one that answers with only four data bytes.
    model().on(msg::POI_READ, [](sim::DeviceModel& d, const auto&) { d.reply(0xB0, {1, 2, 3, 4}); });
    s.form.Edit_POI1 = "kept";
    check_only({1});
    EXPECT_EQ(download_pois(s), 1);
    EXPECT_EQ(lines(), (Lines{"POI#1 download or null failed."}));
    EXPECT_EQ(s.form.Edit_POI1, "kept");
}

TEST_F(PoiOps, DeleteOfSlotFourOnly)
{
    slot(3) = sim::PoiSlot{1, 1};
    slot(4) = sim::PoiSlot{2, 2};
    connect_clean();
    s.form.Edit_POI4 = "2.0000000,2.0000000";
    check_only({4});
    // Deleting empties only the checked slot on the device and leaves the edit text as it was.
    EXPECT_EQ(delete_pois(s), 0);
    EXPECT_EQ(wire, (Bytes{0xA0, 0xA2, 0x02, 0x00, 0x32, 0x03, 0x35, 0x00, 0xB0, 0xB3}));
    EXPECT_EQ(lines(), (Lines{"POI#4 deleted successfully."}));
    EXPECT_FALSE(slot(4).has_value());
    EXPECT_TRUE(slot(3).has_value());
    EXPECT_EQ(s.form.Edit_POI4, "2.0000000,2.0000000");
}

TEST_F(PoiOps, UploadOfAnEmptyEditWritesZeroZero)
{
    connect_clean();
    check_only({2});
    // The empty edit of slot 2 becomes 0,0 and goes out as index 1, giving the same frame the
    // frame test built.
    EXPECT_EQ(upload_pois(s), 0);
    EXPECT_EQ(wire, (Bytes{0xA0, 0xA2, 0x0A, 0x00, 0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x32, 0x00, 0xB0, 0xB3}));
    EXPECT_EQ(lines(), (Lines{"POI#2(0.0000000,0.0000000) uploaded successfully."}));
    ASSERT_TRUE(slot(2).has_value());
    EXPECT_EQ(slot(2)->lat, 0);
    EXPECT_EQ(slot(2)->lon, 0);
}

TEST_F(PoiOps, UploadThenDownloadGivesTheSameText)
{
    connect_clean();
    s.form.Edit_POI1 = "12.3456789,-98.7654321";
    s.form.Edit_POI2 = "-0.5,180";
    s.form.Edit_POI3 = "90,-180.0000000";
    s.form.Edit_POI4 = "0.0000001,-0.0000001";
    // All four boxes are checked by default; each logged line shows the coordinates as
    // seven-decimal text, so "-0.5,180" appears as -0.5000000,180.0000000.
    EXPECT_EQ(upload_pois(s), 0);
    EXPECT_EQ(lines(), (Lines{"POI#1(12.3456789,-98.7654321) uploaded successfully.",
                              "POI#2(-0.5000000,180.0000000) uploaded successfully.",
                              "POI#3(90.0000000,-180.0000000) uploaded successfully.",
                              "POI#4(0.0000001,-0.0000001) uploaded successfully."}));
    ASSERT_TRUE(slot(1).has_value());
    EXPECT_EQ(slot(1)->lat, 123456789);
    EXPECT_EQ(slot(1)->lon, -987654321);
    // A fresh form empties the edits, so the download below has to refill them from the device.
    s.form = FormState{};
    EXPECT_EQ(download_pois(s), 0);
    EXPECT_EQ(edits(), (std::array<std::string, 4>{"12.3456789,-98.7654321", "-0.5000000,180.0000000",
                                                   "90.0000000,-180.0000000", "0.0000001,-0.0000001"}));
}

TEST_F(PoiOps, AMalformedEditIsNotSentAndGetsItsLine)
{
    slot(2) = sim::PoiSlot{7, 7};
    connect_clean();
    s.form.Edit_POI1 = "1,1";
    s.form.Edit_POI2 = "abc";
    s.form.Edit_POI3 = "91.0,0";
    s.form.Edit_POI4 = "4,4";
    // The two malformed edits send no request, so only two writes reach the model; slot 2 keeps
    // the 7,7 it already held and slot 3 stays empty.
    EXPECT_EQ(upload_pois(s), 1);
    EXPECT_EQ(lines(), (Lines{"POI#1(1.0000000,1.0000000) uploaded successfully.",
                              "POI#2 not uploaded: \"abc\" is not a latitude,longitude pair.",
                              "POI#3 not uploaded: \"91.0,0\" is not a latitude,longitude pair.",
                              "POI#4(4.0000000,4.0000000) uploaded successfully."}));
    EXPECT_EQ(model().request_count[msg::POI_WRITE], 2);
    ASSERT_TRUE(slot(2).has_value());
    EXPECT_EQ(slot(2)->lat, 7);
    EXPECT_FALSE(slot(3).has_value());
}

struct FailureCase {
    const char* name;
    uint8_t silent_id;
    int (*op)(Session&);
    // The text that follows "POI#n" in the log line of a slot that got no answer.
    const char* line_end;  // after "POI#n"
};

TEST_F(PoiOps, UnansweredRequestsGiveTheirLinesAndTheNextSlotIsTried)
{
    for (const FailureCase& c : {FailureCase{"download", msg::POI_READ, download_pois, " download or null failed."},
                                 FailureCase{"upload", msg::POI_WRITE, upload_pois, " upload failed."},
                                 FailureCase{"delete", msg::POI_DELETE, delete_pois, " delete failed."}}) {
        SCOPED_TRACE(c.name);
        // Reconnects only if an earlier pass left the device disconnected; otherwise the same
        // connection is reused.
        if (!s.device.connected)
            connect_clean();
        s.log.clear();
        // The model stays silent only for the request id of this case, and the list is cleared at
        // the end so the next case starts with a device that answers.
        model().faults.no_answer = {c.silent_id};
        check_only({2, 3});
        EXPECT_EQ(c.op(s), 1);
        EXPECT_EQ(lines(), (Lines{std::string("POI#2") + c.line_end, std::string("POI#3") + c.line_end}));
        model().faults.no_answer.clear();
    }
}

TEST_F(PoiOps, WithNoBoxCheckedNothingIsSentAndNothingLogged)
{
    connect_clean();
    check_only({});
    // With nothing checked, each operation returns 0 and shows no message box either.
    for (auto op : {download_pois, upload_pois, delete_pois})
        EXPECT_EQ(op(s), 0);
    EXPECT_TRUE(wire.empty());
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PoiOps, WithoutAPortEachButtonShowsItsBox)
{
    // No connection was made, so each button returns 1 and shows its own box text, the upload's
    // text differing from the other two, with no log line and nothing written.
    EXPECT_EQ(download_pois(s), 1);
    EXPECT_EQ(upload_pois(s), 1);
    EXPECT_EQ(delete_pois(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com port not open Error!", "TBD:Com port not open Error!", "Com port not open Error!"}));
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(wire.empty());
}

TEST_F(PoiOps, SampleMapOpensTheFixedPositionAndSendsNothing)
{
    connect_clean();
    // The first call uses the session's default map host; the second builds the same query on the
    // host that was set. Neither touches the port.
    show_poi_sample_map(s);
    s.map_service_host = "http://maps.example";
    show_poi_sample_map(s);
    EXPECT_EQ(ui.opened, (Lines{"https://maps.google.com/maps?q=-33.8568000,151.2153000&spn=0.05636,0.011996&t=k  ",
                                "http://maps.example/maps?q=-33.8568000,151.2153000&spn=0.05636,0.011996&t=k  "}));
    EXPECT_TRUE(wire.empty());
    EXPECT_TRUE(lines().empty());
}

TEST(PoiSimOptions, PresetSlots)
{
    // apply_options returns an empty string on success and an error text otherwise; each "--poi
    // N=lat,lon" fills slot N, counted from 1, with raw values.
    sim::DeviceModel m;
    EXPECT_EQ(sim::apply_options({"--poi", "2=-5000000,1800000000", "--poi", "4=0,0"}, m), "");
    EXPECT_FALSE(m.state.poi[0].has_value());
    ASSERT_TRUE(m.state.poi[1].has_value());
    EXPECT_EQ(m.state.poi[1]->lat, -5000000);
    EXPECT_EQ(m.state.poi[1]->lon, 1800000000);
    EXPECT_TRUE(m.state.poi[3].has_value());
    // Rejected inputs are slots outside 1 to 4, a missing longitude, a longitude that is not a
    // number, a latitude beyond the int32_t range, and a value with no "=".
    for (const char* bad : {"5=1,1", "0=1,1", "1=1", "1=1,x", "1=3000000000,0", "x"})
        EXPECT_NE(sim::apply_options({"--poi", bad}, m), "") << bad;
}

}  // namespace
}  // namespace zr45
