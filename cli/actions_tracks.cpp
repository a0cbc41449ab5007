// The track store actions: download, erase, upload and tag invalidation of
// the device's four tracks, and the conversion of the downloaded image.
#include "cli/cli.h"

#include "content/tracks.h"
#include "core/form_state.h"

#include <array>

namespace zr45::cli {

namespace {

// Index 0 to 3 holds the box for track 1 to 4; check_tracks relies on this order.
const std::array<bool FormState::*, 4> kTrackBoxes = {&FormState::CheckBox_track1, &FormState::CheckBox_track2,
                                                      &FormState::CheckBox_track3, &FormState::CheckBox_track4};

// The check for actions that take no words at all.
std::function<std::string(const std::vector<std::string>&)> none(const std::string& name)
{
    return [name](const std::vector<std::string>& args) { return no_arguments(name, args); };
}

// Track numbers 1 to 4.
std::function<std::string(const std::vector<std::string>&)> track_numbers(const std::string& name)
{
    // Each word must be a single digit from 1 to 4, so "0", "5" and "12" are rejected. Repeats and
    // an empty list pass.
    return [name](const std::vector<std::string>& args) {
        for (const std::string& a : args)
            if (a.size() != 1 || a[0] < '1' || a[0] > '4')
                return name + ": not a track number (1-4): " + a;
        return std::string();
    };
}

// Checks the boxes of the tracks named; none named: all four.
void check_tracks(FormState& f, const std::vector<std::string>& args)
{
    // Every box is set to true when no track is named and to false otherwise, so only the named
    // tracks end up ticked. For example, "tracks-erase 2 4" leaves boxes 2 and 4 ticked.
    for (size_t t = 0; t < kTrackBoxes.size(); ++t)
        f.*kTrackBoxes[t] = args.empty();
    for (const std::string& a : args)
        f.*kTrackBoxes[static_cast<size_t>(a[0] - '1')] = true;
}

// Folds every non-zero status into 1, the failure value that Action::run promises.
int result(int status) { return status == 0 ? 0 : 1; }

const Registrar download_action({"tracks-download", "",
                                 "download the device's four tracks into ZR45_TRK_64KB.bin, then convert them as "
                                 "tracks-convert does",
                                 70, true, none("tracks-download"),
                                 [](CliSession& s, const auto&) { return result(download_tracks(s)); }});

const Registrar erase_action({"tracks-erase", "[N ...]",
                              "erase tracks N (1-4; none named: all four), then download the tracks again", 71, true,
                              track_numbers("tracks-erase"), [](CliSession& s, const std::vector<std::string>& args) {
                                  check_tracks(s.form, args);
                                  return result(erase_tracks(s));
                              }});

const Registrar upload_action({"tracks-upload", "",
                               "erase the four tracks and write ZR45_TRK_64KB_X.BIN (65,536 bytes) in their place", 72,
                               true, none("tracks-upload"),
                               [](CliSession& s, const auto&) { return result(upload_tracks(s)); }});

const Registrar invalidate_action({"tracks-invalidate", "[N ...]",
                                   "mark tracks N (1-4; none named: all four) invalid; in one run only the first "
                                   "three tracks-invalidate act",
                                   73, true, track_numbers("tracks-invalidate"),
                                   [](CliSession& s, const std::vector<std::string>& args) {
                                       check_tracks(s.form, args);
                                       return result(invalidate_track_tags(s));
                                   }});

// talks_to_device is false, so run never connects for this action, even with --port.
const Registrar convert_action({"tracks-convert", "",
                                "ZR45_TRK_64KB.bin to TRKn_HHMMSS.NMEA per track, and GPX and KML through GPSBabel "
                                "(no device needed)",
                                74, false, none("tracks-convert"),
                                [](CliSession& s, const auto&) { return result(convert_tracks(s)); }});

}  // namespace

}  // namespace zr45::cli
