// Text: program bytes and window texts. Program files are 8-bit text: a file that is valid UTF-8 is edited as
// UTF-8 (a byte-order mark at its start kept with the file, never part of its first line), any other one byte
// for byte in Windows-1250, the Central European set, in which every byte is one character and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QString;

namespace platform {

enum class TTextEncoding : uint8_t {
  Auto,  // a text of no program file: as Utf8
  // Decoding: each well-formed UTF-8 sequence as its character, each stray byte as its Windows-1250 character;
  // encoding: UTF-8.
  Utf8,
  Windows1250,
};

bool IsUtf8(std::string_view bytes);

// The encoding in which a file holding these bytes is edited and saved: Utf8 or Windows1250, never Auto.
TTextEncoding FileEncoding(std::string_view bytes);

// The UTF-8 byte-order mark; it belongs to a UTF-8 file, not to its first line.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
bool StartsWithByteOrderMark(std::string_view bytes);

// Window text of bytes. Never yields U+FFFD for a byte, and keeps a byte-order mark as the character U+FEFF.
QString DecodeText(std::string_view bytes, TTextEncoding encoding = TTextEncoding::Auto);

// Bytes of a window text; a character that the encoding cannot hold (one beyond Windows-1250) becomes '?'.
// Bytes decoded in Windows1250 come back unchanged, the five that the set leaves undefined included.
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
