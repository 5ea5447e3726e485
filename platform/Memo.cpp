// Memo: line access to a QPlainTextEdit, line breaks counted as CR LF.
#include "Memo.h"

#include "Ticks.h"

#include <QAbstractEventDispatcher>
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
  explicit TMemoSync(TMemoLines& lines) : FLines(lines) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
      // Nothing batched over a whole interval: the program has stopped printing, for now at least.
      if (!FLines.FFresh) FLines.FQuiet = true;
      FLines.Flush(TMemoLines::FlushBudget, FLines.FQuiet);
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // While the program prints, the interval flushes: the loop waits between its slices too.
        if (FLines.Batched() && FLines.FQuiet && FWatched && FWatched->isVisible()) FTimer.start(0);
      });
    }
  }
  void Watch(QPlainTextEdit* edit) {
    if (FWatched) FWatched->removeEventFilter(this);
    QObject::disconnect(FChanges);
    FWatched = edit;
    if (!edit) return;
    edit->installEventFilter(this);
    FChanges = QObject::connect(edit->document(), &QTextDocument::contentsChange, this,
                                [this] { FLines.FShape.reset(); });
  }
  void Schedule() {
    if (FWatched && FWatched->isVisible() && !FTimer.isActive()) FTimer.start(TMemoLines::FlushInterval);
  }
  void Cancel() { FTimer.stop(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWatched && event->type() == QEvent::Show) FLines.Flush();
    return false;
  }

 private:
  TMemoLines& FLines;
  QTimer FTimer;
  QMetaObject::Connection FChanges;
  QPointer<QPlainTextEdit> FWatched;
};

TMemoLines::TMemoLines(QPlainTextEdit* edit) { Attach(edit); }

TMemoLines::~TMemoLines() = default;

void TMemoLines::Attach(QPlainTextEdit* edit) {
  Discard();
  FShape.reset();
  FEdit = edit;
  if (!edit) {
    FSync.reset();
    return;
  }
  if (!FSync) FSync = std::make_unique<TMemoSync>(*this);
  FSync->Watch(edit);
}

// Reading these off a document of many lines costs more than a batched line: a batch keeps them until the
// document changes. Without a batch they are read afresh, as an editor may ask in the middle of an edit block,
// before the document reports its change.
const TMemoLines::TShape& TMemoLines::Shape() const {
  if (!FShape || !Batched()) {
    const QTextDocument& doc = *FEdit->document();
    const bool empty = IsEmpty(doc);
    const bool closed = EndsWithBreak(doc);
    FShape = TShape{empty ? 0 : doc.blockCount() - (closed ? 1 : 0), DocumentLength(doc), !empty && !closed};
  }
  return *FShape;
}

int TMemoLines::Count() const {
  if (!FEdit) return 0;
  return static_cast<int>(FFront.size()) + Shape().Count - FDropped + static_cast<int>(FAdded.size());
}

// index in 0 .. Count() - 1.
QString TMemoLines::LineAt(int index) const {
  const int front = static_cast<int>(FFront.size());
  if (index < front) return FFront[static_cast<size_t>(index)];
  const int line = index - front + FDropped;
  const int held = Shape().Count;
  if (line >= held) return FAdded[static_cast<size_t>(line - held)];
  const auto changed = FChanged.find(line);
  if (changed != FChanged.end()) return changed->second;
  return FEdit->document()->findBlockByNumber(line).text();
}

std::string TMemoLines::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return EncodeText(LineAt(index), Encoding);
}

int TMemoLines::Length() const {
  if (!FEdit) return 0;
  return static_cast<int>(FFrontChars + Shape().Length - FDroppedChars + FChangedChars + FAddedChars);
}

bool TMemoLines::LineFits(const QString& line, int replacing) const {
  if (!FEdit) return false;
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
    QTextDocument& doc = *FEdit->document();
    // Only a text set without a final break ends so; every batched line has its break.
    Flush();
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"));
  }
  FAddedChars += line.size() + 2;
  FAdded.push_back(line);
  Schedule();
  return true;
}

