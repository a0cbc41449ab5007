#include "core/message_log.h"

namespace zr45 {

// The line is stored before the optional hook runs, so the hook already finds it in lines().
void MessageLog::append(const std::string& text)
{
    lines_.push_back(text);
    if (on_append)
        on_append(text);
}

void MessageLog::clear()
{
    lines_.clear();
    if (on_clear)
        on_clear();
}

}  // namespace zr45
