// The C library's calls simdrive stands in front of: the opens and the stat
// family of the drive's path, the ioctls and close of its descriptors, and
// the monotonic clock and nanosleep for the virtual clock.
#include "tests/simdrive/simdrive.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <type_traits>

using namespace simdrive;

namespace {

constexpr int kMaxFds = 1024;

bool our_fd[kMaxFds];
bool exclusive_fd[kMaxFds];
timespec skipped; // the time the sleeps passed over, with virtual-clock

bool is_ours(int fd) {
    return fd >= 0 && fd < kMaxFds && our_fd[fd];
}

void add_time(timespec& to, const timespec& more) {
    to.tv_sec += more.tv_sec;
    to.tv_nsec += more.tv_nsec;
    if (to.tv_nsec >= 1000000000L) {
        to.tv_sec += 1;
        to.tv_nsec -= 1000000000L;
    }
}

int open_device(int flags) {
    if (disc.denied) {
        errno = EACCES;
        return -1;
    }
    if (disc.open_no_medium) {
        errno = ENOMEDIUM;
        return -1;
    }
    const bool exclusive = (flags & O_EXCL) != 0;
    if (exclusive && (disc.mounted || (now() - started) * 1000.0 < disc.busy_ms)) {
        ++counts.busy_opens;
        errno = EBUSY;
        return -1;
    }
    if (exclusive) {
        for (bool held : exclusive_fd) {
            if (held) {
                errno = EBUSY;
                return -1;
            }
        }
    }
    if (disc.node == Node::sg && exclusive && (flags & O_ACCMODE) == O_RDONLY) {
        errno = EPERM; // a generic node is locked only for writing
        return -1;
    }
    if (disc.node == Node::cdrom && !(flags & O_NONBLOCK) && drive_state() != State::ready) {
        errno = ENOMEDIUM; // a blocking open wants a disc
        return -1;
    }
    if (bin_fd < 0 && !disc.bin.empty()) {
        bin_fd = next<int (*)(const char*, int, ...)>("open")(disc.bin.c_str(), O_RDONLY | O_CLOEXEC);
    }
    const int fd = next<int (*)(const char*, int, ...)>("open")("/dev/null", O_RDONLY | (flags & O_CLOEXEC));
    if (fd >= 0 && fd < kMaxFds) {
        our_fd[fd] = true;
        exclusive_fd[fd] = exclusive;
    }
    return fd;
}

void describe(struct stat* info) {
    std::memset(info, 0, sizeof *info);
    info->st_mode = (disc.node == Node::sg ? S_IFCHR : S_IFBLK) | 0660;
    info->st_gid = disc.group;
    info->st_rdev = disc.node == Node::sg ? makedev(21, 0) : disc.node == Node::disk ? makedev(8, 1) : makedev(11, 0);
    info->st_blksize = 2048;
    info->st_nlink = 1;
}

void describe64(struct stat64* info) {
    struct stat plain;
    describe(&plain);
    std::memset(info, 0, sizeof *info);
    info->st_mode = plain.st_mode;
    info->st_gid = plain.st_gid;
    info->st_rdev = plain.st_rdev;
    info->st_blksize = plain.st_blksize;
    info->st_nlink = plain.st_nlink;
}

// A stat call on the drive is answered here, any other passed on.
template <typename Info, typename... Args>
int describe_or_next(bool drive, Info* info, const char* name, Args... args) {
    if (!drive) {
        return next<int (*)(Args...)>(name)(args...);
    }
    if constexpr (std::is_same_v<Info, struct stat>) {
        describe(info);
    } else {
        describe64(info);
    }
    return 0;
}

bool needs_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

constexpr int kNoDirectory = -1000; // open and open64 take no directory

// An open of the drive is answered here, any other passed on.
int open_or_next(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    if (is_device(path)) {
        return open_device(flags);
    }
    if (dirfd == kNoDirectory) {
        return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
    }
    return next<int (*)(int, const char*, int, ...)>(name)(dirfd, path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("open", kNoDirectory, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("open64", kNoDirectory, path, flags, mode);
}

int __open_2(const char* path, int flags) {
    return is_device(path) ? open_device(flags) : next<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    return is_device(path) ? open_device(flags) : next<int (*)(const char*, int)>("__open64_2")(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("openat64", dirfd, path, flags, mode);
}

int clock_gettime(clockid_t clock, timespec* time) {
    const int result = next<int (*)(clockid_t, timespec*)>("clock_gettime")(clock, time);
    if (result == 0 && clock == CLOCK_MONOTONIC) { // zero until a virtual sleep
        add_time(*time, skipped);
    }
    return result;
}

int nanosleep(const timespec* wait, timespec* left) {
    if (!disc.virtual_clock) {
        return next<int (*)(const timespec*, timespec*)>("nanosleep")(wait, left);
    }
    add_time(skipped, *wait);
    if (left != nullptr) {
        *left = timespec{};
    }
    return 0;
}

int close(int fd) {
    if (is_ours(fd)) {
        our_fd[fd] = false;
        exclusive_fd[fd] = false;
        write_counter(); // for a program that has the drive preloaded into itself
    }
    return next<int (*)(int)>("close")(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list list;
    va_start(list, request);
    void* argument = va_arg(list, void*);
    va_end(list);
    if (is_ours(fd)) {
        return drive_ioctl(request, argument);
    }
    return next<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
}

int stat(const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "stat", path, info);
}

int lstat(const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "lstat", path, info);
}

int fstat(int fd, struct stat* info) {
    return describe_or_next(is_ours(fd), info, "fstat", fd, info);
}

int stat64(const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "stat64", path, info);
}

int lstat64(const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "lstat64", path, info);
}

int fstat64(int fd, struct stat64* info) {
    return describe_or_next(is_ours(fd), info, "fstat64", fd, info);
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
    return describe_or_next(is_device(path), info, "fstatat", dirfd, path, info, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* info, int flags) {
    return describe_or_next(is_device(path), info, "fstatat64", dirfd, path, info, flags);
}

// The entry points of programs built against a glibc before 2.33.
int __xstat(int version, const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "__xstat", version, path, info);
}

int __lxstat(int version, const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "__lxstat", version, path, info);
}

int __fxstat(int version, int fd, struct stat* info) {
    return describe_or_next(is_ours(fd), info, "__fxstat", version, fd, info);
}

int __xstat64(int version, const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "__xstat64", version, path, info);
}

int __lxstat64(int version, const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "__lxstat64", version, path, info);
}

int __fxstat64(int version, int fd, struct stat64* info) {
    return describe_or_next(is_ours(fd), info, "__fxstat64", version, fd, info);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info) {
    const bool empty_path = path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0;
    if (is_device(path) || (empty_path && is_ours(dirfd))) {
        struct stat plain;
        describe(&plain);
        std::memset(info, 0, sizeof *info);
        info->stx_mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_GID;
        info->stx_mode = static_cast<std::uint16_t>(plain.st_mode);
        info->stx_gid = plain.st_gid;
        info->stx_nlink = 1;
        info->stx_blksize = 2048;
        info->stx_rdev_major = major(plain.st_rdev);
        info->stx_rdev_minor = minor(plain.st_rdev);
        return 0;
    }
    return next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(dirfd, path, flags, mask, info);
}

} // extern "C"
