/*
 * Keeps ridden sessions in an SQLite file. Opening checks the file's application id and layout
 * version, lays out or upgrades the schema inside one immediate transaction, switches to WAL, and
 * analyses again each session whose stored analysis is older than kAnalysisVersion. Adding a log
 * cuts its points into sessions and drops those too short. For each remaining session it looks for
 * a kept copy of the same ride by time span and same_ride, then inserts it, replaces the copy or
 * leaves it. Each kept session has a sessions row, a records row holding raw record bytes or
 * encoded points, and rows in results and left_out written by store_results. Failures set error_
 * through fail or fail_sqlite, and writes inside a transaction end through rollback_and_fail.
 */
#include "logbook/logbook.h"

#include "analysis/results_table.h"
#include "analysis/speed_results.h"
#include "host/path.h"
#include "model/text.h"
#include "tracks/track_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

namespace zr45 {

namespace {

// How long a write waits for another program's transaction to end.
constexpr int kBusyTimeoutMs = 30000;

// The layout a logbook had before the schema carried results (version 0);
// every new file starts from it and goes up the steps below.
constexpr const char* kSchemaVersion0 =
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, user_name TEXT NOT NULL,"
    " start_ms INTEGER NOT NULL, record_count INTEGER NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL,"
    " UNIQUE(serial, start_ms));"
    "CREATE TABLE records(session INTEGER PRIMARY KEY, header BLOB, bytes BLOB NOT NULL);";

// Step k brings a file of version k to version k + 1.
constexpr const char* kUpgrades[] = {
    // 1: the speed results, a row per result and per left-out reason, so a
    // new result or reason needs no new column; the analysis that made them.
    "ALTER TABLE sessions ADD COLUMN analysis INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE sessions ADD COLUMN distance REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE sessions ADD COLUMN duration REAL NOT NULL DEFAULT 0;"
    "CREATE TABLE results(session INTEGER NOT NULL, name TEXT NOT NULL, speed REAL NOT NULL,"
    " start_ms INTEGER NOT NULL, distance REAL NOT NULL, duration REAL NOT NULL, first_record INTEGER NOT NULL,"
    " PRIMARY KEY(session, name)) WITHOUT ROWID;"
    "CREATE TABLE left_out(session INTEGER NOT NULL, reason TEXT NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(session, reason)) WITHOUT ROWID;",
    // 2: sessions of other loggers' files, known by the device the file
    // names as well: their points are kept as they were read.
    "CREATE TABLE sessions_2(id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, user_name TEXT NOT NULL,"
    " start_ms INTEGER NOT NULL, record_count INTEGER NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL,"
    " analysis INTEGER NOT NULL DEFAULT 0, distance REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0,"
    " device TEXT NOT NULL DEFAULT '', UNIQUE(serial, device, start_ms));"
    "INSERT INTO sessions_2(id, serial, user_name, start_ms, record_count, source, added, analysis, distance,"
    " duration) SELECT id, serial, user_name, start_ms, record_count, source, added, analysis, distance, duration"
    " FROM sessions;"
    "DROP TABLE sessions;"
    "ALTER TABLE sessions_2 RENAME TO sessions;"
    "ALTER TABLE records ADD COLUMN points BLOB;",
    // 3: rides, not files: a session is no longer known by its logger and
    // start (two rides may share both), but by its time span and positions,
    // found through an index on the span; where its speeds come from. The
    // spans and speeds are filled in, and the copies folded, after this step.
    "CREATE TABLE sessions_3(id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, user_name TEXT NOT NULL,"
    " start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL DEFAULT 0, record_count INTEGER NOT NULL,"
    " source TEXT NOT NULL, added INTEGER NOT NULL, analysis INTEGER NOT NULL DEFAULT 0,"
    " distance REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0, device TEXT NOT NULL DEFAULT '',"
    " speeds INTEGER NOT NULL DEFAULT 1);"
    "INSERT INTO sessions_3(id, serial, user_name, start_ms, record_count, source, added, analysis, distance,"
    " duration, device) SELECT id, serial, user_name, start_ms, record_count, source, added, analysis, distance,"
    " duration, device FROM sessions;"
    "DROP TABLE sessions;"
    "ALTER TABLE sessions_3 RENAME TO sessions;"
    "CREATE INDEX sessions_start ON sessions(start_ms);"
    "CREATE INDEX sessions_length ON sessions(end_ms - start_ms);",
};
// upgrade runs kUpgrades[v] for every v below kLogbookSchema, so the schema version equals the
// number of steps, three here.
static_assert(std::size(kUpgrades) == kLogbookSchema, "one upgrade step per schema version");

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves its code in code_, so ok() is false, every later bind, step and run
    // is skipped, and code() reports the prepare's error.
    Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_ROW and SQLITE_DONE count as no error because step and run keep their results in the
    // same field.
    bool ok() const { return code_ == SQLITE_OK || code_ == SQLITE_ROW || code_ == SQLITE_DONE; }
    int code() const { return code_; }
    Statement& bind(int i, int64_t v) { return note(sqlite3_bind_int64(stmt_, i, v)); }
    Statement& bind(int i, double v) { return note(sqlite3_bind_double(stmt_, i, v)); }
    Statement& bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so v may go before the statement runs.
        return note(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // A null blob for nullptr.
    Statement& bind_blob(int i, const uint8_t* data, size_t n)
    {
        // SQLITE_STATIC does not copy, so data must stay as it is until the statement has run. A
        // non-null pointer with n of 0 binds an empty blob, not NULL.
        return note(data ? sqlite3_bind_blob64(stmt_, i, data, n, SQLITE_STATIC) : sqlite3_bind_null(stmt_, i));
    }
    // True while a row is there; ok() tells a finished walk from an error.
    bool step()
    {
        // After an error the statement is not stepped again, so the first failure's code stays.
        if (!ok())
            return false;
        code_ = sqlite3_step(stmt_);
        return code_ == SQLITE_ROW;
    }
    // Runs a statement that returns no row.
    bool run()
    {
        step();
        // A run leaves code_ at SQLITE_DONE; reset must come before the statement runs again.
        return code_ == SQLITE_DONE;
    }
    void reset()
    {
        // sqlite3_reset keeps the bound values. code_ goes back to SQLITE_OK, which drops any
        // earlier failure and lets the statement serve the next row.
        sqlite3_reset(stmt_);
        code_ = SQLITE_OK;
    }
    int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    sqlite3_stmt* handle() const { return stmt_; }
    double real(int c) const { return sqlite3_column_double(stmt_, c); }
    std::string text(int c) const
    {
        const unsigned char* t = sqlite3_column_text(stmt_, c);
        // A NULL column gives an empty string; the byte count keeps any zero bytes inside the
        // text.
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, c)))
                 : std::string();
    }
    std::vector<uint8_t> blob(int c) const
    {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, c));
        // A NULL or zero-length blob gives an empty vector.
        return b ? std::vector<uint8_t>(b, b + sqlite3_column_bytes(stmt_, c)) : std::vector<uint8_t>();
    }

