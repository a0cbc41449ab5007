// The serial port on Windows: "COMn" opened as \\.\COMn (so COM10 and up
// work), exclusive (no sharing), 8N1 at the rate asked for.
//
// The time-outs make a read return at once with what has arrived, or wait up
// to the time asked for the first byte (ReadIntervalTimeout and
// ReadTotalTimeoutMultiplier at MAXDWORD), which gives the 1 ms reads the
// link's waits are built on without spinning. A port whose device has gone
// (a USB adapter pulled out) fails ClearCommError and its reads and writes:
// that is remembered and told through hung_up(), as a hang-up is on Linux.
#include "host/serial_port.h"

#include "host/win32.h"

#include <cerrno>
#include <windows.h>

namespace zr45 {
namespace {

std::wstring device_name(const std::string& name)
{
    if (name.rfind("\\\\", 0) == 0)
        return utf16(name);
    return L"\\\\.\\" + utf16(name);
}

// The errors of a port whose device has gone away.
bool is_gone(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED ||
           error == ERROR_GEN_FAILURE || error == ERROR_OPERATION_ABORTED || error == ERROR_INVALID_HANDLE ||
           error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_NOT_READY || error == ERROR_BAD_UNIT;
}

class WindowsSerialPort final : public Port {
public:
    WindowsSerialPort(HANDLE handle, bool have_saved, const DCB& saved, const COMMTIMEOUTS& saved_timeouts)
        : handle_(handle), have_saved_(have_saved), saved_(saved), saved_timeouts_(saved_timeouts)
    {
        set_read_timeout(1);  // the write time-out too
    }
    ~WindowsSerialPort() override { close(); }

    int read(uint8_t* buf, int max) override { return read_waiting(buf, max, 1); }

    int read_waiting(uint8_t* buf, int max, int timeout_ms) override
    {
        if (handle_ == INVALID_HANDLE_VALUE || max <= 0 || hung_up_)
            return 0;
        if (!set_read_timeout(timeout_ms < 1 ? 1 : timeout_ms))
            return 0;
        DWORD n = 0;
        if (!ReadFile(handle_, buf, static_cast<DWORD>(max), &n, nullptr)) {
            note_failure(GetLastError());
            return 0;
        }
        return static_cast<int>(n);
    }

    // The write time-out is count + 10 ms (set at open).
    bool write(const uint8_t* data, int count) override
    {
        if (handle_ == INVALID_HANDLE_VALUE || hung_up_)
            return false;
        int done = 0;
        while (done < count) {
            DWORD n = 0;
            if (!WriteFile(handle_, data + done, static_cast<DWORD>(count - done), &n, nullptr)) {
                note_failure(GetLastError());
                return false;
            }
            if (n == 0)
                return false;  // timed out
            done += static_cast<int>(n);
        }
        return true;
    }

    bool hung_up() override
    {
        if (!hung_up_ && handle_ != INVALID_HANDLE_VALUE) {
            DWORD errors = 0;
            COMSTAT status{};
            if (!ClearCommError(handle_, &errors, &status))
                hung_up_ = true;
        }
        return hung_up_;
    }

    void close() override
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            return;
        PurgeComm(handle_, PURGE_RXCLEAR);
        if (have_saved_) {
            SetCommState(handle_, &saved_);
            SetCommTimeouts(handle_, &saved_timeouts_);
        }
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    bool set_read_timeout(int timeout_ms)
    {
        if (timeout_ms == read_timeout_ms_)
            return true;
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeout_ms);
        t.WriteTotalTimeoutMultiplier = 1;
        t.WriteTotalTimeoutConstant = 10;
        if (!SetCommTimeouts(handle_, &t)) {
            note_failure(GetLastError());
            return false;
        }
        read_timeout_ms_ = timeout_ms;
        return true;
    }

    void note_failure(DWORD error)
    {
        if (is_gone(error))
            hung_up_ = true;
    }

    HANDLE handle_;
    bool hung_up_ = false;
    bool have_saved_;
    DCB saved_;
    COMMTIMEOUTS saved_timeouts_;
    int read_timeout_ms_ = -1;
};

}  // namespace

std::unique_ptr<Port> open_serial_port(const std::string& name, long baud)
{
    const HANDLE h = CreateFileW(device_name(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows refuses a port that another program holds as access denied.
        errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EBUSY : errno_from_windows(error);
        return nullptr;
    }
    DCB saved{};
    saved.DCBlength = sizeof saved;
    COMMTIMEOUTS saved_timeouts{};
    const bool have_saved = GetCommState(h, &saved) && GetCommTimeouts(h, &saved_timeouts);
    if (!have_saved && GetFileType(h) != FILE_TYPE_CHAR) {
        CloseHandle(h);
        errno = ENOTTY;
        return nullptr;
    }
    // Line settings that the port refuses are not fatal, as on Linux.
    if (have_saved) {
        DCB d = saved;
        if (baud > 0)
            d.BaudRate = static_cast<DWORD>(baud);
        d.ByteSize = 8;
        d.Parity = NOPARITY;
        d.StopBits = ONESTOPBIT;
        d.fBinary = TRUE;
        d.fParity = FALSE;
        d.fOutxCtsFlow = FALSE;
        d.fOutxDsrFlow = FALSE;
        d.fDtrControl = DTR_CONTROL_ENABLE;
        d.fRtsControl = RTS_CONTROL_ENABLE;
        d.fDsrSensitivity = FALSE;
        d.fOutX = FALSE;
        d.fInX = FALSE;
        d.fNull = FALSE;
        d.fAbortOnError = FALSE;
        SetCommState(h, &d);
    }
    return std::make_unique<WindowsSerialPort>(h, have_saved, saved, saved_timeouts);
}

}  // namespace zr45
