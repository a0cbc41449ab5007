// The drive letters, and what the disk of each answers to a storage query:
// its vendor and product. Only the drives a USB device can be (removable and
// fixed disks) are looked at; network, CD and RAM drives are passed over.
#include "host/drives.h"

#include "host/win32.h"

#include <windows.h>
#include <winioctl.h>

namespace zr45 {

namespace {

std::string field_at(const std::string& reply, DWORD offset)
{
    if (offset == 0 || offset >= reply.size())
        return {};
    return std::string(reply.c_str() + offset);
}

// Vendor and product; both empty when the disk cannot be asked (as Wine's
// drives that stand for a folder).
std::pair<std::string, std::string> identification(wchar_t letter)
{
    const std::wstring device = std::wstring(L"\\\\.\\") + letter + L":";
    const HANDLE h = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::string reply(1024, '\0');
    DWORD got = 0;
    const BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply.data(),
                                    static_cast<DWORD>(reply.size() - 1), &got, nullptr);
    CloseHandle(h);
    if (!ok || got < sizeof(STORAGE_DEVICE_DESCRIPTOR))
        return {};
    reply.resize(got);
    const auto* d = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(reply.data());
    return {field_at(reply, d->VendorIdOffset), field_at(reply, d->ProductIdOffset)};
}

}  // namespace

std::vector<MountedVolume> mounted_volumes(const DriveRoots&)
{
    std::vector<MountedVolume> volumes;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (1u << i)))
            continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const std::wstring root = std::wstring(1, letter) + L":\\";
        const UINT type = GetDriveTypeW(root.c_str());
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED)
            continue;
        const auto [vendor, product] = identification(letter);
        volumes.push_back({utf8(root), vendor, product});
    }
    return volumes;
}

}  // namespace zr45
