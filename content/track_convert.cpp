// The downloaded track image to one NMEA file per track, GPX and KML made from
// each by GPSBabel, and the track's display name put into its KML.
#include "connection/identity.h"
#include "content/kml_name.h"
#include "content/tracks.h"
#include "core/session.h"
#include "log/gpsbabel.h"
#include "log/output_file.h"
#include "model/text.h"
#include "model/track_image.h"

namespace zr45 {

namespace {

constexpr const char* kTrackKmlFormat = "kml,lines=1,points=0,line_width=4,line_color=A000A000,floating=0";

std::string& point_count_edit(FormState& f, int track)
{
    return f.*track_controls[static_cast<size_t>(track)].points;
}

// GPSBabel reads the NMEA file as tracks and writes `format` to `output`;
// the output made gets its line.
GpsbabelRun track_run(const std::string& nmea, const char* format, const std::string& output)
{
    return {{"-t", "-i", "nmea", "-f", file_argument(nmea)}, {}, format, output, "--> " + output + " created ", {}};
}

// The files of one track; false when one of them was not made.
bool convert_track(Session& s, const TrackImage& image, int track, const std::string& time)
{
    const std::string nmea = track_nmea_name(track, time);
    OutputFile out(nmea, s.log);
    const std::vector<TrackPoint> points = track_points(image, track);
    const std::string text = track_nmea(points);
    out.write(text.data(), text.size());
    if (!out.close())
        return false;  // reported; the track's count stays as it was
    point_count_edit(s.form, track) = std::to_string(points.size());
    if (points.empty())
        return true;  // the empty file is kept; there is nothing to convert
    s.print_line("--> " + nmea + " created.");
    const std::string gpx = nmea + ".gpx";
    const std::string kml = nmea + ".kml";
    const std::vector<bool> made = run_gpsbabel(s, {track_run(nmea, "gpx", gpx), track_run(nmea, kTrackKmlFormat, kml)});
    return made[0] && made[1] && write_kml_name(s, kml, track_display_name(s.device.identity, track));
}

}  // namespace

int convert_tracks(Session& s)
{
    FrontEnd& fe = s.ui();
    const TrackFile file = read_track_file(kTrackImageFile);
    if (file.status == TrackFile::Status::Unreadable) {
        fe.message_box("Import trk file(64K bin) failed!");
        return 1;
    }
    if (file.status == TrackFile::Status::WrongSize) {
        fe.message_box("Import trk file(64K bin) file size error!");
        return 1;
    }
    const std::string time = time_text(s);
    fe.set_busy(true);
    bool all_made = true;
    for (int t = 0; t < kTrackCount; ++t)
        all_made = convert_track(s, *file.image, t, time) && all_made;
    fe.set_busy(false);
    // Outputs that were not made have had their lines; the run is not called complete.
    if (!all_made)
        return 1;
    s.log_line("TRK To RMC/GPX/KML conversion completed.");
    return 0;
}

int name_test_kml(Session& s)
{
    const std::string name = device_display_name(s.device.identity);
    const std::string kml = "TRK.kml";
    s.ui().message_box("sed_kml_gpsname.bat " + name + " " + kml);
    return write_kml_name(s, kml, name) ? 0 : 1;
}

}  // namespace zr45
