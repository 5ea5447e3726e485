// Unit5: the Console window: output memo, one-line entry and the input handshake.
#include "Unit5.h"

#include "Numbers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The entry field: pasted or dropped text is cut to the room left under the entry's length limit.
class TEntryEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

  // Characters that an insertion may add; a selection it replaces counts as room.
  qsizetype Room() const {
    const QTextCursor cursor = textCursor();
    // The document counts its closing paragraph mark as a character, hence the minus 1. With 990
    // characters typed and 20 of them selected, 970 are held and 30 may come in.
    const qsizetype held = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    // SetEntryText does not check the limit, so held can exceed it; a negative count would make
    // left() return the whole pasted text.
    return std::max<qsizetype>(0, ConsoleEntryMaxLength - held);
  }

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    if (!source || !source->hasText()) return;
    const QString text = source->text().left(Room());
    if (!text.isEmpty()) insertPlainText(text);
  }
};

void SetEntryLook(QPlainTextEdit* edit, bool active) {
  QPalette palette = edit->palette();
  // The standard colours are read from the application, as the edit's own palette keeps the Base
  // set by the previous call.
  const QPalette standard = QApplication::palette(edit);
  palette.setColor(QPalette::Base, active ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
  edit->setPalette(palette);
  edit->setFrameStyle(active ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

}  // namespace

bool ReadNumberEntry(const std::string& text, double& number, std::string& shown) {
  platform::DecimalSeparator() = '.';
  number = platform::Atof(text);
  shown = platform::FloatToStr(number);
  // Letter case is ignored so that 1e20 can match 1E20. If 1.50 is written back as 1.5, the texts
  // differ and the caller gets 1.5 to offer.
  return platform::AnsiUpperCase(shown) == platform::AnsiUpperCase(text);
}

TForm5::TForm5(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setWindowTitle(QStringLiteral("Console"));
  setFont(QFont(QStringLiteral("Arial")));
  resize(471, 392);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setUndoRedoEnabled(false);  // output only: an undo history would grow with every line

  Edit = new TEntryEdit(this);
  Edit->setObjectName(QStringLiteral("Edit"));
  Edit->setFixedHeight(31);
  Edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  Edit->setTabChangesFocus(false);
  Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Edit->installEventFilter(this);
  SetEntryLook(Edit, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Memo, 1);
  layout->addWidget(Edit, 0);

  Lines.Attach(Memo);
  Lines.MaxLines = ConsoleMaxLines;
  Lines.MaxChars = ConsoleMaxChars;
}

// FReady is left as it stands, so WaitsForEntry turns true here only if no entry has been accepted
// since the last EndInput.
void TForm5::BeginInput() {
  SetEntryLook(Edit, true);
  if (isVisible()) {
    raise();
    activateWindow();
  }
  Edit->setFocus();
  FInputActive = 1;
}

// FText and FNumber keep the accepted value; only the flags, the field and its look are reset.
void TForm5::EndInput() {
  FReady = 0;
  Edit->clear();
  SetEntryLook(Edit, false);
  FInputActive = 0;
}

void TForm5::ClearConsole() {
  Lines.Clear();
  Edit->clear();
  // Also disarms a pending INPUT, so WaitsForEntry is false afterwards.
  EndInput();
}

void TForm5::EditKeyPress(char& key) {
  if (key != '\r') return;
  // Consumed before the check, so a refused number swallows Enter too.
  key = 0;
  const std::string text = EntryText();
  if (FNumeric) {
    double x = 0;
    std::string shown;
    if (!ReadNumberEntry(text, x, shown)) {
      // FReady is not set: the rewritten number stays in the field until Enter is pressed again.
      SetEntryText(shown);
      return;
    }
    FNumber = x;
  } else {
    FText = text;
  }
  // Set once the value is stored. The run scheduler's application filter sees the key earlier but
  // only posts a slice, so a waiting run goes on after this.
  FReady = 1;
}

// The entry goes to the program in the encoding of its lines.
std::string TForm5::EntryText() const { return platform::EncodeText(Edit->toPlainText(), Lines.Encoding); }

void TForm5::SetEntryText(const std::string& text) {
  Edit->setPlainText(platform::DecodeText(text, Lines.Encoding));
  Edit->moveCursor(QTextCursor::End);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Edit || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
    char key = '\r';
    EditKeyPress(key);
    return true;  // Enter never becomes a line break
  }
  const QString text = keyEvent->text();
  // Keys without printable text, such as arrows and Backspace, go on to the edit; Tab counts as
  // text because it does not change the focus here.
  if (text.isEmpty() || (!text.at(0).isPrint() && text.at(0) != '\t')) return false;
  if (static_cast<TEntryEdit*>(Edit)->Room() < text.size()) return true;
  if (text.size() == 1 && text.at(0).unicode() < 0x80) {
    char key = static_cast<char>(text.at(0).unicode());
    EditKeyPress(key);
    if (key == 0) return true;
  }
  return false;
}