private:
    Statement& note(int code)
    {
        // Only the first failing code is kept: a later bind after a failure does not hide it.
        if (ok())
            code_ = code;
        return *this;
    }
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_OK;
};

// What the file says of itself: whose it is, its layout, whether it holds anything.
struct FileMarks {
    int64_t application_id = 0;
    int64_t version = 0;
    // The number of rows in sqlite_master, which is 0 for a database with no table, index or other
    // object.
    int64_t objects = 0;
};

// Reads the three marks in turn; the first query that gives no row returns its code, and otherwise
// the result is SQLITE_OK.
int read_marks(sqlite3* db, FileMarks& marks)
{
    Statement a(db, "PRAGMA application_id");
    if (!a.step())
        return a.code();
    marks.application_id = a.integer(0);
    Statement v(db, "PRAGMA user_version");
    if (!v.step())
        return v.code();
    marks.version = v.integer(0);
    Statement o(db, "SELECT count(*) FROM sqlite_master");
    if (!o.step())
        return o.code();
    marks.objects = o.integer(0);
    return SQLITE_OK;
}

// What a kept copy of a ride is judged and named by, and its row as a session.
constexpr const char* kCopyColumns =
    "SELECT id, serial, device, start_ms, end_ms, record_count, source, speeds FROM sessions";
// Reads the columns in the order of kCopyColumns, so the two must change together.
KeptSession copy_row(const Statement& q)
{
    KeptSession k;
    k.id = q.integer(0);
    k.serial_number = static_cast<int32_t>(q.integer(1));
    k.device = q.text(2);
    k.start_ms = q.integer(3);
    k.end_ms = q.integer(4);
    k.records = static_cast<size_t>(q.integer(5));
    k.source = q.text(6);
    k.speeds_recorded = q.integer(7) != 0;
    return k;
}

// bytes must hold count records of kSbpRecordSize bytes each.
std::vector<SbpRecord> decode_records(const uint8_t* bytes, size_t count)
{
    std::vector<SbpRecord> records(count);
    for (size_t i = 0; i < count; ++i)
        records[i] = decode_sbp_record(bytes + i * kSbpRecordSize);
    return records;
}

}  // namespace

// The first result of that name, or nullptr when the session has none.
const KeptResult* KeptSession::result(const std::string& name) const
{
    for (const KeptResult& r : results)
        if (r.name == name)
            return &r;
    return nullptr;
}

