// Code: commands compiled once from their text into trees of nodes, and the one evaluator that runs them.
//
// The compiler reads a command's text as the evaluator's levels read it and records what they would do; the
// evaluator below does it with the same arithmetic, the same checks after every operand, the same reads of
// variables, host requests and effects in the same order. Where reading stops after an error matters only to
// OR and AND, which read on after a failed operand: an operand that fails at its end (the position where its
// reading ends without error) is followed by the next operand as usual, while one that stops inside leaves a token
// there that is neither word, so the loop ends (EarlyStop records where). Only where an error step took the word
// after a string (a ")" or "," missing) can a stop inside meet it: the operands read from there are compiled as a
// fork of the code, which the command runs when a failure stops there (Fails); so also the scanner's error of an
// unterminated literal that a failure stops at.
//
// An error that the reading meets at a point of the text whatever the values (a token missing or out of place,
// nesting deeper than MaxEvalDepth, more than MaxIndices indices, an unterminated literal) becomes an error step
// there: the nodes read before it stay, and the compiler reads on as the text's levels read on with an error set:
// every level returns, except OR and AND, whose loops read the next token and, for their word, the next operand,
// which then stops after its first leaf. So every text compiles.
#include "Code.h"

#include "Numbers.h"

#include <cmath>
#include <exception>
#include <new>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace {

enum TOp : uint8_t {
  opNumber,
  opNumVar,
  opNumElem,
  opReceiverNumber,
  opNumWord,
  opParen,
  opSum,
  opTerm,  // a sum of one term
  opProduct,
  opCompare,
  opNot,
  opAnd,
  opOr,
  opString,
  opStrVar,
  opStrElem,
  opReceiverText,
  opStrWord,
  opStrParen,
  opConcat,
  opFail,       // an error step: the error Symbol at the column Text
  opThen,       // its kids ('N' or 'S') in order, stopping at a failure, then the error step of the node itself
  opRaiseThen,  // the error step of the node itself, then its one kid (a variable read after the failed '[')
  opTokenNumber,  // a factor of no kind before any token that sets Token: Atof of the context's Token
  opTokenText,    // the same in a string factor: the context's Token
};

// What the token at a node's End is to the reading that stops there: an unterminated literal, whose scan raises
// the scanner's error, to the AND and OR loops of a numeric expression around the node.
enum TNext : uint8_t { nxOther, nxUnterminated };

// The argument shapes of the numeric and string words by word, from the word lists.
#define VARNEX_WORD_SHAPE(id, word, shape, ...) shape,
constexpr TShape NumericWordShapes[] = {shNone, VARNEX_NUMERIC_WORDS(VARNEX_WORD_SHAPE)};
constexpr TShape StringWordShapes[] = {shNone, VARNEX_STRING_WORDS(VARNEX_WORD_SHAPE)};
#undef VARNEX_WORD_SHAPE

// A sum's term that is a single factor: the sum applies the magnitude test of a product to it.
constexpr int32_t BareFactor = 0x100;

// Where an evaluation stopped reading, when it stopped before the end of a node: set by the first level that
// returns early, so that the levels above it keep it.
inline void EarlyStop(TVariables& v, const TCode& c, int32_t n) {
  if (!v.Eval.StopSet) {
    v.Eval.StopSet = true;
    v.Eval.Stop = c.Nodes[static_cast<size_t>(n)].End;
    v.Eval.StopNode = n;
  }
}

class TCompiler {
 public:
  TCompiler(TCode& code, const std::string& text) : C(code) {
    S.Load(text);
    // The scanner knows no context: the cursors from which a read meets an unterminated literal are found once.
    TTerminals t;
    t.Text = S.Text;
    for (;;) {
      const int32_t from = t.Cursor;
      const int token = ScanText(t);
      if (token == tkUnterminated) {
        UnterminatedFrom = from;
        UnterminatedTo = static_cast<int32_t>(t.Text.find('"', static_cast<size_t>(from - 1))) + 1;
        break;
      }
      if (token == tkEnd || token == tkInvalid) break;
    }
  }

  TTerminals S;

  // Reads a token. The first read of an unterminated literal, with no error step before it, raises the
  // scanner's error there: Scanned, until a step takes it.
  int Read() {
    const int code = ScanText(S);
    Carried = Carried || CarriesText(code);
    if (code == tkUnterminated && !Failed && !ScanTaken) Scanned = true;
    Unterminated = Unterminated || code == tkUnterminated;
    return code;
  }
  bool ReadWord(std::string_view word) {
    const int32_t before = S.Cursor;
    if (Read() == tkIdent && S.Token == word) return true;
    S.Cursor = before;
    return false;
  }
  int32_t Text(const std::string& text) {
    C.Texts.push_back(text);
    return static_cast<int32_t>(C.Texts.size() - 1);
  }
  int32_t Node(TNode node, const std::vector<TKid>& kids = {}) {
    node.First = static_cast<int32_t>(C.Kids.size());
    node.Count = static_cast<uint32_t>(kids.size());
    C.Kids.insert(C.Kids.end(), kids.begin(), kids.end());
    node.End = S.Cursor;
    if (Numeric > 0 && UnterminatedFrom > 0 && node.End >= UnterminatedFrom && node.End <= UnterminatedTo)
      node.Next = nxUnterminated;
    if (Watch) C.Tokens->End.push_back(TokenAfterStop());
    C.Nodes.push_back(node);
    return static_cast<int32_t>(C.Nodes.size() - 1);
  }
  // The Token that a reading which stops with an error at the end of the node being made leaves: inside a
  // numeric expression, its AND reads the token there, whatever the error.
  TEndToken TokenAfterStop() const {
    if (Numeric == 0) return {Carried, S.Token};
    TTerminals t;
    t.Text = S.Text;
    t.Cursor = S.Cursor;
    t.Token = S.Token;
    const int code = ScanText(t);
    return {Carried || CarriesText(code), t.Token};
  }
  // Whether the scanner sets Token for a token of the code.
  static bool CarriesText(int code) {
    return code == tkUnterminated || code == tkInteger || code == tkReal || code == tkString || code == tkIdent ||
           code == tkStrIdent || code == tkLabel;
  }

  // A token that a command reads: false when it is not the code or its read raised the scanner's error.
  bool Expect(int code) { return Read() == code && !Scanned; }
  // Takes the scanner's error that a read raised where the reading does not stop for it (a command acts after
  // it): true when there was one.
  bool Take() {
    if (!Scanned) return false;
    Scanned = false;
    ScanTaken = true;
    return true;
  }
  // The scanner's error step that the code raises where a reading stops before an unterminated literal.
  void Finish() {
    if (UnterminatedFrom > 0) {
      const int32_t end = static_cast<int32_t>(S.Text.size()) + 1;
      C.Scan = Node({.Op = opFail, .Symbol = erUnterminatedString, .Text = Column(end)});
    }
  }
  // An optional open, index list, close after a name.
  std::vector<int32_t> OptionalIndices(int open, int close, int32_t error, int32_t column) {
    const int32_t before = S.Cursor;
    if (Read() == open) return IndexList(close, error, column);
    S.Cursor = before;
    return {};
  }

