// Memo: line access to a QPlainTextEdit, line breaks counted as CR LF.
#include "Memo.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFont>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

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

// One line of a text: a line break at its end goes, each one inside (CR LF counted as one) becomes a blank.
// The document would split a line at any of these characters.
bool IsBreak(QChar c) {
  return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
         c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

QString OneLine(const std::string& text, TTextEncoding encoding) {
  QString line = DecodeText(text, encoding);
  if (line.endsWith(u'\n')) line.chop(line.endsWith(u"\r\n") ? 2 : 1);
  else if (line.endsWith(u'\r')) line.chop(1);
  if (std::none_of(line.cbegin(), line.cend(), IsBreak)) return line;
  qsizetype out = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    QChar c = line.at(i);
    if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == u'\n') ++i;
    line[out++] = IsBreak(c) ? QChar(u' ') : c;
  }
  line.truncate(out);
  return line;
}

constexpr int ReplacedDocumentBlocks = 10'000;

int DocumentLength(const QTextDocument& doc) { return doc.characterCount() - 1 + doc.blockCount() - 1; }

// Lines first .. last - 1, each with the document's line break.
QString Joined(const std::deque<QString>& lines, size_t first, size_t last) {
  QString text;
  for (size_t i = first; i < last; ++i) {
    text += lines[i];
    text += u'\n';
  }
  return text;
}

}  // namespace

// Flushes the batch of a shown edit once per interval, at once when the edit is shown, and, once the program has
// printed nothing for an interval, whenever the event loop has nothing else to do: a window that waits for the
// user catches up with a long batch at full speed, while a program that keeps printing leaves the window the
// budget of each interval only (a run loop waits between its slices too, so waiting alone says nothing).
class TMemoSync : public QObject {
 public:
  explicit TMemoSync(TMemoLines& lines) : lines_(lines) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // Nothing batched over a whole interval: the program has stopped printing, for now at least.
      if (!lines_.fresh_) lines_.quiet_ = true;
      lines_.Flush(TMemoLines::FlushBudget, lines_.quiet_);
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // While the program prints, the interval flushes: the loop waits between its slices too.
        if (lines_.Batched() && lines_.quiet_ && watched_ && watched_->isVisible()) timer_.start(0);
      });
    }
  }
  void Watch(QPlainTextEdit* edit) {
    if (watched_) watched_->removeEventFilter(this);
    QObject::disconnect(changes_);
    watched_ = edit;
    if (!edit) return;
    edit->installEventFilter(this);
    changes_ = QObject::connect(edit->document(), &QTextDocument::contentsChange, this,
                                [this] { lines_.shape_.reset(); });
  }
  void Schedule() {
    if (watched_ && watched_->isVisible() && !timer_.isActive()) timer_.start(TMemoLines::FlushInterval);
  }
  void Cancel() { timer_.stop(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::Show) lines_.Flush();
    return false;
  }

 private:
  TMemoLines& lines_;
  QTimer timer_;
  QMetaObject::Connection changes_;
  QPointer<QPlainTextEdit> watched_;
};

TMemoLines::TMemoLines(QPlainTextEdit* edit) { Attach(edit); }

TMemoLines::~TMemoLines() = default;

void TMemoLines::Attach(QPlainTextEdit* edit) {
  Discard();
  shape_.reset();
  edit_ = edit;
  if (!edit) {
    sync_.reset();
    return;
  }
  if (!sync_) sync_ = std::make_unique<TMemoSync>(*this);
  sync_->Watch(edit);
}

// Reading these off a document of many lines costs more than a batched line: a batch keeps them until the
// document changes. Without a batch they are read afresh, as an editor may ask in the middle of an edit block,
// before the document reports its change.
const TMemoLines::TShape& TMemoLines::Shape() const {
  if (!shape_ || !Batched()) {
    const QTextDocument& doc = *edit_->document();
    const bool empty = IsEmpty(doc);
    const bool closed = EndsWithBreak(doc);
    shape_ = TShape{empty ? 0 : doc.blockCount() - (closed ? 1 : 0), DocumentLength(doc), !empty && !closed};
  }
  return *shape_;
}

int TMemoLines::Count() const {
  if (!edit_) return 0;
  return static_cast<int>(front_.size()) + Shape().Count - dropped_ + static_cast<int>(added_.size());
}

// index in 0 .. Count() - 1.
QString TMemoLines::LineAt(int index) const {
  const int front = static_cast<int>(front_.size());
  if (index < front) return front_[static_cast<size_t>(index)];
  const int line = index - front + dropped_;
  const int held = Shape().Count;
  if (line >= held) return added_[static_cast<size_t>(line - held)];
  const auto changed = changed_.find(line);
  if (changed != changed_.end()) return changed->second;
  return edit_->document()->findBlockByNumber(line).text();
}

std::string TMemoLines::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return EncodeText(LineAt(index), Encoding);
}

