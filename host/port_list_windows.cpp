// The serial ports from the system's table of them, the registry key
// HARDWARE\DEVICEMAP\SERIALCOMM: one value per port, its data the port's name.
#include "host/port_list.h"

#include "host/win32.h"

#include <algorithm>
#include <cwctype>
#include <windows.h>

namespace zr45 {

namespace {

// COMn by its number, anything else after them by name.
bool port_before(const std::string& a, const std::string& b)
{
    const auto number = [](const std::string& s) -> long long {
        if (s.size() < 4 || s.compare(0, 3, "COM") != 0 ||
            !std::all_of(s.begin() + 3, s.end(), [](char c) { return c >= '0' && c <= '9'; }) || s.size() > 12)
            return -1;
        return std::stoll(s.substr(3));
    };
    const long long na = number(a), nb = number(b);
    if ((na < 0) != (nb < 0))
        return na >= 0;
    return na != nb ? na < nb : a < b;
}

}  // namespace

std::optional<std::vector<SystemPort>> system_serial_ports()
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key);
    // Windows makes the key with the first port: without one there is none.
    if (opened == ERROR_FILE_NOT_FOUND)
        return std::vector<SystemPort>{};
    if (opened != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        wchar_t value[256];
        DWORD value_length = static_cast<DWORD>(std::size(value));
        wchar_t data[256] = {};
        DWORD data_size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, value, &value_length, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                     &data_size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        std::wstring name(data, data_size / sizeof(wchar_t));
        while (!name.empty() && (name.back() == L'\0' || std::iswspace(name.back())))
            name.pop_back();
        if (!name.empty())
            names.push_back(utf8(name));
    }
    RegCloseKey(key);
    std::sort(names.begin(), names.end(), port_before);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // The table says nothing of the hardware behind a port, and the ports stay
    // in number order.
    std::vector<SystemPort> ports;
    for (std::string& name : names)
        ports.push_back({std::move(name), "", false});
    return ports;
}

}  // namespace zr45