  // The column of an error, clamped as SetError clamps it to the text's.
  int32_t Column(int32_t column) const {
    const int32_t last = static_cast<int32_t>(S.Text.size()) - 1;
    return column > last ? last : column;
  }
  // The error that a reading which fails here raises: the scanner's, when the read that failed raised it first.
  TNode Step(uint8_t op, int32_t error, int32_t column) {
    if (Scanned) {
      Scanned = false;
      ScanTaken = true;
      error = erUnterminatedString;
      column = static_cast<int32_t>(S.Text.size()) + 1;
    }
    Failed = true;
    return {.Op = op, .Symbol = error, .Text = Column(column)};
  }
  // An error step at the Cursor.
  int32_t Fail(int32_t error, int32_t column) { return Node(Step(opFail, error, column)); }
  // The kids ('N' or 'S'), then the error step, which took the token read before the Cursor. When the last kid
  // is a string and that token the word of the AND or OR loops around it, a failure at the kid's end leaves it to
  // them: a fork.
  int32_t FailAfter(const std::vector<TKid>& kids, int32_t error, int32_t column, int32_t stop = -1) {
    if (kids.empty()) return Fail(error, column);
    const bool fork = stop > 0 && !Scanned && kids.back().Op == 'S' && !Open.empty() &&
                      (S.Token == "AND" || S.Token == "OR") && Read(stop) == tkIdent;
    const int32_t step = Node(Step(opThen, error, column), kids);
    if (fork) Fork(stop);
    return step;
  }
  // The kind of the token at a Cursor, read without effect on the reading.
  int Read(int32_t at) const {
    TTerminals t;
    t.Text = S.Text;
    t.Cursor = at;
    const int code = ScanText(t);
    return code == tkIdent && (t.Token == "AND" || t.Token == "OR") ? tkIdent : tkEnd;
  }
  // Compiles what the AND and OR loops open around the reading read on from stop after a failure there, with the
  // error set, and keeps it as a fork; the reading then goes on as it was.
  void Fork(int32_t stop) {
    const TTerminals saved = S;
    const bool carried = Carried;
    const int depth = Depth;
    const int numeric = Numeric;
    const std::vector<int> open = Open;
    TFork fork;
    fork.Stop = stop;
    S.Cursor = stop;
    Unterminated = false;
    for (size_t i = open.size(); i-- > 0;) {
      Depth = open[i];
      Numeric = static_cast<int>(i) + 1;
      Open.assign(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      while (ReadWord("AND")) fork.Operands.push_back(NotTerm());
      while (ReadWord("OR")) fork.Operands.push_back(AndTerm());
    }
    fork.Unterminated = Unterminated;
    fork.Token = {Carried, S.Token};
    if (!C.Tokens) C.Tokens = std::make_unique<TEndTokens>();
    C.Tokens->Forks.push_back(std::move(fork));
    S = saved;
    Carried = carried;
    Depth = depth;
    Numeric = numeric;
    Open = open;
  }
  // A node after which a read raised the scanner's error: the node, then the error step.
  int32_t Checked(int32_t node, char kind) {
    if (!Scanned) return node;
    return FailAfter({{node, kind}}, erUnterminatedString, 0);
  }
  // Enters one nesting level; false with an error step in step beyond MaxEvalDepth levels, where the evaluator
  // fails with "Stack overflow" before it reads on.
  bool Enter(int32_t& step) {
    if (Depth > MaxEvalDepth) {
      step = Fail(erStackOverflow, 1);
      return false;
    }
    ++Depth;
    return true;
  }

  // and-term { OR and-term }. The loops of OR and AND read on after an error.
  int32_t NumExpr() {
    int32_t step = -1;
    if (!Enter(step)) return step;
    ++Numeric;
    Open.push_back(Depth);
    std::vector<TKid> kids{{AndTerm(), 0}};
    for (;;) {
      const bool more = ReadWord("OR");
      kids.back().Node = Checked(kids.back().Node, 'N');
      if (!more) break;
      kids.push_back({AndTerm(), 0});
    }
    const int32_t x = kids.size() == 1 ? kids[0].Node : Node({.Op = opOr}, kids);
    Open.pop_back();
    --Numeric;
    --Depth;
    return x;
  }

  int32_t AndTerm() {
    std::vector<TKid> kids{{NotTerm(), 0}};
    for (;;) {
      const bool more = ReadWord("AND");
      kids.back().Node = Checked(kids.back().Node, 'N');
      if (!more) break;
      kids.push_back({NotTerm(), 0});
    }
    return kids.size() == 1 ? kids[0].Node : Node({.Op = opAnd}, kids);
  }

  int32_t NotTerm() {
    if (ReadWord("NOT")) {
      // A NOT too deep gives the 0 of its failure, not its negation.
      int32_t step = -1;
      if (!Enter(step)) return step;
      const int32_t x = NotTerm();
      --Depth;
      return Node({.Op = opNot}, {{x, 0}});
    }
    return Comparison();
  }

  int32_t Comparison() {
    const int32_t a = Sum();
    if (Failed) return a;
    const int32_t before = S.Cursor;
    const int op = Read();
    if (op != '<' && op != '=' && op != '>' && op != tkGreaterEqual && op != tkLessEqual && op != tkNotEqual) {
      S.Cursor = before;
      return Checked(a, 'N');
    }
    const int32_t b = Sum();
    return Node({.Op = opCompare}, {{a, op}, {b, op}});
  }

  int32_t Sum() {
    int32_t before = S.Cursor;
    int op = Read();
    if (op != '+' && op != '-') {
      S.Cursor = before;
      op = '+';
    }
    std::vector<TKid> kids;
    for (;;) {
      Bare = true;
      const int32_t product = Product();
      Bare = false;
      if (product < 0)
        kids.push_back({-1 - product, op | BareFactor});
      else
        kids.push_back({product, op});
      if (Failed) return Node({.Op = opSum}, kids);
      before = S.Cursor;
      op = Read();
      if (op != '+' && op != '-') {
        S.Cursor = before;
        return Checked(Node({.Op = kids.size() == 1 ? opTerm : opSum}, kids), 'N');
      }
    }
  }

  int32_t Product() {
    const bool bare = Bare;
    std::vector<TKid> kids;
    int op = '*';
    for (;;) {
      Bare = false;
      kids.push_back({Factor(), op});
      Bare = bare;
      const int32_t before = S.Cursor;
      if (Failed || (op = Read(), op != '*' && op != '/')) {
        S.Cursor = before;
        if (Scanned) return Checked(Node({.Op = opProduct}, kids), 'N');
        // A product of one factor is the factor with the product's magnitude test, which its sum makes.
        if (kids.size() == 1 && Bare) return -1 - kids[0].Node;
        return Node({.Op = opProduct}, kids);
      }
    }
  }

  // The value of a factor of no kind: the text of the last token that set Token, which is the context's when
  // none of this text did.
  int32_t NoKind(bool numeric) {
    if (!Carried) return Node({.Op = numeric ? opTokenNumber : opTokenText});
    if (numeric) return Node({.Op = opNumber, .Number = platform::Atof(S.Token)});
    return Node({.Op = opString, .Text = Text(S.Token)});
  }

  int32_t Factor() {
    const int code = Read();
    if (Scanned) return Fail(erUnterminatedString, 0);
    switch (code) {
      case '(': {
        const int32_t x = NumExpr();
        if (Failed) return Node({.Op = opParen}, {{x, 0}});
        if (Read() != ')' || Scanned) return FailAfter({{x, 'N'}}, erRParenMissing, 1);
        return Node({.Op = opParen}, {{x, 0}});
      }
      case tkInteger:
      case tkReal: return Node({.Op = opNumber, .Number = NumberTokenValue(S.Token)});
      case tkIdent: return NumericName();
      default: return NoKind(true);
    }
  }

  int32_t NumericName() {
    const int word = NumWordOf(S.Token);
    if (word != nwNone) return Word(opNumWord, word, ShapeLetters(NumericWordShapes[word]));
    const std::string name = S.Token;
    if (IsReceiverReadWord(name, false)) return Node({.Op = opReceiverNumber, .Text = Text(name)});
    return Variable(skNumber, opNumVar, opNumElem, name);
  }

  // expression { , expression }, at most MaxIndices of them, then the closer (a missing one fails with error at
  // column, or at the Cursor after the token in its place when column is 0). A comma after the last one allowed
  // is read, then the list fails.
  std::vector<int32_t> IndexList(int close, int32_t error, int32_t column) {
    std::vector<int32_t> indices{NumExpr()};
    while (!Failed) {
      const int32_t at = S.Cursor;
      if (Read() != ',') {
        S.Cursor = at;
        // The list ends at a scanner's error: the variable is not read.
        if (Scanned) indices.push_back(Fail(erUnterminatedString, 0));
        break;
      }
      if (indices.size() == static_cast<size_t>(MaxIndices))
        indices.push_back(Fail(erArrayTooLarge, 1));
      else
        indices.push_back(NumExpr());
    }
    if (!Failed && (Read() != close || Scanned)) indices.push_back(Fail(error, column ? column : S.Cursor));
    return indices;
  }

  int32_t Variable(int32_t kind, uint8_t scalar, uint8_t element, const std::string& name) {
    const int32_t symbol = InternSymbol(kind, name);
    const int32_t before = S.Cursor;
    std::vector<TKid> kids;
    if (Read() == '[' && !Scanned) {
      const std::vector<int32_t> indices = IndexList(']', erRBracketMissing, 0);
      for (const int32_t index : indices) kids.push_back({index, 0});
      if (Failed) {
        // The indices up to the failed one: the variable is not read.
        for (TKid& kid : kids) kid.Op = 'N';
        return Node({.Op = opThen, .Symbol = erNone, .Text = 0}, kids);
      }
      return Node({.Op = element, .Symbol = symbol, .Text = Text(name)}, kids);
    }
    S.Cursor = before;
    const int32_t read = Node({.Op = scalar, .Symbol = symbol, .Text = Text(name)});
    if (!Scanned) return read;
    return Node(Step(opRaiseThen, erUnterminatedString, 0), {{read, 0}});
  }

  // A word and its arguments, as its reader reads them: "(", the arguments with "," between them, ")". A list
  // that fails stops the word: it is not applied.
  int32_t Word(uint8_t op, int word, std::string_view shape) {
    if (shape.empty()) return Node({.Op = op, .Word = static_cast<uint8_t>(word)});
    std::vector<TKid> kids;
    if (Read() != '(' || Scanned) return Fail(erLParenExpected, 1);
    for (size_t i = 0; i < shape.size(); ++i) {
      const int32_t before = S.Cursor;
      if (i > 0 && (Read() != ',' || Scanned)) return FailAfter(kids, erCommaExpected, 1, before);
      kids.push_back({shape[i] == 'N' ? NumExpr() : StrExpr(), shape[i]});
      if (Failed) return FailAfter(kids, erNone, 0);
    }
    const int32_t before = S.Cursor;
    if (Read() != ')' || Scanned) return FailAfter(kids, erRParenMissing, 1, before);
    TNode node{.Op = op, .Word = static_cast<uint8_t>(word)};
    return Node(node, kids);
  }

  // string-factor { + string-factor }
  int32_t StrExpr() {
    int32_t step = -1;
    if (!Enter(step)) return step;
    std::vector<TKid> kids{{StrFactor(), 0}};
    while (!Failed) {
      const int32_t before = S.Cursor;
      if (Read() != '+') {
        S.Cursor = before;
        break;
      }
      kids.push_back({StrFactor(), 0});
    }
    --Depth;
    return Checked(kids.size() == 1 ? kids[0].Node : Node({.Op = opConcat}, kids), 'S');
  }

  int32_t StrFactor() {
    const int code = Read();
    if (Scanned) return Fail(erUnterminatedString, 0);
    switch (code) {
      case '(': {
        const int32_t x = StrExpr();
        if (Failed) return Node({.Op = opStrParen}, {{x, 0}});
        const int32_t noted = S.Cursor;
        if (Read() != ')' || Scanned) return FailAfter({{x, 'S'}}, erRParenMissing, noted, noted);
        return Node({.Op = opStrParen}, {{x, 0}});
      }
      case tkString: return Node({.Op = opString, .Text = Text(S.Token)});
      case tkStrIdent: {
        const int word = StrWordOf(S.Token);
        if (word != swNone) return Word(opStrWord, word, ShapeLetters(StringWordShapes[word]));
        const std::string name = S.Token;
        if (IsReceiverReadWord(name, true)) return Node({.Op = opReceiverText, .Text = Text(name)});
        return Variable(skString, opStrVar, opStrElem, name);
      }
      case tkIdent: return Node({.Op = opString, .Text = Text({})});
      default: return NoKind(false);
    }
  }

  TCode& C;
  int Depth = 0;
  bool Failed = false;     // an error step is compiled: the reading goes on as it does with an error set
  bool Scanned = false;    // the last read raised the scanner's error, which no step has taken yet
  bool ScanTaken = false;  // a step took the scanner's error
  int32_t UnterminatedFrom = -1;  // the Cursors from which a read meets an unterminated literal
  int32_t UnterminatedTo = -1;
  bool Unterminated = false;  // a read has met an unterminated literal
  bool Watch = false;         // the code is a watch's: it keeps the Tokens of TokenAfterStop
  std::vector<int> Open;      // the depth of every numeric expression open
  int Numeric = 0;          // numeric expressions open
  bool Carried = false;     // a token that sets Token has been read: before it, Token is that of an earlier text
  bool Bare = false;  // the product being compiled is a term of a sum, which may take a single factor bare
};

// ---- the evaluator ----

double Num(const TCode& c, int32_t n, TVariables& v);
[[gnu::noinline]] double NumWord(const TCode& c, const TNode& node, TVariables& v);
std::string Str(const TCode& c, int32_t n, TVariables& v);

inline const TNode& NodeAt(const TCode& c, int32_t n) { return c.Nodes[static_cast<size_t>(n)]; }
inline const TKid* KidsOf(const TCode& c, const TNode& node) { return c.Kids.data() + node.First; }
inline int32_t EndOf(const TCode& c, int32_t n) { return NodeAt(c, n).End; }

// An error step: the error is raised as SetError raises it, at its column, and the reading stops there.
void RaiseStep(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  if (v.ErrorColumn == 0) {
    v.ErrorColumn = node.Text;
    v.ErrorCode = node.Symbol;
  }
  EarlyStop(v, c, n);
}

// The kids of an error step that comes after them ('N' or 'S'), in order, stopping at the first that fails; then
// the step's own error, if it has one (a list whose argument failed has none).
void RaiseAfter(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  const TKid* kids = KidsOf(c, node);
  for (uint32_t i = 0; i < node.Count; ++i) {
    if (kids[i].Op == 'S')
      Str(c, kids[i].Node, v);
    else
      Num(c, kids[i].Node, v);
    if (v.ErrorCode != 0) {
      EarlyStop(v, c, kids[i].Node);
      return;
    }
  }
  if (node.Symbol != erNone) RaiseStep(c, n, v);
}

// The element of the symbol's newest variable, when it exists with these dimensions and the indices are in range;
// else nullptr, and the stack's own lookup by name gives the value or the error. The item is looked up only when
// the stack's generation has changed since generation and item were set.
inline TstackItem* FoundElement(Tstack& stack, int32_t symbol, uint64_t& generation, TstackItem*& cached,
                                uint32_t count, const int32_t* indices, int64_t& element) {
  TstackItem* item = stack.Items.Sighted(symbol, generation, cached);
  if (!item || item->DimCount != count) return nullptr;
  if (count == 0) {
    element = 0;
    return item;
  }
  for (uint32_t i = 0; i < count; ++i)
    if (static_cast<uint32_t>(indices[i]) >= item->Dims[i]) return nullptr;
  element = Tstack::FlatIndex(count, indices, item->Dims.get());
  return item;
}

[[gnu::noinline]] double LookUpNumber(const TCode& c, const TNode& node, TVariables& v, uint32_t count,
                                      const int32_t* indices) {
  Tstack& stack = *v.VarStack;
  double value = 0;
  if (!stack.GetNumVar(c.Texts[static_cast<size_t>(node.Text)], count, indices, value)) {
    // A stack error keeps no column, so a later error of the same command replaces it.
    v.ErrorCode = stack.LastError;
    return 0;
  }
  return value;
}

inline double ReadNumber(const TCode& c, const TNode& node, TVariables& v, uint32_t count, const int32_t* indices) {
  Tstack& stack = *v.VarStack;
  int64_t element = 0;
  if (TstackItem* item = FoundElement(stack, node.Symbol, node.Generation, node.Item, count, indices, element)) {
    stack.LastError = 0;
    return item->Numbers[element];
  }
  return LookUpNumber(c, node, v, count, indices);
}

std::string ReadText(const TCode& c, const TNode& node, TVariables& v, uint32_t count, const int32_t* indices) {
  Tstack& stack = *v.VarStack;
  int64_t element = 0;
  if (TstackItem* item = FoundElement(stack, node.Symbol, node.Generation, node.Item, count, indices, element)) {
    stack.LastError = 0;
    return item->Strings[element];
  }
  std::string value;
  if (!stack.GetStrVar(c.Texts[static_cast<size_t>(node.Text)], count, indices, value)) {
    v.ErrorCode = stack.LastError;
    return {};
  }
  return value;
}

// An operand of a sum or a product (a product, a factor): a variable or a number is read in place, a numeric
// word called directly, anything else through Num.
inline double Operand(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  if (node.Op == opNumVar) return ReadNumber(c, node, v, 0, nullptr);
  if (node.Op == opNumber) return node.Number;
  if (node.Op == opNumWord) return NumWord(c, node, v);
  return Num(c, n, v);
}

// The checks of Sum on its one term p, whose sum is sum, once a cheap test has not cleared them.
[[gnu::noinline]] double CheckedTerm(const TCode& c, const TKid& kid, TVariables& v, double p, double sum) {
  if (v.ErrorCode == 0) {
    // A bare factor: the magnitude test of 1 * p (p is at least SafeHigh in magnitude, or NaN, here).
    if ((kid.Op & BareFactor) && Magnitude(p) > 300)
      SetError(v, erFloatingPointOverflow, 1);
    else if (IsOverflow(sum))
      SetError(v, erFloatingPointOverflow, 1);
    else
      return sum;
  }
  EarlyStop(v, c, kid.Node);
  return 0;
}

// A sum of one term, as Sum runs it: 0 + p or 0 - p (so a -0 term gives 0). Below SafeHigh in magnitude
// neither the bare factor's test nor the sum's overflow test can fail.
[[gnu::always_inline]] inline double Term(const TCode& c, const TNode& node, TVariables& v) {
  const TKid& kid = KidsOf(c, node)[0];
  const double p = Operand(c, kid.Node, v);
  const double sum = (kid.Op & 0xFF) == '+' ? 0.0 + p : 0.0 - p;
  if (v.ErrorCode == 0 && std::fabs(p) < SafeHigh) [[likely]] return sum;
  return CheckedTerm(c, kid, v, p, sum);
}

// An expression in an argument, an index or a comparison, which is often a sum of one term: that is run in
// place too.
inline double Argument(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  if (node.Op == opTerm) return Term(c, node, v);
  return Operand(c, n, v);
}

// The indices of an element, read as IndexList reads them; false when one failed (the read stops there).
bool Indices(const TCode& c, const TNode& node, TVariables& v, int32_t* indices) {
  const TKid* kids = KidsOf(c, node);
  for (uint32_t i = 0; i < node.Count; ++i) {
    const double x = Argument(c, kids[i].Node, v);
    indices[i] = TruncToInt32(x);
    if (v.ErrorCode != 0) {
      EarlyStop(v, c, kids[i].Node);
      return false;
    }
  }
  return true;
}

// The arguments of a list reader, in order; false at the first that fails.
bool ListArguments(const TCode& c, const TNode& node, TVariables& v, std::string* texts, double* numbers) {
  const TKid* kids = KidsOf(c, node);
  for (uint32_t i = 0; i < node.Count; ++i) {
    if (kids[i].Op == 'N')
      numbers[i] = Num(c, kids[i].Node, v);
    else
      texts[i] = Str(c, kids[i].Node, v);
    if (v.ErrorCode != 0) {
      EarlyStop(v, c, kids[i].Node);
      return false;
    }
  }
  return true;
}

// "(" numeric ")": the value, or 0 after a failure. Inlined in every word that reads it.
[[gnu::always_inline]] inline double NumArgument(const TCode& c, const TNode& node, TVariables& v) {
  const int32_t arg = KidsOf(c, node)[0].Node;
  const double x = Argument(c, arg, v);
  if (v.ErrorCode == 0) return x;
  EarlyStop(v, c, arg);
  return 0;
}

// "(" string ")": the text, or false after a failure.
inline bool StrArgument(const TCode& c, const TNode& node, TVariables& v, std::string& s) {
  const int32_t arg = KidsOf(c, node)[0].Node;
  s = Str(c, arg, v);
  if (v.ErrorCode == 0) return true;
  EarlyStop(v, c, arg);
  return false;
}

// The numeric words of text or list arguments.
[[gnu::noinline]] double NumWordOfList(const TCode& c, const TNode& node, TVariables& v) {
  switch (node.Word) {
    case nwVal:
    case nwLength:
    case nwAsc:
    case nwEof: {
      std::string s;
      if (!StrArgument(c, node, v, s)) return 0;
      if (node.Word == nwLength) return static_cast<double>(s.size());
      if (node.Word == nwEof) return EofOf(v, s);
      return node.Word == nwVal ? ValOf(v, s) : AscOf(v, s);
    }
    case nwComp: {
      std::string texts[2];
      if (!ListArguments(c, node, v, texts, nullptr)) return 0;
      return CompOf(texts[0], texts[1]);
    }
    case nwPow: {
      double numbers[2] = {};
      if (!ListArguments(c, node, v, nullptr, numbers)) return 0;
      return PowOf(v, numbers[0], numbers[1]);
    }
    case nwPoint: {
      std::string texts[3];
      double numbers[3] = {};
      if (!ListArguments(c, node, v, texts, numbers)) return 0;
      return PointOf(v, texts[0], numbers[1], numbers[2]);
    }
    default: return 0;
  }
}

[[gnu::noinline]] double NumWord(const TCode& c, const TNode& node, TVariables& v) {
  switch (node.Word) {
    case nwSqr: return SqrOf(v, NumArgument(c, node, v));
    case nwSqrt: return SqrtOf(v, NumArgument(c, node, v));
    case nwAbs: return AbsOf(v, NumArgument(c, node, v));
    case nwExp: return ExpOf(v, NumArgument(c, node, v));
    case nwLog: return LogOf(v, NumArgument(c, node, v));
    case nwLn: return LnOf(v, NumArgument(c, node, v));
    case nwSin: return SinOf(v, NumArgument(c, node, v));
    case nwCos: return CosOf(v, NumArgument(c, node, v));
    case nwTan: return TanOf(v, NumArgument(c, node, v));
    case nwTrunc: return TruncOf(v, NumArgument(c, node, v));
    case nwArcTan: return ArcTanOf(v, NumArgument(c, node, v));
    case nwArcSin: return ArcSinOf(v, NumArgument(c, node, v));
    case nwArcCos: return ArcCosOf(v, NumArgument(c, node, v));
    case nwRnd: return NextRandom();
    case nwPi: return 3.141592653589793;
    default: return NumWordOfList(c, node, v);
  }
}

std::string StrWord(const TCode& c, const TNode& node, TVariables& v) {
  switch (node.Word) {
    case swStr: return StrOf(v, NumArgument(c, node, v));
    case swChr: return ChrOf(v, NumArgument(c, node, v));
    case swSpc: return SpcOf(v, NumArgument(c, node, v));
    case swNl: return std::string(1, '\n');
    case swTab: return TabText();
    case swTime: return TimeText();
    case swDate: return DateText();
    case swSub: {
      std::string texts[3];
      double numbers[3] = {};
      if (!ListArguments(c, node, v, texts, numbers)) return {};
      return SubOf(v, texts[0], numbers[1], numbers[2]);
    }
    case swRead: {
      std::string s;
      if (!StrArgument(c, node, v, s)) return {};
      return ReadOf(v, s);
    }
    case swFormat: {
      double numbers[3] = {};
      if (!ListArguments(c, node, v, nullptr, numbers)) return {};
      return FormatOf(v, numbers[0], numbers[1], numbers[2]);
    }
    default: return {};
  }
}

// The nodes that only texts unchecked by the line compiler have, kept out of the evaluator's switch: error steps
// and factors of no kind before any token that sets Token.
template <typename T>
[[gnu::noinline, gnu::cold]] T Unchecked(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  switch (node.Op) {
    case opFail: RaiseStep(c, n, v); return T{};
    case opThen: RaiseAfter(c, n, v); return T{};
    case opRaiseThen:
      RaiseStep(c, n, v);
      if constexpr (std::is_same_v<T, double>)
        Num(c, KidsOf(c, node)[0].Node, v);
      else
        Str(c, KidsOf(c, node)[0].Node, v);
      return T{};
    case opTokenNumber:
    case opTokenText:
      if constexpr (std::is_same_v<T, double>)
        return node.Op == opTokenNumber ? platform::Atof(v.Token) : 0;
      else
        return node.Op == opTokenText ? v.Token : std::string();
    default: return T{};
  }
}

// OR and AND: every operand is evaluated, also after a failed one, unless the failure stopped the reading
// inside the operand.
template <bool IsOr>
[[gnu::noinline]] double Logic(const TCode& c, const TNode& node, TVariables& v) {
  const TKid* kids = KidsOf(c, node);
  double x = Num(c, kids[0].Node, v);
  for (uint32_t i = 1; i < node.Count; ++i) {
    if (v.ErrorCode != 0) {
      if (v.Eval.StopSet && v.Eval.Stop != EndOf(c, kids[i - 1].Node)) return x;
      v.Eval.StopSet = false;
    }
    const double w = Num(c, kids[i].Node, v);
    x = IsOr ? ((x != 0 || w != 0) ? 1 : 0) : ((x != 0 && w != 0) ? 1 : 0);
  }
  return x;
}

// The levels of Num, each a function of its own so that Num keeps no frame and tail-calls them.
[[gnu::noinline]] double NumElement(const TCode& c, const TNode& node, TVariables& v) {
  int32_t small[8];
  std::unique_ptr<int32_t[]> large;
  int32_t* indices = small;
  if (node.Count > 8) indices = (large = std::make_unique<int32_t[]>(node.Count)).get();
  if (!Indices(c, node, v, indices)) return 0;
  return ReadNumber(c, node, v, node.Count, indices);
}

[[gnu::noinline]] double ReceiverNumber(const TCode& c, const TNode& node, TVariables& v) {
  double value = 0;
  ReadReceiverNumber(v, c.Texts[static_cast<size_t>(node.Text)], value);
  return value;
}

[[gnu::noinline]] double Paren(const TCode& c, const TNode& node, TVariables& v) {
  const int32_t inner = KidsOf(c, node)[0].Node;
  const double x = Num(c, inner, v);
  if (v.ErrorCode == 0) return x;
  EarlyStop(v, c, inner);
  return 0;
}

[[gnu::noinline]] double Sum(const TCode& c, const TNode& node, TVariables& v) {
  const TKid* kids = KidsOf(c, node);
  double sum = 0;
  for (uint32_t i = 0; i < node.Count; ++i) {
    const TKid& kid = kids[i];
    const double p = Operand(c, kid.Node, v);
    if (v.ErrorCode != 0) {
      EarlyStop(v, c, kid.Node);
      return 0;
    }
    // A bare factor: the magnitude test of 1 * p.
    if ((kid.Op & BareFactor) && !(std::fabs(p) < SafeHigh) && Magnitude(p) > 300) {
      SetError(v, erFloatingPointOverflow, 1);
      EarlyStop(v, c, kid.Node);
      return 0;
    }
    sum = (kid.Op & 0xFF) == '+' ? sum + p : sum - p;
    if (IsOverflow(sum)) {
      SetError(v, erFloatingPointOverflow, 1);
      EarlyStop(v, c, kids[i].Node);
      return 0;
    }
  }
  return sum;
}

[[gnu::noinline]] double OneTerm(const TCode& c, const TNode& node, TVariables& v) { return Term(c, node, v); }

[[gnu::noinline]] double Product(const TCode& c, const TNode& node, TVariables& v) {
  const TKid* kids = KidsOf(c, node);
  double r = 1;
  for (uint32_t i = 0; i < node.Count; ++i) {
    const double b = Operand(c, kids[i].Node, v);
    if (v.ErrorCode != 0 || !MultiplyStep(v, kids[i].Op, r, b)) {
      EarlyStop(v, c, kids[i].Node);
      return 0;
    }
  }
  return r;
}

[[gnu::noinline]] double Compare(const TCode& c, const TNode& node, TVariables& v) {
  const TKid* kids = KidsOf(c, node);
  const double a = Argument(c, kids[0].Node, v);
  if (v.ErrorCode != 0) {
    EarlyStop(v, c, kids[0].Node);
    return 0;
  }
  const double b = Argument(c, kids[1].Node, v);
  if (v.ErrorCode != 0) {
    EarlyStop(v, c, kids[1].Node);
    return 0;
  }
  return CompareValues(kids[0].Op, a, b);
}

[[gnu::noinline]] double NotOf(const TCode& c, const TNode& node, TVariables& v) {
  return Num(c, KidsOf(c, node)[0].Node, v) == 0 ? 1 : 0;
}

[[gnu::noinline]] double FailNum(const TCode& c, int32_t n, TVariables& v) {
  RaiseStep(c, n, v);
  return 0;
}

double Num(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  switch (node.Op) {
    case opNumber: return node.Number;
    case opNumVar: return ReadNumber(c, node, v, 0, nullptr);
    case opNumElem: return NumElement(c, node, v);
    case opReceiverNumber: return ReceiverNumber(c, node, v);
    case opNumWord: return NumWord(c, node, v);
    case opParen: return Paren(c, node, v);
    case opSum: return Sum(c, node, v);
    case opTerm: return OneTerm(c, node, v);
    case opProduct: return Product(c, node, v);
    case opCompare: return Compare(c, node, v);
    case opNot: return NotOf(c, node, v);
    case opFail: return FailNum(c, n, v);
    case opAnd: return Logic<false>(c, node, v);
    case opOr: return Logic<true>(c, node, v);
    default: return Unchecked<double>(c, n, v);
  }
}

std::string Str(const TCode& c, int32_t n, TVariables& v) {
  const TNode& node = NodeAt(c, n);
  switch (node.Op) {
    case opString: return c.Texts[static_cast<size_t>(node.Text)];
    case opStrVar: return ReadText(c, node, v, 0, nullptr);
    case opStrElem: {
      int32_t small[8];
      std::unique_ptr<int32_t[]> large;
      int32_t* indices = small;
      if (node.Count > 8) indices = (large = std::make_unique<int32_t[]>(node.Count)).get();
      if (!Indices(c, node, v, indices)) return {};
      return ReadText(c, node, v, node.Count, indices);
    }
    case opReceiverText: {
      std::string text;
      ReadReceiverText(v, c.Texts[static_cast<size_t>(node.Text)], text);
      return text;
    }
    case opStrWord: return StrWord(c, node, v);
    case opStrParen: {
      const int32_t inner = KidsOf(c, node)[0].Node;
      std::string s = Str(c, inner, v);
      if (v.ErrorCode == 0) return s;
      EarlyStop(v, c, inner);
      return {};
    }
    case opConcat: {
      const TKid* kids = KidsOf(c, node);
      std::string s;
      for (uint32_t i = 0; i < node.Count; ++i) {
        const std::string f = Str(c, kids[i].Node, v);
        if (v.ErrorCode != 0) {
          EarlyStop(v, c, kids[i].Node);
          return {};
        }
        if (i > 0 && static_cast<int64_t>(s.size() + f.size()) > MaxTextLength) {
          SetError(v, erNotEnoughMemory, 1);
          EarlyStop(v, c, kids[i].Node);
          return {};
        }
        s += f;
      }
      return s;
    }
    default: return Unchecked<std::string>(c, n, v);
  }
}

// The scanner's error of an unterminated literal, kept as SetError keeps the first.
void RaiseScan(TVariables& v, const TCode& c) {
  if (v.ErrorColumn != 0) return;
  v.ErrorColumn = NodeAt(c, c.Scan).Text;
  v.ErrorCode = NodeAt(c, c.Scan).Symbol;
}

// A failed reading as the AND and OR loops around its stop read on: a fork's operands; or, when it stops before
// an unterminated literal inside a numeric expression, the loops' read of it, which raises the scanner's error.
[[gnu::noinline, gnu::cold]] void AfterStop(TVariables& v, const TCode& c, int32_t root) {
  v.Eval.FailedRoot = root;
  if (c.Tokens && v.Eval.StopSet) {
    const std::vector<TFork>& forks = c.Tokens->Forks;
    for (size_t i = 0; i < forks.size(); ++i) {
      if (forks[i].Stop != v.Eval.Stop) continue;
      for (const int32_t operand : forks[i].Operands) {
        v.Eval.StopSet = false;
        Num(c, operand, v);
      }
      if (forks[i].Unterminated) RaiseScan(v, c);
      // The Token that the fork leaves, for LeavingToken.
      v.Eval.StopSet = true;
      v.Eval.StopNode = -2 - static_cast<int32_t>(i);
      return;
    }
  }
  if (c.Scan < 0) return;
  const int32_t stop = v.Eval.StopSet ? v.Eval.StopNode : root;
  if (NodeAt(c, stop).Next == nxUnterminated) RaiseScan(v, c);
}

// Whether the expression at root, just run, failed; then the reading goes on after the failure as the text's
// does. Its callers test the error there anyway, so the hot path gains no test.
inline bool Fails(TVariables& e, const TCode& c, int32_t root) {
  if (e.ErrorCode == 0) [[likely]] return false;
  AfterStop(e, c, root);
  return true;
}

// An expression of a command, run as an entry point of the evaluator: a text that cannot be allocated fails it.
inline double RunNum(TVariables& e, const TCode& c, int32_t root) {
  e.Eval.StopSet = false;
  try {
    return Num(c, root, e);
  } catch (const std::exception&) {
    SetError(e, erNotEnoughMemory, 1);
    return 0;
  }
}

std::string RunStr(TVariables& e, const TCode& c, int32_t root) {
  e.Eval.StopSet = false;
  try {
    return Str(c, root, e);
  } catch (const std::exception&) {
    SetError(e, erNotEnoughMemory, 1);
    return {};
  }
}

// The indices of a target or the dimensions of DIM, read in order up to the first that fails; the count, or -1
// after a failure.
[[gnu::noinline]] int32_t ReadIndices(TExecute& e, const TCode& c) {
  if (!e.Indices) e.Indices = std::make_unique<int32_t[]>(MaxIndices);
  for (size_t i = 0; i < c.Indices.size(); ++i) {
    // The last entry may be the error step of a list too long, one beyond MaxIndices.
    const double x = RunNum(e, c, c.Indices[i]);
    if (Fails(e, c, c.Indices[i])) return -1;
    e.Indices[i] = TruncToInt32(x);
  }
  return static_cast<int32_t>(c.Indices.size());
}

inline int32_t RunIndices(TExecute& e, const TCode& c) { return c.Indices.empty() ? 0 : ReadIndices(e, c); }

// ---- the commands ----

// What a command's code returns, as ExecuteCommand does: 0 done (or waiting), -1 failed with ErrorCode.
inline int Result(const TExecute& e) { return e.ErrorCode != 0 ? -1 : 0; }

const std::string& NameOf(const TCode& c) { return c.Texts[static_cast<size_t>(c.Name)]; }

// [LET] target[[index, ...]] = value: an entry for a numeric target and one for a string target, so that the
// numeric one keeps no string.
template <bool Numeric>
int RunLet(TExecute& e, const TCode& c) {
  const int32_t count = RunIndices(e, c);
  if (count < 0) return Result(e);
  const uint32_t n = static_cast<uint32_t>(count);
  const int32_t* indices = count ? e.Indices.get() : nullptr;
  Tstack& stack = *e.VarStack;
  if constexpr (Numeric) {
    const double value = RunNum(e, c, c.Expr[0]);
    if (Fails(e, c, c.Expr[0])) return -1;
    if (c.Receiver) {
      SetReceiverNumber(e, NameOf(c), value);
    } else {
      int64_t element = 0;
      if (TstackItem* item = FoundElement(stack, c.Symbol, c.Target.Generation, c.Target.Item, n, indices, element)) {
        item->Numbers[element] = value;
        stack.LastError = 0;
      } else if (!stack.SetNumVar(NameOf(c), n, indices, value)) {
        e.ErrorCode = stack.LastError;
        return Result(e);
      }
    }
  } else {
    const std::string value = RunStr(e, c, c.Expr[0]);
    if (Fails(e, c, c.Expr[0])) return -1;
    if (c.Receiver) {
      SetReceiverText(e, NameOf(c), value);
    } else {
      int64_t element = 0;
      if (TstackItem* item = FoundElement(stack, c.Symbol, c.Target.Generation, c.Target.Item, n, indices, element)) {
        try {
          item->Strings[element].assign(value);
          stack.LastError = 0;
        } catch (const std::bad_alloc&) {
          stack.LastError = erNotEnoughMemory;
          e.ErrorCode = stack.LastError;
          return Result(e);
        }
      } else if (!stack.SetStrVar(NameOf(c), n, indices, value)) {
        e.ErrorCode = stack.LastError;
        return Result(e);
      }
    }
  }
  if (e.ErrorCode == 0) e.Prog->NextCommand();
  return Result(e);
}

// The target of LET: name [ "[" index-list "]" ] "=" value. A target that is no name has its indices read and
// fails after the "=".
void CompileLet(TCompiler& k, TCode& c) {
  c.Run = RunLet<true>;
  const int kind = k.Read();
  c.Kind = tkIdent;
  if (k.Scanned) {
    c.Expr[0] = k.Fail(erUnterminatedString, 0);
    return;
  }
  const std::string target = k.S.Token;
  const int32_t afterTarget = k.S.Cursor;
  int next = k.Read();
  if (next == '[') {
    c.Indices = k.IndexList(']', erRBracketMissing, 0);
    if (k.Failed) return;
    next = k.Read();
  }
  if (next != '=' || k.Scanned) {
    c.Expr[0] = k.Fail(erEqualExpected, afterTarget);
    return;
  }
  if (kind != tkIdent && kind != tkStrIdent) {
    c.Expr[0] = k.Fail(erGeneralError, 1);
    return;
  }
  c.Kind = kind;
  c.Run = kind == tkIdent ? RunLet<true> : RunLet<false>;
  c.Name = k.Text(target);
  c.Symbol = InternSymbol(kind == tkIdent ? skNumber : skString, target);
  c.Receiver = IsReceiverSetWord(target);
  c.Expr[0] = kind == tkIdent ? k.NumExpr() : k.StrExpr();
}

// A command that fails before it does anything: its error step.
int RunFailed(TExecute& e, const TCode& c) {
  RunNum(e, c, c.Expr[0]);
  Fails(e, c, c.Expr[0]);
  return Result(e);
}

// The error of an unterminated literal whose read the command makes before it acts.
inline void RaiseFirst(TExecute& e, const TCode& c) {
  if (!c.RaiseFirst) return;
  const TNode& step = NodeAt(c, c.Scan);
  if (e.ErrorColumn == 0) {
    e.ErrorColumn = step.Text;
    e.ErrorCode = step.Symbol;
  }
}

// FOR name = start TO limit [STEP step]
int RunFor(TExecute& e, const TCode& c) {
  const double start = RunNum(e, c, c.Expr[0]);
  if (Fails(e, c, c.Expr[0])) return -1;
  const double limit = RunNum(e, c, c.Expr[1]);
  if (Fails(e, c, c.Expr[1])) return -1;
  double step = 1.0;
  if (c.Expr[2] >= 0) {
    step = RunNum(e, c, c.Expr[2]);
    if (Fails(e, c, c.Expr[2])) return -1;
  }
  StartLoop(e, NameOf(c), start, limit, step);
  return Result(e);
}

void CompileFor(TCompiler& k, TCode& c) {
  c.Run = RunFor;
  if (!k.Expect(tkIdent)) {
    c.Expr[0] = k.Fail(erIdentExpected, 1);
    return;
  }
  c.Name = k.Text(k.S.Token);
  if (!k.Expect('=')) {
    c.Expr[0] = k.Fail(erEqualExpected, 1);
    return;
  }
  c.Expr[0] = k.NumExpr();
  if (k.Failed) return;
  // The limit's reading has read the token after it: no read here meets the scanner's error first.
  if (!k.ReadWord("TO")) {
    c.Expr[1] = k.Fail(erToExpected, 1);
    return;
  }
  c.Expr[1] = k.NumExpr();
  if (!k.Failed && k.ReadWord("STEP")) c.Expr[2] = k.NumExpr();
}

// NEXT name
int RunNext(TExecute& e, const TCode& c) {
  uint16_t line = 0;
  uint16_t command = 0;
  const int step = e.VarStack->NextForSymbol(c.Symbol, c.Target, line, command);
  FinishNext(e, step, line, command);
  return Result(e);
}

void CompileNext(TCompiler& k, TCode& c) {
  if (!k.Expect(tkIdent)) {
    c.Run = RunFailed;
    c.Expr[0] = k.Fail(erIdentExpected, 1);
    return;
  }
  c.Name = k.Text(k.S.Token);
  c.Symbol = InternSymbol(skNumber, k.S.Token);
  c.Run = RunNext;
}

// The label of a jump: searched from the program's first command once for each version of the program.
[[gnu::noinline]] void FindLabel(const TProgram& prog, const TCode& c) {
  c.Found = false;
  const std::string& label = NameOf(c);
  for (size_t l = 0; l < prog.Lines.size() && !c.Found; ++l) {
    const std::vector<TCommand>& commands = prog.Lines[l].Commands;
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i].Code == cmLabel && commands[i].Text == label) {
        c.Found = true;
        c.Line = static_cast<uint16_t>(l);
        c.Command = static_cast<uint16_t>(i);
        break;
      }
    }
  }
  c.Generation = prog.Generation;
}

