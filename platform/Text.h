// Text: program bytes and window texts. Program files are 8-bit text: a file that is valid UTF-8 is edited as
// UTF-8, any other one byte for byte (Latin-1, in which every byte is one character and back).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QString;

namespace platform {

enum class TTextEncoding : uint8_t {
  Auto,    // decoding: UTF-8 when the bytes are valid UTF-8, else Latin-1; encoding: UTF-8
  Utf8,
  Latin1,
};

bool IsUtf8(std::string_view bytes);

// The encoding in which a file holding these bytes is edited and saved: Utf8 or Latin1, never Auto.
TTextEncoding FileEncoding(std::string_view bytes);

// Window text of bytes. Never yields U+FFFD for a byte: text that is not valid UTF-8 shows byte for byte.
QString DecodeText(std::string_view bytes, TTextEncoding encoding = TTextEncoding::Auto);

// Bytes of a window text; a character that the encoding cannot hold (Latin1 beyond U+00FF) becomes '?'.
std::string EncodeText(const QString& text, TTextEncoding encoding = TTextEncoding::Auto);

// The index of the first character of text that the encoding cannot hold, or -1.
long long Unencodable(const QString& text, TTextEncoding encoding);

// Program bytes as UTF-8 for the windows' text interfaces, and typed UTF-8 text as program bytes ('?' for a
// character that the encoding cannot hold).
std::string WindowText(std::string_view bytes, TTextEncoding encoding);
std::string ProgramText(std::string_view typed, TTextEncoding encoding);

// The window-text position (UTF-16 units, as the editor counts) of a byte offset into a line's bytes.
int TextPosition(std::string_view bytes, size_t offset, TTextEncoding encoding);

}  // namespace platform
