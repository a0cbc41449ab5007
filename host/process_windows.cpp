// Running another program on Windows: CreateProcessW with a command line in
// which each argument is quoted by the rules the C runtime parses it by
// (never through cmd.exe), its standard error read through a pipe while it is
// waited for. Every program started goes into one job object that kills what
// is in it when zr45.exe ends, however it ends: nothing outlives us.
#include "host/process.h"

#include "host/path.h"
#include "host/win32.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <windows.h>

namespace zr45 {

namespace {

constexpr size_t kErrorOutputKept = 2048;

// One argument as CommandLineToArgvW and the C runtime read it back:
// backslashes are plain unless they come before a quote.
void append_quoted(std::wstring& line, const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Before the closing quote they are doubled too.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The job that holds every program we start; closed (and they killed) with us.
HANDLE job()
{
    static const HANDLE j = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (h) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return h;
    }();
    return j;
}

// The program's full name: as given when it names a folder, else looked up
// on the PATH (with .exe added when it has no extension), else in its own
// folder under Program Files, where installers put it without touching the PATH.
std::wstring find_program(const std::string& program)
{
    const std::wstring name = utf16(program);
    if (name.find_first_of(L"\\/:") != std::wstring::npos)
        return name;
    wchar_t found[MAX_PATH * 4];
    const DWORD n = SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(std::size(found)), found, nullptr);
    if (n > 0 && n < std::size(found))
        return found;
    const std::wstring file = name.find(L'.') == std::wstring::npos ? name + L".exe" : name;
    for (const wchar_t* folder : {L"ProgramFiles", L"ProgramFiles(x86)"}) {
        const wchar_t* root = ::_wgetenv(folder);
        if (!root)
            continue;
        const std::wstring path = std::wstring(root) + L"\\" + name + L"\\" + file;
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    return {};
}

HANDLE open_null(bool write)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// One started program while it is waited for.
struct Running {
    HANDLE process = nullptr;
    HANDLE error_pipe = nullptr;  // our end of its standard error, while open
    bool done = false;
};

void close_handle(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

// Takes what the program wrote to its standard error so far without
// blocking; the pipe is always drained so a talkative program never blocks.
void drain(Running& r, std::string& kept)
{
    while (r.error_pipe) {
        DWORD available = 0;
        if (!PeekNamedPipe(r.error_pipe, nullptr, 0, nullptr, &available, nullptr)) {
            close_handle(r.error_pipe);  // the program closed it
            return;
        }
        if (available == 0)
            return;
        char buf[4096];
        DWORD n = 0;
        if (!ReadFile(r.error_pipe, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr) || n == 0) {
            close_handle(r.error_pipe);
            return;
        }
        const size_t room = kErrorOutputKept - std::min(kept.size(), kErrorOutputKept);
        kept.append(buf, std::min<size_t>(room, n));
    }
}

Running start(const ProgramRun& run, const ProcessOptions& options, ProcessResult& result)
{
    Running r;
    const std::wstring program = find_program(run.program);
    const auto fail = [&](ProcessResult::Outcome outcome, int error) {
        result.outcome = outcome;
        result.error = error;
        r.done = true;
        return r;
    };
    if (program.empty() || GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return fail(ProcessResult::Outcome::NotFound, ENOENT);

    std::wstring line;
    append_quoted(line, program);
    for (const std::string& a : run.args) {
        line += L' ';
        append_quoted(line, utf16(a));
    }

    HANDLE in = open_null(false);
    HANDLE out = open_null(true);
    HANDLE err_write = nullptr;
    if (options.capture_error_output) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE err_read = nullptr;
        if (!CreatePipe(&err_read, &err_write, &inherit, 0)) {
            close_handle(in);
            close_handle(out);
            return fail(ProcessResult::Outcome::StartFailed, errno_from_windows(GetLastError()));
        }
        SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);  // ours alone
        r.error_pipe = err_read;
    } else {
        err_write = open_null(true);
    }
    // Only these three handles are inherited, whatever else is open.
    HANDLE inherited[3] = {in, out, err_write};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attributes_space(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_space.data());
    const bool have_list = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                           UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                     sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err_write;
    startup.lpAttributeList = have_list ? attributes : nullptr;
    PROCESS_INFORMATION info{};
    // Started suspended, put in the job, then let go: it cannot start a
    // program of its own outside the job first.
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &info);
    const DWORD error = GetLastError();
    if (have_list)
        DeleteProcThreadAttributeList(attributes);
    close_handle(in);
    close_handle(out);
    close_handle(err_write);
    if (!started) {
        close_handle(r.error_pipe);
        return fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ProcessResult::Outcome::NotFound
                                                                                   : ProcessResult::Outcome::StartFailed,
                    errno_from_windows(error));
    }
    if (job())
        AssignProcessToJobObject(job(), info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    r.process = info.hProcess;
    return r;
}

void stop(Running& r, ProcessResult& result, ProcessResult::Outcome outcome, bool kill)
{
    if (kill) {
        TerminateProcess(r.process, 1);
        WaitForSingleObject(r.process, INFINITE);
    }
    result.outcome = outcome;
    r.done = true;
    close_handle(r.process);
    close_handle(r.error_pipe);
}

}  // namespace

std::vector<ProcessResult> run_programs_and_wait(const std::vector<ProgramRun>& runs, const ProcessOptions& options)
{
    std::vector<ProcessResult> results(runs.size());
    std::vector<Running> running(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        results[i].bound = options.bound;
        running[i] = start(runs[i], options, results[i]);
    }
    const auto going = [&] {
        return std::any_of(running.begin(), running.end(), [](const Running& r) { return !r.done; });
    };
    const auto deadline = std::chrono::steady_clock::now() + options.bound;
    while (going()) {
        for (size_t i = 0; i < runs.size(); ++i) {
            Running& r = running[i];
            if (r.done)
                continue;
            drain(r, results[i].error_output);
            if (WaitForSingleObject(r.process, 0) != WAIT_OBJECT_0)
                continue;
            drain(r, results[i].error_output);  // what it wrote last
            DWORD status = 0;
            GetExitCodeProcess(r.process, &status);
            results[i].exit_status = static_cast<int>(status);
            stop(r, results[i], ProcessResult::Outcome::Exited, false);
        }
        if (!going())
            break;
        if (const std::optional<EarlyEnd> end = early_end(options, deadline)) {
            for (size_t i = 0; i < runs.size(); ++i)
                if (!running[i].done)
                    stop(running[i], results[i], end->outcome, end->kill);
            break;
        }
        // Sleep about 10 ms, waking early when one of them ends.
        std::vector<HANDLE> waiting;
        for (const Running& r : running)
            if (!r.done && waiting.size() < MAXIMUM_WAIT_OBJECTS)
                waiting.push_back(r.process);
        WaitForMultipleObjects(static_cast<DWORD>(waiting.size()), waiting.data(), FALSE, 10);
    }
    return results;
}

ProcessResult run_program_and_wait(const std::string& program, const std::vector<std::string>& args,
                                   const ProcessOptions& options)
{
    return run_programs_and_wait({ProgramRun{program, args}}, options).front();
}

}  // namespace zr45