inline int Jump(TExecute& e, const TCode& c, uint16_t line, uint16_t command) {
  TProgram& prog = *e.Prog;
  if (c.Generation != prog.Generation) [[unlikely]] FindLabel(prog, c);
  if (!c.Found) [[unlikely]] {
    prog.LineIndex = line;
    prog.CommandIndex = command;
    SetError(e, erUnknownLabel, 1);
    return Result(e);
  }
  prog.LineIndex = c.Line;
  prog.CommandIndex = c.Command;
  return 0;
}

// GOTO label
int RunGoto(TExecute& e, const TCode& c) { return Jump(e, c, e.Prog->LineIndex, e.Prog->CommandIndex); }

// GOSUB label: the frame is pushed before the label is searched, and stays when it is not found.
int RunGosub(TExecute& e, const TCode& c) {
  const uint16_t line = e.Prog->LineIndex;
  const uint16_t command = e.Prog->CommandIndex;
  if (!e.VarStack->PushGosub(line, command)) {
    e.ErrorCode = e.VarStack->LastError;
    return Result(e);
  }
  return Jump(e, c, line, command);
}

// A jump that no line compiler has checked: its read of the label may have raised the scanner's error, and its
// label may be the context's Token, searched at every run.
template <bool Gosub>
int RunUncheckedJump(TExecute& e, const TCode& c) {
  const uint16_t line = e.Prog->LineIndex;
  const uint16_t command = e.Prog->CommandIndex;
  RaiseFirst(e, c);
  if (Gosub && !e.VarStack->PushGosub(line, command)) {
    e.ErrorCode = e.VarStack->LastError;
    return Result(e);
  }
  if (c.Name >= 0) {
    Jump(e, c, line, command);
    return Result(e);
  }
  TProgram& prog = *e.Prog;
  for (size_t l = 0; l < prog.Lines.size(); ++l) {
    const std::vector<TCommand>& commands = prog.Lines[l].Commands;
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i].Code == cmLabel && commands[i].Text == e.Token) {
        prog.LineIndex = static_cast<uint16_t>(l);
        prog.CommandIndex = static_cast<uint16_t>(i);
        return Result(e);
      }
    }
  }
  prog.LineIndex = line;
  prog.CommandIndex = command;
  SetError(e, erUnknownLabel, 1);
  return -1;
}

