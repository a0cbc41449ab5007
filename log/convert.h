#pragma once
// The log conversion: a log file to NMEA, OziExplorer track (PLT) and CSV
// files, to GPX and KML through GPSBabel, or into pieces at gaps in time. The
// outputs are named after the input and go to the working folder.
#include "core/form_state.h"
#include "model/convert_statistic.h"
#include "model/sbp_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr45 {

// The output flags, set from the check boxes at each "Convert Log".
enum ConvertFlag : uint8_t {
    kConvertNmea = 0x01,  // GPX and KML are made from the NMEA file
    kConvertPlt = 0x02,
    kConvertGpx = 0x04,
    kConvertKml = 0x08,
    kConvertCsv = 0x10,
};
uint8_t convert_flags(const FormState& f);

// convert_records and split_log_file: the file was read, but an output could
// not be made (each such output has had its line "<name> not made: ...").
constexpr int kConvertOutputMissing = 3;

// Records per block of the writers, and the one buffer a block is written into.
constexpr size_t kConvertBlockRecords = 4096;
constexpr size_t kConvertBufferSize = kConvertBlockRecords * 180 + 256;

// The input's file name split into base name (no folder) and extension (with
// its dot, empty when there is none).
struct InputName {
    std::string base;
    std::string extension;
};
InputName split_input_name(const std::string& path);
// A log file's extension holds "sbp" or "SBP"; a name without one passes too.
bool has_sbp_extension(const std::string& extension);

// The names of the outputs of base name `base`.
std::string nmea_name(const std::string& base);  // base + ".NMEA"
std::string plt_name(const std::string& base);   // base + ".plt"
std::string gpx_name(const std::string& base);   // base + ".gpx"
std::string kml_name(const std::string& base);   // base + ".kml"
std::string csv_name(const std::string& base);   // base + ".csv"


class Session;

// The track filter given to GPSBabel when "Split Log" is checked: a new track
// after an hour without points, titled with its start time.
constexpr const char* kGpsbabelTrackFilter = "track,split=1h,title=ZR45LOG#%c";

// Writes the NMEA and PLT files of a log file read and has GPSBabel make the
// GPX and KML, as the flags say. Returns 0; the read status 140 or 2 (nothing
// written); or kConvertOutputMissing. `kml_made`, when given, tells whether
// the KML was made.
int convert_records(Session& s, const LogFileData& file, const std::string& base, uint8_t flags,
                    bool* kml_made = nullptr);

// The conversion of the file named in Edit_StringGrid, with these flags; 0 when
// every chosen output was made, 1 otherwise.
int convert_log_file(Session& s, uint8_t flags);

// "Convert Log": reads the boxes, then converts the file named in
// Edit_Filename. 0 when every chosen output was made, 1 when anything failed.
int convert_log(Session& s);

}  // namespace zr45
