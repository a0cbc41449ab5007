/*
 * Reads FIT activity files by having GPSBabel convert them to GPX in a temporary file and parsing
 * that with read_gpx, then evens out the point times and names the logger from the FIT bytes.
 * FitReader::recognises looks only at the header's size byte and the ".FIT" signature. fit_maker
 * walks the FIT records itself, keeping the latest definition of each local message type so it can
 * step over data messages, and stops at the first data message of global message 0 to take its
 * manufacturer and product. fit_device_name turns those two numbers into the device name.
 */
#include "tracks/fit_reader.h"

#include "host/path.h"
#include "host/process.h"
#include "tracks/gpx_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr45 {

namespace {

constexpr size_t kFitHeaderMin = 12;

// Reads two bytes at at; big puts the first byte high, so bytes 01 02 give 0x0201 (513)
// little-endian and 0x0102 (258) big-endian.
uint16_t u16(std::string_view b, size_t at, bool big)
{
    const auto lo = static_cast<uint8_t>(b[at + (big ? 1 : 0)]), hi = static_cast<uint8_t>(b[at + (big ? 0 : 1)]);
    return static_cast<uint16_t>(lo | hi << 8);
}

uint32_t u32_le(std::string_view b, size_t at)
{
    uint32_t v = 0;
    // Builds from the last of the four bytes down, so b[at + 3] ends up most significant; the
    // caller must have four bytes at at.
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<uint8_t>(b[at + size_t(k)]);
    return v;
}

struct FieldDef {
    uint8_t number, size;
};
struct Definition {
    bool known = false;
    bool big_endian = false;
    uint16_t global = 0;
    std::vector<FieldDef> fields;
    // Total bytes of the developer fields, which are only stepped over.
    size_t developer_bytes = 0;
};

// FIT keeps a point's time in whole seconds: a logger that records several
// points a second gives them all the same time, and all but the first would
// count as time not going forward. The points of one second are spread
// evenly over it, as they were recorded.
void spread_over_their_second(std::vector<GpsPoint>& points)
{
    for (size_t i = 0; i < points.size();) {
        size_t j = i + 1;
        while (j < points.size() && points[j].valid_time && points[i].valid_time && points[j].ms == points[i].ms)
            ++j;
        const auto n = static_cast<int64_t>(j - i);
        // Three points sharing 5000 ms become 5000, 5333 and 5666: k * 1000 / n adds 333 and 666.
        // Only neighbouring points with valid times are grouped.
        for (int64_t k = 1; k < n; ++k)
            points[i + size_t(k)].ms += k * 1000 / n;
        i = j;
    }
}

}  // namespace

bool FitReader::recognises(std::string_view head) const
{
    // A header size byte of 12 or 14 and ".FIT" in bytes 8 to 11.
    return head.size() >= kFitHeaderMin && (head[0] == 12 || head[0] == 14) && head.substr(8, 4) == ".FIT";
}

