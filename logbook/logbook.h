#pragma once
// The logbook: the sessions of every log file a rider adds, kept in one
// SQLite file with their records byte for byte and their speed results, so
// that lists and personal bests span all of them. It keeps rides, not files:
// a session that is a copy of a kept one (same_ride) is kept once, in the
// better copy. The file is written in WAL mode, one transaction per added
// file; a file that is not a logbook, or is damaged, is never written to.
#include "analysis/log_sessions.h"
#include "logbook/same_ride.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zr45 {

// The layout of the file; an older file is brought up to it in place.
constexpr int kLogbookSchema = 3;
// The rules the stored results were computed by: results stored by an older
// analysis are computed again from the stored records when the logbook opens.
// 2: records filtered by HDOP, satellites and spikes judged in m/s^2.
// 3: a track without recorded speeds is measured along its positions.
constexpr int kAnalysisVersion = 3;
// A session with less than this from its first to its last usable record is not kept.
constexpr double kShortestSession = 60.0;  // seconds
// What PRAGMA application_id holds in a logbook ("ZR45").
constexpr int32_t kLogbookApplicationId = 0x5A523435;

// One stored speed result of a session.
struct KeptResult {
    std::string name;  // as named_results names it
    double speed = 0;  // m/s
    int64_t start_ms = 0;  // its first record's time, milliseconds after 2000 (UTC)
    double distance = 0;   // metres
    double duration = 0;   // seconds
};

struct KeptSession {
    int64_t id = 0;
    int32_t serial_number = 0;  // 0 for a file without a header or from another logger
    std::string device;         // the logger another logger's file names; empty for the device's own log
    std::string user_name;
    int64_t start_ms = 0;  // the first record with a valid date-time, milliseconds after 2000
    int64_t end_ms = 0;    // the last one
    size_t records = 0;    // all of them, left-out ones included
    bool speeds_recorded = true;  // false where the file recorded none: they come from positions
    double distance = 0;   // metres
    double duration = 0;   // seconds from the first to the last usable record
    std::string source;    // the file it came from
    int64_t added = 0;     // seconds after 1970
    std::vector<KeptResult> results;  // only those the session has
    std::vector<std::pair<std::string, size_t>> left_out;  // reason, count
    const KeptResult* result(const std::string& name) const;
    CopyQuality quality() const { return {device.empty(), speeds_recorded, records}; }
};

// A fast session of a result: none when no session has it.
struct PersonalBest {
    std::string name;
    const KeptSession* session = nullptr;
    double speed = 0;
    size_t rank = 0;  // 1 for the fastest, 2 for the next...; 0 for none
};
// For each speed result, in the order named_results gives (then any other
// name stored), its top fastest sessions, fastest first, the earlier session
// on a tie; one without a session for a result no session has.
std::vector<PersonalBest> personal_bests(const std::vector<KeptSession>& sessions, size_t top = 1);

enum class AddOutcome { Added, AlreadyKept, Updated, TooShort };
// "added", "already kept", "updated", "too short, not kept".
const char* add_outcome_text(AddOutcome outcome);

struct AddedSession {
    RecordSpan span;                  // its records in the file
    std::optional<int64_t> start_ms;  // its key's time, when a record has a valid date-time
    AddOutcome outcome = AddOutcome::Added;
    int64_t id = 0;  // the kept session (0 when too short)
    // Already kept: the kept copy of the ride; updated: the copy it replaced,
    // as it was (its id, logger, source and speeds).
    KeptSession copy_of;
};

// A log file's contents as they are added.
struct LogSource {
    std::string name;
    const uint8_t* header = nullptr;  // its 64-byte header, if it has one
    const uint8_t* records = nullptr;
    size_t count = 0;  // records, or points
    // Another logger's file: its points as read (records and header unused)
    // and the device it names.
    const GpsPoint* points = nullptr;
    std::string device;
};

// The user name and serial number written in a log file's 64-byte header;
// "" and 0 when the header does not hold them.
std::pair<std::string, int32_t> header_user_and_serial(const uint8_t* header);

class Logbook {
public:
    Logbook() = default;
    ~Logbook();
    Logbook(const Logbook&) = delete;
    Logbook& operator=(const Logbook&) = delete;

    // Opens the logbook, making the file and its folder when they are not
    // there, upgrading an older file and computing again results of an older
    // analysis. False when it cannot be used; error() says why.
    bool open(const std::string& path);
    // "Logbook <path>: <why>" of the last failure.
    const std::string& error() const { return error_; }
    // The sessions that open() removed as copies of a ride kept in a better
    // copy, bringing up a file from before the logbook kept rides.
    size_t folded() const { return folded_; }

    // Cuts the records into sessions and keeps them, all in one transaction:
    // on a failure nothing of the file is kept.
    bool add(const LogSource& source, std::vector<AddedSession>& added);
    // Every kept session, newest first.
    bool sessions(std::vector<KeptSession>& out);
    // A session's records and the header of the file it came from (empty
    // when it had none); found is false when no session has that id.
    // Empty records for a session of another logger's file.
    bool session_records(int64_t id, std::vector<uint8_t>& header, std::vector<uint8_t>& records, bool& found);
    // A session's points, as read from any kind of file.
    bool session_points(int64_t id, std::vector<GpsPoint>& points, bool& found);
    // What a session is known by besides its start: its id, serial number
    // and device (the rest of k is left alone); found as above.
    bool session_logger(int64_t id, KeptSession& k, bool& found);
    // Removes the sessions, all or none: when an id is not kept, nothing is
    // removed and missing names it.
    bool remove(const std::vector<int64_t>& ids, std::optional<int64_t>& missing);

private:
    bool fail(const std::string& why);
    bool fail_sqlite(int code);
    bool exec(const char* sql);
    bool open_file(const std::string& path);
    bool check_and_prepare();
    bool upgrade(int from);
    bool note_spans_and_speeds();
    bool fold_copies();
    bool analyse_again();
    bool store_results(int64_t id, std::vector<GpsPoint> points);
    // The best kept copy of a ride whose points these are; none when no kept
    // session is one.
    bool find_copy(const std::vector<GpsPoint>& points, int64_t start_ms, int64_t end_ms,
                   std::optional<KeptSession>& copy);
    bool delete_sessions(const std::vector<int64_t>& ids);
    bool rollback_and_fail();
    void close();

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string error_;
    size_t folded_ = 0;
    bool laying_out_ = false;  // this open made the layout of an empty file
};

}  // namespace zr45
