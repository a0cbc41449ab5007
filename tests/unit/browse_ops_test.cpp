// The record browser's operations: loading a file, the open dialogs,
// selection and the map link, and the CSV export.
#include "fixture.h"
#include "log/browse.h"
#include "model/browser.h"
#include "model/sbp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// Writes log files into a scratch folder of its own, for the tests to load through the browser
// operations.
class BrowseTest : public DeviceTest {
protected:
    // Writes the bytes under `name` in the scratch folder and returns the full path, as the
    // operations log it.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::vector<uint8_t> records(std::initializer_list<SbpRecord> rs)
    {
        // 32 bytes per record, back to back, with no header.
        std::vector<uint8_t> v(rs.size() * 32);
        size_t i = 0;
        for (const SbpRecord& r : rs)
            encode_sbp_record(r, v.data() + 32 * i++);
        return v;
    }
    testing::ScratchDir scratch{"zr45_browse_"};
    // Declared after `scratch`, so the reference binds to a path that has already been made.
    const std::filesystem::path& dir = scratch.path;
};

// The header is not counted in the size, so a file that holds only a header reports size 0 and
// leaves just the heading row.
TEST_F(BrowseTest, LoadingAHeaderOnlyFileGivesNoRows)
{
    const SbpHeader h = build_sbp_header(s.device.identity, s.device.settings);
    const std::string p = write("h.sbp", std::vector<uint8_t>(h.bytes.begin(), h.bytes.end()));
    EXPECT_TRUE(load_log_file(s, p));
    EXPECT_EQ(lines(), (Lines{"Loading SBP file " + p + " ...", "Parsing SBP records...", "SBP file loaded",
                              "Total SBP file size=0, points=0,cks=0"}));
    // One row: the heading row alone, with no record rows under it.
    EXPECT_EQ(s.browser.rows(), 1u);
    EXPECT_EQ(s.browser.cell(0, 0), "SBP-W2");
}

TEST_F(BrowseTest, LoadingTwoRecordsOfOnesSumsTheirBytes)
{
    const SbpHeader h = build_sbp_header(s.device.identity, s.device.settings);
    std::vector<uint8_t> bytes(h.bytes.begin(), h.bytes.end());
    // A 64-byte header, then two 32-byte records of 0x01 bytes and 7 extra bytes: size = 64 + 7 =
    // 71, points = 2, and cks = 64 × 1, because the 7 trailing bytes are neither shown nor summed.
    bytes.resize(64 + 64 + 7, 0x01);  // and 7 trailing bytes that make no record
    const std::string p = write("two.sbp", bytes);
    EXPECT_TRUE(load_log_file(s, p));
    EXPECT_EQ(lines().back(), "Total SBP file size=71, points=2,cks=64");
    EXPECT_EQ(s.browser.rows(), 3u);
    EXPECT_EQ(s.browser.loaded_size, 71u);
    EXPECT_EQ(s.browser.loaded_path, p);
}

TEST_F(BrowseTest, AFileThatCannotBeReadLeavesTheTableAndTheFileName)
{
    SbpRecord r;
    r.lat = 5;
    const std::string one = write("one.sbp", records({r}));
    ASSERT_TRUE(load_log_file(s, one));
    s.form.Edit_Filename = "kept";
    ui.next_file = (dir / "missing.sbp").string();
    // An open that fails returns 1, shows one box, and logs why the file could not be opened.
    EXPECT_EQ(open_log_file(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"Load SBP failed!"});
    EXPECT_EQ(s.log.lines().back(), (dir / "missing.sbp").string() + ": it cannot be opened (No such file or directory)");
    EXPECT_EQ(s.form.Edit_Filename, "kept");
    EXPECT_EQ(s.browser.cell(1, kLatColumn), "5");
    // The size is cleared while the path and the rows stay, so the table still shows the file
    // loaded before.
    EXPECT_EQ(s.browser.loaded_size, 0u);
    EXPECT_EQ(s.browser.loaded_path, one);  // the rows still come from it
    EXPECT_EQ(write("empty.sbp", {}), (dir / "empty.sbp").string());
    // An empty file has no header to parse, and its load fails.
    EXPECT_FALSE(load_log_file(s, (dir / "empty.sbp").string()));
}

