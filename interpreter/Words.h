// Words: the language's words, each kind written once as a list and expanded where it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// How the syntax checker reads what follows a word: a parenthesised list of numeric (N) and string (S)
// arguments, nothing (shNone), or, for a word that only the evaluator knows, whatever follows a variable name
// (shName: an index list).
enum TShape : int { shName = -1, shNone, shN, shNN, shNNN, shS, shSS, shSN, shSNN, shSNNN, shSNNNN };

// What the checker does with a word written as the target of an assignment, INPUT or GET: any other name is a
// variable (tgVariable) and takes an index list; a read-only word is refused; a receiver word stands alone.
enum TTargetKind : int { tgVariable = -1, tgReserved, tgReceiver };

// The commands, in the order of their codes: X(code name, code, words, rule, shape, handler, act). The words
// (blank separated, empty for a command that has no word of its own) are what the line compiler recognises at the
// start of a command; the rule and the argument shape say how it checks and stores the argument (Syntax.cpp). A
// command with an act reads the parenthesised list of its shape and hands the values to the act (a string rule
// checks a string expression and leaves the list to the run); any other has a handler of its own. Code.cpp compiles
// every command; the handlers, which read the command's text as they run, are the reference that the tests
// compare the compiled code against (tests/reference), and only it expands the handler column.
#define VARNEX_COMMANDS(X)                                                          \
  X(cmNop, 4096, "", ruNothing, shNone, ExecNop, nullptr)                           \
  X(cmLet, 4097, "LET", ruLet, shNone, ExecLet, nullptr)                            \
  X(cmDim, 4098, "DIM", ruDim, shNone, ExecDim, nullptr)                            \
  X(cmPrint, 4099, "PRINT", ruString, shNone, ExecPrint, nullptr)                   \
  X(cmGoto, 4100, "GOTO", ruJump, shNone, ExecGoto, nullptr)                        \
  X(cmGosub, 4101, "GOSUB", ruJump, shNone, ExecGosub, nullptr)                     \
  X(cmReturn, 4102, "RETURN", ruNothing, shNone, ExecReturn, nullptr)               \
  X(cmFor, 4103, "FOR", ruFor, shNone, ExecFor, nullptr)                            \
  X(cmOpenRead, 4104, "OPENREAD", ruArgs, shS, nullptr, ActOpenRead)                \
  X(cmOpenWrite, 4105, "OPENWRITE", ruArgs, shS, nullptr, ActOpenWrite)             \
  X(cmNext, 4106, "NEXT", ruNext, shNone, ExecNext, nullptr)                        \
  X(cmIf, 4107, "IF", ruIf, shNone, ExecIf, nullptr)                                \
  X(cmElse, 4108, "", ruNothing, shNone, ExecElse, nullptr)                         \
  X(cmLabel, 4109, "LABEL", ruLabel, shNone, ExecNop, nullptr)                      \
  X(cmRem, 4110, "REM", ruRem, shNone, ExecNop, nullptr)                            \
  X(cmBeep, 4111, "BEEP", ruNothing, shNone, ExecBeep, nullptr)                     \
  X(cmStop, 4112, "STOP", ruNothing, shNone, ExecStop, nullptr)                     \
  X(cmDelay, 4113, "DELAY", ruNumber, shNone, ExecDelay, nullptr)                   \
  X(cmInput, 4114, "INPUT", ruInput, shNone, ExecInput, nullptr)                    \
  X(cmOpenGraph, 4115, "OPENGRAPH", ruArgs, shSNN, nullptr, ActOpenGraph)           \
  X(cmCloseGraph, 4116, "CLOSEGRAPH", ruArgs, shS, nullptr, ActCloseGraph)          \
  X(cmPlot, 4117, "PLOT", ruArgs, shSNN, nullptr, ActPlot)                          \
  X(cmLine, 4118, "LINE", ruArgs, shSNNNN, nullptr, ActLine)                        \
  X(cmMessage, 4119, "MESSAGE", ruString, shNone, ExecMessage, nullptr)             \
  X(cmWrite, 4120, "WRITE", ruArgs, shSS, nullptr, ActWrite)                        \
  X(cmRemoveFile, 4121, "REMOVEFILE", ruArgs, shS, nullptr, ActRemoveFile)          \
  X(cmClose, 4122, "CLOSE", ruArgs, shS, nullptr, ActClose)                         \
  X(cmDisp, 4123, "DISP", ruString, shNone, ExecDisp, nullptr)                      \
  X(cmClear, 4124, "CLEAR", ruArgs, shS, nullptr, ActClear)                         \
  X(cmClearH, 4125, "CLEARH", ruArgs, shSN, nullptr, ActClearH)                     \
  X(cmClearV, 4126, "CLEARV", ruArgs, shSN, nullptr, ActClearV)                     \
  X(cmSetPoint, 4127, "SETPOINT SETP PSET", ruArgs, shSNN, nullptr, ActSetPoint)    \
  X(cmGet, 4128, "GET", ruGet, shNone, ExecGet, nullptr)                            \
  X(cmSetColor, 4129, "SETCOLOR", ruArgs, shSNNN, nullptr, ActSetColor)             \
  X(cmEnd, 4130, "END", ruNothing, shNone, ExecEnd, nullptr)                        \
  X(cmSetFilePos, 4131, "SETFILEPOS", ruArgs, shSN, nullptr, ActSetFilePos)         \
  X(cmSetupComPort, 4132, "SETUPCOMPORT", ruArgs, shSS, nullptr, ActSetupComPort)   \
  X(cmStart, 4133, "START", ruString, shS, nullptr, ActStart)