std::vector<PersonalBest> personal_bests(const std::vector<KeptSession>& sessions, size_t top)
{
    // Names start with those that named_results gives for an empty SpeedResults, in its order;
    // names found only in kept results follow in the order they are met.
    std::vector<std::string> names;
    for (const NamedResult& r : named_results(SpeedResults{}))
        names.push_back(r.name);
    std::vector<PersonalBest> all;
    for (const KeptSession& s : sessions) {
        for (const KeptResult& r : s.results) {
            if (std::find(names.begin(), names.end(), r.name) == names.end())
                names.push_back(r.name);
            all.push_back({r.name, &s, r.speed, 0});
        }
    }
    // Fastest first; among equal speeds the session that started earlier comes first, and the
    // stable sort keeps input order beyond that.
    std::stable_sort(all.begin(), all.end(), [](const PersonalBest& a, const PersonalBest& b) {
        return a.speed > b.speed || (a.speed == b.speed && a.session->start_ms < b.session->start_ms);
    });
    std::vector<PersonalBest> bests;
    // Each name gets up to top entries, ranked from 1: with top 2 and kept speeds 30, 32 and 31
    // for one name, 32 gets rank 1 and 31 rank 2. A name with no kept result, or any name when top
    // is 0, gets one entry with no session and rank 0. Entries point into sessions, which must
    // outlive them.
    for (const std::string& name : names) {
        size_t rank = 0;
        for (const PersonalBest& b : all) {
            if (b.name == name && rank < top) {
                bests.push_back(b);
                bests.back().rank = ++rank;
            }
        }
        if (rank == 0)
            bests.push_back({name, nullptr, 0, 0});
    }
    return bests;
}

const char* add_outcome_text(AddOutcome outcome)
{
    switch (outcome) {
    case AddOutcome::Added: return "added";
    case AddOutcome::AlreadyKept: return "already kept";
    case AddOutcome::Updated: return "updated";
    case AddOutcome::TooShort: return "too short, not kept";
    }
    // Reached only for a value outside the enum's four.
    return "";
}

std::pair<std::string, int32_t> header_user_and_serial(const uint8_t* header)
{
    // A header that fails full_header_test gives no user and serial 0.
    if (!header || !full_header_test(header, kSbpHeaderSize))
        return {"", 0};
    // The frame's length counts its id byte; the text follows the id.
    const size_t length = (size_t{header[4]} << 8 | header[5]);
    // A length of 0 gives no text, and the text is cut at kHeaderTextMax.
    const size_t n = std::min(length > 0 ? length - 1 : 0, kHeaderTextMax);
    const std::string text(reinterpret_cast<const char*>(header + 7), n);
    const size_t first = text.find(',');
    if (first == std::string::npos)
        return {"", 0};
    // The user is the text before the first comma and the serial is the field after it.
    // "rider,1234,x" gives ("rider", 1234), "rider,12a" gives ("rider", 0), and text without a
    // comma gives ("", 0).
    const size_t second = text.find(',', first + 1);
    const std::string serial = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    char* end = nullptr;
    const long long value = std::strtoll(serial.c_str(), &end, 10);
    if (serial.empty() || *end != '\0')
        return {text.substr(0, first), 0};
    return {text.substr(0, first), static_cast<int32_t>(value)};
}

Logbook::~Logbook() { close(); }

void Logbook::close()
{
    // sqlite3_close_v2 on a null handle does nothing, so close may run again, as it does from the
    // destructor and from open.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Logbook::fail(const std::string& why)
{
    // Returns false so that callers can end with return fail(...).
    error_ = format("Logbook %s: %s", path_.c_str(), why.c_str());
    return false;
}

bool Logbook::fail_sqlite(int code)
{
    // The connection's message is used when there is one. The code is masked to its primary result
    // so that extended codes fall into the same groups.
    const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return fail(format("damaged (%s)", detail));
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_FULL: return fail(format("cannot be written (%s)", detail));
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return fail(format("still in use by another program (%s)", detail));
    default: return fail(detail);
    }
}

bool Logbook::exec(const char* sql)
{
    // sqlite3_exec runs every statement in the string, and the schema and upgrade strings hold
    // several each.
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || fail_sqlite(code);
}

bool Logbook::rollback_and_fail()
{
    // The failure's text first: the rollback's own outcome says nothing new.
    const std::string why = error_;
    // The outcome of ROLLBACK is ignored; the method always returns false, so a failing path can
    // end with it.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    error_ = why;
    return false;
}

bool Logbook::open(const std::string& path)
{
    // Any earlier connection and its state go first, so a Logbook can be opened again.
    close();
    path_ = path;
    error_.clear();
    folded_ = 0;
    laying_out_ = false;
    namespace fs = std::filesystem;
    // What this open makes, the file and the folders above it that are not
    // there, goes again when the logbook cannot be made whole (a full disk).
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    // made_folder ends as the highest missing folder: for a/b/c/log.db with only a present, it is
    // a/b.
    fs::path made_folder;
    for (fs::path f = fs::path(path).parent_path(); !f.empty() && !fs::exists(fs::symlink_status(f, ec));
         f = f.parent_path())
        made_folder = f;
    if (open_file(path))
        return true;
    close();
    // A file still empty, or one this open began to lay out, is no other
    // program's: one made in the meantime would hold its layout.
    if (!existed && (laying_out_ || (fs::file_size(path, ec) == 0 && !ec))) {
        // The file goes, along with any journal, WAL and shared-memory files beside it.
        for (const char* end : {"", "-journal", "-wal", "-shm"})
            fs::remove(path + end, ec);
        // Folders go from the nearest one upward. The walk stops at the first folder that cannot
        // be removed, such as one still holding files, or on reaching made_folder.
        for (fs::path f = fs::path(path).parent_path(); !made_folder.empty(); f = f.parent_path())
            if (!fs::remove(f, ec) || f == made_folder)
                break;
    }
    return false;
}

