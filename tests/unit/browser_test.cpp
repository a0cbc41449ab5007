// The record browser's table: cell texts, reset and fill, the byte sum, the
// map link and the CSV export.
#include "log/browse.h"
#include "model/browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr45 {
namespace {

// One cell to check: the record, the column to read, and the text it must show.
struct CellRow {
    const char* legend;
    SbpRecord record;
    int column;
    std::string text;
};

// Builds a default record and applies one setter; a lambda with no captures converts to the
// function pointer.
SbpRecord with(void (*set)(SbpRecord&))
{
    SbpRecord r;
    set(r);
    return r;
}

class BrowserCell : public ::testing::TestWithParam<CellRow> {};

TEST_P(BrowserCell, ShowsTheField)
{
    const CellRow& row = GetParam();
    // 42 is the row number to show; column 0 prints it and never reads the record.
    EXPECT_EQ(record_cell(row.record, 42, row.column), row.text) << row.legend;
}

// HDOP is shown divided by five with one decimal in four characters (7 gives " 1.4", 52 gives
// "10.4"), SOG is padded to three digits before " cm/s", COG is divided by 100 with two decimals,
// and the SVID list is shown as eight hex digits and "h". The utc cases show the date printed as
// decoded, with no validity check.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrowserCell,
    ::testing::Values(
        CellRow{"row number", SbpRecord{}, 0, "42"},
        CellRow{"hdop 7", with([](SbpRecord& r) { r.hdop = 7; }), 1, " 1.4"},
        CellRow{"hdop 52", with([](SbpRecord& r) { r.hdop = 52; }), 1, "10.4"},
        CellRow{"hdop 0", with([](SbpRecord& r) { r.hdop = 0; }), 1, " 0.0"},
        CellRow{"svid count", with([](SbpRecord& r) { r.svid_count = 11; }), 2, "11"},
        CellRow{"msec", with([](SbpRecord& r) { r.msec = 65535; }), 3, "65535"},
        CellRow{"valid utc", with([](SbpRecord& r) { r.utc = encode_sbp_time({24, 6, 15, 14, 35, 9}); }), 4,
                "2024-06-15 14:35:09"},
        CellRow{"utc all ones: second 63", with([](SbpRecord& r) { r.utc = 0xFFFFFFFF; }), 4, "2008-01-01 00:00:00"},
        CellRow{"utc 0 shown as decoded", with([](SbpRecord& r) { r.utc = 0; }), 4, "2255-12-00 00:00:00"},
        CellRow{"svid list", with([](SbpRecord& r) { r.svid_list = 0x1A; }), 5, "0000001ah"},
        CellRow{"lat raw", with([](SbpRecord& r) { r.lat = -335000000; }), 6, "-335000000"},
        CellRow{"lon raw", with([](SbpRecord& r) { r.lon = 1512000000; }), 7, "1512000000"},
        CellRow{"alt raw", with([](SbpRecord& r) { r.alt = -1234; }), 8, "-1234"},
        CellRow{"sog 5", with([](SbpRecord& r) { r.sog = 5; }), 9, "  5 cm/s"},
        CellRow{"sog 1000", with([](SbpRecord& r) { r.sog = 1000; }), 9, "1000 cm/s"},
        CellRow{"cog 5", with([](SbpRecord& r) { r.cog = 5; }), 10, "0.05"},
        CellRow{"cog 35999", with([](SbpRecord& r) { r.cog = 35999; }), 10, "359.99"},
        CellRow{"climb rate signed", with([](SbpRecord& r) { r.climb_rate = -300; }), 11, "-300"},
        CellRow{"ee_vel", with([](SbpRecord& r) { r.ee_vel = 8; }), 12, "8"},
        CellRow{"ee_cr", with([](SbpRecord& r) { r.ee_cr = 255; }), 13, "255"},
        CellRow{"RMC column empty", SbpRecord{}, 14, ""}));

// Same layout as the fixture's helper, but sized with kSbpRecordSize.
std::vector<uint8_t> records_of(std::initializer_list<SbpRecord> rs)
{
    std::vector<uint8_t> bytes(rs.size() * kSbpRecordSize);
    size_t i = 0;
    for (const SbpRecord& r : rs)
        encode_sbp_record(r, bytes.data() + kSbpRecordSize * i++);
    return bytes;
}

