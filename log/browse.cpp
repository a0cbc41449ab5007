#include "log/browse.h"

#include "core/form_state.h"
#include "core/front_end.h"
#include "core/message_log.h"
#include "core/text.h"
#include "link/serial_channel.h"
#include "log/browser.h"
#include "log/sbp_file.h"

namespace zr45 {

std::string map_service_host = kDefaultMapServiceHost;

bool load_log_file(const std::string& path)
{
    BrowserModel& table = record_browser();
    log_line(format("Loading SBP file %s ...", path.c_str()));
    pump_messages();
    LogFileData file = read_log_file(path);
    table.loaded_size = file.bytes.size();
    if (file.status != 0) {
        front_end().message_box("Load SBP failed!");
        return false;
    }
    log_line("Parsing SBP records...");
    pump_messages();
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    table.loaded_size = area.length;
    table.reset(area.count);
    front_end().set_busy(true);
    table.fill(area.data, area.count);
    front_end().set_busy(false);
    log_line("SBP file loaded");
    // At most 8 MiB of bytes of at most 255: the sum stays below 2^31.
    log_line(format("Total SBP file size=%d, points=%d,cks=%d", static_cast<int>(table.loaded_size),
                    static_cast<int>(area.count), static_cast<int>(table.byte_sum())));
    return true;
}

int Load_SBPClick()
{
    FormState& f = form();
    const auto chosen = front_end().choose_open_file("*.sbp", f.OpenDialog1_file_name);
    if (!chosen)
        return 0;
    f.OpenDialog1_file_name = *chosen;
    if (!load_log_file(*chosen))
        return 1;
    f.Edit_Filename = *chosen;
    return 0;
}

void Button_BrowseClick()
{
    FormState& f = form();
    f.OpenDialog1_file_name = "*.sbp";
    const auto chosen = front_end().choose_open_file("*.sbp", f.OpenDialog1_file_name);
    if (!chosen)
        return;
    f.OpenDialog1_file_name = *chosen;
    f.Edit_Filename = *chosen;
}

void StringGrid1SelectCell(size_t row)
{
    BrowserModel& table = record_browser();
    table.selected_row = row;
    // The heading row and rows without a record (a download that stopped
    // early) leave the link as it was.
    if (const SbpRecord* r = table.record_at(row))
        table.map_link = map_link_for(r->lat, r->lon, map_service_host);
}

void StringGrid1DblClick()
{
    const BrowserModel& table = record_browser();
    if (table.selected_row != 0 && !table.map_link.empty())
        front_end().open_with_desktop(table.map_link);
}

int export_browser_csv(const std::string& path)
{
    if (!record_browser().write_csv(path)) {
        front_end().message_box(format("Cannot create file %s", path.c_str()));
        return 1;
    }
    log_line(path);
    log_line(" CSV file created.");
    return 0;
}

}  // namespace zr45