TEST_F(BrowseTest, ReadSbpFileStartsAtTheDialogsLastNameAndLoadsTheChoice)
{
    const std::string p = write("a.sbp", records({SbpRecord{}}));
    s.form.OpenDialog1_file_name = "/media/ZR45/GPSLOG.SBP";
    ui.next_file = p;
    EXPECT_EQ(open_log_file(s), 0);
    // The dialog's filter is joined by "|" to the last name chosen, so it opens where the user was
    // before.
    EXPECT_EQ(ui.dialogs, Lines{std::string(kTrackFileFilter) + "|/media/ZR45/GPSLOG.SBP"});
    EXPECT_EQ(s.form.Edit_Filename, p);
    EXPECT_EQ(s.browser.rows(), 2u);
    // Cancelled: nothing happens.
    s.log.clear();
    // Both a load and a cancel return 0; only the empty log shows that nothing was loaded.
    EXPECT_EQ(open_log_file(s), 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(BrowseTest, BrowseSetsThePatternAndTheFileNameWithoutLoading)
{
    s.form.OpenDialog1_file_name = "/media/ZR45/GPSLOG.SBP";
    ui.next_file = "/tmp/x.sbp";
    choose_log_file(s);
    // Browse always passes its own fixed pattern instead of the last name, and it only fills the
    // name field.
    EXPECT_EQ(ui.dialogs, Lines{"*.sbp|*.sbp"});
    EXPECT_EQ(s.form.Edit_Filename, "/tmp/x.sbp");
    EXPECT_TRUE(lines().empty());
    choose_log_file(s);  // cancelled
    EXPECT_EQ(s.form.Edit_Filename, "/tmp/x.sbp");
}

// The link is built when a row is selected, from the record's raw position divided by 10^7;
// opening it needs a record row to be selected.
TEST_F(BrowseTest, SelectingARowMakesTheLinkAndDoubleClickOpensIt)
{
    SbpRecord a;
    a.lat = -335000000;
    a.lon = 1512000000;
    SbpRecord b;
    b.lat = -5;
    const std::string p = write("ab.sbp", records({a, b}));
    ASSERT_TRUE(load_log_file(s, p));
    open_record_on_map(s);  // nothing selected yet
    EXPECT_TRUE(ui.opened.empty());

    select_record(s, 1);
    const std::string link1 = "https://maps.google.com/maps?q=-33.5000000,151.2000000&spn=0.05636,0.011996&t=k  ";
    EXPECT_EQ(s.browser.map_link, link1);
    // Row 0 holds the headings, so selecting it does not replace the link from row 1, and an open
    // does nothing.
    select_record(s, 0);  // the heading row keeps the link but is no selection to open
    open_record_on_map(s);
    EXPECT_TRUE(ui.opened.empty());

    // The host is read at selection time, so only a link made after this line uses it.
    s.map_service_host = "https://maps.example.org";
    select_record(s, 2);
    open_record_on_map(s);
    EXPECT_EQ(ui.opened, Lines{"https://maps.example.org/maps?q=-0.0000005,0.0000000&spn=0.05636,0.011996&t=k  "});
}

TEST_F(BrowseTest, SelectingAnEmptyRowKeepsThePreviousLink)
{
    SbpRecord a;
    a.lat = 10;
    std::vector<uint8_t> bytes = records({a});
    // Three rows with only one filled: rows 2 and 3 have no record behind them.
    s.browser.reset(3);
    s.browser.fill(bytes.data(), 1);
    select_record(s, 1);
    const std::string link = s.browser.map_link;
    // Row 3 becomes the selection but, having no record, leaves the link from row 1, and an open
    // then uses that link.
    select_record(s, 3);
    EXPECT_EQ(s.browser.selected_row, 3u);
    EXPECT_EQ(s.browser.map_link, link);
    open_record_on_map(s);
    EXPECT_EQ(ui.opened, Lines{link});
}

// Two empty rows after reset(2) give three lines, the heading included, each ended by a line
// break.
TEST_F(BrowseTest, CsvExportReportsTheFile)
{
    const std::string p = (dir / "t.csv").string();
    s.browser.reset(2);
    EXPECT_EQ(export_browser_csv(s, p), 0);
    EXPECT_EQ(lines(), (Lines{p, " CSV file created."}));
    std::ifstream f(p, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

    s.log.clear();
    // A folder that does not exist makes the export fail with 1, one box, and nothing in the log.
    EXPECT_EQ(export_browser_csv(s, (dir / "no" / "t.csv").string()), 1);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace
}  // namespace zr45::testing