int TMemoLines::Length() const {
  if (!edit_) return 0;
  return static_cast<int>(frontChars_ + Shape().Length - droppedChars_ + changedChars_ + addedChars_);
}

bool TMemoLines::LineFits(const QString& line, int replacing) const {
  if (!edit_) return false;
  if (replacing >= Count()) return false;
  const bool adding = replacing < 0;
  if (adding && MaxLines > 0 && Count() + 1 > MaxLines) return false;
  int64_t chars = Length();
  if (adding) {
    if (Shape().OpenEnd) chars += 2;  // the last line gets its break
    chars += line.size() + 2;
  } else {
    chars += line.size() - LineAt(replacing).size();
  }
  return MaxChars <= 0 || chars <= MaxChars;
}

bool TMemoLines::Fits(const std::string& text, int replacing) const {
  return LineFits(OneLine(text, Encoding), replacing);
}

bool TMemoLines::Add(const std::string& text) {
  const QString line = OneLine(text, Encoding);
  if (!LineFits(line, -1)) return false;
  if (Shape().OpenEnd) {
    QTextDocument& doc = *edit_->document();
    // Only a text set without a final break ends so; every batched line has its break.
    Flush();
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"));
  }
  addedChars_ += line.size() + 2;
  added_.push_back(line);
  Schedule();
  return true;
}

bool TMemoLines::Set(int index, const std::string& text) {
  if (index < 0 || index >= Count()) return false;
  const QString line = OneLine(text, Encoding);
  if (!LineFits(line, index)) return false;
  const int front = static_cast<int>(front_.size());
  if (index < front) {
    QString& slot = front_[static_cast<size_t>(index)];
    frontChars_ += line.size() - slot.size();
    slot = line;
    Schedule();
    return true;
  }
  const int number = index - front + dropped_;
  const int held = Shape().Count;
  if (number >= held) {
    QString& slot = added_[static_cast<size_t>(number - held)];
    addedChars_ += line.size() - slot.size();
    slot = line;
  } else {
    changedChars_ += line.size() - LineAt(index).size();
    changed_[number] = line;
  }
  Schedule();
  return true;
}

void TMemoLines::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  if (index == 0 && !front_.empty()) {
    frontChars_ -= front_.front().size() + 2;
    front_.pop_front();
    Schedule();
    return;
  }
  QTextDocument& doc = *edit_->document();
  if (index == 0 && !Shape().OpenEnd) {
    // The first line: batched like the lines added after it, as a full Console drops one per line it takes.
    if (dropped_ < Shape().Count) {
      const auto changed = changed_.find(dropped_);
      if (changed != changed_.end()) {
        changedChars_ -= changed->second.size() - doc.findBlockByNumber(dropped_).text().size();
        changed_.erase(changed);
      }
      droppedChars_ += doc.findBlockByNumber(dropped_).length() + 1;
      ++dropped_;
    } else {
      addedChars_ -= added_.front().size() + 2;
      added_.pop_front();
    }
    Schedule();
    return;
  }
  Flush();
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

void TMemoLines::Discard() {
  front_.clear();
  frontChars_ = 0;
  dropped_ = 0;
  droppedChars_ = 0;
  changed_.clear();
  changedChars_ = 0;
  added_.clear();
  addedChars_ = 0;
  if (sync_) sync_->Cancel();
}

void TMemoLines::Schedule() {
  fresh_ = true;
  quiet_ = false;
  if (sync_) sync_->Schedule();
}

// The document's lines and the added ones but the newest TailLines go aside, the document is emptied: a flood
// of lines costs the document only the lines a view at the end shows. Changes and drops are in by now.
void TMemoLines::SetAside() {
  const size_t keep = static_cast<size_t>(std::max(TailLines, 1));
  if (added_.size() <= keep) return;
  QTextDocument& doc = *edit_->document();
  if (!IsEmpty(doc)) {
    // Every added line has its break: the document's last block is the empty one after it.
    for (QTextBlock block = doc.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
      front_.push_back(block.text());
      frontChars_ += front_.back().size() + 2;
    }
    edit_->clear();
  }
  const auto end = added_.end() - static_cast<std::ptrdiff_t>(keep);
  for (auto line = added_.begin(); line != end; ++line) {
    const qsizetype chars = line->size() + 2;
    frontChars_ += chars;
    addedChars_ -= chars;
    front_.push_back(std::move(*line));
  }
  added_.erase(added_.begin(), end);
}