// Before any reset the table has 14 columns; reset adds a 15th, the RMC column.
TEST(BrowserModel, StartsWithOneEmptyRowOfFourteenColumns)
{
    BrowserModel m;
    EXPECT_EQ(m.rows(), 1u);
    EXPECT_EQ(m.columns(), 14);
    EXPECT_EQ(m.cell(0, 0), "");
    EXPECT_EQ(m.column_width(4), 113);
    EXPECT_EQ(m.column_width(13), 151);
}

TEST(BrowserModel, ResetGivesHeadingsRowsAndWidths)
{
    BrowserModel m;
    m.reset(3);
    // reset(n) gives n record rows below the heading row 0.
    EXPECT_EQ(m.rows(), 4u);
    EXPECT_EQ(m.columns(), 15);
    std::vector<std::string> headings;
    for (int c = 0; c < m.columns(); ++c)
        headings.push_back(m.cell(0, c));
    EXPECT_EQ(headings, (std::vector<std::string>{"SBP-W2", "HDOP", "SVID#", "Msec", "UTC", "SVID List", "Lat", "Lon",
                                                  "Alt", "SOG", "COG", "Climb Rate", "EE_VEL", "EE_CR", "===RMC==="}));
    EXPECT_EQ(std::vector<int>({m.column_width(10), m.column_width(11), m.column_width(12), m.column_width(13),
                                m.column_width(14)}),
              std::vector<int>({38, 20, 20, 20, 430}));
}

TEST(BrowserModel, FillSumsBytesAndCountsRows)
{
    BrowserModel m;
    m.reset(2);
    const std::vector<uint8_t> ones(64, 0x01);
    EXPECT_EQ(m.fill(ones.data(), 2), 2u);
    EXPECT_EQ(m.byte_sum(), 64u);
    EXPECT_EQ(m.cell(2, 0), "2");
    // The four 0x01 bytes of the lat field read as 0x01010101 = 16843009.
    EXPECT_EQ(m.cell(2, 6), "16843009");
}

// Each fill adds 1024 × 32 × 255 = 8,355,840 to the sum, and fills after one reset keep adding.
// After 520 fills the true total, 4,345,036,800, passes 2^32, so the sum kept is 50,069,504.
TEST(BrowserModel, ByteSumWrapsAt32Bits)
{
    BrowserModel m;
    const std::vector<uint8_t> bytes(kSbpRecordSize * 1024, 0xFF);
    m.reset(1024);
    for (int i = 0; i < 520; ++i)  // 520 * 32768 * 255 > 2^32
        m.fill(bytes.data(), 1024);
    EXPECT_EQ(m.byte_sum(), static_cast<uint32_t>(520ull * 32768 * 255));
}

// A reset after an earlier load must not show the earlier file's records in
// rows that the new fill has not reached (a download that failed midway).
TEST(BrowserModel, RowsNoFillReachedAreEmptyAfterAReset)
{
    // The first fill leaves a record in every row; the second reset must clear rows 2 and 3, which
    // the one-record fill does not reach.
    BrowserModel m;
    SbpRecord r;
    r.lat = 123;
    const auto old = records_of({r, r, r});
    m.reset(3);
    m.fill(old.data(), 3);
    m.reset(3);
    m.fill(old.data(), 1);
    EXPECT_EQ(m.cell(1, kLatColumn), "123");
    EXPECT_EQ(m.cell(2, kLatColumn), "");
    EXPECT_EQ(m.cell(3, 0), "");
    EXPECT_EQ(m.record_at(2), nullptr);
}

