// The About window: version record and its text, the make-up, the link rule, link opening, dragging, closing.
#include "TformAbout.h"
#include "Opener.h"
#include "TempDir.h"
#include "Ticks.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

TEST(FormatFileVersion, MinorAndPatchRunTogether) {
  struct TCase {
    uint32_t Major, Minor, Patch, Tweak;
    const char* Expected;
  };
  // The fourth number is dropped: 2, 10, 3, 7 gives 2.103 without the 7. The zero row shows that
  // minor and patch are both printed even when zero, and the last row that the largest 16-bit
  // values come out unsigned and unmixed.
  const TCase cases[] = {
      {1, 4, 4, 0, "Version 1.44"},
      {2, 10, 3, 7, "Version 2.103"},
      {0, 0, 0, 0, "Version 0.00"},
      {65535, 65535, 65535, 65535, "Version 65535.6553565535"},
  };
  for (const TCase& c : cases) {
    // Packs two 16-bit numbers into each argument, so 1, 4, 4, 0 becomes 0x00010004 and
    // 0x00040000. The operands are unsigned, so 65535 << 16 still fits.
    EXPECT_EQ(FormatFileVersion(c.Major << 16 | c.Minor, c.Patch << 16 | c.Tweak), c.Expected) << c.Expected;
  }
}

// A small ELF file: the null section, the section names, a filler section and the record's section.
struct TElfImage {
  // The whole file as it will be written. The accessors below are views into this buffer, so
  // writing through them edits the file.
  std::string Bytes;
  size_t RecordOffset = 0;
  size_t SectionsOffset = 0;

  // A returned reference lasts until Bytes is assigned or resized, which may move the buffer.
  // Bytes must hold at least a full header.
  Elf64_Ehdr& Header() { return *reinterpret_cast<Elf64_Ehdr*>(Bytes.data()); }
  // Needs SectionsOffset to be set and does not check the index; MakeElf makes room for sections 0
  // to 3.
  Elf64_Shdr& Section(size_t index) {
    return *reinterpret_cast<Elf64_Shdr*>(Bytes.data() + SectionsOffset + index * sizeof(Elf64_Shdr));
  }
};

// Lays the file out as header, names, record and section table. The header takes 64 bytes and the
// names for ".varnex_version" 17 + 15 + 1 = 33, so the record starts at 97. That offset is
// unaligned, which is why the record is copied in with memcpy instead of being written through a
// pointer.
TElfImage MakeElf(const char* sectionName, uint32_t signature) {
  // The length 17 is given because the text starts with a NUL, at which a plain C string would
  // end. It counts 1 + 9 + 1 + 5 + 1 bytes, so ".shstrtab" stands at 1, ".text" at 11 and the
  // caller's name at 17. The sh_name values below are these offsets and must change with this
  // string.
  const std::string names = std::string("\0.shstrtab\0.text\0", 17) + sectionName + '\0';
  TElfImage image;
  const size_t namesOffset = sizeof(Elf64_Ehdr);
  image.RecordOffset = namesOffset + names.size();
  // Rounds up to a multiple of 8, the alignment of the section headers: an end at 109 would give
  // 116 / 8 * 8 = 112.
  image.SectionsOffset = (image.RecordOffset + sizeof(TFileVersionRecord) + 7) / 8 * 8;
  // Zero filling makes section 0 the null section and leaves the fields not set below at zero.
  image.Bytes.assign(image.SectionsOffset + 4 * sizeof(Elf64_Shdr), '\0');
  Elf64_Ehdr& header = image.Header();
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_shoff = image.SectionsOffset;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 4;
  // Section 1 is the name table filled in below.
  header.e_shstrndx = 1;
  std::memcpy(image.Bytes.data() + namesOffset, names.data(), names.size());
  // Holds version 1, 4, 4, 0, which FormatFileVersion turns into "Version 1.44".
  const TFileVersionRecord record{signature, 1u << 16 | 4u, 4u << 16};
  std::memcpy(image.Bytes.data() + image.RecordOffset, &record, sizeof record);
  Elf64_Shdr& nameTable = image.Section(1);
  nameTable.sh_name = 1;
  nameTable.sh_type = SHT_STRTAB;
  nameTable.sh_offset = namesOffset;
  nameTable.sh_size = names.size();
  Elf64_Shdr& text = image.Section(2);
  text.sh_name = 11;
  text.sh_type = SHT_PROGBITS;
  text.sh_offset = image.RecordOffset;  // same bytes, wrong name: must not count
  text.sh_size = sizeof record;
  Elf64_Shdr& version = image.Section(3);
  version.sh_name = 17;
  version.sh_type = SHT_PROGBITS;
  version.sh_flags = SHF_ALLOC;
  version.sh_offset = image.RecordOffset;
  version.sh_size = sizeof record;
  return image;
}

