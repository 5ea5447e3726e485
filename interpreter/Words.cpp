// Words: the numeric and string words of names.
#include "Execute.h"

namespace {

#define VARNEX_WORD_TEXT(id, word, ...) word,
constexpr std::string_view NumericWordTexts[] = {VARNEX_NUMERIC_WORDS(VARNEX_WORD_TEXT)};
constexpr std::string_view StringWordTexts[] = {VARNEX_STRING_WORDS(VARNEX_WORD_TEXT)};
#undef VARNEX_WORD_TEXT
// Counting from nwNone + 1 matches TNumWord, which expands the same list: SQR, the first word,
// gets 1, which is nwSqr.
constexpr TWordTable NumericWords(NumberedWords(NumericWordTexts, nwNone + 1));
constexpr TWordTable StringWords(NumberedWords(StringWordTexts, swNone + 1));

}  // namespace

// The match is exact, so a lower-case name gives nwNone, as does an empty one.
TNumWord NumWordOf(const std::string& name) { return static_cast<TNumWord>(NumericWords.Find(name, nwNone)); }
TStrWord StrWordOf(const std::string& name) { return static_cast<TStrWord>(StringWords.Find(name, swNone)); }