// The raw value is split into a signed integer part and a seven-digit fraction, with no trip
// through floating point.
TEST(MapLink, SignsIntegerPartsAndSevenDigitFractions)
{
    EXPECT_EQ(map_link_for(-335000000, 1512000000, "https://maps.google.com"),
              "https://maps.google.com/maps?q=-33.5000000,151.2000000&spn=0.05636,0.011996&t=k  ");
    // The sign is written even when the integer part is 0, so -5 gives "-0.0000005".
    EXPECT_EQ(map_link_for(-5, 0, "http://h"), "http://h/maps?q=-0.0000005,0.0000000&spn=0.05636,0.011996&t=k  ");
    // INT32_MIN is printed in full, so taking the value's magnitude does not overflow; an empty
    // host leaves the link starting at "/maps".
    EXPECT_EQ(map_link_for(-2147483647 - 1, 2147483647, ""),
              "/maps?q=-214.7483648,214.7483647&spn=0.05636,0.011996&t=k  ");
}

// Every cell is quoted, even an empty one, and each quote inside a cell is doubled.
TEST(Csv, QuotesEveryCellAndDoublesInnerQuotes)
{
    EXPECT_EQ(csv_line({"a", "", "say \"hi\""}), "\"a\",\"\",\"say \"\"hi\"\"\"");
    SbpRecord r;
    r.sog = 5;
    const std::string row = record_csv_row(r, 1);
    // Row number "1", then HDOP 0 as " 0.0", and at the end the empty RMC cell.
    EXPECT_EQ(row.substr(0, 12), "\"1\",\" 0.0\",\"");
    EXPECT_EQ(row.substr(row.size() - 3), ",\"\"");
    EXPECT_NE(row.find(",\"  5 cm/s\","), std::string::npos);
}

class CsvExport : public ::testing::Test {
protected:
    // Removes the file even when an assertion stopped the test early.
    void TearDown() override { std::filesystem::remove(path); }
    std::string read()
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The test's name is part of the file name, so each test in the suite writes its own file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("zr45_csv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         ".csv"))
                           .string();
};

TEST_F(CsvExport, GridResetForTwoRecordsGivesThreeLinesOfFifteenCells)
{
    BrowserModel m;
    SbpRecord r;
    r.cog = 35999;
    const auto bytes = records_of({r});
    m.reset(2);
    m.fill(bytes.data(), 1);
    ASSERT_EQ(write_browser_csv(m, path), "");
    // The unfilled row 2 is exported as 15 empty quoted cells, and every line ends with CR LF.
    const std::string empty15 = "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
    EXPECT_EQ(read(), heading_csv_row() + "\r\n" + record_csv_row(r, 1) + "\r\n" + empty15 + "\r\n");
    EXPECT_EQ(heading_csv_row(), "\"SBP-W2\",\"HDOP\",\"SVID#\",\"Msec\",\"UTC\",\"SVID List\",\"Lat\",\"Lon\",\"Alt\","
                                 "\"SOG\",\"COG\",\"Climb Rate\",\"EE_VEL\",\"EE_CR\",\"===RMC===\"");
}

// A path that cannot hold a CSV, and the exact message the writer must return for it.
struct UnwritableCsv {
    const char* legend;
    const char* path;
    const char* failure;
};

class CsvExportFailure : public ::testing::TestWithParam<UnwritableCsv> {};

// Paths that even root cannot create or fill.
INSTANTIATE_TEST_SUITE_P(
    Paths, CsvExportFailure,
    ::testing::Values(
        UnwritableCsv{"no_such_folder", "/nonexistent-dir/x.csv",
                      "/nonexistent-dir/x.csv not made: it cannot be created (No such file or directory)"},
        UnwritableCsv{"under_a_file", "/proc/self/exe/x.csv",
                      "/proc/self/exe/x.csv not made: it cannot be created (Not a directory)"},
        UnwritableCsv{"a_device", "/dev/full", "/dev/full not made: it is a device, not a file"},
        UnwritableCsv{"a_folder", "/proc", "/proc not made: it is a folder, not a file"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_P(CsvExportFailure, SaysWhetherCreatingOrWritingFailed)
{
    BrowserModel m;
    m.reset(3);  // the heading and two rows: enough to be written at all
    // An empty string means success; otherwise the string tells whether the target was not a file
    // or could not be created.
    EXPECT_EQ(write_browser_csv(m, GetParam().path), GetParam().failure);
}

}  // namespace
}  // namespace zr45