class ReadFileVersionRecordTest : public testing::Test {
 protected:
  // Writes the bytes as they stand at the call, so damage must be done to the image beforehand.
  bool Read(TElfImage& image, TFileVersionRecord& record) {
    Dir.Write("file.ZEQ", image.Bytes);
    return ReadFileVersionRecord(Dir.Path("file.ZEQ"), record);
  }
  TTempDir Dir;
};

TEST_F(ReadFileVersionRecordTest, FindsTheRecordBySectionName) {
  TElfImage image = MakeElf(".varnex_version", FileVersionSignature);
  TFileVersionRecord record{};
  ASSERT_TRUE(Read(image, record));
  EXPECT_EQ(FormatFileVersion(record.FileVersionMS, record.FileVersionLS), "Version 1.44");
}

// Files with very many sections keep the count and the name-table index in the first section header.
TEST_F(ReadFileVersionRecordTest, CountsKeptInTheFirstSectionHeader) {
  TElfImage image = MakeElf(".varnex_version", FileVersionSignature);
  // The two header fields get their escape values, 0 and SHN_XINDEX, while the real values 4 and 1
  // move to sh_size and sh_link of section 0. A reader that took the header literally would find
  // no sections and no name table.
  image.Header().e_shnum = 0;
  image.Section(0).sh_size = 4;
  image.Header().e_shstrndx = SHN_XINDEX;
  image.Section(0).sh_link = 1;
  TFileVersionRecord record{};
  EXPECT_TRUE(Read(image, record));
}

// Damaged or foreign files give no record and are never read outside their bounds.
TEST_F(ReadFileVersionRecordTest, DamagedFilesGiveNoRecord) {
  struct TCase {
    const char* What;
    // A plain function pointer is enough, since the damaging lambdas capture nothing and get the
    // image as their argument.
    void (*Damage)(TElfImage&);
  };
  // Each row breaks one thing in a file that is otherwise accepted. The overflow rows aim at sums
  // that wrap: a table offset of 2^64 - 9 plus 4 * 64 bytes becomes 247, which looks as if it lay
  // inside the file. Names one character shorter and longer rule out prefix matches, index 4 is
  // one past the last section, and a record at size - 4 has just four bytes left.
  const TCase cases[] = {
      {"other section name", [](TElfImage& i) { i = MakeElf(".varnex_versio", FileVersionSignature); }},
      {"longer section name", [](TElfImage& i) { i = MakeElf(".varnex_version2", FileVersionSignature); }},
      {"wrong signature", [](TElfImage& i) { i = MakeElf(".varnex_version", 0xFEEF04BE); }},
      {"not ELF", [](TElfImage& i) { i.Header().e_ident[1] = 'X'; }},
      {"32-bit class", [](TElfImage& i) { i.Header().e_ident[EI_CLASS] = ELFCLASS32; }},
      {"big-endian", [](TElfImage& i) { i.Header().e_ident[EI_DATA] = ELFDATA2MSB; }},
      {"no section table", [](TElfImage& i) { i.Header().e_shoff = 0; }},
      {"section table past the end", [](TElfImage& i) { i.Header().e_shoff = 1u << 30; }},
      {"section table offset overflows", [](TElfImage& i) { i.Header().e_shoff = ~uint64_t{0} - 8; }},
      {"odd entry size", [](TElfImage& i) { i.Header().e_shentsize = 40; }},
      {"too many sections", [](TElfImage& i) { i.Header().e_shnum = 60000; }},
      {"name table index out of range", [](TElfImage& i) { i.Header().e_shstrndx = 4; }},
      {"name offset past the table", [](TElfImage& i) { i.Section(3).sh_name = 1000; }},
      {"name offset overflows", [](TElfImage& i) { i.Section(3).sh_name = 0xFFFFFFFF; }},
      {"name table past the end", [](TElfImage& i) { i.Section(1).sh_offset = 1u << 30; }},
      {"record past the end", [](TElfImage& i) { i.Section(3).sh_offset = i.Bytes.size() - 4; }},
      {"record offset overflows", [](TElfImage& i) { i.Section(3).sh_offset = ~uint64_t{0} - 2; }},
      {"record section too small", [](TElfImage& i) { i.Section(3).sh_size = 8; }},
      {"record section without bytes", [](TElfImage& i) { i.Section(3).sh_type = SHT_NOBITS; }},
      {"cut short", [](TElfImage& i) { i.Bytes.resize(40); }},
      {"empty", [](TElfImage& i) { i.Bytes.clear(); }},
  };
  for (const TCase& c : cases) {
    // Built anew for each row so that damage does not add up. The name and signature rows replace
    // the whole image.
    TElfImage image = MakeElf(".varnex_version", FileVersionSignature);
    c.Damage(image);
    TFileVersionRecord record{};
    EXPECT_FALSE(Read(image, record)) << c.What;
  }
}

