// The top-speed tables: decoding, the lines in every unit, and the read and
// clear on the in-process device.
#include "fixture.h"

#include "analysis/speed_results.h"
#include "content/top_speeds.h"
#include "model/sbp_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// One row of a table-line case: the unit and averaging setting, which table and rank the single
// entry sits in, its raw value in cm/s, and the exact line the row must produce.
struct LineCase {
    const char* legend;
    uint8_t unit;
    uint8_t speed_avg;
    bool average;  // the entry stands in the average table
    int rank;
    // Hundredths of a metre per second; 2778 is 27.78 m/s, which is 100.008 km/h and prints as
    // 100.00.
    uint16_t cm_per_s;
    const char* line;
};

TEST(TopSpeedLines, EntriesInEveryUnit)
{
    const LineCase cases[] = {
        {"zero: two blanks before 0.00", 0, 0, false, 1, 0, "1    0.00KMH"},
        {"zero at rank 10", 0, 0, false, 10, 0, "10   0.00KMH"},
        {"100 km/h", 0, 0, false, 1, 2778, "1  100.00KMH"},
        {"100 km/h in miles, third decimal dropped", 1, 0, false, 1, 2778, "1   62.14MPH"},
        {"100 km/h in knots: 54.00 only in single precision", 2, 0, false, 1, 2778, "1   54.00KTS"},
        {"0xFFFF widens the whole part", 0, 0, false, 1, 0xFFFF, "1  2359.26KMH"},
        {"unit 3: its own label, factor 1", 3, 0, false, 1, 2778, "1  100.00BPM"},
        {"unit 4: the km/h label, the miles factor", 4, 0, false, 1, 2778, "1   62.14KMH"},
        {"rank 10 then the whole part", 0, 0, false, 10, 2778, "10 100.00KMH"},
        {"average with its 10 s window", 1, 10, true, 1, 1000, "1   22.36MPH-10S"},
        {"average, settings never read extended", 0, 0, true, 7, 2778, "7  100.00KMH-0S"},
    };
    for (const LineCase& c : cases) {
        // Fresh tables are all zero, so the entry the case sets is the only nonzero one.
        TopSpeedTables t;
        (c.average ? t.max_avg_speed : t.max_speed)[static_cast<size_t>(c.rank - 1)] = c.cm_per_s;
        DeviceSettings settings;
        settings.unit = c.unit;
        settings.speed_avg = c.speed_avg;
        const Lines lines = top_speed_lines(t, settings);
        // Two headings and ten ranks per table give 22 lines whatever the entries hold.
        ASSERT_EQ(lines.size(), 22u);
        EXPECT_EQ(lines[static_cast<size_t>((c.average ? 11 : 0) + c.rank)], c.line) << c.legend;
    }
}

TEST(TopSpeedLines, HeadingsThenTenRanksEach)
{
    TopSpeedTables t;
    // Descending by 100 cm/s per rank, so 1000 cm/s (10 m/s) gives 36.00 km/h and each rank below
    // it 3.60 less.
    t.max_speed = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    DeviceSettings settings;
    settings.speed_avg = 5;
    EXPECT_EQ(top_speed_lines(t, settings),
              (Lines{"===TOP 10 MAX SPEED===", "1   36.00KMH",  "2   32.40KMH",   "3   28.80KMH",  "4   25.20KMH",
                     "5   21.60KMH",           "6   18.00KMH",  "7   14.40KMH",   "8   10.80KMH",  "9    7.20KMH",
                     "10   3.60KMH",           "===TOP 10 MAX AVG SPEED===",     "1    0.00KMH-5S", "2    0.00KMH-5S",
                     "3    0.00KMH-5S",        "4    0.00KMH-5S", "5    0.00KMH-5S", "6    0.00KMH-5S",
                     "7    0.00KMH-5S",        "8    0.00KMH-5S", "9    0.00KMH-5S", "10   0.00KMH-5S"}));
}

