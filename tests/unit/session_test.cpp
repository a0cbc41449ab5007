// Two sessions in one process, each joined to its own simulated device: what
// one does never reaches the other.
#include "fixture.h"

#include "log/download.h"

#include <fstream>

namespace zr45::testing {
namespace {

// Rig bundles one simulated device, a front end that records what the session shows, and a
// Session; the constructor fills in the device's state and then joins the device to that session's
// own channel.
struct Rig {
    Rig(int32_t serial, const std::string& user, int32_t points, uint8_t mark)
    {
        device.model.state.serial_number = serial;
        device.model.state.user_name = user;
        device.model.state.log_points = points;
        // Each record of this device carries its own mark, so a record from
        // the other device cannot pass for one of these.
        sim::SimLog& log = device.model.state.log;
        // ensure() lays out the log area for this many points and sets cyc_start and cyc_blank,
        // the absolute bounds the loop below walks.
        log.ensure(points);
        // The bounds are made relative to dlg_addr to index memory; the loop steps one record at a
        // time and stops before any partial record, so only the first byte of each whole record is
        // overwritten with the mark.
        for (uint32_t a = log.cyc_start - log.dlg_addr; a + kSbpRecordSize <= log.cyc_blank - log.dlg_addr;
             a += kSbpRecordSize)
            log.memory[a] = mark;
        // The device has to be attached to this session's channel before toggle_connection, or the
        // session would have nothing to talk to.
        device.attach(s.device.channel);
        s.set_front_end(&ui);
        s.form.ComboBox_COM = "/dev/sim";
    }
    // records() returns the device's stored records as a string, so a downloaded file can be
    // compared with it byte for byte.
    std::string records() const
    {
        const std::vector<uint8_t> v = device.model.state.log.logged_records();
        return std::string(v.begin(), v.end());
    }
    // joined_log() joins the session's log lines with newlines; it serves both as a failure
    // message and as text to search.
    std::string joined_log() const
    {
        std::string all;
        for (const std::string& line : s.log.lines())
            all += line + "\n";
        return all;
    }

    sim::InProcessDevice device;
    RecordingFrontEnd ui;
    Session s;
};

// file_bytes() reads the whole file in binary mode; a file that cannot be opened gives an empty
// string.
std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(TwoSessions, DownloadInterleavedEachFromItsOwnDevice)
{
    const ScratchDir dir("zr45-sessions.");
    Rig first(4711, "FIRST", 300, 0x11);
    Rig second(90210, "SECOND", 700, 0x22);
    // Different marks (0x11 and 0x22) ensure the first device's records are not a prefix of the
    // second's, so a download from the wrong device cannot pass.
    ASSERT_NE(first.records(), second.records().substr(0, first.records().size()));

    // toggle_connection returns 0 on success; on failure the session's log is printed.
    ASSERT_EQ(toggle_connection(first.s), 0) << first.joined_log();
    ASSERT_EQ(toggle_connection(second.s), 0) << second.joined_log();
    ASSERT_TRUE(first.s.device.connected && second.s.device.connected);

    // The header box is cleared so the file holds only records and can equal records() exactly.
    const auto download = [&](Rig& rig, const std::string& name) {
        const std::string path = (dir.path / name).string();
        rig.s.form.Edit_Filename = path;
        rig.s.form.CheckBox_sbp_header = false;
        EXPECT_EQ(download_log(rig.s), 0) << rig.joined_log();
        return file_bytes(path);
    };
    // The downloads interleave first, second, first; a2 shows that the second session's download
    // left the first session's state as it was.
    const std::string a1 = download(first, "a1.sbp");
    const std::string b = download(second, "b.sbp");
    const std::string a2 = download(first, "a2.sbp");
    // 300 records of kSbpRecordSize bytes each; the 700-record device is checked the same way
    // below.
    EXPECT_EQ(a1.size(), 300u * kSbpRecordSize);
    EXPECT_EQ(a1, first.records());
    EXPECT_EQ(a2, first.records());
    EXPECT_EQ(b.size(), 700u * kSbpRecordSize);
    EXPECT_EQ(b, second.records());

    // Each session speaks of its own device only.
    EXPECT_EQ(first.s.form.caption, "ZR45 UTIL V1.1B1021B (000004711::FIRST)");
    EXPECT_EQ(second.s.form.caption, "ZR45 UTIL V1.1B1021B (000090210::SECOND)");
    EXPECT_EQ(first.s.form.Label_current_sno, "000004711");
    EXPECT_EQ(second.s.form.Label_current_sno, "000090210");
    EXPECT_EQ(first.s.browser.row_counter(), 300u);
    EXPECT_EQ(second.s.browser.row_counter(), 700u);
    const std::string log1 = first.joined_log();
    const std::string log2 = second.joined_log();
    EXPECT_NE(log1.find("Dev sno:4711,User:FIRST"), std::string::npos) << log1;
    EXPECT_NE(log2.find("Dev sno:90210,User:SECOND"), std::string::npos) << log2;
    // Neither log may name the other rig's serial, user or file.
    for (const char* other : {"90210", "SECOND", "b.sbp"})
        EXPECT_EQ(log1.find(other), std::string::npos) << other;
    for (const char* other : {"4711", "FIRST", "a1.sbp", "a2.sbp"})
        EXPECT_EQ(log2.find(other), std::string::npos) << other;
    // Each device saw only its own session's reads.
    EXPECT_EQ(first.device.model.request_count[0x04], 4);   // 2 downloads of 9600 bytes: 8192 + 1408 each
    EXPECT_EQ(second.device.model.request_count[0x04], 3);  // 22400 bytes: 8192 + 8192 + 6016

    // Disconnecting one session must not disconnect the other.
    EXPECT_EQ(toggle_connection(first.s), 0);
    EXPECT_FALSE(first.s.device.connected);
    EXPECT_TRUE(second.s.device.connected);
    EXPECT_EQ(toggle_connection(second.s), 0);
}

}  // namespace
}  // namespace zr45::testing
