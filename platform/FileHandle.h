// FileHandle: the POSIX file calls behind the program's files and serial ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Opens a file or device under its path. Mode 1: an existing file, read only. Mode 2: read and write, created
// (0666 less the umask) when missing and mayCreate, then positioned at its end. Folders, other modes and
// paths holding a 0 byte are refused.
// A file is shared for reading only, across descriptors and processes: it may be open in mode 1 any number
// of times, in mode 2 only while no other open holds it. A serial port (a terminal) opens once in either
// mode. An open refused so creates and changes nothing. The file opened is the one that the path names once
// the lock is held. The descriptor is close-on-exec and never becomes the controlling terminal; -1 on failure.
int OpenFile(const std::string& path, int mode, bool mayCreate = true);

enum class TRemoved { Removed, Missing, Refused };

// Deletes the regular file at path. Missing: no file has that name (nothing there, a folder, a name that
// cannot be a path). Refused: the file is read-only, held open by an OpenFile of this process or another,
// not a regular file, or the system refuses. The check and the delete are made under the file's own
// exclusive lock, so that no open can take the file in between.
TRemoved RemoveFile(const std::string& path);

// Reads at most count bytes; the number read, 0 at the end, -1 on a failure. Interrupted calls are retried.
long ReadFile(int fd, void* buffer, size_t count);

// As ReadFile, from the given offset, leaving the position alone.
long ReadFileAt(int fd, void* buffer, size_t count, int64_t offset);

// Writes every byte, going on after partial writes; false unless all count bytes were written.
bool WriteAll(int fd, const void* bytes, size_t count);

// Moves the position (whence: SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1 when refused.
int64_t SeekFile(int fd, int64_t offset, int whence);

// The size of a regular file; false for anything else (a port, a pipe) or when the query fails.
bool FileSize(int fd, int64_t& size);

// Closes the descriptor; false when the system reports that bytes written to it may not have reached the file.
bool CloseFile(int fd);

}  // namespace platform