// The label is the Token after the read, whatever was read: without a token that sets it, the context's.
void CompileJump(TCompiler& k, TCode& c, bool gosub) {
  k.Read();
  if (k.Carried) c.Name = k.Text(k.S.Token);
  c.RaiseFirst = k.Take();
  if (c.RaiseFirst || c.Name < 0)
    c.Run = gosub ? RunUncheckedJump<true> : RunUncheckedJump<false>;
  else
    c.Run = gosub ? RunGosub : RunGoto;
}

// IF condition THEN ...
int RunIf(TExecute& e, const TCode& c) {
  const double condition = RunNum(e, c, c.Expr[0]);
  if (Fails(e, c, c.Expr[0])) return -1;
  BranchIf(e, condition);
  return Result(e);
}

// DIM name [( dim, dim, ... )]
template <bool Raise>
int RunDim(TExecute& e, const TCode& c) {
  const int32_t count = RunIndices(e, c);
  if (count < 0) return Result(e);
  if (Raise) RaiseFirst(e, c);
  const auto* sizes = count ? reinterpret_cast<const uint32_t*>(e.Indices.get()) : nullptr;
  const uint32_t n = static_cast<uint32_t>(count);
  const std::string& name = NameOf(c);
  const bool made = c.Kind == tkIdent ? e.VarStack->NewNumVar(name, n, sizes) : e.VarStack->NewStrVar(name, n, sizes);
  if (!made) e.ErrorCode = e.VarStack->LastError;
  if (e.ErrorCode == 0) e.Prog->NextCommand();
  return Result(e);
}

