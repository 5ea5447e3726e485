// Text: conversions between program bytes and window texts.
#include "Text.h"

#include <QString>

#include <algorithm>

namespace platform {

bool IsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int follow;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) follow = 1, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) follow = 2, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) follow = 3, code = c & 0x07;
    else return false;
    if (end - p <= follow) return false;
    for (int i = 1; i <= follow; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
    if ((follow == 2 && code < 0x800) || (follow == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += follow + 1;
  }
  return true;
}

TTextEncoding FileEncoding(std::string_view bytes) {
  return IsUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
}

QString DecodeText(std::string_view bytes, TTextEncoding encoding) {
  const auto size = static_cast<qsizetype>(bytes.size());
  // Auto and Utf8 alike take bytes that are not valid UTF-8 byte for byte.
  if (encoding != TTextEncoding::Latin1 && IsUtf8(bytes)) return QString::fromUtf8(bytes.data(), size);
  return QString::fromLatin1(bytes.data(), size);
}

std::string EncodeText(const QString& text, TTextEncoding encoding) {
  const QByteArray bytes = encoding == TTextEncoding::Latin1 ? text.toLatin1() : text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

long long Unencodable(const QString& text, TTextEncoding encoding) {
  if (encoding != TTextEncoding::Latin1) return -1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i].unicode() > 0xFF) return i;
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
  if (encoding == TTextEncoding::Auto) encoding = FileEncoding(bytes);
  if (encoding == TTextEncoding::Latin1 || !IsUtf8(bytes)) return static_cast<int>(offset);
  // Every lead byte starts a character; one of four bytes lies beyond the first plane and takes two units.
  int position = 0;
  for (size_t i = 0; i < offset; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) position += c >= 0xF0 ? 2 : 1;
  }
  return position;
}

}  // namespace platform