TEST_F(ReadFileVersionRecordTest, MissingFileOrFolderGivesNoRecord) {
  TFileVersionRecord record{};
  EXPECT_FALSE(ReadFileVersionRecord(Dir.Path("none.ZEQ"), record));
  // A folder is a case of its own, because on Linux opening one for reading can succeed and the
  // failure then comes with the first read.
  std::filesystem::create_directory(Dir.Path("folder"));
  EXPECT_FALSE(ReadFileVersionRecord(Dir.Path("folder"), record));
}

// The About window's settings live in a folder of the test's own.
class About : public testing::Test {
 protected:
  // setPath affects QSettings objects created afterwards, so it is called before the first test
  // builds a window. The tests then neither read nor change the settings of the user who runs
  // them.
  static void SetUpTestSuite() {
    Settings = new TTempDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Settings->Path("")));
  }
  static void TearDownTestSuite() {
    delete Settings;
    Settings = nullptr;
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    QSettings(QStringLiteral("TAVO"), QStringLiteral("VARNEX")).clear();
  }

  // The window shown at a known place; the cursor is then put relative to its centre line.
  std::unique_ptr<TformAbout> ShownBox() {
    auto box = std::make_unique<TformAbout>(nullptr);
    box->show();
    // Fixes the origin that the link and drag tests count from, so their expected positions change
    // if this place does.
    box->move(100, 50);
    return box;
  }

  // Moves the real cursor as well as sending the event, so the window sees the same place
  // whichever of the two it asks. The event goes straight to the control without hit testing, so
  // the point may lie outside it, as y = 500 does in the link test.
  static void MoveMouse(QWidget* control, QPoint screen) {
    QCursor::setPos(screen);
    QMouseEvent event(QEvent::MouseMove, control->mapFromGlobal(QPointF(screen)), QPointF(screen), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &event);
  }
  // Presses where the cursor stands, so the cursor has to be placed first. The type can be changed
  // to a double click, which Qt delivers in place of the second press.
  static void Press(QWidget* control, QEvent::Type type = QEvent::MouseButtonPress) {
    const QPointF screen(QCursor::pos());
    QMouseEvent event(type, control->mapFromGlobal(screen), screen, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(control, &event);
  }
  static void Release(QWidget* control) {
    const QPointF screen(QCursor::pos());
    // The left button is the one that changed, but it is no longer among the buttons held, hence
    // the two different button arguments.
    QMouseEvent event(QEvent::MouseButtonRelease, control->mapFromGlobal(screen), screen, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &event);
  }
  // Lit and Unlit both need colour and cursor shape to agree, so they are not opposites: a blue
  // label with an arrow cursor is neither. Tests that expect an unlit label therefore ask Unlit as
  // well as the negation of Lit.
  static bool Lit(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(Qt::blue) &&
           label->cursor().shape() == Qt::PointingHandCursor;
  }
  static bool Unlit(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(Qt::black) &&
           label->cursor().shape() == Qt::ArrowCursor;
  }

  // One folder for the whole suite, owned through this pointer from SetUpTestSuite to
  // TearDownTestSuite.
  static TTempDir* Settings;
};

TTempDir* About::Settings = nullptr;