// Each step is an edit of its own: one edit from the first line to the last would have the edit lay out
// every line of the document again. With a budget, the lines added go in chunks until the budget is spent and
// the rest waits for the next turn: the window stays responsive, and while a program prints into a full
// Console faster than the window takes its lines, the oldest waiting ones are dropped before they cost anything.
// The lines kept aside go in last, newest first before the document's first line, when idle or without a budget.
void TMemoLines::Flush(int budget, bool idle) {
  if (!edit_ || !Batched()) return;
  fresh_ = false;
  QTextDocument& doc = *edit_->document();
  for (const auto& [number, line] : changed_) {
    QTextCursor cursor(doc.findBlockByNumber(number));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
  }
  changed_.clear();
  changedChars_ = 0;
  if (dropped_ > 0) {
    QTextCursor cursor(&doc);
    cursor.setPosition(doc.findBlockByNumber(dropped_).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    dropped_ = 0;
    droppedChars_ = 0;
  }
  const bool atEnd = edit_->textCursor().atEnd();
  const bool setAside = budget >= 0 && !idle && added_.size() > static_cast<size_t>(std::max(TailLines, 1));
  if (setAside) SetAside();
  QElapsedTimer clock;
  clock.start();
  constexpr size_t chunk = 512;
  size_t taken = 0;
  while (taken < added_.size() && (budget < 0 || clock.elapsed() < budget)) {
    const size_t end = std::min(added_.size(), taken + chunk);
    const QString insertion = Joined(added_, taken, end);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(insertion);
    addedChars_ -= insertion.size() + static_cast<qsizetype>(end - taken);
    taken = end;
  }
  added_.erase(added_.begin(), added_.begin() + static_cast<std::ptrdiff_t>(taken));
  while (added_.empty() && !front_.empty() && (budget < 0 || (idle && clock.elapsed() < budget))) {
    const size_t begin = front_.size() - std::min(front_.size(), chunk);
    const QString insertion = Joined(front_, begin, front_.size());
    QTextCursor cursor(&doc);
    cursor.insertText(insertion);
    frontChars_ -= insertion.size() + static_cast<qsizetype>(front_.size() - begin);
    front_.erase(front_.begin() + static_cast<std::ptrdiff_t>(begin), front_.end());
  }
  // The last line stays in view while the caret is at the end; a caret elsewhere stays where it was, or, when
  // its lines went aside, goes to the first line.
  if (setAside && !atEnd) edit_->moveCursor(QTextCursor::Start);
  if (edit_->textCursor().atEnd()) edit_->ensureCursorVisible();
  if (Batched() && sync_) sync_->Schedule();
}

// A document of many lines is replaced rather than emptied: deleting its blocks costs more than the new one.
void TMemoLines::Clear() {
  Discard();
  if (!edit_) return;
  QTextDocument* old = edit_->document();
  if (old->blockCount() < ReplacedDocumentBlocks) {
    edit_->clear();
    return;
  }
  const bool undo = old->isUndoRedoEnabled();
  const QFont font = old->defaultFont();
  edit_->setDocument(nullptr);  // a new document of the edit's own; the edit deletes the old one
  QTextDocument& doc = *edit_->document();
  doc.setDefaultFont(font);
  doc.setUndoRedoEnabled(undo);
  sync_->Watch(edit_);
}

std::string TMemoLines::Text() const {
  if (!edit_) return {};
  const_cast<TMemoLines*>(this)->Flush();
  QString text = edit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return EncodeText(text, Encoding);
}

void TMemoLines::SetText(const std::string& text) {
  Discard();
  if (edit_) edit_->setPlainText(Normalised(text, Encoding));
}

int TMemoLines::SelStart() const {
  if (!edit_) return 0;
  const_cast<TMemoLines*>(this)->Flush();
  return ToCrlf(*edit_->document(), edit_->textCursor().selectionStart());
}

int TMemoLines::SelLength() const {
  if (!edit_) return 0;
  const_cast<TMemoLines*>(this)->Flush();
  const QTextCursor cursor = edit_->textCursor();
  const QTextDocument& doc = *edit_->document();
  return ToCrlf(doc, cursor.selectionEnd()) - ToCrlf(doc, cursor.selectionStart());
}

void TMemoLines::SetSelStart(int position) {
  if (!edit_) return;
  Flush();
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(FromCrlf(*edit_->document(), std::min(position, Length())));
  edit_->setTextCursor(cursor);
}

void TMemoLines::SetSelLength(int length) {
  if (!edit_) return;
  Flush();
  const QTextDocument& doc = *edit_->document();
  QTextCursor cursor = edit_->textCursor();
  const int start = cursor.selectionStart();
  const int64_t end = static_cast<int64_t>(ToCrlf(doc, start)) + std::max(length, 0);
  cursor.setPosition(start);
  cursor.setPosition(FromCrlf(doc, static_cast<int>(std::min<int64_t>(end, Length()))), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
}

bool TMemoLines::Modified() const {
  if (!edit_) return false;
  const_cast<TMemoLines*>(this)->Flush();
  return edit_->document()->isModified();
}

void TMemoLines::SetModified(bool modified) {
  if (!edit_) return;
  Flush();
  edit_->document()->setModified(modified);
}

}  // namespace platform
