// SystemCalls: the system's own calls, and the table in use.
#include "SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// Fills the call table with the system's functions and hands out whichever table is in use; open
// and openat need wrappers because they are variadic and do not fit the fixed pointer types.
int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int OpenAtCall(int folder, const char* path, int flags, mode_t mode) { return ::openat(folder, path, flags, mode); }

// Filled by position, so the order must match the members of TSystemCalls.
const TSystemCalls OwnCalls{
    OpenCall,  OpenAtCall, ::read,   ::write,  ::fsync,    ::ftruncate, ::close,    ::rename,
    ::linkat,  ::unlink,   ::flock,  ::fchown, ::fchmod,   ::tcsetattr, ::lseek,    ::fstatat,
    ::pread,   ::access,   ::readlink, ::renameat2,
};

const TSystemCalls* InUse = &OwnCalls;

}  // namespace

const TSystemCalls& Sys() { return *InUse; }

const TSystemCalls& SystemOwnCalls() { return OwnCalls; }

// Only the pointer is kept, not a copy.
void SetSystemCalls(const TSystemCalls* calls) { InUse = calls ? calls : &OwnCalls; }

}  // namespace platform