TEST_F(About, MakeUp) {
  QWidget owner;
  QPixmap icon(16, 16);
  icon.fill(Qt::red);
  owner.setWindowIcon(QIcon(icon));
  TformAbout box(&owner);
  EXPECT_EQ(box.width(), 379);
  // A lower bound, since labels grow with the installed fonts; the row test below checks the exact
  // height.
  EXPECT_GE(box.height(), 201);
  EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(box.parentWidget(), &owner);
  // Equal cache keys mean that the box shares its owner's icon data, which is more than an icon
  // that looks alike.
  EXPECT_EQ(box.windowIcon().cacheKey(), owner.windowIcon().cacheKey());
  EXPECT_EQ(box.FDragging, 0);
  EXPECT_EQ(box.FLastLinkTime, 0u);
  for (const char* name : {"Panel1", "Panel2", "Panel3", "Panel5", "Panel6", "Panel7", "Panel8", "LabelCopyright",
                           "LabelCopyright2", "Label2", "PaintBox1"}) {
    EXPECT_NE(box.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(box.buttonOK->objectName(), "buttonOK");
  EXPECT_EQ(box.buttonOK->geometry(), QRect(148, 8, 75, 25));
  EXPECT_EQ(box.buttonOK->text(), "OK");
  // These are the captions before ShowPluginInfo has run.
  EXPECT_EQ(box.LabelName->text(), "Plugin Name");
  EXPECT_EQ(box.LabelVersion->text(), "Version 0.00");
  auto* copyright = box.findChild<QLabel*>(QStringLiteral("LabelCopyright"));
  EXPECT_TRUE(copyright->text().contains(QChar(0xA9)));
}

// The rows of Panel3 in their order, each full width and at least its design height, a label at least its font's
// line height, one after the other from the top to the bottom of the inside; the window grows by what the labels
// need beyond their design height. Checked with the font that Arial resolves to here and with other families
// standing in for it.
TEST_F(About, RowsKeepTheirOrderAndSpacingAndShowTheirFontsWholeHeight) {
  struct TRow {
    const char* Name;
    int DesignHeight;
    bool Label;
  };
  // The design heights add up to 148. Rows marked as labels may grow beyond theirs, the panels
  // must match exactly.
  const TRow rows[] = {{"Panel7", 8, false},         {"LabelName", 21, true},      {"LabelVersion", 16, true},
                       {"Panel6", 8, false},         {"LabelCopyright", 16, true}, {"Panel8", 8, false},
                       {"LabelCopyright2", 14, true}, {"Label2", 14, true},         {"Panel5", 7, false},
                       {"LabelWebVarnex", 18, true}, {"LabelWebZEQ", 18, true}};
  // The empty entry stands for no substitution. The families after it are tried if installed, so
  // the number of passes depends on the machine.
  QStringList standIns = {QString()};
  for (const char* family : {"Nimbus Sans", "DejaVu Sans", "Droid Sans Fallback", "URW Bookman"})
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) standIns << QString::fromLatin1(family);
  for (const QString& standIn : standIns) {
    SCOPED_TRACE(standIn.isEmpty() ? std::string("Arial as installed") : standIn.toStdString());
    // Ties the substitution to the scope, so that it is removed even when an assertion leaves the
    // test early. It is declared before the box, which is thus built with the substitution in
    // force and destroyed before it ends.
    struct TStandIn {
      explicit TStandIn(const QString& family) {
        if (!family.isEmpty()) QFont::insertSubstitution(QStringLiteral("Arial"), family);
      }
      ~TStandIn() { QFont::removeSubstitutions(QStringLiteral("Arial")); }
    } arial(standIn);
    TformAbout box(nullptr);
    const QWidget* panel3 = box.findChild<QWidget*>(QStringLiteral("Panel3"));
    ASSERT_NE(panel3, nullptr);
    const QRect inside = panel3->contentsRect();
    // top is where the next row has to begin, and grown collects the pixels beyond the design. If
    // LabelName alone needed 24 instead of 21, grown would end at 3 and the window would be 204
    // high.
    int top = inside.top();
    int grown = 0;
    for (const TRow& row : rows) {
      SCOPED_TRACE(row.Name);
      const QWidget* control = panel3->findChild<QWidget*>(QString::fromLatin1(row.Name));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->geometry().top(), top);
      EXPECT_EQ(control->x(), inside.left());
      EXPECT_EQ(control->width(), inside.width());
      if (row.Label) {
        EXPECT_GE(control->height(), row.DesignHeight);
        EXPECT_GE(control->height(), QFontMetrics(control->font()).height());
      } else {
        EXPECT_EQ(control->height(), row.DesignHeight);
      }
      grown += control->height() - row.DesignHeight;
      top += control->height();
    }
    // QRect::bottom is the last row inside, not the one after it, hence the added 1.
    EXPECT_EQ(top, inside.bottom() + 1);
    EXPECT_EQ(box.height(), 201 + grown);
    // The geometry is relative to the parent widget and has to stay the same however much the rows
    // have grown.
    EXPECT_EQ(box.buttonOK->geometry(), QRect(148, 8, 75, 25));
    const QWidget* paintBox = box.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    EXPECT_EQ(paintBox->y(), box.findChild<QWidget*>(QStringLiteral("LabelCopyright"))->y());
  }
}

