// Text: conversions between program bytes and window texts.
#include "Text.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Windows-1250 from 0x80 on. The five bytes that the set leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) stand
// for the C1 controls of the same value, so that a file holding them is saved as it was.
constexpr char16_t HighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr char16_t Windows1250Char(unsigned char byte) { return byte < 0x80 ? byte : HighHalf[byte - 0x80]; }

// The byte of every character up to the set's highest one; 0 where the set has none.
constexpr char16_t HighestChar = 0x2122;
constexpr auto ByteOfChar = [] {
  std::array<uint8_t, HighestChar + 1> bytes{};
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes[HighHalf[byte - 0x80]] = static_cast<uint8_t>(byte);
  return bytes;
}();

// The Windows-1250 byte of a character, or -1.
int Windows1250Byte(char16_t c) {
  if (c < 0x80) return c;
  if (c <= HighestChar && ByteOfChar[c] != 0) return ByteOfChar[c];
  return -1;
}

// The length of the well-formed UTF-8 sequence at p, or 0 when the byte there is a stray one.
size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned c = *p;
  if (c < 0x80) return 1;
  size_t follow;
  uint32_t code;
  if (c >= 0xC2 && c <= 0xDF) follow = 1, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) follow = 2, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) follow = 3, code = c & 0x07;
  else return 0;
  if (static_cast<size_t>(end - p) <= follow) return 0;
  for (size_t i = 1; i <= follow; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
  if ((follow == 2 && code < 0x800) || (follow == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return follow + 1;
}

const unsigned char* Begin(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// Well-formed UTF-8 as such, each stray byte as its Windows-1250 character: one byte that is not UTF-8 leaves
// the rest of the text readable.
QString DecodeUtf8(std::string_view bytes) {
  // The decoder keeps a byte-order mark as the character it is, at the start as anywhere else.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  const unsigned char* const begin = Begin(bytes);
  const unsigned char* const end = begin + bytes.size();
  const unsigned char* run = begin;  // the start of the well-formed bytes not yet decoded
  QString text;
  for (const unsigned char* p = begin; p < end;) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (const size_t length = SequenceLength(p, end)) {
      p += length;
      continue;
    }
    text += QString(decoder(QByteArrayView(run, p - run)));
    text += QChar(Windows1250Char(*p));
    run = ++p;
  }
  if (run == begin) return decoder(QByteArrayView(begin, end - begin));
  text += QString(decoder(QByteArrayView(run, end - run)));
  return text;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  const unsigned char* p = Begin(bytes);
  const unsigned char* const end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const size_t length = SequenceLength(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

TTextEncoding FileEncoding(std::string_view bytes) {
  return IsUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1250;
}

bool StartsWithByteOrderMark(std::string_view bytes) { return bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark; }

QString DecodeText(std::string_view bytes, TTextEncoding encoding) {
  if (encoding != TTextEncoding::Windows1250) return DecodeUtf8(bytes);
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) *out++ = QChar(Windows1250Char(static_cast<unsigned char>(byte)));
  return text;
}

std::string EncodeText(const QString& text, TTextEncoding encoding) {
  if (encoding != TTextEncoding::Windows1250) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const int byte = Windows1250Byte(c.unicode());
    // A character beyond the first plane takes two units, and becomes one '?'.
    if (byte < 0 && c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return bytes;
}

long long Unencodable(const QString& text, TTextEncoding encoding) {
  if (encoding != TTextEncoding::Windows1250) return -1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (Windows1250Byte(text[i].unicode()) < 0) return i;
  return -1;
}

std::string WindowText(std::string_view bytes, TTextEncoding encoding) {
  return EncodeText(DecodeText(bytes, encoding), TTextEncoding::Utf8);
}

std::string ProgramText(std::string_view typed, TTextEncoding encoding) {
  return EncodeText(DecodeText(typed, TTextEncoding::Utf8), encoding);
}

int TextPosition(std::string_view bytes, size_t offset, TTextEncoding encoding) {
  offset = std::min(offset, bytes.size());
  if (encoding == TTextEncoding::Windows1250) return static_cast<int>(offset);
  const unsigned char* const begin = Begin(bytes);
  const unsigned char* const end = begin + bytes.size();
  // A stray byte shows as one character, as does a sequence; one of four bytes lies beyond the first plane and
  // takes two units.
  int position = 0;
  for (size_t i = 0; i < offset;) {
    const size_t length = SequenceLength(begin + i, end);
    position += length == 4 ? 2 : 1;
    i += std::max<size_t>(length, 1);
  }
  return position;
}

}  // namespace platform
