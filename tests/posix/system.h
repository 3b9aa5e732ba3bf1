// The few system calls that tests make themselves, behind plain functions.
#pragma once

#include <string>

// A FIFO of that name; false if it could not be made.
bool make_fifo(const std::string& path);

// A Unix socket bound to that name, its file left behind; false if it could
// not be made.
bool make_socket_file(const std::string& path);

// Takes a non-blocking exclusive lock on the file, as another process holding
// a drive would; gives the descriptor to release it with, or -1.
int lock_file(const std::string& path);
void release_lock(int lock);

// From now on files may not grow past `bytes`, and writes past it fail
// instead of ending the process: a disk that is full.
void limit_file_size(long long bytes);

// Files may not grow past `bytes`; what a write past it does is left to the
// signal's handling as it stands.
void set_file_size_limit(long long bytes);

// Runs on as an ordinary user when the process is root; false if it cannot.
bool drop_root();

// The name of the group with that number, as the system's group database
// gives it; the number itself where it has none.
std::string group_name(unsigned gid);

// Whether an executable of that path exists.
bool tool_installed(const std::string& path);

// How many descriptors this process has open.
int open_descriptor_count();

// A file opened for reading, as the drive layer opens an image's files; -1
// if it cannot be.
int open_for_reading(const std::string& path);
void close_descriptor(int fd);

// The reading end of a FIFO, opened without waiting for a writer; -1 if it
// cannot be.
int open_fifo_reader(const std::string& path);

// From now on the process is ended by SIGALRM after `seconds`: a hang shows
// as that signal.
void end_after(unsigned seconds);