// Shown for an owner, the window's centre stands on the centre of the owner's frame, wherever the owner stands.
TEST_F(About, StandsCentredOnItsOwner) {
  for (const QRect& place : {QRect(200, 150, 568, 330), QRect(30, 40, 287, 85), QRect(401, 77, 640, 481)}) {
    QWidget owner;
    owner.setGeometry(place);
    owner.show();
    QRect ownerFrame;
    QRect shown;
    // Queued before the blocking call, it runs in the box's own event loop. Both frames are
    // measured there, because the box no longer exists once ShowAboutBox has returned.
    QTimer::singleShot(0, [&] {
      ASSERT_NE(formAbout, nullptr);
      ownerFrame = owner.frameGeometry();
      shown = formAbout->frameGeometry();
      formAbout->buttonOK->click();
    });
    ShowAboutBox(&owner, nullptr);
    // Compares doubled centres so that odd widths need no halving, and allows the half pixel that
    // cannot be avoided. Without frames, an owner at 200 and 568 wide gives 968; a box 379 wide at
    // 294 gives 967, a difference of 1.
    EXPECT_LE(std::abs(2 * shown.x() + shown.width() - (2 * ownerFrame.x() + ownerFrame.width())), 1)
        << place.x() << "," << place.y();
    EXPECT_LE(std::abs(2 * shown.y() + shown.height() - (2 * ownerFrame.y() + ownerFrame.height())), 1)
        << place.x() << "," << place.y();
  }
}

TEST_F(About, WebLabelsShowTheHostOfTheirSetting) {
  {
    TformAbout box(nullptr);
    EXPECT_EQ(box.LabelWebVarnex->text(), "varnex.example.org");
    EXPECT_EQ(box.LabelWebZEQ->text(), "zeq.example.org");
    EXPECT_EQ(box.WebAddress(box.LabelWebVarnex), DefaultWebVarnex);
    EXPECT_EQ(box.WebAddress(box.LabelWebZEQ), DefaultWebZEQ);
  }
  // Stored before the second box is built. The label then shows the host alone, while WebAddress
  // keeps the scheme and path that opening the link needs.
  QSettings(QStringLiteral("TAVO"), QStringLiteral("VARNEX"))
      .setValue(QStringLiteral("WebZEQ"), QStringLiteral("http://receivers.example.net/zeq/plugins"));
  TformAbout box(nullptr);
  EXPECT_EQ(box.LabelWebZEQ->text(), "receivers.example.net");
  EXPECT_EQ(box.WebAddress(box.LabelWebZEQ), "http://receivers.example.net/zeq/plugins");
}

// The test executable itself has no record; no module at all names no file.
TEST_F(About, WithoutRecordTheVersionStaysAtItsDesignCaption) {
  // Being static, this object lies in the executable's own image; the address of a local variable
  // would lie on the stack and belong to no module.
  static int here = 0;
  for (void* module : {static_cast<void*>(&here), static_cast<void*>(nullptr)}) {
    TformAbout box(nullptr);
    box.ShowPluginInfo(module);
    EXPECT_EQ(box.LabelName->text(), "VARNEX IDE");
    EXPECT_EQ(box.LabelVersion->text(), "Version 0.00");
  }
}

