// Code: a command's argument text compiled once into a tree of nodes, and the evaluator that runs them.
#pragma once

#include "Execute.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One operation of an expression. Its children are Count entries of TCode::Kids from First, each with the operator
// that joins it to the one before (the sign of a sum's term, "*" or "/" of a factor).
struct TNode {
  uint8_t Op = 0;
  uint8_t Word = 0;    // the word of a function, the operator of a comparison
  uint8_t Next = 0;    // what the token at End is to a reading that stops there (TNext in Code.cpp)
  uint32_t Count = 0;
  int32_t First = 0;
  int32_t End = 0;     // the Cursor that the reading of the node leaves behind when it goes to its end
  int32_t Symbol = -1; // a variable's; an error step's error code
  int32_t Text = -1;   // index into TCode::Texts: a variable's name, a literal; an error step's column
  double Number = 0;
  // A variable's or an array's newest item as last found, while the stack keeps the generation it had then
  // (TstackItems::Sighted).
  mutable uint64_t Generation = 0;
  mutable TstackItem* Item = nullptr;
};

struct TKid {
  int32_t Node;
  int32_t Op;
};

// The Token that a reading leaves; not Set: it leaves the Token as it was before the text.
struct TEndToken {
  bool Set = false;
  std::string Token;
};

// A reading that goes on after a failure stops it at the Cursor Stop, where an error step took the word of the
// AND or OR loops around it (a ")" or "," missing after a string): the operands that those loops read from Stop,
// whether they meet an unterminated literal, and the Token they leave.
struct TFork {
  int32_t Stop = 0;
  std::vector<int32_t> Operands;
  bool Unterminated = false;
  TEndToken Token;
};

// For an expression of a text of its own, by node, the Token that a reading stopped by an error there leaves, and
// the Token that a reading without error leaves; for any code, its forks.
struct TEndTokens {
  std::vector<TEndToken> End;
  TEndToken Final;
  std::vector<TFork> Forks;
};

// A compiled command: its expressions and what its handler needs besides them.
struct TCode {
  // Runs the command: ExecuteCommand's result (0 done or waiting, 1 the end of the run, -1 an error).
  int (*Run)(TExecute& e, const TCode& code) = nullptr;
  std::vector<TNode> Nodes;
  std::vector<TKid> Kids;
  std::vector<std::string> Texts;
  int32_t Expr[3] = {-1, -1, -1};  // the command's expressions (FOR: start, limit, step)
  int32_t Scan = -1;               // the error step of an unterminated literal in the text
  std::vector<int32_t> Indices;    // a target's index expressions, DIM's dimensions
  std::vector<TKid> Arguments;     // a parenthesised argument list: its expressions, 'S' or 'N'
  void (*Act)(TExecute& e, const TArguments& a) = nullptr;
  int32_t Name = -1;               // a target's, a loop variable's or a label's text
  int32_t Symbol = -1;             // the target's or the loop variable's
  int32_t Kind = 0;                // tkIdent or tkStrIdent: a numeric or a string target
  bool Receiver = false;           // LET: the target is a receiver word
  bool RaiseFirst = false;         // the command raises Scan before it acts (its read raised it and read on)
  // An expression of a text of its own: the Tokens that its reading leaves; any code: its forks.
  std::unique_ptr<TEndTokens> Tokens;
  mutable TstackSight Target;  // the target's or the loop variable's item as last found
  // A jump's target, found once for a program generation.
  mutable uint64_t Generation = 0;
  mutable bool Found = false;
  mutable uint16_t Line = 0;
  mutable uint16_t Command = 0;
};

// Compiles a command, whatever its text: what its reading meets that fails becomes an error step of the code;
// nullptr only when memory runs out.
std::shared_ptr<const TCode> CompileCommand(const TCommand& command);
// An expression of a text of its own (a watch), compiled as a command's.
std::shared_ptr<const TCode> CompileExpression(const std::string& text, bool numeric);
// Sets the context's Token to the one that the reading of the command's text leaves after its code has run, as
// the reading of the text would (a program whose texts the line compiler has not checked may read it).
void LeaveToken(TVariables& v, const TCommand& command);
// Evaluates a compiled expression in a context as a reading of its text would: the same value, the same error,
// the same reads, and the context's Token left as that reading leaves it.
double RunNumExpression(TVariables& v, const TCode& code);
std::string RunStrExpression(TVariables& v, const TCode& code);
