#pragma once
// The track image: the first 64 KB of the device's memory, where it keeps four
// recorded tracks of 16-byte points, and the NMEA sentences of those points.
// Everything here is a pure function of the image's bytes.
#include "model/identity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr45 {

constexpr size_t kTrackImageSize = 65536;
constexpr int kTrackCount = 4;
constexpr uint32_t kTrackAreaSize = 0x4000;   // each track's area: four erase sectors
constexpr uint32_t kTrackSectorSize = 0x1000;
constexpr size_t kTrackPointSize = 16;
// The points of an area that are read; its last 384 bytes are never interpreted.
constexpr int kTrackPointsMax = 1000;

// The downloaded image, and the image the upload sends (both in the working folder).
constexpr const char* kTrackImageFile = "ZR45_TRK_64KB.bin";
constexpr const char* kTrackUploadFile = "ZR45_TRK_64KB_X.BIN";

// A byte-for-byte copy of device memory 0x0000..0xFFFF; track t (0..3) starts
// at t * 0x4000.
using TrackImage = std::array<uint8_t, kTrackImageSize>;

struct TrackPoint {
    uint32_t datetime = 0;   // packed as in the log (decode_sbp_time); 0 or 0xFFFFFFFF ends a track
    int32_t latitude = 0;    // 1e-7 degree, north positive
    int32_t longitude = 0;   // 1e-7 degree, east positive
    uint16_t altitude = 0;   // metres + 1000
    uint8_t course = 0;      // whole degrees
    uint8_t speed = 0;       // km/h
};

TrackPoint decode_track_point(const uint8_t* bytes);
void encode_track_point(const TrackPoint& p, uint8_t* bytes);

// The points of track t (0..3): from the start of its area up to the first
// whose datetime is 0 or 0xFFFFFFFF, at most kTrackPointsMax.
std::vector<TrackPoint> track_points(const TrackImage& image, int track);

// The GGA then the RMC sentence of one point, each closed by its checksum and CR LF.
std::string track_point_sentences(const TrackPoint& p);
// The sentences of the points in order: a track's NMEA file.
std::string track_nmea(const std::vector<TrackPoint>& points);

// "TRK%d_%s.NMEA" of the track index and the time of the run (hhmmss).
std::string track_nmea_name(int track, const std::string& time);
// The user name, "_" and the serial number in nine digits: the device's name in
// the track files.
std::string device_display_name(const DeviceIdentity& identity);
// The device's display name, "_TRK_" and the track index.
std::string track_display_name(const DeviceIdentity& identity, int track);

// A track image file read whole. Not more than one byte past the image size
// is ever read, so a wrong file of any size costs nothing.
struct TrackFile {
    enum class Status { Read, Unreadable, WrongSize };
    Status status = Status::Unreadable;  // Unreadable: cannot be opened, or empty
    std::unique_ptr<TrackImage> image;   // when Read
};
TrackFile read_track_file(const std::string& path);

}  // namespace zr45
