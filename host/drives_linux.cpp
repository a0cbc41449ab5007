// The mounted volumes from the mount table, their disks' identification from
// sysfs.
#include "host/drives.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace zr45 {

namespace fs = std::filesystem;

namespace {

struct Mount {
    std::string device;
    std::string mount_point;
};

// The mount table writes blanks, tabs, line feeds and backslashes in its
// fields as three octal digits after a backslash.
std::string unescape_mount_field(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>(std::stoi(oct, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::vector<Mount> read_mounts(const std::string& table)
{
    std::vector<Mount> mounts;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mount_point;
        if (fields >> device >> mount_point)
            mounts.push_back({unescape_mount_field(device), unescape_mount_field(mount_point)});
    }
    return mounts;
}

std::string first_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's record of the disk a block device lies on: the device's own
// for a whole disk, its parent's for a partition.
std::optional<fs::path> disk_device_dir(const DriveRoots& roots, const std::string& block_name)
{
    std::error_code ec;
    const fs::path block = fs::canonical(fs::path(roots.sysfs) / "class" / "block" / block_name, ec);
    if (ec)
        return std::nullopt;
    if (fs::exists(block / "partition", ec))
        return block.parent_path() / "device";
    return block / "device";
}

}  // namespace

std::vector<MountedVolume> mounted_volumes(const DriveRoots& roots)
{
    std::vector<MountedVolume> volumes;
    for (const Mount& m : read_mounts(roots.mount_table)) {
        if (m.device.rfind("/dev/", 0) != 0)
            continue;
        std::error_code ec;
        fs::path device = m.device;
        if (fs::is_symlink(device, ec))  // /dev/disk/by-label/... and the like
            device = fs::canonical(device, ec);
        const auto dir = disk_device_dir(roots, device.filename().string());
        if (!dir)
            continue;
        volumes.push_back({m.mount_point, first_line(*dir / "vendor"), first_line(*dir / "model")});
    }
    return volumes;
}

}  // namespace zr45
