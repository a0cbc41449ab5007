/*
 * Turns the system's table of serial ports into the port box's items, labels and the ports to
 * announce, and drives rescans from the flags in PortDiscovery. device_change only raises
 * device_changed, and on an arrival or removal it may also hand on a found log file. The timer and
 * drop-down handlers later act on that flag through rescan_ports. rescan_ports reads the table,
 * runs update_port_list against the box's current items, and writes items and labels back to the
 * form. first_fill suppresses announcements until the first rescan has run, whether or not the
 * table could be read.
 */
#include "connection/port_list.h"

#include "connection/log_drive.h"
#include "core/session.h"
#include "host/port_list.h"
#include "model/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace zr45 {

namespace {

// The table is read into fixed-size entries; longer names do not fit one.
constexpr size_t kMaxRawNames = 256;
constexpr size_t kMaxRawNameLength = 63;

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool same_text_ignoring_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A device path such as /dev/ttyACM0 fails the first test; a name that starts with "com" in any
// case but holds '/' or '\' is also left as it stands.
bool is_windows_name(const std::string& raw)
{
    return raw.size() >= 3 && lower(raw[0]) == 'c' && lower(raw[1]) == 'o' && lower(raw[2]) == 'm' &&
           raw.find_first_of("/\\") == std::string::npos;
}

}  // namespace

std::string port_text(const std::string& raw_name)
{
    if (!is_windows_name(raw_name))
        return raw_name;
    // Blanks after the three letters are skipped, then digits are read until the value reaches
    // 100000 or more; "com5" -> "COM  5", "COM 12" -> "COM 12", and a name with no digits after
    // the letters, such as "COMX", gives "COM  0".
    const char* p = raw_name.c_str() + 3;
    while (*p == ' ')
        ++p;
    long n = 0;
    while (is_digit(*p) && n < 100000)
        n = n * 10 + (*p++ - '0');
    return format("COM%3ld", n);
}

bool port_text_less(const std::string& a, const std::string& b)
{
    // i and j walk the two texts in step but can drift apart, because a digit run is consumed
    // whole on each side whatever its length.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && is_digit(a[ie]))
                ++ie;
            while (je < b.size() && is_digit(b[je]))
                ++je;
            // Compare the values: strip leading zeros, then length, then digits.
            size_t is = i, js = j;
            // Leading zeros go, but the last digit stays, so "00" counts as "0"; fewer significant
            // digits is smaller: ttyACM2 against ttyACM10 compares length 1 with 2 and returns
            // true.
            while (is + 1 < ie && a[is] == '0')
                ++is;
            while (js + 1 < je && b[js] == '0')
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js;
            const int c = a.compare(is, ie - is, b, js, je - js);
            if (c != 0)
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        // Other characters compare by their lower-case code; a blank sorts before any digit, which
        // is how "COM  3" precedes "COM 12" (blank against '1' at index 4).
        if (lower(a[i]) != lower(b[j]))
            return lower(a[i]) < lower(b[j]);
        ++i;
        ++j;
    }
    // When one text runs out the one with less left is smaller, so a prefix sorts first; "COM007"
    // and "com7" leave nothing and are equivalent both ways.
    return a.size() - i < b.size() - j;
}

PortListUpdate update_port_list(const std::vector<SystemPort>& table, const std::vector<std::string>& current_items,
                                bool first_fill)
{
    struct Item {
        std::string text, label;
        bool usb;
    };
    std::vector<Item> items;
    std::vector<std::string> new_ports;
    for (const SystemPort& port : table) {
        // The cap counts kept items, not table rows, so names skipped for length use no slot.
        if (items.size() == kMaxRawNames)
            break;
        // A name that would not fit the table's entries is left out, not the
        // ports after it.
        if (port.name.size() > kMaxRawNameLength)
            continue;
        const std::string text = port_text(port.name);
        items.push_back({text, port.label, port.usb});
        // On the first fill, or when the box is empty, nothing is announced and the lookup is
        // skipped.
        if (first_fill || current_items.empty())
            continue;
        const bool known = std::any_of(current_items.begin(), current_items.end(),
                                       [&](const std::string& item) { return same_text_ignoring_case(item, text); });
        if (!known)
            new_ports.push_back(text);
    }
    // Announcing needs a net growth: a box of 2 items and a table that now yields 3 announces the
    // unknown texts; one port swapped for another (2 -> 2) announces nothing.
    if (items.size() <= current_items.size())
        new_ports.clear();
    // The ports a rider plugs in first.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.usb != b.usb ? a.usb : port_text_less(a.text, b.text);
    });
    PortListUpdate u;
    u.new_ports = std::move(new_ports);
    for (Item& item : items) {
        u.items.push_back(std::move(item.text));
        u.labels.push_back(std::move(item.label));
    }
    return u;
}

std::optional<std::vector<std::string>> port_list_items(const PortSource& source)
{
    const auto table = source ? source() : system_serial_ports();
    if (!table)
        return std::nullopt;
    // Empty current items and first_fill true keep new_ports empty; only the sorted texts are
    // returned.
    return update_port_list(*table, {}, true).items;
}

void rescan_ports(Session& s, PortDiscovery& d)
{
    const auto raw = d.source ? d.source() : system_serial_ports();
    if (raw) {
        FormState& f = s.form;
        PortListUpdate u = update_port_list(*raw, f.ComboBox_COM_items, d.first_fill);
        // One message box per new port, in table order, before the box's items are replaced.
        for (const std::string& text : u.new_ports)
            s.ui().message_box("New device plugged in port " + text + "\rPlease check COM port again!");
        f.ComboBox_COM_items = std::move(u.items);
        f.ComboBox_COM_labels = std::move(u.labels);
    }
    // Cleared even when the table could not be read, so later rescans may announce.
    d.first_fill = false;
}

void rescan_after_device_change(Session& s, PortDiscovery& d)
{
    // rescanning keeps a call made during a rescan from starting another; device_changed is
    // cleared on every path, including that one.
    if (d.device_changed && !d.rescanning) {
        d.rescanning = true;
        d.device_changed = false;
        s.log_line("Device changed, com ports rescaned!!!\n");
        rescan_ports(s, d);
        FormState& f = s.form;
        // After the rescan, each item text is appended to Memo1 as its own entry.
        f.Memo1.insert(f.Memo1.end(), f.ComboBox_COM_items.begin(), f.ComboBox_COM_items.end());
        d.rescanning = false;
    }
    d.device_changed = false;
}

void rescan_before_drop_down(Session& s, PortDiscovery& d)
{
    if (d.device_changed) {
        rescan_ports(s, d);
        FormState& f = s.form;
        // After the sort the first item is a USB port when there is one.
        if (!f.ComboBox_COM_items.empty())
            f.ComboBox_COM = f.ComboBox_COM_items.front();
    }
    d.device_changed = false;
}

void device_change(Session& s, PortDiscovery& d, bool arrival_or_removal)
{
    d.device_changed = true;
    // Drive detection runs only on an arrival or removal; the callback gets the form's
    // OpenDialog1_file_name only when the detection returns 1 and a callback is set.
    if (arrival_or_removal && detect_log_drive(s, d.drive_roots) == 1 && d.on_log_file_found)
        d.on_log_file_found(s.form.OpenDialog1_file_name);
}

}  // namespace zr45
