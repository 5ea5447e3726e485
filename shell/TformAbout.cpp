// The About window: the plug-in's name and file version, three notices and two web links; dragged by its body.
#include "TformAbout.h"

#include "HostInterface.h"
#include "Opener.h"
#include "PaintBox.h"
#include "Ticks.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

// Builds and runs the modal About window and reads the version it shows from the plug-in's own ELF
// file. ShowAboutBoxFor lifts a stay-on-top style and calls ShowAboutBox, which creates the
// window, has ShowPluginInfo look up the module's file and version record, and then blocks in
// exec. The constructor makes the window the event filter of its controls, so their mouse events
// pass through eventFilter to the drag and link handlers. A label's cursor shape is the shared
// link state: HighlightWebLink sets it and OpenWebLink tests it. ResolveModuleFileName has to run
// before the working folder changes, or a relative module name resolves wrongly.
TformAbout* formAbout = nullptr;

const char DefaultWebVarnex[] = "https://varnex.example.org";
const char DefaultWebZEQ[] = "https://zeq.example.org";

namespace {

constexpr int ClientWidth = 379;
constexpr int ClientHeight = 201;
constexpr int BevelWidth = 3;
// Half the width, in pixels, of the strip in which a link lights up. With a width of 379 the
// centre is 189, so the cursor must be 129 to 249 pixels from the window's left edge.
constexpr int LinkReach = 60;
constexpr uint32_t LinkRepeatMs = 1000;
const char NoticeSign[] = "\u00A9";
const char Notice1[] = "Copyright \u00A9 2027 VARNEX developers";
// Must stay equal to the part of Notice1 that precedes the sign, because its measured width places
// the paint box over that sign.
const char Notice1BeforeSign[] = "Copyright ";
const char Notice2[] = "VARNEX interpreter and development environment";
const char Notice3[] = "Runs as a plug-in of the receiver-control host";

// The size is in pixels, like the row heights of the layout, so the two keep their proportion at
// any screen resolution.
QFont ArialFont(int pixels, bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setGeometry(geometry);
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// The cursor shape is the only record that a link is lit. After unsetCursor a label reports its
// parent's cursor, so this works as long as no parent uses the pointing hand.
bool IsLit(const QLabel* label) { return label->cursor().shape() == Qt::PointingHandCursor; }

// A read-only file that is read in pieces, every piece checked to lie inside it.
class TElfFile {
 public:
  // Size stays 0 when the file cannot be opened or is not a regular file, and Read then refuses
  // every non-empty request, so callers need no separate check for a failed open.
  explicit TElfFile(const std::string& name) : Handle(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    if (Handle >= 0 && ::fstat(Handle, &status) == 0 && S_ISREG(status.st_mode)) {
      Size = static_cast<uint64_t>(status.st_size);
    }
  }
  // A copy would close the same descriptor a second time.
  TElfFile(const TElfFile&) = delete;
  TElfFile& operator=(const TElfFile&) = delete;
  ~TElfFile() {
    if (Handle >= 0) ::close(Handle);
  }

  uint64_t Size = 0;

  bool Read(uint64_t offset, void* into, uint64_t count) const {
    // The offset is tested first so that the subtraction cannot wrap. With a size of 100 and an
    // offset of 90, a count of 20 exceeds the remaining 10 and is refused.
    if (Handle < 0 || offset > Size || count > Size - offset) return false;
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
      const ssize_t got = ::pread(Handle, bytes, count, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes here means that the file has shrunk since its size was taken; without this exit
      // the loop would never end.
      if (got <= 0) return false;
      bytes += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  int Handle = -1;
};

}  // namespace

namespace {

struct TResolvedModule {
  const void* Base = nullptr;  // load address of the module
  std::string FileName;        // its full path as it was when the module was loaded
};

// A single slot: a later successful ResolveModuleFileName replaces what an earlier one stored.
TResolvedModule& ResolvedModule() {
  static TResolvedModule module;
  return module;
}

}  // namespace

// dladdr names a module as it was given to dlopen, which may be relative to the folder of that moment.
void ResolveModuleFileName(const void* module) {
  Dl_info info{};
  if (!module || ::dladdr(module, &info) == 0 || !info.dli_fname || !*info.dli_fname) return;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(info.dli_fname, error);
  // A failure leaves the slot as it was, and ModuleFileName falls back to the name that the loader
  // reports.
  if (error) return;
  // The normalising works on the text alone, turning "/a/./b/../c.so" into "/a/c.so", and does not
  // look at the disk.
  ResolvedModule() = {info.dli_fbase, full.lexically_normal().string()};
}

std::string ModuleFileName(const void* module) {
  Dl_info info{};
  if (!module || ::dladdr(module, &info) == 0 || !info.dli_fname) return {};
  const TResolvedModule& resolved = ResolvedModule();
  // Load addresses are compared, not the pointers passed in, so any address inside the resolved
  // module finds its stored path.
  if (resolved.Base && info.dli_fbase == resolved.Base) return resolved.FileName;
  return info.dli_fname;
}

// Only the section headers, the section-name table and the record itself are read: the file is large.
bool ReadFileVersionRecord(const std::string& fileName, TFileVersionRecord& record) {
  const TElfFile file(fileName);
  Elf64_Ehdr header{};
  if (!file.Read(0, &header, sizeof header)) return false;
  // The headers are read straight into the 64-bit structures, so class, byte order and entry size
  // must match them exactly before any field is used.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shoff == 0 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    return false;
  }
  // Counts too large for the header are kept in the first section header.
  Elf64_Shdr first{};
  if (!file.Read(header.e_shoff, &first, sizeof first)) return false;
  const uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
  const uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
  // The last test bounds the allocation below by the file's real size. At 64 bytes a header, a
  // file of 6400 bytes can hold no more than 100, whatever count it claims.
  if (count == 0 || namesIndex >= count || count > file.Size / sizeof(Elf64_Shdr)) return false;
  std::vector<Elf64_Shdr> sections(count);
  if (!file.Read(header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr))) return false;

  const Elf64_Shdr& names = sections[namesIndex];
  // A section of this type occupies no bytes in the file, so its offset leads to no names.
  if (names.sh_type == SHT_NOBITS) return false;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type == SHT_NOBITS || section.sh_size < sizeof(TFileVersionRecord)) continue;
    // The section name takes 16 bytes with its terminating zero. In a name table of 100 bytes the
    // last usable start is therefore 84; the first test keeps the subtraction from wrapping for a
    // smaller table.
    if (names.sh_size < sizeof FileVersionSection || section.sh_name > names.sh_size - sizeof FileVersionSection) {
      continue;
    }
    char name[sizeof FileVersionSection];
    // The terminating zero is compared too, so a longer section name that merely begins the same
    // way does not match.
    if (!file.Read(names.sh_offset + section.sh_name, name, sizeof name) ||
        std::memcmp(name, FileVersionSection, sizeof name) != 0) {
      continue;
    }
    TFileVersionRecord found{};
    // The caller's record is written only once the signature matches; otherwise the search goes on
    // with the next section.
    if (file.Read(section.sh_offset, &found, sizeof found) && found.Signature == FileVersionSignature) {
      record = found;
      return true;
    }
  }
  return false;
}

