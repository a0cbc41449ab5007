#include "log/split.h"

#include "analysis/log_sessions.h"
#include "core/text.h"
#include "log/convert.h"
#include "log/output_file.h"
#include "log/sbp_file.h"

namespace zr45 {

std::string split_piece_name(const std::string& base, int number) { return base + format("_X%03d.SBP", number); }

int split_log_file(MessageLog& log, const LogFileData& file, const std::string& base, long gap_limit_s)
{
    if (file.status != 0)
        return file.status;
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    const bool has_header = area.data != file.bytes.data();

    const std::vector<RecordSpan> pieces = cut_at_gaps(area.data, area.count, gap_limit_s);
    for (size_t piece = 0; piece < pieces.size(); ++piece) {
        OutputFile out(split_piece_name(base, static_cast<int>(piece)), log);
        if (has_header)
            out.write(file.bytes.data(), kSbpHeaderSize);
        out.write(area.data + pieces[piece].first * kSbpRecordSize, pieces[piece].count * kSbpRecordSize);
        if (!out.close())
            return kConvertOutputMissing;
    }
    return 0;
}

}  // namespace zr45
