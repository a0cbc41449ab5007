#pragma once
// The device's track store moved between the device and the PC as one 64 KB
// image (the download into "ZR45_TRK_64KB.bin", the erase of chosen tracks,
// the upload of "ZR45_TRK_64KB_X.BIN", the invalidation of track tags) and the
// image's conversion into per-track NMEA, GPX and KML files. The operations
// read the track panel's boxes from the form state and report through the
// session; each returns 0 when it was done and 1 when it failed.
#include "core/form_state.h"
#include "model/track_image.h"

#include <array>
#include <cstdint>
#include <string>

namespace zr45 {

class Session;

// The track panel's controls of each track: its check box and the box of its
// point count.
struct TrackControls {
    bool FormState::*check;
    std::string FormState::*points;
};
inline constexpr std::array<TrackControls, kTrackCount> track_controls = {{
    {&FormState::CheckBox_track1, &FormState::Edit_trk1},
    {&FormState::CheckBox_track2, &FormState::Edit_trk2},
    {&FormState::CheckBox_track3, &FormState::Edit_trk3},
    {&FormState::CheckBox_track4, &FormState::Edit_trk4},
}};

// Memory reads of the download, and their wait count.
constexpr uint16_t kTrackReadBlock = 4096;
constexpr uint16_t kTrackReadWait = 250;
// Memory writes of the upload: 240 bytes when the device has its extended
// buffer, 48 otherwise.
constexpr int kTrackWriteBlockExtended = 240;
constexpr int kTrackWriteBlock = 48;
constexpr int kTrackWriteAttempts = 4;
constexpr int kSectorEraseAttempts = 3;

// "TRKs Download": the image into "ZR45_TRK_64KB.bin", then its conversion.
int download_tracks(Session& s);
// "TRKs Delete": erases the checked tracks, then downloads the new image.
int erase_tracks(Session& s);
// "TRKs Upload": erases all four tracks and writes "ZR45_TRK_64KB_X.BIN".
int upload_tracks(Session& s);
// "TRK Tag Del": marks the checked tracks invalid; only the first three
// clicks of every 256 made with an open port act.
int invalidate_track_tags(Session& s);
// "TRK-->RMC": "ZR45_TRK_64KB.bin" to NMEA files, and to GPX and KML through GPSBabel.
int convert_tracks(Session& s);
// The hidden test button: the device's display name into "TRK.kml".
int name_test_kml(Session& s);

// Erases the four sectors of track index 0..3. 0 erased, 1 no port open,
// 3 a sector was not acknowledged (the rest are left as they are).
int erase_track(Session& s, int track);

}  // namespace zr45