bool TMemoLines::Set(int index, const std::string& text) {
  if (index < 0 || index >= Count()) return false;
  const QString line = OneLine(text, Encoding);
  if (!LineFits(line, index)) return false;
  const int front = static_cast<int>(FFront.size());
  if (index < front) {
    QString& slot = FFront[static_cast<size_t>(index)];
    FFrontChars += line.size() - slot.size();
    slot = line;
    Schedule();
    return true;
  }
  const int number = index - front + FDropped;
  const int held = Shape().Count;
  if (number >= held) {
    QString& slot = FAdded[static_cast<size_t>(number - held)];
    FAddedChars += line.size() - slot.size();
    slot = line;
  } else {
    FChangedChars += line.size() - LineAt(index).size();
    FChanged[number] = line;
  }
  Schedule();
  return true;
}

void TMemoLines::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  if (index == 0 && !FFront.empty()) {
    FFrontChars -= FFront.front().size() + 2;
    FFront.pop_front();
    Schedule();
    return;
  }
  QTextDocument& doc = *FEdit->document();
  if (index == 0 && !Shape().OpenEnd) {
    // The first line: batched like the lines added after it, as a full Console drops one per line it takes.
    if (FDropped < Shape().Count) {
      const auto changed = FChanged.find(FDropped);
      if (changed != FChanged.end()) {
        FChangedChars -= changed->second.size() - doc.findBlockByNumber(FDropped).text().size();
        FChanged.erase(changed);
      }
      FDroppedChars += doc.findBlockByNumber(FDropped).length() + 1;
      ++FDropped;
    } else {
      FAddedChars -= FAdded.front().size() + 2;
      FAdded.pop_front();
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
  FFront.clear();
  FFrontChars = 0;
  FDropped = 0;
  FDroppedChars = 0;
  FChanged.clear();
  FChangedChars = 0;
  FAdded.clear();
  FAddedChars = 0;
  if (FSync) FSync->Cancel();
}

void TMemoLines::Schedule() {
  FFresh = true;
  FQuiet = false;
  if (FSync) FSync->Schedule();
}

// The document's lines and the added ones but the newest TailLines go aside, the document is emptied: a flood
// of lines costs the document only the lines a view at the end shows. Changes and drops are in by now.
void TMemoLines::SetAside() {
  const size_t keep = static_cast<size_t>(std::max(TailLines, 1));
  if (FAdded.size() <= keep) return;
  QTextDocument& doc = *FEdit->document();
  if (!IsEmpty(doc)) {
    // Every added line has its break: the document's last block is the empty one after it.
    for (QTextBlock block = doc.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
      FFront.push_back(block.text());
      FFrontChars += FFront.back().size() + 2;
    }
    FEdit->clear();
  }
  const auto end = FAdded.end() - static_cast<std::ptrdiff_t>(keep);
  for (auto line = FAdded.begin(); line != end; ++line) {
    const qsizetype chars = line->size() + 2;
    FFrontChars += chars;
    FAddedChars -= chars;
    FFront.push_back(std::move(*line));
  }
  FAdded.erase(FAdded.begin(), end);
}

// Each step is an edit of its own: one edit from the first line to the last would have the edit lay out
// every line of the document again. With a budget, the lines added go in chunks until the budget is spent and
// the rest waits for the next turn: the window stays responsive, and while a program prints into a full
// Console faster than the window takes its lines, the oldest waiting ones are dropped before they cost anything.
// The lines kept aside go in last, newest first before the document's first line, when idle or without a budget.
void TMemoLines::Flush(int budget, bool idle) {
  if (!FEdit || !Batched()) return;
  FFresh = false;
  QTextDocument& doc = *FEdit->document();
  for (const auto& [number, line] : FChanged) {
    QTextCursor cursor(doc.findBlockByNumber(number));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
  }
  FChanged.clear();
  FChangedChars = 0;
  if (FDropped > 0) {
    QTextCursor cursor(&doc);
    cursor.setPosition(doc.findBlockByNumber(FDropped).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    FDropped = 0;
    FDroppedChars = 0;
  }
  const bool atEnd = FEdit->textCursor().atEnd();
  const bool setAside = budget >= 0 && !idle && FAdded.size() > static_cast<size_t>(std::max(TailLines, 1));
  if (setAside) SetAside();
  const uint64_t started = budget < 0 ? 0 : MonotonicNanoseconds();
  const auto withinBudget = [&] {
    return budget < 0 || MonotonicNanoseconds() - started < static_cast<uint64_t>(budget) * 1'000'000;
  };
  constexpr size_t chunk = 512;
  size_t taken = 0;
  while (taken < FAdded.size() && withinBudget()) {
    const size_t end = std::min(FAdded.size(), taken + chunk);
    const QString insertion = Joined(FAdded, taken, end);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(insertion);
    FAddedChars -= insertion.size() + static_cast<qsizetype>(end - taken);
    taken = end;
  }
  FAdded.erase(FAdded.begin(), FAdded.begin() + static_cast<std::ptrdiff_t>(taken));
  while (FAdded.empty() && !FFront.empty() && (budget < 0 || (idle && withinBudget()))) {
    const size_t begin = FFront.size() - std::min(FFront.size(), chunk);
    const QString insertion = Joined(FFront, begin, FFront.size());
    QTextCursor cursor(&doc);
    cursor.insertText(insertion);
    FFrontChars -= insertion.size() + static_cast<qsizetype>(FFront.size() - begin);
    FFront.erase(FFront.begin() + static_cast<std::ptrdiff_t>(begin), FFront.end());
  }
  // The last line stays in view while the caret is at the end; a caret elsewhere stays where it was, or, when
  // its lines went aside, goes to the first line.
  if (setAside && !atEnd) FEdit->moveCursor(QTextCursor::Start);
  if (FEdit->textCursor().atEnd()) FEdit->ensureCursorVisible();
  if (Batched() && FSync) FSync->Schedule();
}

// A document of many lines is replaced rather than emptied: deleting its blocks costs more than the new one.
void TMemoLines::Clear() {
  Discard();
  if (!FEdit) return;
  QTextDocument* old = FEdit->document();
  if (old->blockCount() < ReplacedDocumentBlocks) {
    FEdit->clear();
    return;
  }
  const bool undo = old->isUndoRedoEnabled();
  const QFont font = old->defaultFont();
  FEdit->setDocument(nullptr);  // a new document of the edit's own; the edit deletes the old one
  QTextDocument& doc = *FEdit->document();
  doc.setDefaultFont(font);
  doc.setUndoRedoEnabled(undo);
  FSync->Watch(FEdit);
}

std::string TMemoLines::Text() const {
  if (!FEdit) return {};
  const_cast<TMemoLines*>(this)->Flush();
  QString text = FEdit->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return EncodeText(text, Encoding);
}

void TMemoLines::SetText(const std::string& text) {
  Discard();
  if (FEdit) FEdit->setPlainText(Normalised(text, Encoding));
}

int TMemoLines::SelStart() const {
  if (!FEdit) return 0;
  const_cast<TMemoLines*>(this)->Flush();
  return ToCrlf(*FEdit->document(), FEdit->textCursor().selectionStart());
}

int TMemoLines::SelLength() const {
  if (!FEdit) return 0;
  const_cast<TMemoLines*>(this)->Flush();
  const QTextCursor cursor = FEdit->textCursor();
  const QTextDocument& doc = *FEdit->document();
  return ToCrlf(doc, cursor.selectionEnd()) - ToCrlf(doc, cursor.selectionStart());
}

void TMemoLines::SetSelStart(int position) {
  if (!FEdit) return;
  Flush();
  QTextCursor cursor = FEdit->textCursor();
  cursor.setPosition(FromCrlf(*FEdit->document(), std::min(position, Length())));
  FEdit->setTextCursor(cursor);
}

void TMemoLines::SetSelLength(int length) {
  if (!FEdit) return;
  Flush();
  const QTextDocument& doc = *FEdit->document();
  QTextCursor cursor = FEdit->textCursor();
  const int start = cursor.selectionStart();
  const int64_t end = static_cast<int64_t>(ToCrlf(doc, start)) + std::max(length, 0);
  cursor.setPosition(start);
  cursor.setPosition(FromCrlf(doc, static_cast<int>(std::min<int64_t>(end, Length()))), QTextCursor::KeepAnchor);
  FEdit->setTextCursor(cursor);
}

bool TMemoLines::Modified() const {
  if (!FEdit) return false;
  const_cast<TMemoLines*>(this)->Flush();
  return FEdit->document()->isModified();
}

void TMemoLines::SetModified(bool modified) {
  if (!FEdit) return;
  Flush();
  FEdit->document()->setModified(modified);
}

}  // namespace platform
