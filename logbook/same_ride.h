#pragma once
// Whether two sessions are copies of one ride, and which copy is the better
// one. A ride reaches the logbook in many files: the device's log, its NMEA,
// GPX or FIT conversions, a GPX the logbook wrote itself. Their clocks and
// positions agree but for rounding, their devices and first records need not
// (a converter names itself, drops the records before the fix, or the
// download was cut off). Two riders out at the same time are never one ride:
// their positions part.
#include "model/gps_point.h"

#include <cstddef>
#include <cstdint>

namespace zr45 {

// The two time spans overlap for more than this share of the shorter one.
constexpr double kSameRideOverlap = 0.5;
// At the times both copies have a position (up to kSameRideSamples of them
// spread over the overlap, at least kSameRideLeastSamples), at least
// kSameRideShare of the positions lie within kSameRideMetres of each other:
// a converter's rounding moves a position by centimetres, a second's shift
// in time by a rider's speed; two riders side by side part within minutes.
constexpr double kSameRideMetres = 50;
constexpr double kSameRideShare = 0.8;
constexpr size_t kSameRideSamples = 100;
constexpr size_t kSameRideLeastSamples = 10;

// Whether the time spans [a_start, a_end] and [b_start, b_end] (ms) overlap
// for most of the shorter one.
bool spans_mostly_overlap(int64_t a_start, int64_t a_end, int64_t b_start, int64_t b_end);

// Whether the points of two sessions are one ride: their spans mostly
// overlap and their positions agree at the same times.
bool same_ride(const GpsPoint* a, size_t a_count, const GpsPoint* b, size_t b_count);

// How good a copy of a ride is: the device's own log over a file with
// recorded speeds over one whose speeds come from positions; among equals,
// the one with more records.
struct CopyQuality {
    bool own_log = false;
    bool speeds_recorded = false;
    size_t records = 0;
};
// Whether a is better than b (an equal copy is not).
bool better_copy(const CopyQuality& a, const CopyQuality& b);

}  // namespace zr45
