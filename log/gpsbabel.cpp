#include "log/gpsbabel.h"

#include "core/session.h"
#include "core/process.h"

#include <filesystem>
#include <system_error>

namespace zr45 {

std::string file_argument(const std::string& name)
{
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}

bool run_gpsbabel(Session& s, const std::vector<std::string>& args, const std::string& output)
{
    std::error_code ec;
    std::filesystem::remove(output, ec);

    ProcessOptions options;
    options.bound = kGpsbabelBound;
    options.while_waiting = [&s] {
        pump_messages(s.device.channel);
        return !s.device.channel.cancel_wait;
    };
    const ProcessResult result = run_program_and_wait("gpsbabel", args, options);
    if (!result.succeeded()) {
        s.log_line(output + " not made: gpsbabel " + result.describe());
        return false;
    }
    if (!std::filesystem::is_regular_file(output, ec)) {
        s.log_line(output + " not made: gpsbabel wrote no file");
        return false;
    }
    return true;
}

}  // namespace zr45
