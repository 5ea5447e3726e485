// Helpstruct: the open Graph windows and the open files and serial ports of a run.
#pragma once

#include "Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TForm4;
namespace platform {
class TCanvas;
}

// One open Graph window.
struct TGraf {
  TForm4* Window = nullptr;            // owned: destroyed with the record
  platform::TCanvas* Canvas = nullptr; // the canvas of Window's bitmap (not owned)
  std::string Name;                    // upper case: the key
  int32_t LastX = 0;
  int32_t LastY = 0;
  int32_t PenColor = 0xFFFFFF;

  TGraf() = default;
  TGraf(const TGraf&) = delete;
  TGraf& operator=(const TGraf&) = delete;
  ~TGraf();
};

class TGrafList {
 public:
  std::vector<std::unique_ptr<TGraf>> Items;  // in the order of opening
  QWidget* Owner = nullptr;                   // owner of every window the list opens

  size_t Count() const { return Items.size(); }
  TGraf& operator[](size_t i) { return *Items[i]; }
  // Index of the graph of that name (compared upper-cased), or -1.
  int32_t Find(std::string_view name) const;
  // Opens a Graph window of w x h pixels; false when the name is already open.
  // The caption is the name as written, shown in the program's text encoding.
  bool Open(std::string_view name, int32_t w, int32_t h,
            platform::TTextEncoding encoding = platform::TTextEncoding::Auto);
  // Destroys one window and its record.
  void Delete(size_t index);
};

void CloseAllGraphs(TGrafList& list);

constexpr int NoHandle = -1;

// One open file or serial port.
struct TFile {
  std::string Name;      // upper case: the key
  int Handle = NoHandle; // POSIX file descriptor
  int32_t Mode = 0;      // 1 reading; 2 reading and writing at the end

  TFile() = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile();

  // Opens the file under its name as written; true when a handle was obtained.
  bool Open(std::string_view name, int32_t mode);
  // The next line without its line feed, at most max bytes; empty at the end of the file.
  std::string ReadLine(size_t max);
  // Writes every byte at the current position; false when not in mode 2 or the write fails.
  bool Write(const char* bytes, size_t count);
  // Closes the handle; false when the system reports that bytes written in mode 2 may be lost.
  bool Close();
};

class TFileList {
 public:
  std::vector<std::unique_ptr<TFile>> Items;

  size_t Count() const { return Items.size(); }
  TFile& operator[](size_t i) { return *Items[i]; }
  int32_t Find(std::string_view name) const;
  bool Open(std::string_view name, int32_t mode);
  // False when the name is not open; written, when given, becomes false when the close may have lost
  // written bytes (the record is gone all the same).
  bool Close(std::string_view name, bool* written = nullptr);
};

void CloseAllFiles(TFileList& list);
