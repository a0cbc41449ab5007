/*
 * Builds a GPX 1.1 document in memory with libxml2's text writer: one track with a name, an
 * optional src and a single segment holding a trkpt for each point with a fix. A value is written
 * only when known: elevation, HDOP, speed and course when not NaN, time when valid_time is set,
 * satellites when not negative. Speed and course go into a TrackPointExtension block, opened only
 * when at least one of them is known.
 */
#include "tracks/gpx_writer.h"

#include "analysis/log_sessions.h"
#include "model/text.h"

#include <libxml/xmlwriter.h>

#include <cmath>
#include <memory>

namespace zr45 {

namespace {

struct BufferDeleter {
    void operator()(xmlBufferPtr b) const { xmlBufferFree(b); }
};
struct WriterDeleter {
    void operator()(xmlTextWriterPtr w) const { xmlFreeTextWriter(w); }
};

const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

void element(xmlTextWriterPtr w, const char* name, const std::string& value)
{
    xmlTextWriterWriteElement(w, x(name), x(value.c_str()));
}

std::string iso_time(int64_t ms)
{
    const SbpTime t = sbp_time_at(ms);
    // Keeps the milliseconds in 0 to 999 for negative times too: -1 gives 999.
    const int64_t part = ((ms % 1000) + 1000) % 1000;
    return format("%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", 2000 + t.year, t.month, t.day, t.hour, t.minute, t.second,
                  static_cast<long long>(part));
}

}  // namespace

std::string gpx_document(const std::vector<GpsPoint>& points, const std::string& creator, const std::string& name,
                         const std::string& src)
{
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    std::unique_ptr<xmlTextWriter, WriterDeleter> writer(xmlNewTextWriterMemory(buffer.get(), 0));
    xmlTextWriterPtr w = writer.get();
    // Indents nested elements by one space each.
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, x(" "));
    xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
    xmlTextWriterStartElement(w, x("gpx"));
    xmlTextWriterWriteAttribute(w, x("version"), x("1.1"));
    xmlTextWriterWriteAttribute(w, x("creator"), x(creator.c_str()));
    xmlTextWriterWriteAttribute(w, x("xmlns"), x("http://www.topografix.com/GPX/1/1"));
    xmlTextWriterWriteAttribute(w, x("xmlns:gpxtpx"), x("http://www.garmin.com/xmlschemas/TrackPointExtension/v2"));
    xmlTextWriterStartElement(w, x("trk"));
    element(w, "name", name);
    if (!src.empty())
        element(w, "src", src);
    xmlTextWriterStartElement(w, x("trkseg"));
    for (const GpsPoint& p : points) {
        if (!p.fix)
            continue;
        xmlTextWriterStartElement(w, x("trkpt"));
        // Positions are held in 1e-7 degree: 515000000 becomes "51.5000000".
        xmlTextWriterWriteAttribute(w, x("lat"), x(format("%.7f", p.lat * 1e-7).c_str()));
        xmlTextWriterWriteAttribute(w, x("lon"), x(format("%.7f", p.lon * 1e-7).c_str()));
        if (!std::isnan(p.elevation))
            element(w, "ele", format("%.2f", double(p.elevation)));
        if (p.valid_time)
            element(w, "time", iso_time(p.ms));
        if (p.satellites >= 0)
            element(w, "sat", std::to_string(p.satellites));
        if (!std::isnan(p.hdop))
            element(w, "hdop", format("%.1f", double(p.hdop)));
        if (!std::isnan(p.speed) || !std::isnan(p.course)) {
            xmlTextWriterStartElement(w, x("extensions"));
            xmlTextWriterStartElement(w, x("gpxtpx:TrackPointExtension"));
            if (!std::isnan(p.speed))
                element(w, "gpxtpx:speed", format("%.2f", double(p.speed)));
            if (!std::isnan(p.course))
                element(w, "gpxtpx:course", format("%.2f", double(p.course)));
            // Closes TrackPointExtension, then extensions.
            xmlTextWriterEndElement(w);
            xmlTextWriterEndElement(w);
        }
        xmlTextWriterEndElement(w);
    }
    // Ending the document also closes the trkseg, trk and gpx elements left open.
    xmlTextWriterEndDocument(w);
    // The writer writes into buffer, so it is freed before the buffer's content is copied out.
    writer.reset();
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace zr45
