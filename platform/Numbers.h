// Numbers: text to number and number to text, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The C library's atof in the "C" locale: leading white space skipped, the longest decimal prefix, else 0.
double Atof(std::string_view text);

// The general number format: at most 15 significant digits, fixed from 0.0001 to below 1E15, else "1.5E-7".
// Writes DecimalSeparator() as the decimal point.
std::string FloatToStr(double value);

// Picture formatting for the pictures of FORMAT$ and TIME$: "#", "0", one ".", e.g. "#0.00", "00", "###".
std::string FormatFloat(std::string_view picture, double value);

// The module's decimal separator; starts as the user's locale separator.
char& DecimalSeparator();

// Upper-casing of UTF-8 text, with an ASCII fast path.
std::string AnsiUpperCase(std::string_view text);

}  // namespace platform