// The window's centre line is at 100 + 379 / 2 = 289; only the horizontal distance counts.
TEST_F(About, LinkLightsWithinSixtyPixelsOfTheCentreLine) {
  struct TCase {
    int CursorX;
    bool Lit;
  };
  // 229 and 349 are exactly 60 from 289 and still light; 228 and 350 are 61 away and do not. The
  // limit therefore belongs to the lit range on both sides.
  const TCase cases[] = {{289, true}, {229, true}, {228, false}, {349, true}, {350, false}, {20, false}};
  for (const TCase& c : cases) {
    // A new window for each case, so no light is left over from the case before.
    auto box = ShownBox();
    for (QLabel* label : {box->LabelWebVarnex, box->LabelWebZEQ}) {
      QLabel* other = label == box->LabelWebVarnex ? box->LabelWebZEQ : box->LabelWebVarnex;
      MoveMouse(label, QPoint(c.CursorX, 500));
      EXPECT_EQ(Lit(label), c.Lit) << c.CursorX;
      EXPECT_TRUE(Unlit(other)) << c.CursorX;
      if (!c.Lit) {
        EXPECT_TRUE(Unlit(label)) << c.CursorX;
      }
    }
  }
}

TEST_F(About, LeavingAWebLabelForAnotherControlTurnsBothBlack) {
  auto box = ShownBox();
  MoveMouse(box->LabelWebZEQ, QPoint(289, 190));
  ASSERT_TRUE(Lit(box->LabelWebZEQ));
  for (const char* name : {"LabelName", "Panel7", "Label2"}) {
    // Lit again for each control, otherwise the first one would already have turned the label
    // black and the later ones would prove nothing.
    MoveMouse(box->LabelWebZEQ, QPoint(289, 190));
    MoveMouse(box->findChild<QWidget*>(QString::fromLatin1(name)), QPoint(289, 60));
    EXPECT_TRUE(Unlit(box->LabelWebVarnex) && Unlit(box->LabelWebZEQ)) << name;
  }
  MoveMouse(box->LabelWebZEQ, QPoint(289, 190));
  MoveMouse(box->buttonOK, QPoint(289, 180));
  EXPECT_TRUE(Unlit(box->LabelWebZEQ));
}

// An opener that leaves one file per start, so that every start is counted.
class TOpenerLog {
 public:
  TOpenerLog() {
    // The script writes its first argument, without a line end, to a file named after its process
    // number in its own folder. Starts therefore do not overwrite each other, and the content
    // equals the address exactly.
    Dir.Write("opener", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.$$\"\n");
    EXPECT_EQ(::chmod(Dir.Path("opener").c_str(), 0755), 0);
    platform::SetOpenerCommand(Dir.Path("opener"));
  }
  // Not copyable, because the destructor changes the process-wide opener command and a copy would
  // do so while the original is still in use.
  TOpenerLog(const TOpenerLog&) = delete;
  TOpenerLog& operator=(const TOpenerLog&) = delete;
  // The destructor body runs before the members go, so the command stops naming the script before
  // Dir is destroyed.
  ~TOpenerLog() { platform::SetOpenerCommand(""); }

  // The addresses opened, once as many as expected have arrived (waiting at most 10 s), and any more that
  // arrive shortly after.
  std::vector<std::string> Opened(size_t expected) {
    for (int i = 0; i < 1000 && Files().size() < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches surplus starts, and is the whole wait when none is expected. It also gives a counted
    // start time to finish, since the shell creates the file before printf fills it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> addresses;
    // Directory order is unspecified, so with several starts the addresses need not come in the
    // order of the clicks.
    for (const std::string& file : Files()) addresses.push_back(Dir.Read(file));
    return addresses;
  }

 private:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path(""))) {
      const std::string name = entry.path().filename().string();
      // Matches at the start of the name, which leaves out the script itself, called "opener".
      if (name.rfind("opened.", 0) == 0) names.push_back(name);
    }
    return names;
  }

  TTempDir Dir;
};

// The clock behind FakeTicks. It keeps its value from test to test, so a test sets it before its
// first click.
uint32_t Now = 0;
uint32_t FakeTicks() { return Now; }

