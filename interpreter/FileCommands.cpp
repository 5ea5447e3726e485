// FileCommands: the file and serial-port commands and the words EOF and READ$.
#include "Execute.h"
#include "FileHandle.h"
#include "Serial.h"

#include <cstdio>

namespace {

constexpr size_t ReadLineMax = 10000;

// The open record of a name, or nullptr with "File not opened" recorded.
TFile* FindOpen(TVariables& v, const std::string& name) {
  int32_t index = v.Files == nullptr ? -1 : v.Files->Find(name);
  if (index < 0) {
    SetError(v, erFileNotOpened, 1);
    return nullptr;
  }
  return &(*v.Files)[static_cast<size_t>(index)];
}

void OpenFile(TExecute& e, const std::string& name, int32_t mode) {
  if (e.Files->Open(name, mode)) {
    e.Prog->NextCommand();
  } else {
    SetError(e, erCannotOpenFile, 1);
  }
}

}  // namespace

// OPENREAD(name)
void ActOpenRead(TExecute& e, const TArguments& a) { OpenFile(e, a.Texts[0], 1); }

// OPENWRITE(name)
void ActOpenWrite(TExecute& e, const TArguments& a) { OpenFile(e, a.Texts[0], 2); }

// WRITE(name, text)
void ActWrite(TExecute& e, const TArguments& a) {
  TFile* file = FindOpen(e, a.Texts[0]);
  if (file == nullptr) return;
  const std::string& text = a.Texts[1];
  if (file->Write(text.data(), text.size())) {
    e.Prog->NextCommand();
  } else {
    SetError(e, erUnableToWrite, 1);
  }
}

// REMOVEFILE(name)
void ActRemoveFile(TExecute& e, const TArguments& a) {
  if (platform::RemoveFile(platform::DevicePath(a.Texts[0])) == platform::TRemoved::Refused) {
    SetError(e, erUnableToRemove, 1);
    return;
  }
  e.Prog->NextCommand();
}

// CLOSE(name): a close that may have lost written bytes is a failed write.
void ActClose(TExecute& e, const TArguments& a) {
  bool written = true;
  if (!e.Files->Close(a.Texts[0], &written)) {
    SetError(e, erFileNotOpened, 1);
  } else if (!written) {
    SetError(e, erUnableToWrite, 1);
  } else {
    e.Prog->NextCommand();
  }
}

// SETFILEPOS(name, position)
void ActSetFilePos(TExecute& e, const TArguments& a) {
  TFile* file = FindOpen(e, a.Texts[0]);
  if (file == nullptr) return;
  // A position that cannot be taken (negative, or on a port) leaves the position as it was.
  int64_t bytes = TruncToInt64(a.Numbers[0]);
  if (bytes >= 0) platform::SeekFile(file->Handle, bytes, SEEK_SET);
  e.Prog->NextCommand();
}

// SETUPCOMPORT(name, mode)
void ActSetupComPort(TExecute& e, const TArguments& a) {
  TFile* file = FindOpen(e, a.Texts[0]);
  if (file == nullptr) return;
  platform::TSerialMode mode;
  if (!platform::ParseSerialMode(a.Texts[1], mode)) {
    SetError(e, erInvalidArgument, 1);
    return;
  }
  // Fails unnoticed on a name that is no port, and on a port that refuses the settings, which it then keeps.
  platform::ApplySerialMode(file->Handle, mode);
  e.Prog->NextCommand();
}

// EOF(name): 1 when the position is at or past the end. A port or pipe, whose size and position cannot be
// known, is always at its end.
double EofOf(TVariables& v, const std::string& name) {
  TFile* file = FindOpen(v, name);
  if (file == nullptr) return 0;
  int64_t size = 0;
  if (!platform::FileSize(file->Handle, size)) return 1;
  int64_t position = platform::SeekFile(file->Handle, 0, SEEK_CUR);
  return position < 0 || size <= position ? 1 : 0;
}

// READ$(name)
std::string ReadOf(TVariables& v, const std::string& name) {
  TFile* file = FindOpen(v, name);
  if (file == nullptr) return {};
  return file->ReadLine(ReadLineMax);
}