// A name and its optional index list between open and close: a token that is no name fails with notName, a
// missing close with its error at its column.
void CompileNamed(TCompiler& k, TCode& c, int32_t notName, int open, int close, int32_t closeError, int32_t column) {
  c.Kind = k.Read();
  if ((c.Kind != tkIdent && c.Kind != tkStrIdent) || k.Scanned) {
    c.Indices = {k.Fail(notName, 1)};
    return;
  }
  c.Name = k.Text(k.S.Token);
  c.Indices = k.OptionalIndices(open, close, closeError, column);
  c.RaiseFirst = k.Take();
}

void CompileDim(TCompiler& k, TCode& c) {
  CompileNamed(k, c, erGeneralError, '(', ')', erRParenMissing, 1);
  c.Run = c.RaiseFirst ? RunDim<true> : RunDim<false>;
}

// PRINT text, DISP text
int RunPrint(TExecute& e, const TCode& c) {
  const std::string text = RunStr(e, c, c.Expr[0]);
  if (Fails(e, c, c.Expr[0])) return -1;
  PrintLine(e, text);
  return Result(e);
}

int RunDisp(TExecute& e, const TCode& c) {
  const std::string text = RunStr(e, c, c.Expr[0]);
  if (Fails(e, c, c.Expr[0])) return -1;
  DispLine(e, text);
  return Result(e);
}

