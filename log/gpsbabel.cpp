#include "log/gpsbabel.h"

#include "core/message_log.h"
#include "core/process.h"
#include "link/serial_channel.h"

#include <filesystem>
#include <system_error>

namespace zr45 {

std::string file_argument(const std::string& name)
{
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}

bool run_gpsbabel(const std::vector<std::string>& args, const std::string& output)
{
    std::error_code ec;
    std::filesystem::remove(output, ec);

    ProcessOptions options;
    options.bound = kGpsbabelBound;
    options.while_waiting = [] {
        pump_messages();
        return !wait_cancel_requested();
    };
    const ProcessResult result = run_program_and_wait("gpsbabel", args, options);
    if (!result.succeeded()) {
        log_line(output + " not made: gpsbabel " + result.describe());
        return false;
    }
    if (!std::filesystem::is_regular_file(output, ec)) {
        log_line(output + " not made: gpsbabel wrote no file");
        return false;
    }
    return true;
}

}  // namespace zr45