bool Logbook::open_file(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path folder = native_path(path).parent_path();
    std::error_code ec;
    // create_directories returns false without an error when the folder appeared meanwhile, so
    // only a set ec counts as a failure.
    if (!folder.empty() && !fs::is_directory(folder, ec) && !fs::create_directories(folder, ec) && ec)
        return fail(format("cannot make its folder %s (%s)", utf8_path(folder).c_str(), ec.message().c_str()));
    const fs::file_status st = fs::status(native_path(path), ec);
    const bool exists = fs::exists(st);
    if (exists && !fs::is_regular_file(st))
        return fail("not a file");

    // A new or empty file skips this look, because check_and_prepare lays it out.
    if (exists && fs::file_size(native_path(path), ec) > 0 && !ec) {
        // A first look through a read-only connection, which cannot change
        // another program's file whatever state it is in.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return fail_sqlite(sqlite3_errcode(db_)), close(), false;
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        FileMarks marks;
        if (const int code = read_marks(db_, marks); code != SQLITE_OK)
            return fail_sqlite(code), close(), false;
        // Any non-empty file without this program's application id is refused before a writing
        // connection is opened.
        if (marks.application_id != kLogbookApplicationId)
            return close(), fail(marks.objects ? "not a logbook (another program's SQLite file)"
                                               : "not a logbook (an SQLite file of another program)");
        close();
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail_sqlite(sqlite3_errcode(db_)), close(), false;
    // SQLite may open a file it cannot write as read-only even when asked for READWRITE; such a
    // logbook is refused here.
    if (sqlite3_db_readonly(db_, "main") == 1)
        return fail(format("cannot be written (%s)", std::strerror(EACCES))), close(), false;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // On failure the connection closes, so db_ is null and error_ holds the reason.
    if (!check_and_prepare())
        return close(), false;
    return true;
}

bool Logbook::check_and_prepare()
{
    // Looked at again inside the write lock: another program may have made
    // the file since the first look.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    FileMarks marks;
    if (const int code = read_marks(db_, marks); code != SQLITE_OK)
        return fail_sqlite(code), rollback_and_fail();
    // A database with no id and no objects is new. laying_out_ is set before anything is written,
    // so open can remove the file if a later step fails.
    if (marks.application_id == 0 && marks.objects == 0) {
        laying_out_ = true;
        if (!exec(format("PRAGMA application_id = %d", kLogbookApplicationId).c_str()) || !exec(kSchemaVersion0))
            return rollback_and_fail();
        // A new file starts at the version-0 layout and climbs every upgrade step.
        marks.version = 0;
    } else if (marks.application_id != kLogbookApplicationId) {
        fail("not a logbook (another program's SQLite file)");
        return rollback_and_fail();
    } else if (marks.version > kLogbookSchema) {
        fail(format("made by a newer version of this program (layout %lld)", static_cast<long long>(marks.version)));
        return rollback_and_fail();
    }
    // Upgrading runs inside the same transaction, so a failed step leaves the file at its old
    // version.
    if (marks.version < kLogbookSchema && !upgrade(static_cast<int>(marks.version)))
        return rollback_and_fail();
    if (!exec("COMMIT"))
        return rollback_and_fail();
    // WAL: readers never wait for a writer, and a killed writer leaves the
    // file as it was before its transaction.
    std::string journal;
    {
        // The journal mode is read and set only after COMMIT, outside any transaction.
        Statement mode(db_, "PRAGMA journal_mode");
        if (!mode.step())
            return fail_sqlite(mode.code());
        journal = mode.text(0);
    }
    if (journal != "wal" && !exec("PRAGMA journal_mode = WAL"))
        return false;
    // analyse_again runs its own transaction, and its failure fails the open.
    return exec("PRAGMA synchronous = NORMAL") && analyse_again();
}

bool Logbook::upgrade(int from)
{
    // A file of version 1 runs steps 1 and 2 and reaches version 3.
    for (int v = from; v < kLogbookSchema; ++v)
        if (!exec(kUpgrades[v]))
            return false;
    // Filling spans and speeds and folding copies need the columns and indexes of the last step,
    // so they run after all the steps, for a new empty file as well.
    if (from < 3 && (!note_spans_and_speeds() || !fold_copies()))
        return false;
    // The version is written last, inside the caller's transaction.
    return exec(format("PRAGMA user_version = %d", kLogbookSchema).c_str());
}

bool Logbook::note_spans_and_speeds()
{
    std::vector<int64_t> ids;
    {
        Statement q(db_, "SELECT id FROM sessions");
        while (q.step())
            ids.push_back(q.integer(0));
        if (!q.ok())
            return fail_sqlite(q.code());
    }
    Statement set(db_, "UPDATE sessions SET end_ms = coalesce(?, start_ms), speeds = ? WHERE id = ?");
    for (int64_t id : ids) {
        std::vector<GpsPoint> points;
        bool found = false;
        if (!session_points(id, points, found))
            return false;
        // coalesce sets end_ms to start_ms when the bound end is NULL; speeds becomes 1 when any
        // point's speed is not NaN.
        const std::optional<int64_t> end = last_valid_time(points.data(), points.size());
        const bool recorded = std::any_of(points.begin(), points.end(), [](const GpsPoint& p) { return !std::isnan(p.speed); });
        set.reset();
        if (end)
            set.bind(1, *end);
        if (!set.bind(2, int64_t{recorded}).bind(3, id).run())
            return fail_sqlite(set.code());
    }
    return true;
}

bool Logbook::fold_copies()
{
    std::vector<KeptSession> all;
    {
        // Sessions come in order of start, then id, so each one is compared with every earlier one
        // that might be its copy.
        Statement q(db_, (std::string(kCopyColumns) + " ORDER BY start_ms, id").c_str());
        while (q.step())
            all.push_back(copy_row(q));
        if (!q.ok())
            return fail_sqlite(q.code());
    }
    // In order of start: each session against the kept ones whose span
    // reaches it; the better copy of a ride stays.
    std::vector<const KeptSession*> kept;
    std::vector<int64_t> gone;
    for (const KeptSession& k : all) {
        // A kept session that ends before this start cannot meet this session or any later one,
        // because later ones start no earlier.
        std::erase_if(kept, [&](const KeptSession* c) { return c->end_ms < k.start_ms; });
        std::vector<GpsPoint> points, other;
        bool found = false;
        if (!session_points(k.id, points, found))
            return false;
        auto copy = kept.end();
        // Among the kept sessions that are the same ride, the best by better_copy is the one
        // compared with.
        for (auto c = kept.begin(); c != kept.end(); ++c) {
            if (!session_points((*c)->id, other, found))
                return false;
            if (same_ride(points.data(), points.size(), other.data(), other.size()) &&
                (copy == kept.end() || better_copy((*c)->quality(), (*copy)->quality())))
                copy = c;
        }
        // With no copy, this session stays. If it is better than the copy, the copy goes and this
        // session takes its place among the kept. Otherwise this session goes. kept points into
        // all, which is not changed after it is read.
        if (copy == kept.end()) {
            kept.push_back(&k);
        } else if (better_copy(k.quality(), (*copy)->quality())) {
            gone.push_back((*copy)->id);
            *copy = &k;
        } else {
            gone.push_back(k.id);
        }
    }
    folded_ = gone.size();
    // The deletes run inside the upgrade's transaction; folded_ tells how many sessions went.
    return delete_sessions(gone);
}

bool Logbook::delete_sessions(const std::vector<int64_t>& ids)
{
    // A session's results, left_out and records rows go before its sessions row. Each statement is
    // reused across the ids, and an id with no rows deletes nothing.
    for (const char* sql : {"DELETE FROM results WHERE session = ?", "DELETE FROM left_out WHERE session = ?",
                            "DELETE FROM records WHERE session = ?", "DELETE FROM sessions WHERE id = ?"}) {
        Statement del(db_, sql);
        for (int64_t id : ids) {
            del.reset();
            if (!del.bind(1, id).run())
                return fail_sqlite(del.code());
        }
    }
    return true;
}

bool Logbook::find_copy(const std::vector<GpsPoint>& points, int64_t start_ms, int64_t end_ms,
                        std::optional<KeptSession>& copy)
{
    copy.reset();
    // Only the sessions whose span meets this one's: those that start no
    // earlier than the longest kept span before its start, through the index.
    int64_t longest = 0;
    {
        // On an empty table max is NULL, which reads as 0.
        Statement q(db_, "SELECT max(end_ms - start_ms) FROM sessions");
        if (q.step())
            longest = q.integer(0);
        if (!q.ok())
            return fail_sqlite(q.code());
    }
    std::vector<KeptSession> met;
    {
        // A session that meets [start_ms, end_ms] ends at or after start_ms and starts between
        // start_ms minus the longest span and end_ms. With a longest span of two hours and a new
        // session from 10:00 to 11:00, sessions that start from 8:00 to 11:00 and end at 10:00 or
        // later are read.
        Statement q(db_, (std::string(kCopyColumns) + " WHERE start_ms BETWEEN ? AND ? AND end_ms >= ?").c_str());
        q.bind(1, start_ms - longest).bind(2, end_ms).bind(3, start_ms);
        while (q.step())
            met.push_back(copy_row(q));
        if (!q.ok())
            return fail_sqlite(q.code());
    }
    for (KeptSession& k : met) {
        std::vector<GpsPoint> kept;
        bool found = false;
        if (!session_points(k.id, kept, found))
            return false;
        // copy ends as the best match by better_copy, or stays empty when no session is the same
        // ride; the method returns false only on a database error.
        if (same_ride(points.data(), points.size(), kept.data(), kept.size()) &&
            (!copy || better_copy(k.quality(), copy->quality())))
            copy = std::move(k);
    }
    return true;
}

bool Logbook::analyse_again()
{
    std::vector<int64_t> stale;
    {
        Statement q(db_, "SELECT id FROM sessions WHERE analysis < ?");
        q.bind(1, int64_t{kAnalysisVersion});
        while (q.step())
            stale.push_back(q.integer(0));
        if (!q.ok())
            return fail_sqlite(q.code());
    }
    if (stale.empty())
        return true;
    // All stale sessions are analysed again in one transaction, so any failure, including a
    // session without records, keeps every stored result as it was.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    for (int64_t id : stale) {
        std::vector<GpsPoint> points;
        bool found = false;
        if (!session_points(id, points, found))
            return rollback_and_fail();
        if (!found)
            return fail("a session without records"), rollback_and_fail();
        if (!store_results(id, points))
            return rollback_and_fail();
    }
    return exec("COMMIT") || rollback_and_fail();
}

