// FileHandle: the POSIX file calls behind the program's files and serial ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Opens a file or device under its path. Mode 1: an existing file, read only. Mode 2: read and write, created
// (0666 less the umask) when missing, then positioned at its end. Folders and other modes are refused.
// A file is shared for reading only, across descriptors and processes: it may be open in mode 1 any number
// of times, in mode 2 only while no other open holds it. A serial port (a terminal) opens once in either
// mode. An open refused so creates and changes nothing. The descriptor is close-on-exec and never becomes
// the controlling terminal; -1 on failure.
int OpenFile(const std::string& path, int mode);

// True when path is a regular file that an OpenFile holds, in this process or another.
bool HeldOpen(const std::string& path);

// Reads at most count bytes; the number read, 0 at the end, -1 on a failure. Interrupted calls are retried.
long ReadFile(int fd, void* buffer, size_t count);

// Writes every byte, going on after partial writes; false unless all count bytes were written.
bool WriteAll(int fd, const void* bytes, size_t count);

// Moves the position (whence: SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1 when refused.
int64_t SeekFile(int fd, int64_t offset, int whence);

// The size of a regular file; false for anything else (a port, a pipe) or when the query fails.
bool FileSize(int fd, int64_t& size);

void CloseFile(int fd);

}  // namespace platform
