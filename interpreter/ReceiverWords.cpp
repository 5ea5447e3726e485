// ReceiverWords: assignment, and the receiver words that set and read values through the host.
#include "Execute.h"
#include "Numbers.h"

#include <string_view>

// Translates between the receiver words of a program and requests to the host. A word's table
// entry gives its set code, read code and conversion, and the conversion decides how a value is
// packed for CallHost and how the answer is unpacked. A failed request is recorded as
// erReceiverError, whereas false from the two read functions means that the name is no word of
// that kind.
const char* const ModeNames[15] = {"CW",  "AM",  "FMN", "FMW", "LSB", "USB", "FMM", "FSK",
                                   "SAM", "DAB", "FM3", "FM6", "AMN", "DSB", "ISB"};

namespace {

constexpr int32_t SquelchRecordSize = sizeof(TSquelchRecord);

// Model and Serial are read from the host parameter block, the other kinds through CallHost.
enum class TConversion { Plain, Frequency, Squelch, Mode, Model, Serial };

// Marks a direction that a word lacks. It cannot be 0, which is the code of hcSetPower.
constexpr int32_t NoRequest = -1;

// A receiver word's requests: the message code that sets it, the value code that reads it.
struct TReceiverWord {
  int32_t Set;
  int32_t Read;
  TConversion Conversion;
};

#define VARNEX_RECEIVER_ENTRY(word, set, read, conversion, target) {set, read, TConversion::conversion},
#define VARNEX_RECEIVER_TEXT(word, ...) word,
constexpr TReceiverWord ReceiverWords[] = {VARNEX_RECEIVER_WORDS(VARNEX_RECEIVER_ENTRY)};
constexpr std::string_view ReceiverTexts[] = {VARNEX_RECEIVER_WORDS(VARNEX_RECEIVER_TEXT)};
#undef VARNEX_RECEIVER_ENTRY
#undef VARNEX_RECEIVER_TEXT
// Both arrays expand from one list and the numbering starts at 0, so the index found for a text
// also selects its requests.
constexpr TWordTable ReceiverTable(NumberedWords(ReceiverTexts, 0));

const TReceiverWord* FindWord(std::string_view name) {
  const int i = ReceiverTable.Find(name);
  return i < 0 ? nullptr : &ReceiverWords[i];
}

// The receiver word that an assignment to name sets, or nullptr.
const TReceiverWord* SetWord(std::string_view name) {
  const TReceiverWord* word = FindWord(name);
  return word && word->Set != NoRequest ? word : nullptr;
}

struct TModeText {
  std::string_view Text;
  int32_t Mode;
  int32_t Param;  // wparam of the hcSetModeParam that follows, 0 for none
};

// In the order of comparison.
constexpr TModeText ModeTexts[] = {
    {"FM4", 3, 0},  {"FMW", 3, 0},  {"WFM", 3, 0},   {"FM-W", 3, 0}, {"FM1", 2, 6500}, {"FM2", 2, 17000},
    {"FMN", 2, 0},  {"FM-N", 2, 0}, {"NFM", 2, 0},   {"AM", 1, 0},   {"LSB", 4, 0},    {"CW", 0, 0},
    {"USB", 5, 0},  {"ISB", 14, 0}, {"DSB", 13, 0},  {"AMS", 8, 0},  {"SAM", 8, 0},    {"DAB", 9, 0},
    {"FMM", 6, 0},  {"FM3", 6, 0},
};

// Hertz up to 2,000,000,000; above, tens of hertz with bit 31 set (31 bits of them).
int32_t FrequencyWord(double megahertz) {
  // Compared in 64 bits, as the hertz may not fit in 32. 145.5 MHz is sent as 145500000; 2400 MHz
  // exceeds the limit and becomes 240000000 tens of hertz with bit 31 set, 0x8E4E1C00.
  const int64_t hertz = TruncToInt64(megahertz * 1'000'000.0);
  if (hertz <= 2'000'000'000) return TruncLow32(megahertz * 1'000'000.0);
  const uint32_t tens = static_cast<uint32_t>(TruncLow32(megahertz * 100'000.0)) & 0x7FFFFFFFu;
  return static_cast<int32_t>(tens | 0x80000000u);
}

// The inverse of FrequencyWord: bit 31 chooses the unit, so 0x8E4E1C00 gives 240000000 * 0.00001 =
// 2400 MHz.
double FrequencyValue(int32_t word) {
  const uint32_t bits = static_cast<uint32_t>(word);
  if ((bits & 0x80000000u) == 0) return bits * 0.000001;
  return (bits & 0x7FFFFFFFu) * 0.00001;
}

void ReceiverFailed(TVariables& v) { SetError(v, erReceiverError, 1); }

void SendNumber(TExecute& e, const TReceiverWord& word, double value) {
  int32_t result = 0;
  switch (word.Conversion) {
    case TConversion::Frequency:
      result = e.CallHost(word.Set, FrequencyWord(value), 0, nullptr);
      break;
    case TConversion::Squelch: {
      // The level travels in a record passed by address, with the record's size as lparam, and not
      // in wparam like the other numbers.
      TSquelchRecord record;
      record.Level = TruncLow32(value);
      result = e.CallHost(word.Set, 1, SquelchRecordSize, &record);
      break;
    }
    default:
      result = e.CallHost(word.Set, TruncLow32(value), 0, nullptr);
      break;
  }
  if (result == HostFailure) ReceiverFailed(e);
}

void SendMode(TExecute& e, const std::string& value) {
  // Case is ignored, but the rest must match a table text exactly; a text that matches none is an
  // error and sends nothing to the host.
  const std::string text = platform::AnsiUpperCase(value);
  for (const TModeText& mode : ModeTexts) {
    if (mode.Text != text) continue;
    const int32_t result = e.CallHost(hcSetMode, mode.Mode, 0, nullptr);
    // Sent after the mode it belongs to: FM1 sends mode 2, then the parameter 6500.
    if (mode.Param != 0) e.CallHost(hcSetModeParam, mode.Param, 0, nullptr);
    if (result == HostFailure) ReceiverFailed(e);
    return;
  }
  ReceiverFailed(e);
}

}  // namespace



double ReadSquelch(TVariables& v) {
  TSquelchRecord record;
  if (v.CallHost(hcGetValue, hcSquelch, SquelchRecordSize, &record) == HostFailure) {
    ReceiverFailed(v);
    return 0;
  }
  // Taken as unsigned, so a level with bit 31 set reads as a large positive number.
  return static_cast<uint32_t>(record.Level);
}

bool IsReceiverWord(std::string_view name) { return FindWord(name) != nullptr; }

bool IsReceiverReadWord(std::string_view name, bool text) {
  const TReceiverWord* word = FindWord(name);
  if (!word) return false;
  const bool isText = word->Conversion == TConversion::Mode || word->Conversion == TConversion::Model ||
                      word->Conversion == TConversion::Serial;
  // A text word counts as readable even without a read code, since the parameter block may supply
  // it.
  return text ? isText : !isText && word->Read != NoRequest;
}

bool IsReceiverSetWord(std::string_view name) { return SetWord(name) != nullptr; }

// Call this only for a name that IsReceiverSetWord accepts, as the entry found is used without a
// check.
void SetReceiverNumber(TExecute& e, std::string_view name, double value) { SendNumber(e, *SetWord(name), value); }

// The name plays no part: the text is sent as a mode.
void SetReceiverText(TExecute& e, std::string_view, const std::string& value) { SendMode(e, value); }

bool ReadReceiverNumber(TVariables& v, const std::string& name, double& value) {
  const TReceiverWord* word = FindWord(name);
  if (!word || word->Read == NoRequest || word->Conversion == TConversion::Mode) return false;
  if (word->Conversion == TConversion::Squelch) {
    // True means that the word was recognised, even when the request failed; the value is then 0
    // and the error is recorded in v.
    value = ReadSquelch(v);
    return true;
  }
  const int32_t result = v.CallHost(hcGetValue, word->Read, 0, nullptr);
  // Tested before the conversion, because FrequencyValue would turn the failure code 0x80000000
  // into an ordinary 0.
  if (result == HostFailure) {
    ReceiverFailed(v);
    value = 0;
  } else {
    value = word->Conversion == TConversion::Frequency ? FrequencyValue(result) : result;
  }
  return true;
}

bool ReadReceiverText(TVariables& v, const std::string& name, std::string& text) {
  const TReceiverWord* word = FindWord(name);
  if (!word) return false;
  switch (word->Conversion) {
    case TConversion::Mode: {
      const int32_t mode = v.CallHost(hcGetValue, word->Read, 0, nullptr);
      // The range check also catches HostFailure, which is negative.
      if (mode >= 0 && mode < static_cast<int32_t>(std::size(ModeNames))) {
        text = ModeNames[mode];
      } else {
        ReceiverFailed(v);
        text = "?";
      }
      return true;
    }
    case TConversion::Model:
      // No request is made here, so a missing or too short block gives an empty text and no error.
      text = HostParamsText(v.Params, HostParamsModelOffset);
      return true;
    case TConversion::Serial:
      text = HostParamsText(v.Params, HostParamsSerialOffset);
      return true;
    default:
      return false;
  }
}