TEST(TopSpeedTables, DecodedLittleEndianRankOneFirst)
{
    // A leading byte, then twenty little-endian 16-bit entries: the maximum table in bytes 1 to 20
    // and the average table in bytes 21 to 40.
    std::vector<uint8_t> p(41, 0);
    p[0] = 0xC9;
    put_u16le(&p[1], 2778);
    put_u16le(&p[19], 0xFFFF);  // max rank 10
    put_u16le(&p[21], 1000);    // average rank 1
    put_u16le(&p[39], 7);       // average rank 10
    const TopSpeedTables t = decode_top_speeds(p.data(), 41);
    EXPECT_EQ(t.max_speed[0], 2778);
    EXPECT_EQ(t.max_speed[9], 0xFFFF);
    EXPECT_EQ(t.max_avg_speed[0], 1000);
    EXPECT_EQ(t.max_avg_speed[9], 7);
    // A short answer: the entries it does not carry are 0, not what lies beyond it.
    const TopSpeedTables part = decode_top_speeds(p.data(), 22);
    EXPECT_EQ(part.max_speed[9], 0xFFFF);
    EXPECT_EQ(part.max_avg_speed[0], 0);
    EXPECT_EQ(part.max_avg_speed[9], 0);
}

// Runs each test in a scratch folder: the tables file goes to the working directory.
class TopSpeedsTest : public DeviceTest {
protected:
    // The scratch member is declared before previous, so its folder exists before the body moves
    // the working directory into it; the destructor moves back so later tests are unaffected.
    TopSpeedsTest() : previous(std::filesystem::current_path()) { std::filesystem::current_path(scratch.path); }
    ~TopSpeedsTest() override { std::filesystem::current_path(previous); }

