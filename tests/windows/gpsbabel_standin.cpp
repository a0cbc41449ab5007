// A stand-in for gpsbabel.exe in the tests under Wine. It appends the
// arguments it was given, as the C runtime split its command line, to the
// file %ZR45_STANDIN_LOG% (one "<argument>" a line, a run ended by "--"),
// waits %ZR45_STANDIN_DELAY_MS% before it writes, so that a caller that did
// not wait for it would find no output, then writes a line naming its input
// and output format to the file after "-F". %ZR45_STANDIN_EXIT% makes it
// fail with that status and a line on its standard error instead.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::string utf8(const std::wstring& w)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool write_file(const wchar_t* path, const std::string& text, bool append)
{
    std::FILE* f = ::_wfopen(path, append ? L"ab" : L"wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::string record;
    const wchar_t* input = L"";
    const wchar_t* format = L"";
    const wchar_t* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        record += "<" + utf8(argv[i]) + ">\n";
        const std::wstring a = argv[i];
        if (i + 1 < argc && a == L"-f")
            input = argv[i + 1];
        if (i + 1 < argc && a == L"-o")
            format = argv[i + 1];
        if (i + 1 < argc && a == L"-F")
            output = argv[i + 1];
    }
    record += "--\n";
    if (const wchar_t* log = ::_wgetenv(L"ZR45_STANDIN_LOG"))
        write_file(log, record, true);
    if (const wchar_t* exit = ::_wgetenv(L"ZR45_STANDIN_EXIT")) {
        std::fputs("stand-in refused the file\n", stderr);
        return std::wcstol(exit, nullptr, 10);
    }
    if (const wchar_t* delay = ::_wgetenv(L"ZR45_STANDIN_DELAY_MS"))
        Sleep(static_cast<DWORD>(std::wcstol(delay, nullptr, 10)));
    if (!output)
        return 1;
    return write_file(output, "stand-in: " + utf8(input) + " as " + utf8(format) + "\n", false) ? 0 : 1;
}
