#include "log/convert.h"

#include "core/session.h"
#include "host/path.h"
#include "log/gpsbabel.h"
#include "log/output_file.h"
#include "log/plt.h"
#include "log/split.h"
#include "model/nmea.h"
#include "model/sbp_file.h"
#include "model/text.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <system_error>
#include <vector>

namespace zr45 {

namespace {

static_assert(kConvertBufferSize >= kConvertBlockRecords * kNmeaBytesPerRecord);
static_assert(kConvertBufferSize >= kPltHeaderRoom + kConvertBlockRecords * kPltBytesPerRecord);

// Runs write(records, count, first) over the record area block by block and
// writes what it reports to `out`, one file write per block. The progress bar
// moves and the window repaints after each block.
template <typename Writer>
void write_blocks(Session& s, const RecordArea& area, OutputFile& out, std::vector<char>& buffer, Writer write)
{
    std::vector<SbpRecord> block;
    block.reserve(kConvertBlockRecords);
    for (size_t first = 0; first < area.count; first += kConvertBlockRecords) {
        const size_t n = std::min(kConvertBlockRecords, area.count - first);
        block.clear();
        for (size_t i = 0; i < n; ++i)
            block.push_back(area.record(first + i));
        out.write(buffer.data(), write(block.data(), n, buffer.data(), first == 0));
        s.ui().set_progress(static_cast<long>(first + n), static_cast<long>(area.count));
        pump_messages(s.device.channel);
    }
    s.ui().set_progress(0, 0);
}

// The GPSBabel run that reads the NMEA file as tracks and writes `format` to `output`.
GpsbabelRun gpsbabel_run(const Session& s, const std::string& base, const char* format, const std::string& output)
{
    GpsbabelRun run{{"-t", "-i", "nmea", "-f", file_argument(nmea_name(base))}, {}, format, output, {}, {}};
    if (s.form.CheckBox_splite_track) {
        run.filter = kGpsbabelTrackFilter;
        run.unfiltered_line = base + ": the records are not in time order, so the tracks are not split at gaps";
    }
    return run;
}

// GPX and KML, as the flags ask, made together; true when each was made.
// `kml_made` tells whether the KML was.
bool make_with_gpsbabel(Session& s, const std::string& base, bool nmea_made, uint8_t flags, bool& kml_made)
{
    std::vector<GpsbabelRun> runs;
    if (flags & kConvertGpx)
        runs.push_back(gpsbabel_run(s, base, "gpx", gpx_name(base)));
    if (flags & kConvertKml)
        runs.push_back(gpsbabel_run(s, base, "kml,lines=1,points=0,line_width=5,line_color=A00000A0,floating=0",
                                    kml_name(base)));
    if (!nmea_made) {
        for (const GpsbabelRun& run : runs)
            s.log_line(run.output + " not made: " + nmea_name(base) + " was not written");
        return runs.empty();
    }
    const std::vector<bool> made = run_gpsbabel(s, runs);
    kml_made = (flags & kConvertKml) && made.back();
    return std::all_of(made.begin(), made.end(), [](bool m) { return m; });
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(native_path(path), ec);
}

// The records of a log file read in the browser's CSV form, made on a thread
// of its own while the other outputs are made. The thread only formats and
// writes; finish(), on the owner's thread, waits for it and reports.
class CsvOutput {
public:
    CsvOutput(Session& s, const LogFileData& file, std::string name)
        : s_(s), name_(std::move(name)), out_(name_, s.log, OutputFile::Report::AtClose),
          worker_([this, area = record_area(file.bytes.data(), file.bytes.size())] { write_rows(area); })
    {
    }
    ~CsvOutput()
    {
        if (worker_.joinable())
            worker_.join();
    }
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    // True when the file was made (and its lines appended).
    bool finish()
    {
        worker_.join();
        if (!out_.close())
            return false;
        s_.print_line(name_);
        s_.log_line(" CSV file created.");
        return true;
    }

private:
    void write_rows(const RecordArea& area)
    {
        std::vector<char> block(kCsvBlockBytes);
        const std::string heading = heading_csv_row() + "\r\n";
        char* p = std::copy(heading.begin(), heading.end(), block.data());
        for (size_t i = 0; i < area.count; ++i) {
            p = put_record_csv_row(p, area.record(i), i + 1);
            *p++ = '\r';
            *p++ = '\n';
            // Written in large blocks; a block always has room for one more row.
            if (static_cast<size_t>(p - block.data()) + kRecordCsvRowMax + 2 > block.size()) {
                out_.write(block.data(), static_cast<size_t>(p - block.data()));
                p = block.data();
            }
        }
        out_.write(block.data(), static_cast<size_t>(p - block.data()));
    }

