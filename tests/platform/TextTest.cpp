// Text: which bytes are UTF-8, and the conversions between program bytes and window texts.
#include "Text.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using platform::TTextEncoding;

TEST(Text, OnlyWellFormedUtf8IsUtf8) {
  const struct {
    std::string Bytes;
    bool Utf8;
  } cases[] = {
      {"", true},
      {"PRINT 1", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBB", true},
      {"caf\xE9", false},                 // a Latin-1 byte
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
    EXPECT_EQ(platform::FileEncoding(c.Bytes), c.Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Latin1);
  }
}

// Every byte value is one character and back in Latin-1; text that is not UTF-8 never shows U+FFFD.
TEST(Text, BytesComeBackFromTheirWindowText) {
  std::string all;
  for (int c = 1; c <= 0xFF; ++c) all += static_cast<char>(c);
  for (TTextEncoding encoding : {TTextEncoding::Auto, TTextEncoding::Utf8, TTextEncoding::Latin1}) {
    const QString shown = platform::DecodeText(all, encoding);
    EXPECT_EQ(shown, QString::fromLatin1(all));
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
  }
  EXPECT_EQ(platform::EncodeText(QString::fromLatin1(all), TTextEncoding::Latin1), all);
  EXPECT_EQ(platform::WindowText("caf\xE9", TTextEncoding::Latin1), "caf\xC3\xA9");
  EXPECT_EQ(platform::ProgramText("caf\xC3\xA9", TTextEncoding::Latin1), "caf\xE9");
  EXPECT_EQ(platform::ProgramText("caf\xC3\xA9", TTextEncoding::Utf8), "caf\xC3\xA9");
  EXPECT_EQ(platform::ProgramText("\xE2\x82\xAC", TTextEncoding::Latin1), "?");
}

TEST(Text, OnlyLatin1RefusesCharacters) {
  const QString text = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(platform::Unencodable(text, TTextEncoding::Latin1), 5);
  EXPECT_EQ(platform::Unencodable(text, TTextEncoding::Utf8), -1);
  EXPECT_EQ(platform::Unencodable(QString::fromUtf8("caf\xC3\xA9"), TTextEncoding::Latin1), -1);
}

// A byte offset into a line as the editor counts it: characters, two for one beyond the first plane.
TEST(Text, ByteOffsetsBecomeEditorPositions) {
  const struct {
    std::string Bytes;
    size_t Offset;
    TTextEncoding Encoding;
    int Position;
  } cases[] = {
      {"A$ = \"\xE9\xE9\" +", 9, TTextEncoding::Latin1, 9},
      {"A$ = \"\xC3\xA9\xC3\xA9\" +", 11, TTextEncoding::Utf8, 9},
      {"A$ = \"\xF0\x9F\x93\xBB\" +", 11, TTextEncoding::Utf8, 9},
      {"A$ = \"\xC3\xA9\"", 7, TTextEncoding::Utf8, 7},      // inside a character: after it
      {"\xC3\xA9", 2, TTextEncoding::Latin1, 2},             // Latin-1 counts bytes
      {"caf\xE9!", 5, TTextEncoding::Utf8, 5},               // not UTF-8: shown byte for byte
      {"abc", 10, TTextEncoding::Utf8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(platform::TextPosition(c.Bytes, c.Offset, c.Encoding), c.Position);
  }
}

}  // namespace
