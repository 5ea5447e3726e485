// Unit5: the Console window: output memo and one-line entry with the input handshake.
#pragma once

#include "Memo.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QPlainTextEdit;

// Capacity of the Console's output: a program that prints for ever keeps its memory bounded.
constexpr int ConsoleMaxLines = 100'000;
constexpr int ConsoleMaxChars = 8'000'000;
constexpr int ConsoleEntryMaxLength = 1000;

class TForm5 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* owner);

  QPlainTextEdit* Memo = nullptr;  // output, read-only
  QPlainTextEdit* Edit = nullptr;  // one-line entry
  platform::TMemoLines Lines;      // Memo's lines
  uint8_t FNumeric = 0;
  uint8_t FInputActive = 0;
  double FNumber = 0;
  std::string FText;
  uint8_t FReady = 0;

  void BeginInput();
  void EndInput();
  // The entry is armed for an INPUT and holds no accepted text yet.
  bool WaitsForEntry() const { return FInputActive && !FReady; }
  void ClearConsole();
  // Called for every character typed into Edit; consumes Enter (key set to 0) and accepts the entry.
  void EditKeyPress(char& key);
  // The entry's text, as the program reads it.
  std::string EntryText() const;
  void SetEntryText(const std::string& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

inline void ClearConsole(TForm5& console) { console.ClearConsole(); }

// A number entry is taken only as it would be written back (letter case aside), so that nothing typed is
// silently dropped: true with its number, else false with shown holding the form to offer instead.
bool ReadNumberEntry(const std::string& text, double& number, std::string& shown);