bool Logbook::store_results(int64_t id, std::vector<GpsPoint> points)
{
    // A file that records no speed gets them from its positions, as when it is read.
    fill_from_positions(points, kPauseSeconds);
    // The points come by value because fill_from_positions changes them.
    const SpeedAnalysis a = speed_analysis(points.data(), points.size());
    Statement clear_results(db_, "DELETE FROM results WHERE session = ?");
    Statement clear_left_out(db_, "DELETE FROM left_out WHERE session = ?");
    // The session's old rows go first, so a result or reason the new analysis lacks leaves nothing
    // behind; the error is taken from whichever statement failed.
    if (!clear_results.bind(1, id).run() || !clear_left_out.bind(1, id).run())
        return fail_sqlite(clear_results.ok() ? clear_left_out.code() : clear_results.code());
    Statement result(db_, "INSERT INTO results(session, name, speed, start_ms, distance, duration, first_record)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (const NamedResult& r : named_results(a.results)) {
        if (!r.run)
            continue;
        result.reset();
        // start_ms is the clock time of the run's start, duration is its end minus its start, and
        // first_record is the record of the run's first point.
        result.bind(1, id).bind(2, std::string(r.name)).bind(3, r.speed).bind(4, a.track.clock_ms(r.run->start));
        result.bind(5, r.run->distance).bind(6, r.run->end - r.run->start);
        result.bind(7, static_cast<int64_t>(a.track.points[r.run->first].record));
        if (!result.run())
            return fail_sqlite(result.code());
    }
    Statement left_out(db_, "INSERT INTO left_out(session, reason, count) VALUES(?, ?, ?)");
    for (const auto& [reason, n] : left_out_counts(a.track.left_out)) {
        if (n == 0)
            continue;
        left_out.reset();
        if (!left_out.bind(1, id).bind(2, std::string(reason)).bind(3, static_cast<int64_t>(n)).run())
            return fail_sqlite(left_out.code());
    }
    Statement session(db_, "UPDATE sessions SET analysis = ?, distance = ?, duration = ?, record_count = ? WHERE id = ?");
    session.bind(1, int64_t{kAnalysisVersion}).bind(2, a.results.distance).bind(3, a.results.duration);
    // record_count becomes the number of points analysed.
    session.bind(4, static_cast<int64_t>(points.size())).bind(5, id);
    return session.run() || fail_sqlite(session.code());
}

