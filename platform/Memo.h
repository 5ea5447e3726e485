// Memo: line access to a QPlainTextEdit as the memo control offers it.
#pragma once

#include "Text.h"

#include <string>

class QPlainTextEdit;
class QString;

namespace platform {

class TMemoLines {
 public:
  explicit TMemoLines(QPlainTextEdit* edit = nullptr) : edit_(edit) {}
  void Attach(QPlainTextEdit* edit) { edit_ = edit; }

  // How lines are turned into bytes and back: the editor uses its file's encoding; Auto shows bytes that are
  // not valid UTF-8 byte for byte and reads lines back as UTF-8.
  TTextEncoding Encoding = TTextEncoding::Auto;

  // Capacity: Add refuses a line once either limit would be passed (0 = no limit).
  int MaxLines = 0;
  int MaxChars = 0;

  // Number of lines, a last empty line not counted.
  int Count() const;
  std::string Get(int index) const;
  void Set(int index, const std::string& text);
  // Adds a last line; false when the capacity refuses it.
  bool Add(const std::string& text);
  // Whether Add would take the line now.
  bool Fits(const std::string& text) const;
  void Delete(int index);
  void Clear();
  std::string Text() const;  // lines joined by CR LF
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

  void BeginUpdate();
  void EndUpdate();

 private:
  QString Insertion(const std::string& text) const;

  QPlainTextEdit* edit_;
  int updateDepth_ = 0;
};

}  // namespace platform
