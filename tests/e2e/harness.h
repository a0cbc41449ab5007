#pragma once
// Runs zr45sim on a pseudo-terminal and the zr45 program against it, the way
// a user or a script would, and captures what zr45 printed.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zr45::e2e {

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not end in time
    std::string out;  // standard output: the message log
    std::string err;  // standard error: boxes and questions
    std::vector<std::string> out_lines() const;
};

class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& args = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    const std::string& port() const { return port_; }
    void stop();

private:
    int pid_ = -1;
    std::string port_;
};

// The cells of a CSV line whose cells are all quoted.
std::vector<std::string> csv_cells(const std::string& line);

// Runs a program with args; optional working directory; times out after
// timeout_s seconds (the run is then killed and status is -1).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workdir = {}, int timeout_s = 60);

// How run_program_with runs it, beyond run_program's choices.
struct RunOptions {
    std::string workdir;
    int timeout_s = 60;
    // Writes to a regular file stop at this many bytes with "File too large",
    // as on a full disk (0: no limit).
    long long file_size_limit = 0;
    // Asked over and over while the program runs, with its process id: true
    // kills it at once (SIGKILL; status is then -1).
    std::function<bool(int pid)> kill_when;
    // Asked over and over while the program runs, with its process id and
    // what it printed so far: a signal number sends it that signal, once
    // (0: not yet).
    std::function<int(int pid, const RunResult& so_far)> signal_when;
    // NAME=VALUE settings of its environment.
    std::vector<std::string> environment;
};
RunResult run_program_with(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options);

inline RunResult run_zr45(const std::vector<std::string>& args, const std::string& workdir = {})
{
    return run_program(ZR45_BIN, args, workdir);
}

// The version that zr45 --version prints (what follows "zr45 "); every
// program prints the same. Empty, with a failure added, when it prints none.
std::string command_line_version();

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();

// A test with a fresh folder of its own, removed after it; Base is
// ::testing::Test or a ::testing::TestWithParam<T>.
template <class Base>
class InTempDir : public Base {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// The whole of a file, as bytes (empty when it cannot be read).
std::string read_bytes(const std::string& path);
// The lines of a zr45sim --trace file that start with the given hex id.
std::vector<std::string> trace_lines(const std::string& trace_path, const std::string& id);

}  // namespace zr45::e2e
