// HelpstructFiles: the open files and serial ports of a run.
#include "FileHandle.h"
#include "Helpstruct.h"
#include "Numbers.h"
#include "Serial.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

// A port that has been quiet this long ends the line being read, so that READ$ never waits for ever.
constexpr int SerialSilenceMs = 1000;
constexpr size_t ReadChunk = 4096;

// Ends a line: the byte is consumed but not kept.
bool EndsLine(char byte) { return byte == '\n' || byte == '\0'; }

// A port or pipe: one byte per read, as nothing read too far could be put back.
std::string ReadStreamLine(int handle, size_t max) {
  std::string line;
  bool terminal = ::isatty(handle) == 1;
  while (line.size() < max) {
    if (terminal) {
      pollfd waiting{handle, POLLIN, 0};
      int ready = ::poll(&waiting, 1, SerialSilenceMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
    }
    char byte = 0;
    if (platform::ReadFile(handle, &byte, 1) != 1 || EndsLine(byte)) break;
    line.push_back(byte);
  }
  return line;
}

}  // namespace

TFile::~TFile() { Close(); }

bool TFile::Close() {
  const bool kept = platform::CloseFile(Handle) || Mode != 2;
  Handle = NoHandle;
  return kept;
}

bool TFile::Open(std::string_view name, int32_t mode) {
  Name = platform::AnsiUpperCase(name);
  Mode = mode;
  platform::CloseFile(Handle);
  // A port's name opens its device, which is never created; a name that the platform cannot take as a
  // path (a 0 byte in it) opens nothing.
  const std::optional<std::string> port = platform::PortDevice(name);
  Handle = platform::OpenFile(port.value_or(std::string(name)), mode, !port);
  return Handle != NoHandle;
}

// Reads ahead in chunks and then puts the position just after the consumed bytes.
std::string TFile::ReadLine(size_t max) {
  if (Handle == NoHandle || max == 0) return {};
  int64_t start = platform::SeekFile(Handle, 0, SEEK_CUR);
  if (start < 0) return ReadStreamLine(Handle, max);
  std::string line;
  size_t consumed = 0;
  char chunk[ReadChunk];
  while (line.size() < max) {
    size_t want = std::min(ReadChunk, max - line.size());
    const long got = platform::ReadFileAt(Handle, chunk, want, start + static_cast<int64_t>(consumed));
    if (got <= 0) break;
    size_t used = 0;
    while (used < static_cast<size_t>(got) && !EndsLine(chunk[used])) ++used;
    line.append(chunk, used);
    consumed += used;
    if (used < static_cast<size_t>(got)) {
      ++consumed;  // the line feed or 0
      break;
    }
  }
  platform::SeekFile(Handle, start + static_cast<int64_t>(consumed), SEEK_SET);
  return line;
}

bool TFile::Write(const char* bytes, size_t count) {
  if (Mode != 2 || Handle == NoHandle) return false;
  return platform::WriteAll(Handle, bytes, count);
}

int32_t TFileList::Find(std::string_view name) const {
  std::string key = platform::AnsiUpperCase(name);
  for (size_t i = Items.size(); i-- > 0;)
    if (Items[i]->Name == key) return static_cast<int32_t>(i);
  return -1;
}

bool TFileList::Open(std::string_view name, int32_t mode) {
  if (Find(name) >= 0) return false;
  auto file = std::make_unique<TFile>();
  if (!file->Open(name, mode)) return false;
  Items.push_back(std::move(file));
  return true;
}

bool TFileList::Close(std::string_view name, bool* written) {
  int32_t index = Find(name);
  if (index < 0) return false;
  const bool kept = Items[static_cast<size_t>(index)]->Close();
  if (written != nullptr) *written = kept;
  Items.erase(Items.begin() + index);
  return true;
}

void CloseAllFiles(TFileList& list) { list.Items.clear(); }
