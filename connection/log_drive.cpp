#include "connection/log_drive.h"

#include "core/session.h"
#include "host/path.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zr45 {

namespace fs = std::filesystem;

bool is_device_signature(const std::string& vendor, const std::string& product)
{
    // The device answers "SD FLASH"; the sixth letter is taken in either case
    // so that it passes while "SD Fla..." still does not.
    return vendor.compare(0, 3, "STM") == 0 && product.compare(0, 5, "SD FL") == 0 && product.size() >= 6 &&
           (product[5] == 'a' || product[5] == 'A');
}

std::optional<std::string> find_device_volume(const DriveRoots& roots)
{
    std::vector<MountedVolume> volumes = mounted_volumes(roots);
    // Mount points in order, as drive letters are tried from A to Z.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const MountedVolume& a, const MountedVolume& b) { return a.mount_point < b.mount_point; });
    for (const MountedVolume& v : volumes)
        if (is_device_signature(v.vendor, v.model))
            return v.mount_point;
    return std::nullopt;
}

int detect_log_drive(Session& s, const DriveRoots& roots)
{
    const auto volume = find_device_volume(roots);
    if (!volume)
        return 0;
    const std::string path = utf8_path(native_path(*volume) / "GPSLOG.SBP");
    std::error_code ec;
    if (!fs::is_regular_file(native_path(path), ec))
        return 0;
    s.form.OpenDialog1_file_name = path;
    s.ui().message_box(path);
    return 1;
}

}  // namespace zr45
