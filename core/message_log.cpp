#include "core/message_log.h"

namespace zr45 {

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

MessageLog& message_log()
{
    static MessageLog log;
    return log;
}

void log_line(const std::string& text) { message_log().append(text); }

}  // namespace zr45
