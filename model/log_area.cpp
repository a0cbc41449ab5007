/*
 * Measures how much of the circular log area holds records and checks its addresses.
 */
#include "model/log_area.h"

namespace zr45 {

uint32_t logged_bytes(const LogArea& a)
{
    // When blank lies below start, the log has wrapped, so the area size is added.
    return a.cyc_blank >= a.cyc_start ? a.cyc_blank - a.cyc_start : a.size + a.cyc_blank - a.cyc_start;
}

bool log_area_sane(const LogArea& a)
{
    const uint64_t end = uint64_t(a.dlg_addr) + a.size;
    return a.size > 0 && end <= 0x100000000ull && a.cyc_start >= a.dlg_addr && a.cyc_start < end &&
           a.cyc_blank >= a.dlg_addr && a.cyc_blank <= end;
}

}  // namespace zr45
