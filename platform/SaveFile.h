// SaveFile: a file's whole contents replaced so that a failure leaves the old ones.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Makes bytes the whole contents of the file at path; a symbolic link is followed to the file it names.
// The bytes go to a new file in the same folder that, written and synced, takes the old one's place with
// its owner, group and permissions. Where that would lose the owner or group or a hard link, or the folder
// takes no new file, they are written into the file itself, with its old bytes kept in memory and written
// back when the write fails. A file that is not there yet is created as the new one would be.
// False, with a message for the user that names path, when the save failed: the old file is then as it was,
// unless the message says that even the old bytes could not be written back.
bool SaveFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace platform