int RunArguments(TExecute& e, const TCode& c);

// The commands that read a list of their shape and act on it: by code from cmFirst, from the command list.
using TAct = void (*)(TExecute&, const TArguments&);
struct TArgumentCommand {
  TShape Shape;
  TAct Act;
};
template <auto Act>
constexpr TAct ActOf() {
  if constexpr (std::is_null_pointer_v<decltype(Act)>)
    return nullptr;
  else
    return Act;
}
constexpr TArgumentCommand ArgumentCommands[] = {
#define VARNEX_COMMAND_ARGUMENTS(name, code, words, rule, shape, handler, act) {shape, ActOf<act>()},
    VARNEX_COMMANDS(VARNEX_COMMAND_ARGUMENTS)
#undef VARNEX_COMMAND_ARGUMENTS
};

// "(" arguments ")" of a command, in the order of its shape: "(", then each argument with "," between, then ")".
// A list that fails ends with its error step, an argument of no kind.
void CompileArguments(TCompiler& k, TCode& c, std::string_view shape, TAct act) {
  c.Run = RunArguments;
  c.Act = act;
  if (!k.Expect('(')) {
    c.Arguments.push_back({k.Fail(erLParenExpected, 1), 0});
    return;
  }
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0 && !k.Expect(',')) {
      c.Arguments.push_back({k.Fail(erCommaExpected, 1), 0});
      return;
    }
    c.Arguments.push_back({shape[i] == 'N' ? k.NumExpr() : k.StrExpr(), shape[i]});
    if (k.Failed) return;
  }
  if (!k.Expect(')')) c.Arguments.push_back({k.Fail(erRParenMissing, 1), 0});
}

