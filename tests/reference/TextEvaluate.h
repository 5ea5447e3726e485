// TextEvaluate: the evaluator that computes while it reads the text, the word functions that read their arguments
// from the text, and the command handlers that read their commands' texts. The reference against which the tests
// and fuzzers compare the compiled code; the word lists' handler and function columns name these.
#pragma once

#include "Execute.h"

#include <span>
#include <string>
#include <string_view>

// Expression evaluation.
double EvalNumExpr(TVariables& v);
std::string EvalStrExpr(TVariables& v);
// Reads up to MaxIndices indices into place (an array of MaxIndices, allocated unless place already holds one).
int32_t EvalIndexList(TVariables& v, TIndexArray& place);
double EvalNumArg(TVariables& v);
std::string EvalStrArg(TVariables& v);
// The steps of an argument list "(" a "," b ... ")", each failing at column 1: "(" else "'(' expected here";
// "," else "',' expected here"; ")" else "')' missing". The last two read nothing after a failed argument.
bool ReadListOpen(TVariables& v);
bool ReadListComma(TVariables& v);
bool ReadListClose(TVariables& v);
// "(" name { "," number } ")" and "(" name "," text ")", name and text string expressions: every argument is
// evaluated before the caller looks anything up; false with the error recorded.
bool ReadNameAndNumbers(TVariables& v, std::string& name, std::span<double> numbers);
// "(" number { "," number } ")", one number for each place in numbers (at least one); false with the error recorded.
bool ReadNumbers(TVariables& v, std::span<double> numbers);
bool ReadNameAndText(TVariables& v, std::string& name, std::string& text);
// "(" arguments ")" of a shape ("SNN": a text, then two numbers), read as the list readers above read them;
// false with the error recorded.
bool ReadArguments(TVariables& v, std::string_view shape, TArguments& arguments);

// The word functions, entered with Cursor just after their word.
double FuncSqr(TVariables& v);
double FuncSqrt(TVariables& v);
double FuncAbs(TVariables& v);
double FuncVal(TVariables& v);
double FuncLength(TVariables& v);
double FuncRnd(TVariables& v);
double FuncComp(TVariables& v);
double FuncPoint(TVariables& v);
double FuncPow(TVariables& v);
double FuncExp(TVariables& v);
double FuncLog(TVariables& v);
double FuncLn(TVariables& v);
double FuncSin(TVariables& v);
double FuncCos(TVariables& v);
double FuncTan(TVariables& v);
double FuncTrunc(TVariables& v);
double FuncArcTan(TVariables& v);
double FuncArcSin(TVariables& v);
double FuncArcCos(TVariables& v);
// ASC ( string ): the code 0..255 of the first byte, 0 for the empty text.
double FuncAsc(TVariables& v);
double FuncPi(TVariables& v);
double FuncEof(TVariables& v);
std::string FuncStr(TVariables& v);
std::string FuncChr(TVariables& v);
std::string FuncNl(TVariables& v);
std::string FuncSpc(TVariables& v);
std::string FuncTab(TVariables& v);
std::string FuncTime(TVariables& v);
std::string FuncDate(TVariables& v);
std::string FuncSub(TVariables& v);
std::string FuncFormat(TVariables& v);
std::string FuncRead(TVariables& v);

// The text of the token just read, for the rest of the command: a copy in scratch.
inline const std::string& KeepToken(const TTerminals& s, std::string& scratch) {
  scratch = s.Token;
  return scratch;
}

// A handler: reads the arguments of its shape, then acts.
template <void (*Act)(TExecute&, const TArguments&)>
void ReadAndAct(TExecute& e, std::string_view shape) {
  TArguments a;
  if (ReadArguments(e, shape, a)) Act(e, a);
}

// Command handlers, entered from ReferenceExecuteCommand with the command's text loaded.
void ExecLet(TExecute& e);
// After a target's name: an optional "[" index-list "]" read into e.Indices. False with the error recorded (a
// missing "]" at the column just behind the token found in its place); without "[" nothing is read and count is 0.
bool ReadTargetIndices(TExecute& e, int32_t& count);
void ExecDim(TExecute& e);
void ExecFor(TExecute& e);
void ExecNext(TExecute& e);
void ExecGoto(TExecute& e);
void ExecGosub(TExecute& e);
void ExecIf(TExecute& e);
void ExecDelay(TExecute& e);
void ExecPrint(TExecute& e);
void ExecDisp(TExecute& e);
void ExecInput(TExecute& e);
void ExecGet(TExecute& e);
void ExecMessage(TExecute& e);
void ExecEnd(TExecute& e);
