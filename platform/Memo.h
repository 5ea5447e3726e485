// Memo: line access to a QPlainTextEdit as the memo control offers it.
#pragma once

#include "Text.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QString>

class QPlainTextEdit;

namespace platform {

class TMemoSync;

// Lines added, replaced or deleted at the front through Add, Set and Delete(0) reach the edit in batches: all
// of them when the edit is shown or at Flush; while it is shown, every FlushInterval, and, once an interval has
// passed without a change, whenever the event loop would wait, each time as many as FlushBudget allows. Count,
// Get, Length and the capacity always answer for every line, batched or not.
// While lines come faster than the edit takes them (more than TailLines wait at an interval), the edit gets the
// newest TailLines only, and the lines before them are kept aside: they go in before the edit's first line once
// an interval has passed without a change, or at once on Flush.
class TMemoLines {
 public:
  static constexpr int FlushInterval = 20;  // ms
  static constexpr int FlushBudget = 4;     // ms

  explicit TMemoLines(QPlainTextEdit* edit = nullptr);
  ~TMemoLines();
  TMemoLines(const TMemoLines&) = delete;
  TMemoLines& operator=(const TMemoLines&) = delete;
  void Attach(QPlainTextEdit* edit);

  // How lines are turned into bytes and back: the editor uses its file's encoding, the Console its program's.
  TTextEncoding Encoding = TTextEncoding::Auto;

  // Capacity: Add refuses a line once either limit would be passed, Set once the characters would (0 = no limit).
  int MaxLines = 0;
  int MaxChars = 0;
  // How many of the newest lines a flood leaves the edit (see above).
  int TailLines = 500;

  // Number of lines, a last empty line not counted.
  int Count() const;
  std::string Get(int index) const;
  // Add and Set take the text as one line: a line break at its end is not shown, one inside shows as a blank.
  // Each is false, changing nothing, when the capacity refuses the text.
  bool Set(int index, const std::string& text);
  bool Add(const std::string& text);
  // Whether Add (replacing < 0) or Set of line replacing would take the text now.
  bool Fits(const std::string& text, int replacing = -1) const;
  void Delete(int index);
  void Clear();
  std::string Text() const;  // lines joined by CR LF
  // The text split into lines at CR LF, CR and LF.
  void SetText(const std::string& text);
  // Characters held, a line break counted as 2.
  int Length() const;

  // Caret position and selection, each line break counted as 2 characters.
  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int position);
  void SetSelLength(int length);

  bool Modified() const;
  void SetModified(bool modified);

  // Puts the batched changes into the edit now; with a budget (ms), the added lines only as far as it goes, the
  // lines kept aside only when idle (the event loop would wait).
  void Flush(int budget = -1, bool idle = false);
  // Whether the edit holds the last line and every change to the lines it holds: what a view at the end shows
  // is current, though lines kept aside may still wait to go in before it.
  bool EndShown() const { return FChanged.empty() && FAdded.empty(); }

 private:
  friend class TMemoSync;
  // What the document holds: its lines, its characters, and whether its last line lacks a break.
  struct TShape {
    int Count;
    int Length;
    bool OpenEnd;
  };

  bool Batched() const { return !FFront.empty() || FDropped > 0 || !FChanged.empty() || !FAdded.empty(); }
  void SetAside();
  const TShape& Shape() const;
  QString LineAt(int index) const;
  bool LineFits(const QString& line, int replacing) const;
  void Discard();
  void Schedule();

  QPlainTextEdit* FEdit = nullptr;
  // The batch: FFront holds the lines before the document's, the first FDropped lines of the document are
  // deleted, FChanged holds new texts of document lines by line number, FAdded the lines after the document's.
  std::deque<QString> FFront;
  int64_t FFrontChars = 0;
  int FDropped = 0;
  int64_t FDroppedChars = 0;
  std::map<int, QString> FChanged;
  int64_t FChangedChars = 0;  // characters the changes add (or, negative, remove)
  std::deque<QString> FAdded;
  int64_t FAddedChars = 0;
  bool FFresh = false;  // the batch changed since the last flush
  bool FQuiet = false;  // a whole interval passed without a change, and none came since
  std::unique_ptr<TMemoSync> FSync;
  mutable std::optional<TShape> FShape;
};

}  // namespace platform