// Each word holds two 16-bit numbers. 0x00010004 gives "1." and "4", and 0x00040007 gives "4" from
// its upper half, which makes "Version 1.44".
std::string FormatFileVersion(uint32_t versionMS, uint32_t versionLS) {
  return "Version " + std::to_string(versionMS >> 16) + "." + std::to_string(versionMS & 0xFFFF) +
         std::to_string(versionLS >> 16);
}

TformAbout::TformAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("formAbout"));
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setPixelSize(13);
  setFont(formFont);
  if (owner) setWindowIcon(owner->windowIcon());

  // The labels of Panel3 from top to bottom, with their spacers (no name). A label is as high as its design
  // height or its font's line height, whichever is more, so that a wider font standing in for Arial keeps its
  // descenders; the window grows by what they need beyond their design.
  struct TRow {
    const char* Name;
    QString Caption;
    QFont Font;
    int Height;
    QLabel** Label;  // where the label is kept, if anywhere
  };
  QLabel* labelCopyright = nullptr;
  QSettings settings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"));
  // The fallback applies only when the key is absent from the settings.
  auto address = [&settings](const char* key, const char* fallback) {
    return settings.value(QString::fromLatin1(key), QString::fromLatin1(fallback)).toString().toStdString();
  };
  FWebVarnex = address("WebVarnex", DefaultWebVarnex);
  FWebZEQ = address("WebZEQ", DefaultWebZEQ);
  // An address without a scheme parses as a bare path with no host, and is then shown whole.
  auto hostPart = [](const std::string& address) {
    const QString host = QUrl(QString::fromStdString(address)).host();
    return host.isEmpty() ? QString::fromStdString(address) : host;
  };
  // The design heights add up to 148, exactly the inside of Panel3: 201 less 6 for the bevel of
  // Panel1, 41 for the button panel and 6 for the bevel of Panel3. A changed row height needs a
  // matching change of ClientHeight.
  std::vector<TRow> layout = {
      {"Panel7", {}, {}, 8, nullptr},
      {"LabelName", QStringLiteral("Plugin Name"), ArialFont(18, true), 21, &LabelName},
      {"LabelVersion", QStringLiteral("Version 0.00"), ArialFont(13, true), 16, &LabelVersion},
      {"Panel6", {}, {}, 8, nullptr},
      {"LabelCopyright", QString::fromUtf8(Notice1), ArialFont(13, false), 16, &labelCopyright},
      {"Panel8", {}, {}, 8, nullptr},
      {"LabelCopyright2", QString::fromUtf8(Notice2), ArialFont(11, false), 14, nullptr},
      {"Label2", QString::fromUtf8(Notice3), ArialFont(11, false), 14, nullptr},
      {"Panel5", {}, {}, 7, nullptr},
      {"LabelWebVarnex", hostPart(FWebVarnex), ArialFont(15, true), 18, &LabelWebVarnex},
      {"LabelWebZEQ", hostPart(FWebZEQ), ArialFont(15, true), 18, &LabelWebZEQ},
  };
  int grown = 0;
  for (TRow& row : layout) {
    // A null caption marks a spacer, which keeps its design height.
    if (row.Caption.isNull()) continue;
    // A font with a line height of 18 in a row of 16 raises the row to 18 and adds 2 to the
    // window's height.
    const int needed = std::max(row.Height, QFontMetrics(row.Font).height());
    grown += needed - row.Height;
    row.Height = needed;
  }
  setFixedSize(ClientWidth, ClientHeight + grown);

  QFrame* panel1 = MakePanel(this, "Panel1", QRect(0, 0, width(), height()));
  panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1->setLineWidth(BevelWidth);
  const QRect inner = panel1->contentsRect();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge from which
  // the 41 pixels are counted.
  QFrame* panel2 = MakePanel(panel1, "Panel2", QRect(inner.left(), inner.bottom() + 1 - 41, inner.width(), 41));
  buttonOK = new QPushButton(QStringLiteral("OK"), panel2);
  buttonOK->setObjectName(QStringLiteral("buttonOK"));
  buttonOK->setGeometry(148, 8, 75, 25);
  buttonOK->setFont(ArialFont(13, false));
  connect(buttonOK, &QPushButton::clicked, this, &QDialog::accept);

  QFrame* panel3 = MakePanel(panel1, "Panel3", QRect(inner.left(), inner.top(), inner.width(), inner.height() - 41));
  panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel3->setLineWidth(BevelWidth);

  // The rows fill Panel3 from the top, each the full width of its inside.
  const QRect rows = panel3->contentsRect();
  int top = rows.top();
  std::vector<QWidget*> controls;  // the rows, then the other controls that report their mouse events
  for (const TRow& row : layout) {
    QWidget* control = nullptr;
    if (row.Caption.isNull()) {
      control = MakePanel(panel3, row.Name, {});
    } else {
      auto* label = new QLabel(row.Caption, panel3);
      label->setObjectName(QString::fromLatin1(row.Name));
      label->setFont(row.Font);
      // The link captions can come from the settings, and plain text keeps Qt from reading markup
      // in them.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      SetTextColour(label, Qt::black);
      if (row.Label) *row.Label = label;
      control = label;
    }
    control->setGeometry(rows.left(), top, rows.width(), row.Height);
    top += row.Height;
    controls.push_back(control);
  }

  // The box stands where the sign stands in the centred first notice line.
  auto* paintBox1 = new TPaintBox(panel3);
  paintBox1->setObjectName(QStringLiteral("PaintBox1"));
  paintBox1->OnPaint = [this, paintBox1](QPainter& painter) { PaintBox1Paint(*paintBox1, painter); };
  const QFontMetrics notice(labelCopyright->font());
  // Half of the space left over by the text lies before it. A label at 3 that is 367 wide with a
  // text of 267 starts its line at 3 + 50 = 53.
  const int lineLeft =
      labelCopyright->x() + (labelCopyright->width() - notice.horizontalAdvance(QString::fromUtf8(Notice1))) / 2;
  paintBox1->setGeometry(lineLeft + notice.horizontalAdvance(QString::fromUtf8(Notice1BeforeSign)),
                         labelCopyright->y(), notice.horizontalAdvance(QString::fromUtf8(NoticeSign)),
                         notice.height());

  // Every control with a handler reports its mouse events here; those without swallow theirs, so that no event
  // reaches a handler of the panel beneath.
  controls.insert(controls.end(), {panel1, panel2, buttonOK, panel3, paintBox1});
  for (QWidget* control : controls) {
    control->installEventFilter(this);
    // Without tracking, Qt reports moves only while a button is held, and links would not light up
    // on hovering. The three controls left out have no move handling in eventFilter.
    if (control != panel1 && control != panel3 && control != paintBox1) control->setMouseTracking(true);
  }
}

