#pragma once
// The mounted volumes and the identification their disks answer with: the
// SCSI vendor and model that the kernel reports for a USB drive (on Windows,
// the drive letters and what their disks answer to a storage query).
#include <string>
#include <vector>

namespace zr45 {

// Where the mounted volumes and the kernel's view of the disks are read on
// Linux; tests point them at a made-up tree. Windows looks at its drive
// letters instead.
struct DriveRoots {
    std::string mount_table = "/proc/self/mounts";
    std::string sysfs = "/sys";
};

struct MountedVolume {
    std::string mount_point;
    std::string vendor;  // the first line the disk reports, as it stands
    std::string model;
};

// The volumes mounted from a disk whose identification can be read, in the
// order of the mount table.
std::vector<MountedVolume> mounted_volumes(const DriveRoots& roots);

}  // namespace zr45
