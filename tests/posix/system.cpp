#include "tests/posix/system.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

bool make_fifo(const std::string& path) {
    return mkfifo(path.c_str(), 0644) == 0;
}

bool make_socket_file(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return bound;
}

int lock_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void release_lock(int lock) {
    close(lock);
}

void limit_file_size(long long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    set_file_size_limit(bytes);
}

void set_file_size_limit(long long bytes) {
    const rlimit size{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &size);
}

bool drop_root() {
    constexpr unsigned kNobody = 65534;
    return geteuid() != 0 || (setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

std::string group_name(unsigned gid) {
    const group* entry = getgrgid(static_cast<gid_t>(gid));
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

bool tool_installed(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

int open_descriptor_count() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

int open_for_reading(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int open_fifo_reader(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void close_descriptor(int fd) {
    close(fd);
}

void end_after(unsigned seconds) {
    alarm(seconds);
}