// The name is set first and does not depend on the file. If the file or its record cannot be read,
// the label keeps the constructor's "Version 0.00".
void TformAbout::ShowPluginInfo(void* module) {
  LabelName->setText(QString::fromUtf8(PluginName));
  const std::string fileName = ModuleFileName(module);
  if (fileName.empty()) return;
  TFileVersionRecord record{};
  if (!ReadFileVersionRecord(fileName, record)) return;
  LabelVersion->setText(QString::fromStdString(FormatFileVersion(record.FileVersionMS, record.FileVersionLS)));
}

void TformAbout::CentreOnOwner() {
  const QWidget* owner = parentWidget();
  if (!owner) return;
  const QRect frame = owner->window()->frameGeometry();
  const QRect own = frameGeometry();
  // An owner frame at 100 that is 800 wide puts a window 379 wide at 100 + 210 = 310.
  move(frame.x() + (frame.width() - own.width()) / 2 + (x() - own.x()),
       frame.y() + (frame.height() - own.height()) / 2 + (y() - own.y()));
}

void TformAbout::setVisible(bool visible) {
  // Centring happens only on the change from hidden to shown, so a repeated call does not pull
  // back a window that the user has dragged away.
  if (visible && !isVisible()) CentreOnOwner();
  QDialog::setVisible(visible);
}