// The numeric words of a factor, in the evaluator's order of comparison: X(id, word, shape, target, function).
// The checker reads the shape after the word; the reference's reading of the text calls the function with Cursor
// just after it (tests/reference, which alone expands the function column).
#define VARNEX_NUMERIC_WORDS(X)                        \
  X(nwSqr, "SQR", shN, tgVariable, FuncSqr)            \
  X(nwSqrt, "SQRT", shN, tgVariable, FuncSqrt)         \
  X(nwAbs, "ABS", shN, tgVariable, FuncAbs)            \
  X(nwVal, "VAL", shS, tgVariable, FuncVal)            \
  X(nwLength, "LENGTH", shS, tgVariable, FuncLength)   \
  X(nwRnd, "RND", shNone, tgReserved, FuncRnd)         \
  X(nwComp, "COMP", shSS, tgVariable, FuncComp)        \
  X(nwPoint, "POINT", shSNN, tgVariable, FuncPoint)    \
  X(nwPow, "POW", shNN, tgVariable, FuncPow)           \
  X(nwExp, "EXP", shN, tgVariable, FuncExp)            \
  X(nwLog, "LOG", shN, tgVariable, FuncLog)            \
  X(nwLn, "LN", shN, tgVariable, FuncLn)               \
  X(nwSin, "SIN", shN, tgVariable, FuncSin)            \
  X(nwCos, "COS", shN, tgVariable, FuncCos)            \
  X(nwTan, "TAN", shN, tgVariable, FuncTan)            \
  X(nwTrunc, "TRUNC", shN, tgVariable, FuncTrunc)      \
  X(nwArcTan, "ARCTAN", shN, tgVariable, FuncArcTan)   \
  X(nwArcSin, "ARCSIN", shN, tgVariable, FuncArcSin)   \
  X(nwArcCos, "ARCCOS", shN, tgVariable, FuncArcCos)   \
  X(nwAsc, "ASC", shS, tgVariable, FuncAsc)            \
  X(nwPi, "PI", shName, tgVariable, FuncPi)            \
  X(nwEof, "EOF", shS, tgVariable, FuncEof)

// The string words of a string factor, in the evaluator's order of comparison, as the numeric ones.
#define VARNEX_STRING_WORDS(X)                            \
  X(swStr, "STR$", shN, tgVariable, FuncStr)              \
  X(swChr, "CHR$", shN, tgVariable, FuncChr)              \
  X(swNl, "NL$", shName, tgReserved, FuncNl)              \
  X(swSpc, "SPC$", shN, tgVariable, FuncSpc)              \
  X(swTab, "TAB$", shName, tgReserved, FuncTab)           \
  X(swTime, "TIME$", shName, tgReserved, FuncTime)        \
  X(swDate, "DATE$", shName, tgReserved, FuncDate)        \
  X(swSub, "SUB$", shSNN, tgVariable, FuncSub)            \
  X(swFormat, "FORMAT$", shNNN, tgVariable, FuncFormat)   \
  X(swRead, "READ$", shS, tgVariable, FuncRead)

