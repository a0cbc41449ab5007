/*
 * Builds the "Log Data" page's controls at fixed positions and binds each one to a FormState field
 * through the FormBinder. The handlers call operations on the Session. Those operations report
 * only through the message log, so success is told by looking for a line they appended after they
 * started. A downloaded or wholly loaded file is then passed to keep_log_file, and a loaded track
 * can bring the "Browse" page forward.
 */
#include "app/log_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "content/top_speeds.h"
#include "core/session.h"
#include "log/browse.h"
#include "log/convert.h"
#include "log/download.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace zr45 {

LogPage::LogPage(QWidget* page, FormBinder& binder, std::function<void(const std::string&)> keep_log_file,
                 std::function<void()> show_browse)
    : s_(binder.session()), keep_log_file_(std::move(keep_log_file)), show_browse_(std::move(show_browse))
{
    QGroupBox* info = group_at(page, "GroupBox3", "Log Info", {8, 6, 200, 84});
    // Each box starts right after its caption, so that "262144(100%)" shows whole.
    auto display_row = [&](const char* caption, int y, const char* name, std::string FormState::*field) {
        // The caption's pixel width plus a 4-pixel gap sets the label's width, and the box gets
        // the rest of the 182 pixels. For example, a 100-pixel caption gives a 104-pixel label and
        // a box at x 114 that is 78 pixels wide.
        const int label = QFontMetrics(info->font()).horizontalAdvance(caption) + 4;
        binder.display_row(info, caption, {10, y, label, 22}, name, {10 + label, y, 182 - label, 22}, field);
    };
    display_row("Maximum Points ", 24, "Edit_maximumpoints", &FormState::Edit_maximumpoints);
    display_row("Points Logged", 52, "Edit_pointslogged", &FormState::Edit_pointslogged);

    QGroupBox* commands = group_at(page, "GroupBox4", "Log Commands", {8, 96, 200, 138});
    binder.bind_check(check_at(commands, "CheckBox_auto_log_clear_after_download", "Auto clear", {10, 22, 90, 22}),
                      &FormState::CheckBox_auto_log_clear_after_download);
    QCheckBox* header = check_at(commands, "CheckBox_sbp_header", "SBP Header", {100, 22, 96, 22});
    binder.bind_check(header, &FormState::CheckBox_sbp_header);
    // Besides being bound to its field, a click also rebuilds the header at once, run through the
    // binder like the buttons' operations.
    QObject::connect(header, &QCheckBox::clicked, page,
                     [this, &binder] { binder.run([this] { CheckBox_sbp_headerClick(); }); });
    binder.operation_button(commands, "Button_downloadlog", "Download Log", {10, 50, 180, 36},
                            [this] { Button_downloadlogClick(); });
    QPushButton* clear = binder.operation_button(commands, "Button_clearlog", "Clear Log", {10, 92, 180, 36},
                                                 [this] { Button_clearlogClick(); }, &FormState::Button_clearlog_enabled);
    // The Clear button's enabled state follows its own field through operation_button; its
    // visibility follows a second field through this widget-less binding.
    binder.bind(nullptr, [clear](const FormState& f) { clear->setVisible(f.Button_clearlog_visible); });

    QGroupBox* conversion = group_at(page, "GroupBox5", "File Conversion", {216, 6, 250, 138});
    binder.bind_check(check_at(conversion, "CheckBox_Google_Earth_View", "Google Earth View(KML)", {10, 22, 230, 22}),
                      &FormState::CheckBox_Google_Earth_View);
    binder.bind_check(check_at(conversion, "CheckBox_PLT", "*.PLT", {10, 50, 66, 22}), &FormState::CheckBox_PLT);
    binder.bind_check(check_at(conversion, "CheckBox_CSV", "*.CSV", {80, 50, 66, 22}), &FormState::CheckBox_CSV);
    binder.bind_check(check_at(conversion, "CheckBox_KML", "*.KML", {10, 78, 66, 22}), &FormState::CheckBox_KML);
    binder.bind_check(check_at(conversion, "CheckBox_GPX", "*.GPX", {80, 78, 66, 22}), &FormState::CheckBox_GPX);
    binder
        .operation_button(conversion, "BitBtn_offline_convert", "Convert Log", {148, 46, 92, 36},
                          [this] { BitBtn_offline_convertClick(); }, &FormState::BitBtn_offline_convert_enabled)
        ->setToolTip("convert SBP to GPX,KML,NMEA,PLT");
    binder.operation_button(conversion, "Load_SBP", "Read SBP file", {148, 92, 92, 36}, [this] { Load_SBPClick(); });

    QGroupBox* top = group_at(page, "GroupBox2", "Top 10 Speeds", {474, 6, 135, 138});
    binder.operation_button(top, "Button_TOP10_Read", "Download", {10, 30, 115, 36},
                            [this] { Button_TOP10_ReadClick(); });
    binder.operation_button(top, "Button_TOP10_Clear", "Clear", {10, 80, 115, 36},
                            [this] { Button_TOP10_ClearClick(); });

    QGroupBox* files = group_at(page, "GroupBox1", "File Selection", {216, 150, 393, 84});
    binder.bind_text(edit_at(files, "Edit_Filename", {10, 34, 290, 24}), &FormState::Edit_Filename);
    binder.operation_button(files, "Button_Browse", "Browse", {308, 30, 75, 32}, [this] { Button_BrowseClick(); });

    gauge_ = new QProgressBar(page);
    gauge_->setObjectName("CGauge_uart");
    gauge_->setGeometry(7, 240, 600, 14);
    // The range 0 to 100 lets the operations set the bar by percent.
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(false);

    auto* statistic = new QLabel(page);
    statistic->setObjectName("Label_convert_statistic");
    statistic->setGeometry(7, 258, 600, 20);
    binder.bind_label(statistic, &FormState::Label_convert_statistic);
}