bool Logbook::add(const LogSource& source, std::vector<AddedSession>& added)
{
    added.clear();
    // Another logger's file keeps its points as read, under the device it names.
    const bool other = source.points != nullptr;
    // A log's own records take the user and serial from its header; another logger's file has
    // neither and stores a NULL header.
    const auto [user, serial] = other ? std::pair<std::string, int32_t>() : header_user_and_serial(source.header);
    const uint8_t* header = other ? nullptr : source.header;
    // added is in seconds, not milliseconds.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    Statement insert(db_, "INSERT INTO sessions(serial, device, user_name, start_ms, end_ms, record_count, source,"
                          " added, speeds) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement insert_records(db_, "INSERT INTO records(session, header, bytes, points) VALUES(?, ?, ?, ?)");
    Statement replace(db_, "UPDATE sessions SET serial = ?, device = ?, user_name = ?, start_ms = ?, end_ms = ?,"
                           " source = ?, added = ?, speeds = ? WHERE id = ?");
    Statement replace_records(db_, "UPDATE records SET header = ?, bytes = ?, points = ? WHERE session = ?");
    const std::vector<GpsPoint> raw =
        other ? std::vector<GpsPoint>(source.points, source.points + source.count)
              : gps_points(decode_records(source.records, source.count).data(), source.count);
    // Sessions are cut and judged on the filled points. The raw points are what is kept and passed
    // to store_results, which fills them itself.
    std::vector<GpsPoint> filled = raw;
    fill_from_positions(filled, kPauseSeconds);
    // The bytes column is NOT NULL: a session kept as points binds this pointer with size 0, which
    // gives an empty blob where a null pointer would bind NULL.
    static const uint8_t kNoBytes[1] = {};
    for (const RecordSpan& span : cut_sessions(filled.data(), filled.size())) {
        // What is kept of a session: the log's records byte for byte, or the points.
        const uint8_t* bytes = other ? kNoBytes : source.records + span.first * kSbpRecordSize;
        const size_t n = other ? 0 : span.count * kSbpRecordSize;
        const std::vector<uint8_t> points = other ? encode_gps_points(raw.data() + span.first, span.count)
                                                  : std::vector<uint8_t>();
        const std::vector<GpsPoint> session(raw.begin() + std::ptrdiff_t(span.first),
                                            raw.begin() + std::ptrdiff_t(span.first + span.count));
        AddedSession a{span, first_valid_time(filled.data() + span.first, span.count), AddOutcome::TooShort, 0, {}};
        const SpeedAnalysis analysis = speed_analysis(filled.data() + span.first, span.count);
        // A session with no usable track, a duration under kShortestSession or no valid start is
        // left out and reported as TooShort.
        if (analysis.track.empty() || analysis.results.duration < kShortestSession || !a.start_ms) {
            added.push_back(a);
            continue;
        }
        const int64_t end_ms = *last_valid_time(session.data(), session.size());
        // A log's own records always count as having speeds; another logger's points count only
        // when some point has one.
        const bool recorded =
            !other || std::any_of(session.begin(), session.end(), [](const GpsPoint& p) { return !std::isnan(p.speed); });
        std::optional<KeptSession> copy;
        if (!find_copy(session, *a.start_ms, end_ms, copy))
            return rollback_and_fail();
        // The new session's quality is {!other, recorded, span.count}; when better_copy does not
        // prefer it to the kept copy, nothing is written.
        if (copy && !better_copy({!other, recorded, span.count}, copy->quality())) {
            a.outcome = AddOutcome::AlreadyKept;
        } else if (copy) {
            // The better copy takes the kept one's place and id.
            a.outcome = AddOutcome::Updated;
            replace.reset();
            replace_records.reset();
            replace.bind(1, int64_t{serial}).bind(2, source.device).bind(3, user).bind(4, *a.start_ms).bind(5, end_ms);
            replace.bind(6, source.name).bind(7, now).bind(8, int64_t{recorded}).bind(9, copy->id);
            if (!replace.run())
                return fail_sqlite(replace.code()), rollback_and_fail();
            replace_records.bind_blob(1, header, kSbpHeaderSize).bind_blob(2, bytes, n);
            replace_records.bind_blob(3, other ? points.data() : nullptr, points.size()).bind(4, copy->id);
            // record_count is not in the UPDATE, because store_results sets it from the session's
            // points.
            if (!replace_records.run() || !store_results(copy->id, session))
                return (replace_records.ok() ? false : fail_sqlite(replace_records.code())), rollback_and_fail();
        } else {
            insert.reset();
            insert_records.reset();
            insert.bind(1, int64_t{serial}).bind(2, source.device).bind(3, user).bind(4, *a.start_ms).bind(5, end_ms);
            insert.bind(6, static_cast<int64_t>(span.count)).bind(7, source.name).bind(8, now);
            insert.bind(9, int64_t{recorded});
            if (!insert.run())
                return fail_sqlite(insert.code()), rollback_and_fail();
            a.id = sqlite3_last_insert_rowid(db_);
            a.outcome = AddOutcome::Added;
            insert_records.bind(1, a.id).bind_blob(2, header, kSbpHeaderSize).bind_blob(3, bytes, n);
            insert_records.bind_blob(4, other ? points.data() : nullptr, points.size());
            // When store_results fails, error_ already holds the reason, so only a failure of the
            // records statement is reported here.
            if (!insert_records.run() || !store_results(a.id, session))
                return (insert_records.ok() ? false : fail_sqlite(insert_records.code())), rollback_and_fail();
        }
        // For AlreadyKept and Updated, the id is the kept copy's, and copy_of holds that copy as
        // it was found.
        if (copy) {
            a.id = copy->id;
            a.copy_of = std::move(*copy);
        }
        added.push_back(a);
    }
    // Every session of the source is written in one transaction, so any failure undoes them all.
    return exec("COMMIT") || rollback_and_fail();
}