TEST_F(About, ClicksOnALitLabelOpenItsAddressAtMostOncePerSecond) {
  TOpenerLog opener;
  platform::SetTickSource(FakeTicks);
  auto box = ShownBox();
  MoveMouse(box->LabelWebVarnex, QPoint(300, 170));
  ASSERT_TRUE(Lit(box->LabelWebVarnex));
  Now = 5000;
  Press(box->LabelWebVarnex);
  Release(box->LabelWebVarnex);
  // 5999 - 5000 = 999, one tick too early. The second click of a quick pair arrives as a double
  // click, so the limit has to hold for that event too.
  Now = 5999;
  Press(box->LabelWebVarnex, QEvent::MouseButtonDblClick);
  Release(box->LabelWebVarnex);
  // A refused click must not store its time; otherwise the click at 6000 would be just 1 after the
  // last and be refused as well.
  EXPECT_EQ(box->FLastLinkTime, 5000u);
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{DefaultWebVarnex});

  // Exactly 1000 after the first opening, the earliest tick at which the link opens again.
  Now = 6000;
  Press(box->LabelWebVarnex);
  Release(box->LabelWebVarnex);
  EXPECT_EQ(box->FLastLinkTime, 6000u);
  // The files of earlier starts are still there, so this counts both openings.
  EXPECT_EQ(opener.Opened(2).size(), 2u);
}

TEST_F(About, ClickOnAnUnlitLabelOpensNothing) {
  TOpenerLog opener;
  platform::SetTickSource(FakeTicks);
  // Far more than 1000 from the initial link time of 0, so the time limit cannot be why nothing
  // opens.
  Now = 50000;
  auto box = ShownBox();
  // 228 is 61 from the centre line, just outside the lit range.
  MoveMouse(box->LabelWebZEQ, QPoint(228, 190));
  ASSERT_FALSE(Lit(box->LabelWebZEQ));
  Press(box->LabelWebZEQ);
  Release(box->LabelWebZEQ);
  EXPECT_EQ(box->FLastLinkTime, 0u);
  EXPECT_TRUE(opener.Opened(0).empty());
}

TEST_F(About, DraggingByAPanelOrLabelMovesTheWindow) {
  for (const char* name : {"Panel7", "LabelVersion", "LabelWebVarnex", "Panel2"}) {
    auto box = ShownBox();
    auto* control = box->findChild<QWidget*>(QString::fromLatin1(name));
    // Places the cursor without a move event, so the web label in the list is still unlit and a
    // press on it starts a drag.
    QCursor::setPos(QPoint(150, 60));
    Press(control);
    EXPECT_EQ(box->FDragging, 1) << name;
    // The cursor goes from 150, 60 by way of 160, 75 to 170, 70, in total 20 right and 10 down,
    // which takes the window from 100, 50 to 120, 60. The second move shows that distances are not
    // added up twice: summing both offsets from the start would end at 130, 75.
    MoveMouse(control, QPoint(160, 75));
    MoveMouse(control, QPoint(170, 70));
    EXPECT_EQ(box->pos(), QPoint(120, 60)) << name;
    Release(control);
    EXPECT_EQ(box->FDragging, 0) << name;
    // Once the button is released, even a long move leaves the window where it is.
    MoveMouse(control, QPoint(300, 300));
    EXPECT_EQ(box->pos(), QPoint(120, 60)) << name;
  }
}

// Panel1 starts and ends a drag but has no move handler; Panel3 and the paint box have no handlers at all.
TEST_F(About, ControlsWithoutHandlersDoNotDrag) {
  auto box = ShownBox();
  auto* panel1 = box->findChild<QWidget*>(QStringLiteral("Panel1"));
  QCursor::setPos(QPoint(150, 60));
  Press(panel1);
  EXPECT_EQ(box->FDragging, 1);
  MoveMouse(panel1, QPoint(160, 75));
  EXPECT_EQ(box->pos(), QPoint(100, 50));
  Release(panel1);
  EXPECT_EQ(box->FDragging, 0);
  for (const char* name : {"Panel3", "PaintBox1"}) {
    // Qt hands a mouse event that a widget does not accept on to its parent, so this also shows
    // that the press starts no drag by way of a parent that has a handler.
    Press(box->findChild<QWidget*>(QString::fromLatin1(name)));
    EXPECT_EQ(box->FDragging, 0) << name;
  }
}

TEST_F(About, EscapeAndTheButtonCloseWithOk) {
  {
    auto box = ShownBox();
    // Preset to the other value, so that Accepted can only come from the closing itself. QDialog's
    // own answer to Escape would be Rejected.
    box->setResult(QDialog::Rejected);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the button, as when it has the focus; the block below sends the key to the box
    // directly.
    QApplication::sendEvent(box->buttonOK, &escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), QDialog::Accepted);
  }
  {
    auto box = ShownBox();
    box->setResult(QDialog::Rejected);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &escape);
    EXPECT_EQ(box->result(), QDialog::Accepted);
  }
  auto box = ShownBox();
  box->setResult(QDialog::Rejected);
  box->buttonOK->click();
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(box->result(), QDialog::Accepted);
}

