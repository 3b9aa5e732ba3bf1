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

// The words as an argument array for exec or main: pointers into `words`,
// then a null pointer. Valid while `words` is unchanged.
std::vector<char*> argument_array(const std::vector<std::string>& words);

// `program` followed by `arguments`.
std::vector<std::string> command(const std::string& program, const std::vector<std::string>& arguments);

// Runs `body` in a forked child whose standard output and error go to files;
// the child ends with the status `body` returns, through exit().
ChildResult run_in_child(const std::function<int()>& body);

// Bounds on a program run: after `seconds` it is ended by SIGALRM (a hang
// shows as that signal), and its files may not grow past `file_bytes`, as
// under `ulimit -f`: SIGXFSZ keeps its default. 0 for no bound. Besides,
// the standard descriptors in `closed` (bit n for descriptor n) are closed
// when it starts, and with `reader_gone` its standard output is a pipe whose
// reader has already closed its end, as after `| head -c 0`. With
// `address_space_bytes` its whole address space may not grow past that, as
// under `ulimit -v`.
struct RunLimits {
    unsigned seconds;
    long long file_bytes;
    unsigned closed = 0;
    bool reader_gone = false;
    long long address_space_bytes = 0;
};

// Runs a program with these arguments in `directory`, standard input empty
// and no controlling terminal; SIGPIPE and SIGXFSZ as a shell leaves them;
// `environment` holds NAME=VALUE settings added to the program's environment.
ChildResult run_program(const std::vector<std::string>& argv, const std::string& directory,
                        const RunLimits& limits = {0, 0}, const std::vector<std::string>& environment = {});

// Memory shared with the children forked after this call.
void* shared_memory(std::size_t bytes);

// A fresh empty directory under the system's temporary folder.
std::string make_temp_directory();

std::string read_file(const std::string& path);

// Creates or replaces the file with exactly these bytes.
void write_file(const std::string& path, const std::string& bytes);