void TformAbout::StartWindowDrag() {
  const QPoint cursor = QCursor::pos();
  FDragX = cursor.x();
  FDragY = cursor.y();
  FDragging = 1;
}

void TformAbout::EndWindowDrag() { FDragging = 0; }

// Runs for each handled move: first the link colours, then one drag step by the distance the
// cursor went since the last one. Screen coordinates are used because positions relative to a
// control shift as the window moves.
void TformAbout::TrackAboutMouse(QWidget* control) {
  if (control == LabelWebVarnex || control == LabelWebZEQ) {
    HighlightWebLink(static_cast<QLabel*>(control));
  } else {
    LabelWebLinkMouseLeave();
  }
  if (!FDragging) return;
  const QPoint cursor = QCursor::pos();
  move(x() + cursor.x() - FDragX, y() + cursor.y() - FDragY);
  FDragX = cursor.x();
  FDragY = cursor.y();
}

// Only the horizontal distance from the window's centre line counts.
void TformAbout::HighlightWebLink(QLabel* label) {
  // The label spans the whole row, so this keeps its empty ends from acting as a link. At a width
  // of 379, a cursor 150 pixels in gives 39 and lights it; 260 pixels in gives -71 and does not.
  const int d = width() / 2 - (QCursor::pos().x() - x());
  if (d > LinkReach || d < -LinkReach) {
    LabelWebLinkMouseLeave();
    return;
  }
  QLabel* other = label == LabelWebVarnex ? LabelWebZEQ : LabelWebVarnex;
  SetTextColour(label, Qt::blue);
  label->setCursor(Qt::PointingHandCursor);
  SetTextColour(other, Qt::black);
  other->unsetCursor();
}

void TformAbout::LabelWebLinkMouseLeave() {
  for (QLabel* label : {LabelWebVarnex, LabelWebZEQ}) {
    SetTextColour(label, Qt::black);
    label->unsetCursor();
  }
}

void TformAbout::OpenWebLink(QLabel* label) {
  if (!IsLit(label)) return;
  const uint32_t now = platform::GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 is
  // 512 ms, so that click is still ignored. This also stops a double click from opening the
  // address twice.
  if (now - FLastLinkTime < LinkRepeatMs) return;
  FLastLinkTime = now;
  platform::ShellOpen(WebAddress(label));
}

