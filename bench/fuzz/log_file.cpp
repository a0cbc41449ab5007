// Arbitrary bytes as a log file, through what a log is put through: the
// record browser's rows and its CSV export, the NMEA and PLT writers, the
// splitter and the speed results. The files go to a scratch folder in memory
// when the machine has one (/dev/shm); the input's size bounds their size.
#include "analysis/results.h"
#include "core/session.h"
#include "log/split.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A folder of this process's own, removed with everything in it at exit.
struct ScratchFolder {
    ScratchFolder()
    {
        namespace fs = std::filesystem;
        const fs::path shm = "/dev/shm";
        const fs::path root = fs::is_directory(shm) ? shm : fs::temp_directory_path();
        path = (root / ("zr45-fuzz-log-" + std::to_string(::getpid()))).string();
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zr45;
    static const ScratchFolder scratch;
    const std::string& dir = scratch.path;
    const std::string input = dir + "/in.sbp";
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    Session s;
    if (load_log_file(s, input)) {
        for (size_t row = 0; row < s.browser.rows(); ++row) {
            select_record(s, row);
            for (int column = 0; column < s.browser.columns(); ++column)
                s.browser.cell(row, column);
        }
        export_browser_csv(s, dir + "/out.csv");
        analyse_browser_records(s);
        results_text_lines(result_rows(s.analysis, SpeedUnit::Knots));
        left_out_text(s.analysis.track);
    }
    const LogFileData file = read_log_file(input);
    convert_records(s, file, dir + "/out", kConvertNmea | kConvertPlt);
    split_log_file(s.log, file, dir + "/out", kSplitGapLimit);
    return 0;
}