// The sign is drawn in the box, over the background of Panel3.
TEST_F(About, PaintBoxDrawsTheNoticeSign) {
  auto box = ShownBox();
  auto* paintBox = box->findChild<QWidget*>(QStringLiteral("PaintBox1"));
  const QImage image = paintBox->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const QColor background = box->findChild<QWidget*>(QStringLiteral("Panel3"))->palette().color(QPalette::Window);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Counts pixels that differ from the panel's colour. Any drawing will do, since its exact
    // shape depends on the font and its smoothing.
    for (int x = 0; x < image.width(); ++x) ink += image.pixelColor(x, y) != background;
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(paintBox->y(), box->findChild<QWidget*>(QStringLiteral("LabelCopyright"))->y());
  EXPECT_GT(paintBox->x(), 3);
}

TEST_F(About, ShowAboutBoxShowsModallyAndDeletes) {
  QWidget owner;
  TformAbout* shown = nullptr;
  QTimer::singleShot(0, [&] {
    // Kept because formAbout is null again after the call. By then the box is gone, so this
    // pointer may be compared but not followed.
    shown = formAbout;
    ASSERT_NE(formAbout, nullptr);
    EXPECT_TRUE(formAbout->isModal());
    EXPECT_EQ(formAbout->parentWidget(), &owner);
    EXPECT_EQ(formAbout->LabelName->text(), "VARNEX IDE");
    formAbout->buttonOK->click();
  });
  ShowAboutBox(&owner, nullptr);
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(formAbout, nullptr);
  // Shows that the box was deleted and not merely hidden, in which case it would still be a child
  // of its owner.
  EXPECT_TRUE(owner.findChildren<TformAbout*>().isEmpty());
}

// An owner that goes while the box is shown takes the box along; it is not deleted a second time.
TEST_F(About, OwnerDeletedWhileShown) {
  // On the heap, because the queued action deletes it while ShowAboutBox is still running. The box
  // is its child and goes with it, which has to end the modal loop and clear formAbout.
  auto* owner = new QWidget;
  QTimer::singleShot(0, [owner] { delete owner; });
  ShowAboutBox(owner, nullptr);
  EXPECT_EQ(formAbout, nullptr);
}

// Around the box the window's form style is normal; afterwards it is put back, and the window shows as it did,
// unless it was closed or deleted meanwhile.
TEST_F(About, ShowAboutBoxForTakesTheStayOnTopStyleOffMeanwhile) {
  enum TWhile { Nothing, Closed, Deleted };
  struct TCase {
    const char* Name;
    bool OnTop;
    bool Shown;
    TWhile Meanwhile;
  };
  const TCase cases[] = {
      {"normal window", false, true, Nothing},        {"on-top window", true, true, Nothing},
      {"hidden on-top window", true, false, Nothing}, {"on-top window closed meanwhile", true, true, Closed},
      {"on-top window deleted meanwhile", true, true, Deleted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // On the heap for the row that deletes it; in the other rows the end of the loop body does so.
    auto* window = new QWidget;
    // Set before showing, because Qt hides a visible window when its flags change. For the same
    // reason a window whose style is switched around the box has to be shown again.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, c.OnTop);
    if (c.Shown) window->show();
    bool boxShown = false;
    QTimer::singleShot(0, [&] {
      ASSERT_NE(formAbout, nullptr);
      boxShown = true;
      EXPECT_EQ(formAbout->parentWidget(), window);
      EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_EQ(window->isVisible(), c.Shown);
      if (c.Meanwhile == Closed) window->close();
      if (c.Meanwhile == Deleted) {
        delete window;
        // Tells the code after the call that the window is gone. The return then skips the click,
        // as the box went with its owner and formAbout no longer points to one.
        window = nullptr;
        return;
      }
      formAbout->buttonOK->click();
    });
    ShowAboutBoxFor(window, nullptr);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(formAbout, nullptr);
    if (!window) continue;
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.OnTop);
    // A window closed meanwhile has to stay closed although its style is put back, and one that
    // was hidden must not appear.
    EXPECT_EQ(window->isVisible(), c.Shown && c.Meanwhile == Nothing);
    delete window;
  }
}

}  // namespace
