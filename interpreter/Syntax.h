// Syntax: the syntax checker and the line compiler.
#pragma once

#include "Program.h"

#include <string_view>

// Deepest nesting of parentheses, NOT and argument lists that the checker follows.
constexpr int MaxSyntaxDepth = 200;

// Compiles one source line into parser.Line; true when the line has no error.
bool CompileLine(TSyntax& parser, std::string_view line);
// Frees the parser's compiled line.
void FreeCompiledLine(TSyntax& parser);

// Expression checks: each starts at Cursor, moves over what it accepts and records the first error.
void CheckNumExpr(TSyntax& p);
void CheckAnd(TSyntax& p);
void CheckNot(TSyntax& p);
void CheckCompare(TSyntax& p);
void CheckSum(TSyntax& p);
void CheckProduct(TSyntax& p);
void CheckFactor(TSyntax& p);
void CheckStrExpr(TSyntax& p);
void CheckStrFactor(TSyntax& p);
void CheckNumList(TSyntax& p);
void CheckIndexList(TSyntax& p);
void CheckDimList(TSyntax& p);
void CheckArgsN(TSyntax& p);
void CheckArgsNN(TSyntax& p);
void CheckArgsNNN(TSyntax& p);
void CheckArgsS(TSyntax& p);
void CheckArgsSS(TSyntax& p);
void CheckArgsSN(TSyntax& p);
void CheckArgsSNN(TSyntax& p);
void CheckArgsSNNN(TSyntax& p);
void CheckArgsSNNNN(TSyntax& p);

// Command checks.
void CheckCommandList(TSyntax& p);
void CheckCommand(TSyntax& p);
void CheckTarget(TSyntax& p);
