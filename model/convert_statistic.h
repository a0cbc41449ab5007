#pragma once
// What a conversion counted.
#include <string>

namespace zr45 {

// The counts shown after a conversion. No rule classifies a record as No Fix
// or Bad, so those two stay 0.
struct ConvertStatistic {
    long total = 0;
    long no_fix = 0;
    long bad = 0;
};
// "[Total:%ld,No Fix:%ld,Bad:%ld]"
std::string convert_statistic_text(const ConvertStatistic& c);

}  // namespace zr45
