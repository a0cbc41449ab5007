// Arbitrary bytes as a log file, through what a log is put through: the
// record browser's rows, the CSV, NMEA and PLT writers, the splitter and the
// speed results. The writers write into buffers of exactly the room they
// claim to need, so a longer line is a fault; the log file and the split's
// pieces go to a scratch folder in memory when the machine has one (/dev/shm).
#include "core/session.h"
#include "log/browse.h"
#include "log/plt.h"
#include "log/results.h"
#include "log/split.h"
#include "model/nmea.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

    // The file as the program reads it (a file of random bytes is refused),
    // then its records whatever they hold, as if it had been taken, so the
    // writers and the results see every kind of record too.
    Session s;
    const bool loaded = load_log_file(s, input);
    const RecordArea area = record_area(data, size);
    if (!loaded) {
        s.browser.reset(area.count);
        s.browser.fill(area.data, area.count);
    }
    const BrowserModel& table = s.browser;
    std::vector<char> row(kRecordCsvRowMax);
    for (size_t r = 0; r < table.rows(); ++r) {
        select_record(s, r);
        for (int column = 0; column < table.columns(); ++column)
            table.cell(r, column);
        if (const SbpRecord* record = table.record_at(r))
            put_record_csv_row(row.data(), *record, r);
    }
    const std::vector<SbpRecord>& records = table.records();
    const size_t n = records.size();
    std::vector<char> nmea(n * kNmeaBytesPerRecord);
    if (write_nmea_block(records.data(), n, nmea.data()) > nmea.size())
        std::abort();
    std::vector<char> plt(kPltHeaderRoom + n * kPltBytesPerRecord);
    if (write_plt_block(records.data(), n, plt.data(), true) > plt.size())
        std::abort();
    analyse_browser_records(s);
    results_text_lines(result_rows(s.analysis, SpeedUnit::Knots, true), true);
    turns_text_lines(turn_rows(s.analysis, SpeedUnit::Knots), SpeedUnit::Knots);
    left_out_text(s.analysis.track);

    split_log_file(s.log, read_log_file(input), dir + "/out", kSplitGapLimit);
    LogFileData taken;
    taken.bytes.assign(data, data + std::min(size, kLogFileLimit));
    split_log_file(s.log, taken, dir + "/out", kSplitGapLimit);
    return 0;
}