// The label's text may be only the host part, so the full address comes from the stored settings.
std::string TformAbout::WebAddress(const QLabel* label) const {
  if (label == LabelWebVarnex) return FWebVarnex;
  if (label == LabelWebZEQ) return FWebZEQ;
  return {};
}

void TformAbout::buttonOKKeyDown(int key) {
  if (key == 27) done(QDialog::Accepted);
}

void TformAbout::PaintBox1Paint(QWidget& box, QPainter& painter) {
  const QLabel* labelCopyright = findChild<QLabel*>(QStringLiteral("LabelCopyright"));
  const QWidget* panel3 = findChild<QWidget*>(QStringLiteral("Panel3"));
  if (!labelCopyright || !panel3) return;
  const QString sign = QString::fromUtf8(NoticeSign);
  const QFontMetrics metrics(labelCopyright->font());
  const QSize extent(metrics.horizontalAdvance(sign), metrics.height());
  // Resizing causes another paint, so it is done only on a difference; otherwise painting would
  // keep triggering itself.
  if (box.size() != extent) box.resize(extent);
  // The background covers the same sign drawn by the label beneath, so that it does not show
  // through.
  painter.fillRect(QRect(QPoint(0, 0), extent), panel3->palette().color(QPalette::Window));
  painter.setFont(labelCopyright->font());
  painter.setPen(labelCopyright->palette().color(QPalette::WindowText));
  painter.drawText(QRect(QPoint(0, 0), extent), Qt::AlignLeft | Qt::AlignTop, sign);
}

// Returning true ends an event here, while false lets the control handle it. Qt sends moves and
// the release to the control that was pressed, so a drag begun on a label continues there when the
// cursor leaves it.
bool TformAbout::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (!control) return QDialog::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                     type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  const QString& name = control->objectName();
  if (control == buttonOK) {
    // A press on the button starts no drag, so this only clears a lit link.
    if (type == QEvent::MouseMove) TrackAboutMouse(buttonOK);
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      buttonOKKeyDown(27);
      return true;
    }
    return false;  // the button presses and releases itself
  }
  if (!mouse) return QDialog::eventFilter(watched, event);
  if (name == QLatin1String("Panel3") || name == QLatin1String("PaintBox1")) return true;
  const bool webLabel = control == LabelWebVarnex || control == LabelWebZEQ;
  switch (type) {
    // The second press of a double click arrives as a double click.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      StartWindowDrag();
      // The press also starts a drag, and the link opens at the press, not at the release.
      if (webLabel) OpenWebLink(static_cast<QLabel*>(control));
      break;
    case QEvent::MouseMove:
      // Panel1 has no move handler.
      if (name == QLatin1String("Panel1")) break;
      TrackAboutMouse(control);
      // A drag step just made has moved the window, so the distance to its centre line is measured
      // again from the new position.
      if (webLabel) HighlightWebLink(static_cast<QLabel*>(control));
      break;
    default:
      EndWindowDrag();
      break;
  }
  return true;
}

void TformAbout::keyPressEvent(QKeyEvent* event) {
  // Serves Escape when the focus is not on the button. QDialog's own handling would close the
  // window as rejected instead of accepted.
  if (event->key() == Qt::Key_Escape) {
    buttonOKKeyDown(27);
    return;
  }
  QDialog::keyPressEvent(event);
}

// The window is deleted here unless its owner took it along when it went.
void ShowAboutBox(QWidget* owner, void* module) {
  TformAbout* previous = formAbout;
  // exec runs an event loop in which the owner can be destroyed together with this child. The
  // guarded pointer is then null, and the delete below does nothing.
  QPointer<TformAbout> box = new TformAbout(owner);
  formAbout = box;
  box->ShowPluginInfo(module);
  box->exec();
  delete box.data();
  // Restoring the earlier value instead of null keeps formAbout right when one About window is
  // opened while another is still running.
  formAbout = previous;
}

// Without its stay-on-top style while the box is shown, the window cannot stand over its own About box.
void ShowAboutBoxFor(QWidget* window, void* module) {
  const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (onTop) {
    // A change of the style hides a shown window.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown) window->show();
  }
  // Taken before the modal loop, because the window itself may be deleted while the box is open.
  const QPointer<QWidget> alive(window);
  ShowAboutBox(window, module);
  if (!alive || !onTop) return;
  // A window closed meanwhile is hidden, and nothing shows a closed window again.
  const bool shown = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (shown) window->show();
}