void LogPage::CheckBox_sbp_headerClick() { rebuild_sbp_header(s_); }
bool LogPage::logged_since(size_t before, const std::string& line) const
{
    const std::vector<std::string>& lines = s_.log.lines();
    // The search starts only after the lines the log already held, so an identical line from an
    // earlier run does not count. The min keeps the start within the log if it has become shorter
    // since.
    return std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())), lines.end(), line) !=
           lines.end();
}

// A download that failed or was cut off leaves no "downloaded" line: only a
// whole log goes into the logbook.
void LogPage::Button_downloadlogClick()
{
    // The count is taken before the download so that only its own lines are searched.
    const size_t before = s_.log.lines().size();
    download_log(s_);
    if (logged_since(before, "SBP Log downloaded"))
        keep_log_file_(s_.form.Edit_Filename);
}
void LogPage::Button_clearlogClick() { ask_and_clear_log(s_); }
void LogPage::BitBtn_offline_convertClick() { convert_log(s_); }
// Another logger's file is for "Browse" only (it is not the log "Convert
// Log" converts): it is shown there. The device's log stays here, ready to
// convert.
void LogPage::Load_SBPClick()
{
    // The "Browse" page is shown only when the loaded file gave it points to show.
    if (keep_if_loaded([this] { return open_log_file(s_); }) && s_.browser.holds_points())
        show_browse_();
}
bool LogPage::open_file(const std::string& path)
{
    // This is the same check and keeping as "Read SBP file", with the path given instead of chosen
    // in a dialog.
    return keep_if_loaded([this, &path] { return open_chosen_log_file(s_, path); });
}
// A cancelled dialog also returns 0: only the "loaded" line tells a load,
// of the device's log or of another logger's track file.
bool LogPage::keep_if_loaded(const std::function<int()>& open)
{
    const size_t before = s_.log.lines().size();
    // A nonzero result from open, or neither "loaded" line, keeps nothing.
    if (open() != 0 || !(logged_since(before, "SBP file loaded") || logged_since(before, "Track file loaded")))
        return false;
    // The browser's loaded_path is kept, whichever of the two kinds of file loaded.
    keep_log_file_(s_.browser.loaded_path);
    return true;
}
void LogPage::Button_BrowseClick() { choose_log_file(s_); }
void LogPage::Button_TOP10_ReadClick() { read_top_speeds(s_); }
void LogPage::Button_TOP10_ClearClick() { clear_top_speeds(s_); }

}  // namespace zr45
