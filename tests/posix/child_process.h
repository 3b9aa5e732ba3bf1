// Runs code or programs in child processes and collects what they printed and
// how they ended: the program under test ends itself with exit().
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    std::string out;
    std::string err;
    int exit_code; // -1 when ended by a signal
    int signal;    // 0 when it exited
};

// Runs `body` in a forked child whose standard output and error go to files;
// the child ends with the status `body` returns, through exit().
ChildResult run_in_child(const std::function<int()>& body);

// Bounds on a program run: after `seconds` it is ended by SIGALRM (a hang
// shows as that signal), and its files may not grow past `file_bytes`
// (writes past it fail). 0 for no bound.
struct RunLimits {
    unsigned seconds;
    long long file_bytes;
};

// Runs a program with these arguments in `directory`, standard input empty
// and no controlling terminal; `environment` holds NAME=VALUE settings added
// to the program's environment.
ChildResult run_program(const std::vector<std::string>& argv, const std::string& directory,
                        const RunLimits& limits = {0, 0}, const std::vector<std::string>& environment = {});

// Memory shared with the children forked after this call.
void* shared_memory(std::size_t bytes);

// A fresh empty directory under the system's temporary folder.
std::string make_temp_directory();

std::string read_file(const std::string& path);