bool Logbook::sessions(std::vector<KeptSession>& out)
{
    out.clear();
    // One read transaction: the three walks see the same logbook.
    if (!exec("BEGIN"))
        return false;
    // Maps each id to its position in out, so that results and left-out rows find their session.
    std::unordered_map<int64_t, size_t> index;
    // Newest first, and the higher id first among equal starts.
    Statement s(db_, "SELECT id, serial, user_name, start_ms, record_count, distance, duration, source, added,"
                     " device, end_ms, speeds FROM sessions ORDER BY start_ms DESC, id DESC");
    while (s.step()) {
        KeptSession k;
        k.id = s.integer(0);
        k.serial_number = static_cast<int32_t>(s.integer(1));
        k.user_name = s.text(2);
        k.start_ms = s.integer(3);
        k.records = static_cast<size_t>(s.integer(4));
        k.distance = s.real(5);
        k.duration = s.real(6);
        k.source = s.text(7);
        k.added = s.integer(8);
        k.device = s.text(9);
        k.end_ms = s.integer(10);
        k.speeds_recorded = s.integer(11) != 0;
        index[k.id] = out.size();
        out.push_back(std::move(k));
    }
    if (!s.ok())
        return fail_sqlite(s.code()), rollback_and_fail();
    Statement r(db_, "SELECT session, name, speed, start_ms, distance, duration FROM results");
    while (r.step()) {
        const auto it = index.find(r.integer(0));
        // Rows of a session that is not listed are skipped.
        if (it != index.end())
            out[it->second].results.push_back({r.text(1), r.real(2), r.integer(3), r.real(4), r.real(5)});
    }
    if (!r.ok())
        return fail_sqlite(r.code()), rollback_and_fail();
    Statement l(db_, "SELECT session, reason, count FROM left_out");
    while (l.step()) {
        const auto it = index.find(l.integer(0));
        if (it != index.end())
            out[it->second].left_out.emplace_back(l.text(1), static_cast<size_t>(l.integer(2)));
    }
    if (!l.ok())
        return fail_sqlite(l.code()), rollback_and_fail();
    return exec("COMMIT") || rollback_and_fail();
}

