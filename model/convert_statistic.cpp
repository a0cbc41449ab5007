/*
 * Formats the three conversion counts as one bracketed line of text.
 */
#include "model/convert_statistic.h"

#include "model/text.h"

namespace zr45 {

std::string convert_statistic_text(const ConvertStatistic& c)
{
    return format("[Total:%ld,No Fix:%ld,Bad:%ld]", c.total, c.no_fix, c.bad);
}

}  // namespace zr45