// The receiver words: X(word, set request, read value code, conversion, target). NoRequest: the word has no such
// request (RMUTE and RMU are receiver targets to the checker and plain variables at run time). Numeric words
// convert a number (Plain, Frequency, Squelch); string words (ending in "$") read and set a text (Mode) or read
// the host parameter block (Model, Serial). To the checker every one of them is a plain variable in a factor.
#define VARNEX_RECEIVER_WORDS(X)                                                     \
  X("RFREQUENCY", hcSetFrequency, hcFrequency, Frequency, tgReceiver)                \
  X("RFREQ", hcSetFrequency, hcFrequency, Frequency, tgReceiver)                     \
  X("RFR", hcSetFrequency, hcFrequency, Frequency, tgReceiver)                       \
  X("RVOLUME", hcSetVolume, hcVolume, Plain, tgReceiver)                             \
  X("RVOL", hcSetVolume, hcVolume, Plain, tgReceiver)                                \
  X("RV", hcSetVolume, hcVolume, Plain, tgReceiver)                                  \
  X("RSSDBM", NoRequest, hcSignalDbm, Plain, tgVariable)                             \
  X("RSS", NoRequest, hcSignal, Plain, tgReserved)                                   \
  X("RSSTRENGTH", NoRequest, hcSignal, Plain, tgReserved)                            \
  X("RSQ", hcSetSquelch, hcSquelch, Squelch, tgReceiver)                             \
  X("RSQUELCH", hcSetSquelch, hcSquelch, Squelch, tgReceiver)                        \
  X("RPOWER", hcSetPower, hcPower, Plain, tgReceiver)                                \
  X("RPWR", hcSetPower, hcPower, Plain, tgReceiver)                                  \
  X("RATTEN", hcSetAttenuator, hcAttenuator, Plain, tgReceiver)                      \
  X("RATT", hcSetAttenuator, hcAttenuator, Plain, tgReceiver)                        \
  X("RPREAMP", hcSetPreamp, hcPreamp, Plain, tgReceiver)                             \
  X("RAGC", hcSetAgc, hcAgc, Plain, tgReceiver)                                      \
  X("RIFGAIN", hcSetIfGain, hcIfGain, Plain, tgReceiver)                             \
  X("RIFG", hcSetIfGain, hcIfGain, Plain, tgReceiver)                                \
  X("RIFGAINDB", hcSetIfGainDb, hcIfGainDb, Plain, tgReceiver)                       \
  X("RIFGDB", hcSetIfGainDb, hcIfGainDb, Plain, tgReceiver)                          \
  X("RMUTE", NoRequest, NoRequest, Plain, tgReceiver)                                \
  X("RMU", NoRequest, NoRequest, Plain, tgReceiver)                                  \
  X("RMODE$", hcSetMode, hcMode, Mode, tgReceiver)                                   \
  X("RMOD$", hcSetMode, hcMode, Mode, tgReceiver)                                    \
  X("RM$", hcSetMode, hcMode, Mode, tgReceiver)                                      \
  X("RXMODEL$", NoRequest, NoRequest, Model, tgReserved)                             \
  X("RXSERNUM$", NoRequest, NoRequest, Serial, tgReserved)                           \
  X("RXSN$", NoRequest, NoRequest, Serial, tgReserved)

#define VARNEX_WORD_ID(id, ...) id,

// The letters of an argument shape: a list of numeric (N) and string (S) arguments; none for shNone and shName.
constexpr std::string_view ShapeLetters(TShape shape) {
  constexpr std::string_view letters[] = {"", "N", "NN", "NNN", "S", "SS", "SN", "SNN", "SNNN", "SNNNN"};
  return shape <= shNone ? std::string_view() : letters[shape];
}

// The numeric and string words by their place in the lists, after nwNone and swNone.
enum TNumWord : uint8_t { nwNone, VARNEX_NUMERIC_WORDS(VARNEX_WORD_ID) nwCount };
enum TStrWord : uint8_t { swNone, VARNEX_STRING_WORDS(VARNEX_WORD_ID) swCount };

// A word with what it stands for.
struct TWord {
  std::string_view Word;
  int Value;
};

// Words bucketed by first letter, so that a lookup compares only the few words of that letter. Every word
// begins with a letter.
template <size_t N>
class TWordTable {
 public:
  constexpr explicit TWordTable(std::array<TWord, N> words) : Words(words) {
    for (size_t i = 1; i < N; ++i)  // insertion sort: stable, constexpr
      for (size_t j = i; j > 0 && Words[j - 1].Word[0] > Words[j].Word[0]; --j) std::swap(Words[j - 1], Words[j]);
    size_t w = 0;
    for (int letter = 0; letter <= 26; ++letter) {
      while (w < N && Words[w].Word[0] - 'A' < letter) ++w;
      Start[letter] = static_cast<uint8_t>(w);
    }
  }

  // The value of the word equal to token, or missing.
  constexpr int Find(std::string_view token, int missing = -1) const {
    if (token.empty()) return missing;
    const unsigned letter = static_cast<unsigned char>(token[0]) - 'A';
    if (letter >= 26) return missing;
    for (size_t i = Start[letter]; i < Start[letter + 1]; ++i)
      if (Words[i].Word == token) return Words[i].Value;
    return missing;
  }

 private:
  std::array<TWord, N> Words;
  std::array<uint8_t, 27> Start{};
};

// The words of a list, each standing for its place in the list plus first.
template <size_t N>
constexpr std::array<TWord, N> NumberedWords(const std::string_view (&words)[N], int first) {
  std::array<TWord, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = {words[i], first + static_cast<int>(i)};
  return out;
}