    std::string file_text()
    {
        std::ifstream f(kTopSpeedFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Output from connecting is skipped by starting at the count saved in connect().
    Lines lines_after_connect() { return Lines(lines().begin() + static_cast<long>(connected_at), lines().end()); }
    void connect()
    {
        connect_ok();
        connected_at = lines().size();
    }

    ScratchDir scratch{"zr45_top_"};
    std::filesystem::path previous;
    size_t connected_at = 0;
};

TEST_F(TopSpeedsTest, ReadListsTheTablesAndSavesThemWithCrLf)
{
    // The device holds both tables as one array: indices 0 to 9 for the maximum table, 10 to 19
    // for the average table.
    std::array<uint16_t, 20> tables{};
    tables[0] = 2778;
    tables[10] = 1000;
    model().state.top_speeds = tables;
    connect();
    EXPECT_EQ(read_top_speeds(s), 0);
    TopSpeedTables t;
    std::copy_n(tables.begin(), 10, t.max_speed.begin());
    std::copy_n(tables.begin() + 10, 10, t.max_avg_speed.begin());
    Lines expected = top_speed_lines(t, s.device.settings);
    std::string text;
    for (const std::string& l : expected)
        text += l + "\r\n";
    // Every line, the last included, ends with CR LF.
    EXPECT_EQ(file_text(), text);
    expected.push_back("History Speed saved to ZR45.SPD");
    EXPECT_EQ(lines_after_connect(), expected);
    // Index 1 is rank 1, right after the heading.
    EXPECT_EQ(lines_after_connect()[1], "1  100.00KMH");
}

TEST_F(TopSpeedsTest, TheSimulatedTablesAgreeWithTheLoggedRides)
{
    // Two rides of the simulator's own; the tables as the device answers them.
    model().state.log.sessions = 2;
    model().state.log_points = 3000;
    connect();
    ASSERT_EQ(read_top_speeds(s), 0);
    ASSERT_TRUE(model().state.top_speeds);
    const std::array<uint16_t, 20> tables = *model().state.top_speeds;

    const std::vector<uint8_t> bytes = model().state.log.logged_records();
    std::vector<SbpRecord> records(bytes.size() / kSbpRecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
    // Default filter limits, so a spike the device recorded is left out here.
    const SpeedTrack track = speed_track(records.data(), records.size());
    double fastest = 0;
    for (const SpeedPoint& p : track.points)
        fastest = std::max(fastest, p.speed);
    const std::optional<SpeedRun> ten = best_window(track, 10);
    ASSERT_TRUE(ten);
    // The fastest record the results count (not the speed spike), and the
    // best 10 s, the device's speed-average window.
    EXPECT_EQ(tables[0], std::lround(fastest * 100));
    EXPECT_EQ(tables[10], std::lround(ten->speed() * 100));
    // Each table descends by rank, and every maximum entry is nonzero.
    for (size_t k = 1; k < 10; ++k) {
        EXPECT_LE(tables[k], tables[k - 1]) << k;
        EXPECT_GT(tables[k], 0) << k;
        EXPECT_LE(tables[10 + k], tables[10 + k - 1]) << k;
    }
    // The best 10 s average cannot exceed the fastest single record.
    EXPECT_LE(tables[10], tables[0]);
}

TEST_F(TopSpeedsTest, ReadTimeOutSaysSoAndLeavesTheFile)
{
    // Pre-existing content shows whether a failed read touches the file.
    std::ofstream(kTopSpeedFileName) << "kept";
    // The model stays silent on this request, so the read times out.
    model().faults.no_answer.insert(0x49);
    connect();
    EXPECT_EQ(read_top_speeds(s), 1);
    EXPECT_EQ(lines_after_connect(), Lines{"Top 10 speeds read failed: the device did not answer."});
    EXPECT_EQ(file_text(), "kept");
}

TEST_F(TopSpeedsTest, UnwritableFileStillListsTheTablesAndFails)
{
    // A folder under the file's name makes the write fail after the tables are already listed: 22
    // table lines plus the failure line.
    std::filesystem::create_directory(kTopSpeedFileName);
    connect();
    EXPECT_EQ(read_top_speeds(s), 1);
    const Lines l = lines_after_connect();
    ASSERT_EQ(l.size(), 23u);
    EXPECT_EQ(l[0], "===TOP 10 MAX SPEED===");
    EXPECT_EQ(l[22], "ZR45.SPD not made: it is a folder, not a file");
}

TEST_F(TopSpeedsTest, ClearAsksFirst)
{
    connect();
    // Answers are consumed in order; declining sends no request and shows no box.
    ui.answers = {false};
    EXPECT_EQ(clear_top_speeds(s), 0);
    EXPECT_EQ(ui.questions, Lines{" Clear top 10 speeds?"});
    EXPECT_EQ(model().request_count[0x4A], 0);
    EXPECT_TRUE(ui.boxes.empty());

    ui.answers = {true};
    EXPECT_EQ(clear_top_speeds(s), 0);
    EXPECT_EQ(ui.boxes, Lines{"Top 10 Speeds cleared successfully."});
    // Clearing leaves all twenty entries at zero.
    EXPECT_EQ(model().state.top_speeds, (std::array<uint16_t, 20>{}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(TopSpeedsTest, ClearWithoutAcknowledgementFails)
{
    model().faults.no_answer.insert(0x4A);
    connect();
    ui.answers = {true};
    EXPECT_EQ(clear_top_speeds(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"Operation failed!"});
    // The model's tables were never set, and a clear that got no acknowledgement does not set
    // them.
    EXPECT_EQ(model().state.top_speeds, std::nullopt);  // not cleared
}

TEST_F(TopSpeedsTest, NoPortGivesTheBoxAndSendsNothing)
{
    // No connect was made, so both calls fail at once, each with the same box.
    EXPECT_EQ(read_top_speeds(s), 1);
    EXPECT_EQ(clear_top_speeds(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com port not open Error!", "Com port not open Error!"}));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(model().requests.empty());
    EXPECT_FALSE(std::filesystem::exists(kTopSpeedFileName));
}

}  // namespace
}  // namespace zr45::testing