int RunArguments(TExecute& e, const TCode& c) {
  TArguments a;
  size_t texts = 0;
  size_t numbers = 0;
  for (const TKid& kid : c.Arguments) {
    if (kid.Op == 'S')
      a.Texts[texts++] = RunStr(e, c, kid.Node);
    else if (kid.Op == 'N')
      a.Numbers[numbers++] = RunNum(e, c, kid.Node);
    else
      RunNum(e, c, kid.Node);
    if (Fails(e, c, kid.Node)) return -1;
  }
  c.Act(e, a);
  return Result(e);
}

// MESSAGE text, DELAY milliseconds
int RunMessage(TExecute& e, const TCode& c) {
  const std::string text = RunStr(e, c, c.Expr[0]);
  if (!Fails(e, c, c.Expr[0])) ShowMessage(e, text);
  return Result(e);
}

int RunDelay(TExecute& e, const TCode& c) {
  const double milliseconds = RunNum(e, c, c.Expr[0]);
  if (!Fails(e, c, c.Expr[0])) StartDelay(e, milliseconds);
  return Result(e);
}

// The target of INPUT and GET: name [ "[" index-list "]" ]
void CompileTarget(TCompiler& k, TCode& c) { CompileNamed(k, c, erIdentExpected, '[', ']', erRBracketMissing, 0); }