    Session& s_;
    std::string name_;
    OutputFile out_;
    std::thread worker_;  // last: it starts once the rest is in place
};

}  // namespace

uint8_t convert_flags(const FormState& f)
{
    uint8_t flags = 0;
    if (f.CheckBox_GPX || f.CheckBox_KML)
        flags |= kConvertNmea;
    if (f.CheckBox_PLT)
        flags |= kConvertPlt;
    if (f.CheckBox_GPX)
        flags |= kConvertGpx;
    if (f.CheckBox_KML)
        flags |= kConvertKml;
    if (f.CheckBox_CSV)
        flags |= kConvertCsv;
    return flags;
}

InputName split_input_name(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

bool has_sbp_extension(const std::string& extension)
{
    return extension.empty() || extension.find("sbp") != std::string::npos ||
           extension.find("SBP") != std::string::npos;
}

std::string nmea_name(const std::string& base) { return base + ".NMEA"; }
std::string plt_name(const std::string& base) { return base + ".plt"; }
std::string gpx_name(const std::string& base) { return base + ".gpx"; }
std::string kml_name(const std::string& base) { return base + ".kml"; }
std::string csv_name(const std::string& base) { return base + ".csv"; }

int convert_records(Session& s, const LogFileData& file, const std::string& base, uint8_t flags, bool* kml_made)
{
    if (file.status != 0)
        return file.status;
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    s.convert_statistic.total = static_cast<long>(area.count);

    std::vector<char> buffer(kConvertBufferSize);
    bool all_made = true;
    bool nmea_made = false;
    if (flags & (kConvertNmea | kConvertGpx | kConvertKml)) {
        OutputFile out(nmea_name(base), s.log);
        s.convert_statistic.no_fix = 0;
        s.convert_statistic.bad = 0;
        write_blocks(s, area, out, buffer, [](const SbpRecord* records, size_t n, char* to, bool) {
            return write_nmea_block(records, n, to);
        });
        nmea_made = out.close();
        all_made = nmea_made;
    }
    if (flags & kConvertPlt) {
        OutputFile out(plt_name(base), s.log);
        write_blocks(s, area, out, buffer, write_plt_block);
        all_made = out.close() && all_made;
    }
    bool kml = false;
    all_made = make_with_gpsbabel(s, base, nmea_made, flags, kml) && all_made;
    if (kml_made)
        *kml_made = kml;
    return all_made ? 0 : kConvertOutputMissing;
}

int convert_log_file(Session& s, uint8_t flags)
{
    FormState& f = s.form;
    const std::string input = f.Edit_StringGrid;
    int result = 1;
    if (!file_exists(input)) {
        s.ui().set_busy(false);
        s.ui().message_box(input + " not found!");
    } else {
        const InputName name = split_input_name(input);
        if (!has_sbp_extension(name.extension)) {
            s.ui().message_box("Wrong .SBP file Error");
            return 1;
        }
        s.ui().set_busy(true);
        s.log_line("converting...");
        // Read once for every output; the CSV is made meanwhile.
        const LogFileData file = read_log_file(input);
        if (!file.message.empty())
            s.log_line(file.message);
        std::optional<CsvOutput> csv;
        if ((flags & kConvertCsv) && file.status == 0)
            csv.emplace(s, file, csv_name(name.base));
        bool kml_made = false;
        const int status = f.CheckBox_split_sbp ? split_log_file(s.log, file, name.base, kSplitGapLimit)
                                                : convert_records(s, file, name.base, flags, &kml_made);
        if (status != 0 && status != kConvertOutputMissing) {
            s.ui().set_busy(false);
            s.ui().message_box(" Failed to generate KML file!");
        } else {
            bool all_made = status == 0;
            if (csv)
                all_made = csv->finish() && all_made;
            if (all_made)
                s.print_line(format("%s.*files generated", name.base.c_str()));
            // Only a KML made now is shown: one that GPSBabel did not make
            // has had its line (and an older one stays as it was).
            if (f.CheckBox_Google_Earth_View && kml_made) {
                std::error_code ec;
                const std::string kml = utf8_path(std::filesystem::absolute(native_path(kml_name(name.base)), ec));
                if (!s.ui().open_with_desktop(kml)) {
                    s.log_line(kml_name(name.base) + " could not be opened");
                    all_made = false;
                }
            }
            s.ui().set_busy(false);
            result = all_made ? 0 : 1;
        }
    }
    f.Label_convert_statistic = convert_statistic_text(s.convert_statistic);
    return result;
}

int convert_log(Session& s)
{
    FormState& f = s.form;
    if (f.CheckBox_Google_Earth_View)
        f.CheckBox_KML = true;
    const uint8_t flags = convert_flags(f);
    if (!file_exists(f.Edit_Filename)) {
        s.ui().message_box(f.Edit_Filename + " not exist!");
        return 1;
    }
    f.Edit_StringGrid = f.Edit_Filename;
    // GPSBabel is waited for with the window alive: a second click must not
    // start another conversion of the same files meanwhile.
    f.BitBtn_offline_convert_enabled = false;
    const int result = convert_log_file(s, flags);
    f.BitBtn_offline_convert_enabled = true;
    return result;
}

}  // namespace zr45
