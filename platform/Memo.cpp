// Memo: line access to a QPlainTextEdit, line breaks counted as CR LF.
#include "Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// CR LF and a lone CR become LF, the document's own line break.
QString Normalised(const std::string& text, TTextEncoding encoding) {
  QString q = DecodeText(text, encoding);
  if (q.contains('\r')) {
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace('\r', '\n');
  }
  return q;
}

// A document whose last block is empty ends with a line break: that block is no line.
bool EndsWithBreak(const QTextDocument& doc) { return doc.blockCount() > 1 && doc.lastBlock().length() == 1; }

bool IsEmpty(const QTextDocument& doc) { return doc.characterCount() <= 1; }

// Document position to memo position (every earlier line break counted twice), and back.
int ToCrlf(const QTextDocument& doc, int position) { return position + doc.findBlock(position).blockNumber(); }

int FromCrlf(const QTextDocument& doc, int position) {
  if (position <= 0) return 0;
  int low = 0, high = doc.blockCount() - 1;
  while (low < high) {  // the last block whose memo position is at most position
    const int mid = (low + high + 1) / 2;
    if (doc.findBlockByNumber(mid).position() + mid <= position) low = mid;
    else high = mid - 1;
  }
  const QTextBlock block = doc.findBlockByNumber(low);
  const int offset = std::min(position - (block.position() + low), block.length() - 1);
  return block.position() + offset;
}

// Keeps the last line in view when the caret is at the end, once per turn of the event loop: scrolling
// after every added line would cost more than the adding.
void FollowEnd(QPlainTextEdit* edit) {
  static const char* const queued = "varnexFollowEndQueued";
  if (edit->property(queued).toBool()) return;
  edit->setProperty(queued, true);
  QMetaObject::invokeMethod(
      edit,
      [edit] {
        edit->setProperty(queued, false);
        if (edit->textCursor().atEnd()) edit->ensureCursorVisible();
      },
      Qt::QueuedConnection);
}

}  // namespace

int TMemoLines::Count() const {
  if (!edit_) return 0;
  const QTextDocument& doc = *edit_->document();
  if (IsEmpty(doc)) return 0;
  return doc.blockCount() - (EndsWithBreak(doc) ? 1 : 0);
}

std::string TMemoLines::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return EncodeText(edit_->document()->findBlockByNumber(index).text(), Encoding);
}

void TMemoLines::Set(int index, const std::string& text) {
  if (index < 0 || index >= Count()) return;
  const QTextBlock block = edit_->document()->findBlockByNumber(index);
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(Normalised(text, Encoding));
}

// What Add inserts for a line: every added line ends with a line break, so that an empty last line
// still counts. Empty when the capacity refuses it.
QString TMemoLines::Insertion(const std::string& text) const {
  if (!edit_) return {};
  const QTextDocument& doc = *edit_->document();
  QString insertion = Normalised(text, Encoding);
  const int64_t lines = insertion.count('\n') + 1;
  if (MaxLines > 0 && Count() + lines > MaxLines) return {};
  if (!IsEmpty(doc) && !EndsWithBreak(doc)) insertion.prepend('\n');
  insertion.append('\n');
  const int64_t added = insertion.size() + insertion.count('\n');
  if (MaxChars > 0 && Length() + added > MaxChars) return {};
  return insertion;
}

bool TMemoLines::Fits(const std::string& text) const { return !Insertion(text).isEmpty(); }

bool TMemoLines::Add(const std::string& text) {
  const QString insertion = Insertion(text);
  if (insertion.isEmpty()) return false;
  QTextDocument& doc = *edit_->document();
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(insertion);
  if (updateDepth_ == 0) FollowEnd(edit_);
  return true;
}

void TMemoLines::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  QTextDocument& doc = *edit_->document();
  const QTextBlock block = doc.findBlockByNumber(index);
  QTextCursor cursor(&doc);
  if (block.next().isValid()) {
    cursor.setPosition(block.position());
    cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else if (block.previous().isValid()) {
    // The last line without a break after it takes the break before it along.
    cursor.setPosition(block.position() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  } else {
    cursor.setPosition(block.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

void TMemoLines::Clear() {
  if (edit_) edit_->clear();
}

std::string TMemoLines::Text() const {
  if (!edit_) return {};
  QString text = edit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return EncodeText(text, Encoding);
}

void TMemoLines::SetText(const std::string& text) {
  if (edit_) edit_->setPlainText(Normalised(text, Encoding));
}

int TMemoLines::Length() const {
  if (!edit_) return 0;
  const QTextDocument& doc = *edit_->document();
  return doc.characterCount() - 1 + doc.blockCount() - 1;
}

int TMemoLines::SelStart() const {
  if (!edit_) return 0;
  return ToCrlf(*edit_->document(), edit_->textCursor().selectionStart());
}

int TMemoLines::SelLength() const {
  if (!edit_) return 0;
  const QTextCursor cursor = edit_->textCursor();
  const QTextDocument& doc = *edit_->document();
  return ToCrlf(doc, cursor.selectionEnd()) - ToCrlf(doc, cursor.selectionStart());
}

void TMemoLines::SetSelStart(int position) {
  if (!edit_) return;
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(FromCrlf(*edit_->document(), std::min(position, Length())));
  edit_->setTextCursor(cursor);
}

void TMemoLines::SetSelLength(int length) {
  if (!edit_) return;
  const QTextDocument& doc = *edit_->document();
  QTextCursor cursor = edit_->textCursor();
  const int start = cursor.selectionStart();
  const int64_t end = static_cast<int64_t>(ToCrlf(doc, start)) + std::max(length, 0);
  cursor.setPosition(start);
  cursor.setPosition(FromCrlf(doc, static_cast<int>(std::min<int64_t>(end, Length()))), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
}

bool TMemoLines::Modified() const { return edit_ && edit_->document()->isModified(); }

void TMemoLines::SetModified(bool modified) {
  if (edit_) edit_->document()->setModified(modified);
}

void TMemoLines::BeginUpdate() {
  if (updateDepth_++ == 0 && edit_) edit_->setUpdatesEnabled(false);
}

void TMemoLines::EndUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0 && edit_) {
    edit_->setUpdatesEnabled(true);
    FollowEnd(edit_);
  }
}

}  // namespace platform
