// The record browser's operations: loading a file, the open dialogs,
// selection and the map link, and the CSV export.
#include "fixture.h"
#include "log/browse.h"
#include "log/browser.h"
#include "log/sbp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

class BrowseTest : public DeviceTest {
protected:
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::vector<uint8_t> records(std::initializer_list<SbpRecord> rs)
    {
        std::vector<uint8_t> v(rs.size() * 32);
        size_t i = 0;
        for (const SbpRecord& r : rs)
            encode_sbp_record(r, v.data() + 32 * i++);
        return v;
    }
    testing::ScratchDir scratch{"zr45_browse_"};
    const std::filesystem::path& dir = scratch.path;
};

TEST_F(BrowseTest, LoadingAHeaderOnlyFileGivesNoRows)
{
    const SbpHeader h = build_sbp_header();
    const std::string p = write("h.sbp", std::vector<uint8_t>(h.bytes.begin(), h.bytes.end()));
    EXPECT_TRUE(load_log_file(p));
    EXPECT_EQ(lines(), (Lines{"Loading SBP file " + p + " ...", "Parsing SBP records...", "SBP file loaded",
                              "Total SBP file size=0, points=0,cks=0"}));
    EXPECT_EQ(record_browser().rows(), 1u);
    EXPECT_EQ(record_browser().cell(0, 0), "SBP-W2");
}

TEST_F(BrowseTest, LoadingTwoRecordsOfOnesSumsTheirBytes)
{
    const SbpHeader h = build_sbp_header();
    std::vector<uint8_t> bytes(h.bytes.begin(), h.bytes.end());
    bytes.resize(64 + 64 + 7, 0x01);  // and 7 trailing bytes that make no record
    const std::string p = write("two.sbp", bytes);
    EXPECT_TRUE(load_log_file(p));
    EXPECT_EQ(lines().back(), "Total SBP file size=71, points=2,cks=64");
    EXPECT_EQ(record_browser().rows(), 3u);
    EXPECT_EQ(record_browser().loaded_size, 71u);
}

TEST_F(BrowseTest, AFileThatCannotBeReadLeavesTheTableAndTheFileName)
{
    SbpRecord r;
    r.lat = 5;
    ASSERT_TRUE(load_log_file(write("one.sbp", records({r}))));
    form().Edit_Filename = "kept";
    ui.next_file = (dir / "missing.sbp").string();
    EXPECT_EQ(Load_SBPClick(), 1);
    EXPECT_EQ(ui.boxes, Lines{"Load SBP failed!"});
    EXPECT_EQ(form().Edit_Filename, "kept");
    EXPECT_EQ(record_browser().cell(1, kLatColumn), "5");
    EXPECT_EQ(record_browser().loaded_size, 0u);
    EXPECT_EQ(write("empty.sbp", {}), (dir / "empty.sbp").string());
    EXPECT_FALSE(load_log_file((dir / "empty.sbp").string()));
}

TEST_F(BrowseTest, ReadSbpFileStartsAtTheDialogsLastNameAndLoadsTheChoice)
{
    const std::string p = write("a.sbp", records({SbpRecord{}}));
    form().OpenDialog1_file_name = "/media/ZR45/GPSLOG.SBP";
    ui.next_file = p;
    EXPECT_EQ(Load_SBPClick(), 0);
    EXPECT_EQ(ui.dialogs, Lines{"*.sbp|/media/ZR45/GPSLOG.SBP"});
    EXPECT_EQ(form().Edit_Filename, p);
    EXPECT_EQ(record_browser().rows(), 2u);
    // Cancelled: nothing happens.
    message_log().clear();
    EXPECT_EQ(Load_SBPClick(), 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(BrowseTest, BrowseSetsThePatternAndTheFileNameWithoutLoading)
{
    form().OpenDialog1_file_name = "/media/ZR45/GPSLOG.SBP";
    ui.next_file = "/tmp/x.sbp";
    Button_BrowseClick();
    EXPECT_EQ(ui.dialogs, Lines{"*.sbp|*.sbp"});
    EXPECT_EQ(form().Edit_Filename, "/tmp/x.sbp");
    EXPECT_TRUE(lines().empty());
    Button_BrowseClick();  // cancelled
    EXPECT_EQ(form().Edit_Filename, "/tmp/x.sbp");
}

TEST_F(BrowseTest, SelectingARowMakesTheLinkAndDoubleClickOpensIt)
{
    SbpRecord a;
    a.lat = -335000000;
    a.lon = 1512000000;
    SbpRecord b;
    b.lat = -5;
    const std::string p = write("ab.sbp", records({a, b}));
    ASSERT_TRUE(load_log_file(p));
    StringGrid1DblClick();  // nothing selected yet
    EXPECT_TRUE(ui.opened.empty());

    StringGrid1SelectCell(1);
    const std::string link1 = "https://maps.google.com/maps?q=-33.5000000,151.2000000&spn=0.05636,0.011996&t=k  ";
    EXPECT_EQ(record_browser().map_link, link1);
    StringGrid1SelectCell(0);  // the heading row keeps the link but is no selection to open
    StringGrid1DblClick();
    EXPECT_TRUE(ui.opened.empty());

    map_service_host = "https://maps.example.org";
    StringGrid1SelectCell(2);
    StringGrid1DblClick();
    EXPECT_EQ(ui.opened, Lines{"https://maps.example.org/maps?q=-0.0000005,0.0000000&spn=0.05636,0.011996&t=k  "});
}

TEST_F(BrowseTest, SelectingAnEmptyRowKeepsThePreviousLink)
{
    SbpRecord a;
    a.lat = 10;
    std::vector<uint8_t> bytes = records({a});
    record_browser().reset(3);
    record_browser().fill(bytes.data(), 1);
    StringGrid1SelectCell(1);
    const std::string link = record_browser().map_link;
    StringGrid1SelectCell(3);
    EXPECT_EQ(record_browser().selected_row, 3u);
    EXPECT_EQ(record_browser().map_link, link);
    StringGrid1DblClick();
    EXPECT_EQ(ui.opened, Lines{link});
}

TEST_F(BrowseTest, CsvExportReportsTheFile)
{
    const std::string p = (dir / "t.csv").string();
    record_browser().reset(2);
    EXPECT_EQ(export_browser_csv(p), 0);
    EXPECT_EQ(lines(), (Lines{p, " CSV file created."}));
    std::ifstream f(p, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

    message_log().clear();
    EXPECT_EQ(export_browser_csv((dir / "no" / "t.csv").string()), 1);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace
}  // namespace zr45::testing
