// The simulated device's log memory when more was logged than it has room
// for: the oldest records give way, a whole record at a time, and what it
// keeps is the newest records in the order they were logged.
#include "model/sbp_file.h"
#include "sim/log_memory.h"

#include <gtest/gtest.h>

namespace zr45 {
namespace {

struct FullCase {
    int32_t points;
    uint32_t first_record;  // where logging began
    uint32_t tail;          // bytes of a record being written
    int32_t kept;           // the newest records the area keeps
    uint32_t cyc_start, cyc_blank;
};

class SimLogFull : public ::testing::TestWithParam<FullCase> {};

// An area of room for 8 records at 0x10000.
TEST_P(SimLogFull, KeepsTheNewestRecordsInOrder)
{
    const FullCase c = GetParam();
    sim::SimLog log;
    log.dlg_addr = 0x10000;
    log.size = 8 * kSbpRecordSize;
    log.first_record = c.first_record;
    log.tail_bytes = c.tail;
    log.ensure(c.points);
    EXPECT_EQ(log.cyc_start, c.cyc_start);
    EXPECT_EQ(log.cyc_blank, c.cyc_blank);
    EXPECT_EQ(log.logged_bytes(), c.kept * kSbpRecordSize + c.tail);
    EXPECT_EQ(log.kept_points(c.points), c.kept);
    const std::vector<uint8_t> ride = sim::generate_ride(c.points);
    const std::vector<uint8_t> newest(ride.end() - c.kept * static_cast<long>(kSbpRecordSize), ride.end());
    EXPECT_EQ(log.logged_records(), newest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLogFull,
    ::testing::Values(
        // Room to spare, then the last record that fits: nothing lost.
        FullCase{6, 0x10000, 0, 6, 0x10000, 0x100C0}, FullCase{7, 0x10000, 0, 7, 0x10000, 0x100E0},
        // Exactly the area's room: the first record gave way to the last.
        FullCase{8, 0x10000, 0, 7, 0x10020, 0x10000},
        // Far more: records 13 to 19 of 20, the area gone round twice.
        FullCase{20, 0x10000, 0, 7, 0x100A0, 0x10080},
        // A record being written takes room too.
        FullCase{20, 0x10000, 8, 7, 0x100A0, 0x10088}, FullCase{8, 0x10000, 8, 7, 0x10020, 0x10008},
        // Begun mid-area: the kept records lie across the area's end.
        FullCase{20, 0x10058, 0, 7, 0x100F8, 0x100D8}));

}  // namespace
}  // namespace zr45
