// StringFunctions: the values of the built-in string functions.
#include "Execute.h"

#include "Numbers.h"

#include <algorithm>
#include <ctime>

namespace {

// The longest SUB$ result.
constexpr int32_t MaxSubLength = 1'000'000;

std::string NotEnoughMemory(TVariables& v) {
  SetError(v, erNotEnoughMemory, 1);
  return {};
}

// The text of count copies of ch, or the empty text with "Not enough memory".
std::string Repeat(TVariables& v, int64_t count, char ch) {
  if (count <= 0) return {};
  if (count > MaxTextLength) return NotEnoughMemory(v);
  try {
    return std::string(static_cast<size_t>(count), ch);
  } catch (const std::exception&) {
    return NotEnoughMemory(v);
  }
}

// Appends n in decimal, zero-filled on the left to at least width digits (n >= 0).
void AppendPadded(std::string& out, int n, size_t width) {
  char digits[16];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < sizeof digits);
  for (size_t i = count; i < width; ++i) out += '0';
  while (count > 0) out += digits[--count];
}

bool LocalNow(tm& local, long& milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  milliseconds = now.tv_nsec / 1'000'000;
  const time_t seconds = now.tv_sec;
  return localtime_r(&seconds, &local) != nullptr;
}

}  // namespace

// STR$ ( n )
std::string StrOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return {};
  platform::DecimalSeparator() = '.';
  return platform::FloatToStr(n);
}

// CHR$ ( n )
std::string ChrOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return {};
  return std::string(1, static_cast<char>(TruncLow32(n) & 0xFF));
}

// SPC$ ( n ): a negative count gives the empty text.
std::string SpcOf(TVariables& v, double n) {
  if (v.ErrorCode != 0) return {};
  return Repeat(v, TruncLow32(n), ' ');
}

// TAB$
std::string TabText() { return std::string(1, '\t'); }

// TIME$: hh:mm:ss.zzz of the local time.
std::string TimeText() {
  tm local{};
  long milliseconds = 0;
  if (!LocalNow(local, milliseconds)) return "00:00:00.000";
  std::string text;
  text.reserve(12);
  AppendPadded(text, local.tm_hour, 2);
  text += ':';
  AppendPadded(text, local.tm_min, 2);
  text += ':';
  AppendPadded(text, local.tm_sec, 2);
  text += '.';
  AppendPadded(text, static_cast<int>(milliseconds), 3);
  return text;
}

// DATE$: yyyy/mm/dd of the local date.
std::string DateText() {
  tm local{};
  long milliseconds = 0;
  if (!LocalNow(local, milliseconds)) return "1970/01/01";
  std::string text;
  text.reserve(10);
  AppendPadded(text, local.tm_year + 1900, 2);
  text += '/';
  AppendPadded(text, local.tm_mon + 1, 2);
  text += '/';
  AppendPadded(text, local.tm_mday, 2);
  return text;
}

// SUB$ ( s , start , length ): length characters from start, blank-filled past the end of s.
std::string SubOf(TVariables& v, const std::string& a, double startValue, double lengthValue) {
  int64_t start = TruncLow32(startValue);
  const int32_t length = TruncLow32(lengthValue);
  if (length > MaxSubLength) {
    SetError(v, erInvalidArgument, 1);
    return {};
  }
  if (start < 1) start = 1;
  if (length <= 0) return {};
  // The part is cut from a directly, never from a copy padded out to start + length - 1 characters, so a
  // start near 2^31 costs no memory and still gives length blanks.
  std::string part;
  try {
    part.reserve(static_cast<size_t>(length));
    const int64_t from = start - 1;
    if (from < static_cast<int64_t>(a.size())) part.assign(a, static_cast<size_t>(from), static_cast<size_t>(length));
    part.append(static_cast<size_t>(length) - part.size(), ' ');
  } catch (const std::exception&) {
    return NotEnoughMemory(v);
  }
  return part;
}

// FORMAT$ ( value , width , decimals )
std::string FormatOf(TVariables& v, double value, double widthValue, double decimalsValue) {
  int64_t width = TruncLow32(widthValue);
  const int64_t decimals = TruncLow32(decimalsValue);
  if (decimals >= width) width = decimals + 1;
  const int64_t target = decimals > 0 ? width + 1 : width;
  if (target > MaxTextLength || decimals > MaxTextLength) return NotEnoughMemory(v);
  // The picture, read from the right: D zeros, "0.", then "#" up to the width (D >= 0); only "#" for D < 0.
  // Leading "#" never limit or add digits, so a very wide picture is cut to a few of them.
  constexpr int64_t MaxHashes = 32;
  std::string picture;
  try {
    if (decimals >= 0) {
      const int64_t hashes = width - decimals - 2;
      picture.append(static_cast<size_t>(std::min(std::max<int64_t>(hashes, 0), MaxHashes)), '#');
      picture += "0.";
      picture.append(static_cast<size_t>(decimals), '0');
    } else {
      const int64_t hashes = decimals == -1 ? width - 1 : width;
      picture.append(static_cast<size_t>(std::min(std::max<int64_t>(hashes, 0), MaxHashes)), '#');
    }
    platform::DecimalSeparator() = '.';
    std::string text = platform::FormatFloat(picture, value);
    if (static_cast<int64_t>(text.size()) < target) text.insert(0, static_cast<size_t>(target) - text.size(), ' ');
    return text;
  } catch (const std::exception&) {
    return NotEnoughMemory(v);
  }
}
