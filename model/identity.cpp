#include "model/identity.h"

#include "model/text.h"

#include <string_view>

namespace zr45 {

uint32_t max_points(const LoggerStatus& status) { return status.log_memory_bytes >> 5; }

std::string points_logged_text(int32_t points, uint32_t max)
{
    // With no log memory reported there is no fill level to speak of: show 0%.
    const uint32_t percent = max ? static_cast<uint32_t>(points) * 100u / max : 0u;
    return format("%d(%u%%)", points, percent);
}

std::string file_name_safe(const std::string& text)
{
    std::string s = text;
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return s;
}

}  // namespace zr45
