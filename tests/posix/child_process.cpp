#include "tests/posix/child_process.h"

#include "tests/posix/system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct Capture {
    std::string out_path;
    std::string err_path;
};

Capture make_capture() {
    const std::string directory = make_temp_directory();
    return Capture{directory + "/stdout", directory + "/stderr"};
}

void redirect(const std::string& path, int fd) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || dup2(file, fd) < 0) {
        _exit(121);
    }
    close(file);
}

// Signal handling, limits and descriptors for a program run, in the child
// just before the program starts.
void start_like_a_shell(const RunLimits& limits) {
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (limits.file_bytes > 0) {
        set_file_size_limit(limits.file_bytes);
    }
    if (limits.reader_gone) {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
            _exit(123);
        }
        close(ends[0]);
        close(ends[1]);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if ((limits.closed & 1u << fd) != 0) {
            close(fd);
        }
    }
}

// The bound on the address space, last before the exec: the child itself
// may already be larger, and can then take no more memory.
void limit_address_space(const RunLimits& limits) {
    if (limits.address_space_bytes > 0) {
        const rlimit space{static_cast<rlim_t>(limits.address_space_bytes),
                           static_cast<rlim_t>(limits.address_space_bytes)};
        setrlimit(RLIMIT_AS, &space);
    }
}

ChildResult wait_for(pid_t pid, const Capture& capture) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    ChildResult result{read_file(capture.out_path), read_file(capture.err_path), -1, 0};
    if (ended != pid) {
        return result; // neither an exit nor a signal: the test sees -1
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace

std::vector<char*> argument_array(const std::vector<std::string>& words) {
    std::vector<char*> array;
    for (const std::string& word : words) {
        array.push_back(const_cast<char*>(word.c_str()));
    }
    array.push_back(nullptr);
    return array;
}

std::vector<std::string> command(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

ChildResult run_in_child(const std::function<int()>& body) {
    const Capture capture = make_capture();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        redirect(capture.out_path, STDOUT_FILENO);
        redirect(capture.err_path, STDERR_FILENO);
        std::exit(body());
    }
    return wait_for(pid, capture);
}

ChildResult run_program(const std::vector<std::string>& argv, const std::string& directory, const RunLimits& limits,
                        const std::vector<std::string>& environment) {
    const Capture capture = make_capture();
    std::vector<char*> args = argument_array(argv);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no controlling terminal
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        redirect(capture.out_path, STDOUT_FILENO);
        redirect(capture.err_path, STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) {
            _exit(122);
        }
        start_like_a_shell(limits);
        for (const std::string& setting : environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        alarm(limits.seconds);
        limit_address_space(limits);
        execv(args[0], args.data());
        _exit(127);
    }
    return wait_for(pid, capture);
}

void* shared_memory(std::size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("mmap");
        std::abort();
    }
    return memory;
}

namespace {

pid_t root_owner = 0;
std::string root;

void remove_root() {
    if (getpid() == root_owner) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
}

// One folder for all the test's files, removed when the test program ends.
const std::string& temp_root() {
    if (root.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvex-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = pattern;
        root_owner = getpid();
        std::atexit(remove_root);
    }
    return root;
}

} // namespace

std::string make_temp_directory() {
    std::string pattern = temp_root() + "/XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