std::optional<FitMaker> fit_maker(std::string_view b)
{
    if (b.size() < kFitHeaderMin)
        return std::nullopt;
    const size_t header = static_cast<uint8_t>(b[0]);
    // Records run from the end of the header for the data size in bytes 4 to 7, cut at the
    // buffer's end: header 14, size 1000 and a 500-byte buffer give end 500.
    const size_t end = std::min(b.size(), header + size_t(u32_le(b, 4)));
    Definition local[16];
    for (size_t at = header; at < end;) {
        const auto record = static_cast<uint8_t>(b[at++]);
        if (record & 0x80) {  // a compressed time stamp: a data message of local types 0-3
            // Bits 5 and 6 pick the slot, so these records can only use local types 0 to 3.
            const Definition& d = local[(record >> 5) & 0x03];
            if (!d.known)
                return std::nullopt;
            size_t size = d.developer_bytes;
            for (const FieldDef& f : d.fields)
                size += f.size;
            at += size;
            continue;
        }
        // The low four bits pick one of 16 slots; a definition replaces whatever the slot held.
        Definition& d = local[record & 0x0F];
        if (record & 0x40) {  // a definition
            if (at + 5 > end)
                return std::nullopt;
            d = Definition{};
            d.known = true;
            d.big_endian = b[at + 1] == 1;
            d.global = u16(b, at + 2, d.big_endian);
            const size_t n = static_cast<uint8_t>(b[at + 4]);
            at += 5;
            // Each field definition takes three bytes: number, size and a third byte this code
            // skips.
            if (at + 3 * n > end)
                return std::nullopt;
            for (size_t k = 0; k < n; ++k, at += 3)
                d.fields.push_back({static_cast<uint8_t>(b[at]), static_cast<uint8_t>(b[at + 1])});
            if (record & 0x20) {  // developer fields
                if (at >= end)
                    return std::nullopt;
                const size_t m = static_cast<uint8_t>(b[at++]);
                if (at + 3 * m > end)
                    return std::nullopt;
                for (size_t k = 0; k < m; ++k, at += 3)
                    d.developer_bytes += static_cast<uint8_t>(b[at + 1]);
            }
            continue;
        }
        if (!d.known)
            return std::nullopt;
        FitMaker maker;
        bool found = false;
        for (const FieldDef& f : d.fields) {
            if (at + f.size > end)
                return std::nullopt;
            // Only two-byte fields 1 and 2 of global message 0 are read, as manufacturer and
            // product.
            if (d.global == 0 && f.size == 2 && (f.number == 1 || f.number == 2)) {
                (f.number == 1 ? maker.manufacturer : maker.product) = u16(b, at, d.big_endian);
                found = true;
            }
            at += f.size;
        }
        at += d.developer_bytes;
        // The first data message of global 0 decides: without fields 1 or 2 it gives none, even if
        // a later one has them.
        if (d.global == 0)
            return found ? std::optional<FitMaker>(maker) : std::nullopt;
    }
    return std::nullopt;
}

// A known manufacturer number gives its name and the product number, so 32 and 5 give "Wahoo 5";
// any other gives both numbers spelled out.
std::string fit_device_name(const FitMaker& maker)
{
    // The makers of the watches and computers riders wear most.
    static const std::pair<uint16_t, const char*> kMakers[] = {
        {1, "Garmin"}, {23, "Suunto"}, {32, "Wahoo"}, {123, "Polar"}, {294, "Coros"},
    };
    for (const auto& [number, name] : kMakers)
        if (number == maker.manufacturer)
            return std::string(name) + " " + std::to_string(maker.product);
    return "manufacturer " + std::to_string(maker.manufacturer) + " product " + std::to_string(maker.product);
}

TrackRead FitReader::read(const std::string& path, const std::string& bytes) const
{
    TrackRead result;
    // GPSBabel writes the points as GPX into a file of ours, removed after.
    const std::string out = make_temporary_file("zr45-fit-");
    if (out.empty()) {
        result.error = path + ": no temporary file for GPSBabel's output";
        return result;
    }
    const ProcessResult run = run_program_and_wait(
        "gpsbabel", {"-i", "garmin_fit", "-f", path, "-o", "gpx,gpxver=1.0", "-F", out}, ProcessOptions{});
    // The output is read and removed before GPSBabel's result is checked, so the temporary file is
    // removed on failure too.
    std::ifstream in(native_path(out), std::ios::binary);
    std::ostringstream gpx;
    gpx << in.rdbuf();
    in.close();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing; it is ignored.
    std::filesystem::remove(native_path(out), ec);
    if (!run.succeeded()) {
        result.error = path + ": GPSBabel cannot read it as FIT: gpsbabel " + run.describe();
        return result;
    }
    // GPSBabel reads the file at path; bytes serve only fit_maker below.
    GpxContents contents = read_gpx(path, gpx.str());
    result = std::move(contents.read);
    if (!result.ok)
        return result;
    // GPSBabel gives a FIT file's locations as waypoints.
    if (result.file.points.empty()) {
        result.ok = false;
        result.error = path + ": a FIT file without track points: it holds " +
                       (contents.waypoints ? counted(contents.waypoints, "location") : std::string("nothing else"));
        return result;
    }
    spread_over_their_second(result.file.points);
    result.file.format = "FIT";
    const std::optional<FitMaker> maker = fit_maker(bytes);
    // Replaces the device read_gpx took from the GPX creator or src; left empty when the file_id
    // message cannot be found.
    result.file.device = maker ? fit_device_name(*maker) : std::string();
    return result;
}

}  // namespace zr45