bool Logbook::session_records(int64_t id, std::vector<uint8_t>& header, std::vector<uint8_t>& records, bool& found)
{
    Statement q(db_, "SELECT header, bytes FROM records WHERE session = ?");
    q.bind(1, id);
    found = q.step();
    // No row is not an error: found is false and the method returns true; it returns false only
    // when the query failed.
    if (!found)
        return q.ok() || fail_sqlite(q.code());
    // A session kept as points has an empty header and empty records.
    header = q.blob(0);
    records = q.blob(1);
    return true;
}

bool Logbook::session_logger(int64_t id, KeptSession& k, bool& found)
{
    Statement q(db_, "SELECT serial, device FROM sessions WHERE id = ?");
    q.bind(1, id);
    found = q.step();
    if (!found)
        return q.ok() || fail_sqlite(q.code());
    // Only id, serial_number and device are filled in.
    k.id = id;
    k.serial_number = static_cast<int32_t>(q.integer(0));
    k.device = q.text(1);
    return true;
}

bool Logbook::session_points(int64_t id, std::vector<GpsPoint>& points, bool& found)
{
    Statement q(db_, "SELECT bytes, points FROM records WHERE session = ?");
    q.bind(1, id);
    found = q.step();
    if (!found)
        return q.ok() || fail_sqlite(q.code());
    // With no points blob the session is a log's records, which are decoded again; the division
    // drops any trailing partial record.
    if (sqlite3_column_type(q.handle(), 1) == SQLITE_NULL) {
        const std::vector<uint8_t> bytes = q.blob(0);
        const size_t count = bytes.size() / kSbpRecordSize;
        points = gps_points(decode_records(bytes.data(), count).data(), count);
        return true;
    }
    const std::vector<uint8_t> kept = q.blob(1);
    // Points that do not decode fail with a message of their own.
    return decode_gps_points(kept.data(), kept.size(), points) || fail("a session's points are damaged");
}

bool Logbook::remove(const std::vector<int64_t>& ids, std::optional<int64_t>& missing)
{
    missing.reset();
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    Statement find(db_, "SELECT 1 FROM sessions WHERE id = ?");
    for (int64_t id : ids) {
        find.reset();
        // Every id is checked before anything is deleted. The first missing one is returned in
        // missing and the transaction is rolled back, which counts as success with nothing
        // removed.
        if (!find.bind(1, id).step()) {
            if (!find.ok())
                return fail_sqlite(find.code()), rollback_and_fail();
            missing = id;
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return true;
        }
    }
    // All the sessions go in one transaction.
    if (!delete_sessions(ids))
        return rollback_and_fail();
    return exec("COMMIT") || rollback_and_fail();
}

}  // namespace zr45
