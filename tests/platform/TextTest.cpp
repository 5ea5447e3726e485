// Text: which bytes are UTF-8, and the conversions between program bytes and window texts.
#include "Text.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace {

using platform::TTextEncoding;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(Text, OnlyWellFormedUtf8IsUtf8) {
  const struct {
    std::string Bytes;
    bool Utf8;
  } cases[] = {
      {"", true},
      {"PRINT 1", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB", true},
      {"caf\xE9", false},                 // a single-byte "é"
      {"\xC3", false},                    // cut short at the end
      {"\xC3(", false},                   // no continuation byte
      {"\xC0\xAF", false},                // overlong
      {"\xE0\x80\xAF", false},            // overlong
      {"\xED\xA0\x80", false},            // a surrogate
      {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
      {"\xEF\xBB\xBFPRINT 1", true},      // a byte-order mark is a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(platform::IsUtf8(c.Bytes), c.Utf8);
    EXPECT_EQ(platform::FileEncoding(c.Bytes), c.Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Windows1250);
  }
}

std::string AllBytes() {
  std::string all;
  for (int c = 0; c <= 0xFF; ++c) all += static_cast<char>(c);
  return all;
}

// Every byte is one character of its own in Windows-1250 and comes back from it, the five bytes that the set
// leaves undefined included.
TEST(Text, EveryByteComesBackFromItsWindows1250Character) {
  const std::string all = AllBytes();
  const QString shown = platform::DecodeText(all, TTextEncoding::Windows1250);
  ASSERT_EQ(shown.size(), 256);
  EXPECT_EQ(QSet<QChar>(shown.begin(), shown.end()).size(), 256) << "two bytes share a character";
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(platform::EncodeText(shown, TTextEncoding::Windows1250), all);
  EXPECT_EQ(platform::Unencodable(shown, TTextEncoding::Windows1250), -1);
  for (int c = 0; c < 0x80; ++c) EXPECT_EQ(shown[c].unicode(), c);
  const struct {
    unsigned char Byte;
    char16_t Shown;
  } cases[] = {
      {0x80, u'€'}, {0x8A, u'Š'}, {0x8E, u'Ž'}, {0x9A, u'š'}, {0x9E, u'ž'}, {0xA0, 0x00A0}, {0xA3, u'Ł'},
      {0xC8, u'Č'}, {0xD5, u'Ő'}, {0xDB, u'Ű'}, {0xE8, u'č'}, {0xE9, u'é'}, {0xF5, u'ő'}, {0xFB, u'ű'},
      {0xFF, u'˙'},
      // undefined in the set: the C1 control of the same value
      {0x81, 0x0081}, {0x83, 0x0083}, {0x88, 0x0088}, {0x90, 0x0090}, {0x98, 0x0098},
  };
  for (const auto& c : cases) EXPECT_EQ(shown[c.Byte].unicode(), c.Shown) << int(c.Byte);
}

// Valid UTF-8 shows as such, each stray byte as its single-byte character; what is typed comes back as typed.
TEST(Text, StrayBytesInUtf8ShowAsTheirSingleByteCharacters) {
  const struct {
    std::string Bytes;
    QString Shown;
  } cases[] = {
      {"", {}},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB", U("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB")},
      {"\xC3\xA9\xC8", U("\xC3\xA9\xC4\x8C")},                 // PRINT "é" + CHR$(200): éČ
      {"caf\xE9", U("caf\xC3\xA9")},                           // all single-byte
      {"\xC8\xC3\xA9\xC8", U("\xC4\x8C\xC3\xA9\xC4\x8C")},     // ČéČ
      {"\xC3", U("\xC4\x82")},                                 // cut short at the end: Ă
      {"\xC3(", U("\xC4\x82(")},
      {"\xE2\x82", U("\xC3\xA2\xE2\x80\x9A")},                 // a cut three-byte sequence: â‚
      {"\xC0\xAF", U("\xC5\x94\xC5\xBB")},                     // overlong: ŔŻ
      {"\xED\xA0\x80", U("\xC3\xAD\xC2\xA0\xE2\x82\xAC")},     // a surrogate: í, no-break space, €
      {"\xF0\x9F\x93\xBB\x81", U("\xF0\x9F\x93\xBB\xC2\x81")},  // undefined in the set: U+0081
      {"\xEF\xBB\xBFx", QChar(0xFEFF) + U("x")},                  // a byte-order mark stays a character
      {"\xC8\xEF\xBB\xBFx", U("\xC4\x8C") + QChar(0xFEFF) + U("x")},  // also after a stray byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    for (TTextEncoding encoding : {TTextEncoding::Auto, TTextEncoding::Utf8}) {
      const QString shown = platform::DecodeText(c.Bytes, encoding);
      EXPECT_EQ(shown, c.Shown);
      EXPECT_EQ(platform::TextPosition(c.Bytes, c.Bytes.size(), encoding), shown.size());
      EXPECT_EQ(platform::WindowText(c.Bytes, encoding), c.Shown.toStdString());
      // The shown text typed in a UTF-8 program: its bytes show it again.
      const std::string typed = platform::ProgramText(c.Shown.toStdString(), encoding);
      EXPECT_TRUE(platform::IsUtf8(typed));
      EXPECT_EQ(platform::DecodeText(typed, encoding), c.Shown);
    }
  }
}

// Typed text becomes the program's bytes: a Windows-1250 program holds the set's characters as single bytes
// and gets '?' for any other one.
TEST(Text, TypedTextComesBackInTheProgramsEncoding) {
  const struct {
    const char* Typed;
    TTextEncoding Encoding;
    std::string Bytes;
  } cases[] = {
      {"\xC4\x8D\xC5\xA1\xC5\xBE\xC5\x91\xC5\xB1\xE2\x82\xAC", TTextEncoding::Windows1250, "\xE8\x9A\x9E\xF5\xFB\x80"},
      {"caf\xC3\xA9", TTextEncoding::Windows1250, "caf\xE9"},
      {"\xC3\xB1", TTextEncoding::Windows1250, "?"},          // ñ is not in the set
      {"\xF0\x9F\x93\xBB!", TTextEncoding::Windows1250, "?!"},  // one '?' for a character beyond the first plane
      {"\xC2\x80", TTextEncoding::Windows1250, "?"},          // U+0080: the set's 0x80 is the euro sign
      {"\xC4\x8D", TTextEncoding::Utf8, "\xC4\x8D"},
      {"\xC4\x8D", TTextEncoding::Auto, "\xC4\x8D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(platform::ProgramText(c.Typed, c.Encoding), c.Bytes);
    const bool held = c.Bytes.find('?') == std::string::npos;
    EXPECT_EQ(platform::Unencodable(U(c.Typed), c.Encoding) < 0, held);
    if (held) {
      EXPECT_EQ(platform::WindowText(c.Bytes, c.Encoding), c.Typed);
    }
  }
  EXPECT_EQ(platform::Unencodable(U("caf\xC3\xA9 \xC3\xB1"), TTextEncoding::Windows1250), 5);
}

// A byte offset into a line as the editor counts it: characters, two for one beyond the first plane.
TEST(Text, ByteOffsetsBecomeEditorPositions) {
  const struct {
    std::string Bytes;
    size_t Offset;
    TTextEncoding Encoding;
    int Position;
  } cases[] = {
      {"A$ = \"\xE9\xE9\" +", 9, TTextEncoding::Windows1250, 9},
      {"A$ = \"\xC3\xA9\xC3\xA9\" +", 11, TTextEncoding::Utf8, 9},
      {"A$ = \"\xF0\x9F\x93\xBB\" +", 11, TTextEncoding::Utf8, 9},
      {"A$ = \"\xC3\xA9\"", 7, TTextEncoding::Utf8, 7},      // inside a character: after it
      {"\xC3\xA9", 2, TTextEncoding::Windows1250, 2},        // a single-byte set counts bytes
      {"caf\xE9!", 5, TTextEncoding::Utf8, 5},               // a stray byte is one character
      {"\xC3\xA9\xC8\xC3\xA9", 5, TTextEncoding::Utf8, 3},
      {"abc", 10, TTextEncoding::Utf8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(platform::TextPosition(c.Bytes, c.Offset, c.Encoding), c.Position);
  }
}

}  // namespace