bool RunTarget(TExecute& e, const TCode& c, TTarget& target) {
  const int32_t count = RunIndices(e, c);
  if (count < 0) return false;
  target.Kind = c.Kind;
  target.Name = NameOf(c);
  target.Count = count;
  return true;
}

int RunInput(TExecute& e, const TCode& c) {
  TTarget target;
  if (!RunTarget(e, c, target)) return Result(e);
  RaiseFirst(e, c);
  InputInto(e, target);
  return Result(e);
}

// GET prompt "," target
int RunGet(TExecute& e, const TCode& c) {
  const std::string prompt = RunStr(e, c, c.Expr[0]);
  if (Fails(e, c, c.Expr[0])) return -1;
  TTarget target;
  if (!RunTarget(e, c, target)) return Result(e);
  RaiseFirst(e, c);
  GetInto(e, prompt, target);
  return Result(e);
}

// END: the run ends here.
int RunEnd(TExecute&, const TCode&) { return 1; }

// A command whose handler reads no text runs its handler.
template <void (*Handler)(TExecute&)>
int RunHandler(TExecute& e, const TCode&) {
  Handler(e);
  return Result(e);
}

}  // namespace

namespace {

// A command's code; for a watch, with the Tokens of every stop.
std::shared_ptr<TCode> Compile(const TCommand& command, bool watch) {
  auto code = std::make_shared<TCode>();
  try {
    TCompiler k(*code, command.Text);
    if (watch) {
      code->Tokens = std::make_unique<TEndTokens>();
      k.Watch = true;
    }
    switch (command.Code) {
      case cmLet: CompileLet(k, *code); break;
      case cmFor: CompileFor(k, *code); break;
      case cmNext: CompileNext(k, *code); break;
      case cmGoto: CompileJump(k, *code, false); break;
      case cmGosub: CompileJump(k, *code, true); break;
      case cmIf:
        code->Run = RunIf;
        code->Expr[0] = k.NumExpr();
        break;
      case cmDim: CompileDim(k, *code); break;
      case cmPrint:
      case cmDisp:
        code->Run = command.Code == cmPrint ? RunPrint : RunDisp;
        code->Expr[0] = k.StrExpr();
        break;
      case cmReturn: code->Run = RunHandler<ExecReturn>; break;
      case cmMessage:
        code->Run = RunMessage;
        code->Expr[0] = k.StrExpr();
        break;
      case cmDelay:
        code->Run = RunDelay;
        code->Expr[0] = k.NumExpr();
        break;
      case cmInput:
        code->Run = RunInput;
        CompileTarget(k, *code);
        break;
      case cmGet:
        code->Run = RunGet;
        code->Expr[0] = k.StrExpr();
        if (k.Failed) break;
        if (!k.Expect(','))
          code->Indices = {k.Fail(erCommaExpected, 1)};
        else
          CompileTarget(k, *code);
        break;
      case cmNop:
      case cmLabel:
      case cmRem: code->Run = RunHandler<ExecNop>; break;
      case cmElse: code->Run = RunHandler<ExecElse>; break;
      case cmBeep: code->Run = RunHandler<ExecBeep>; break;
      case cmStop: code->Run = RunHandler<ExecStop>; break;
      case cmEnd:
        code->Run = RunEnd;
        break;
      default: {
        const uint32_t slot = static_cast<uint32_t>(command.Code - cmFirst);
        if (slot < std::size(ArgumentCommands) && ArgumentCommands[slot].Act) {
          CompileArguments(k, *code, ShapeLetters(ArgumentCommands[slot].Shape), ArgumentCommands[slot].Act);
          break;
        }
        // Only a program built without the line compiler can hold such a code.
        code->Run = RunFailed;
        code->Expr[0] = k.Fail(erGeneralError, 1);
        break;
      }
    }
    if (watch) code->Tokens->Final = {k.Carried, k.S.Token};
    k.Finish();
  } catch (const std::exception&) {
    return nullptr;
  }
  return code;
}

}  // namespace

std::shared_ptr<const TCode> CompileCommand(const TCommand& command) { return Compile(command, false); }

// The command is compiled again with the Tokens of its stops: only programs that tests build come here.
void LeaveToken(TVariables& v, const TCommand& command) {
  const std::shared_ptr<const TCode> code = Compile(command, true);
  if (!code) return;
  const TEndTokens& tokens = *code->Tokens;
  const TEndToken* left = &tokens.Final;
  const int32_t failed = v.Eval.FailedRoot;
  v.Eval.FailedRoot = -1;
  if (failed >= 0) {
    const int32_t stop = v.Eval.StopSet ? v.Eval.StopNode : failed;
    if (stop <= -2)
      left = &tokens.Forks[static_cast<size_t>(-2 - stop)].Token;
    else if (static_cast<size_t>(stop) < tokens.End.size())
      left = &tokens.End[static_cast<size_t>(stop)];
  }
  if (left->Set) v.Token = left->Token;
}

std::shared_ptr<const TCode> CompileExpression(const std::string& text, bool numeric) {
  auto code = std::make_shared<TCode>();
  try {
    TCompiler k(*code, text);
    code->Tokens = std::make_unique<TEndTokens>();
    k.Watch = true;
    code->Expr[0] = numeric ? k.NumExpr() : k.StrExpr();
    code->Tokens->Final = {k.Carried, k.S.Token};
    k.Finish();
  } catch (const std::exception&) {
    return nullptr;
  }
  return code;
}

namespace {

// The Token that the reading of the text leaves: that of the node where it stopped, of the whole expression
// failed at its end, or of the whole text read.
template <typename T>
T LeavingToken(TVariables& v, const TCode& code, T value) {
  const auto leave = [&](const TEndToken& token) {
    if (token.Set) v.Token = token.Token;
  };
  if (v.ErrorCode == 0) {
    leave(code.Tokens->Final);
    return value;
  }
  const int32_t stop = v.Eval.StopSet ? v.Eval.StopNode : code.Expr[0];
  if (stop <= -2) {
    leave(code.Tokens->Forks[static_cast<size_t>(-2 - stop)].Token);
    return value;
  }
  const size_t n = static_cast<size_t>(stop);
  if (n < code.Tokens->End.size()) leave(code.Tokens->End[n]);
  return value;
}

}  // namespace

double RunNumExpression(TVariables& v, const TCode& code) {
  const double x = RunNum(v, code, code.Expr[0]);
  Fails(v, code, code.Expr[0]);
  return LeavingToken(v, code, x);
}

std::string RunStrExpression(TVariables& v, const TCode& code) {
  std::string s = RunStr(v, code, code.Expr[0]);
  Fails(v, code, code.Expr[0]);
  return LeavingToken(v, code, std::move(s));
}
