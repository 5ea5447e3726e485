// The variable stack: creation limits, element access, frames, loops and the error codes.
#include "InterpreterPeers.h"
#include "Stack.h"
#include "Terms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stored in LastError before an operation, it separates an operation that leaves the field alone
// from one that sets it to 0.
constexpr int32_t Untouched = 0x7EADBEEF;  // a LastError that no stack operation produces

// Gives each test a fresh stack. The helpers take dimensions and indices as vectors and pass on
// their length, so an empty vector stands for a scalar, with a count of 0 and a data pointer that
// is not to be read.
class StackTest : public ::testing::Test {
 protected:
  Tstack s;

  bool DimNum(std::string_view name, std::vector<uint32_t> dims) {
    return s.NewNumVar(name, static_cast<uint32_t>(dims.size()), dims.data());
  }
  bool DimStr(std::string_view name, std::vector<uint32_t> dims) {
    return s.NewStrVar(name, static_cast<uint32_t>(dims.size()), dims.data());
  }
  bool GetNum(std::string_view name, std::vector<int32_t> idx, double& value) {
    return s.GetNumVar(name, static_cast<uint32_t>(idx.size()), idx.data(), value);
  }
  bool SetNum(std::string_view name, std::vector<int32_t> idx, double value) {
    return s.SetNumVar(name, static_cast<uint32_t>(idx.size()), idx.data(), value);
  }
  bool GetStr(std::string_view name, std::vector<int32_t> idx, std::string& value) {
    return s.GetStrVar(name, static_cast<uint32_t>(idx.size()), idx.data(), value);
  }
  bool SetStr(std::string_view name, std::vector<int32_t> idx, std::string_view value) {
    return s.SetStrVar(name, static_cast<uint32_t>(idx.size()), idx.data(), value);
  }
  // Returns -12345 when the read fails, so that a failure is not mistaken for a stored 0. Called
  // without indices on a missing name it creates that variable, which raises Count by one. Several
  // counts in these tests rely on this.
  double Num(std::string_view name, std::vector<int32_t> idx = {}) {
    double v = -12345;
    EXPECT_TRUE(GetNum(name, idx, v)) << name;
    return v;
  }
};

// ---- creation and its limits ----

struct DimCase {
  bool numeric;
  std::vector<uint32_t> dims;
  int32_t error;  // 0 = accepted
  // The product of the dimensions: 1 for a scalar, whose list is empty, and 0 as soon as one
  // dimension is 0.
  uint64_t elements;
};

// The limits are 10,000,000 numbers and 1,000,000 strings, both still accepted. The product must
// be exact: 65,536 * 65,536 would wrap to 0 in 32 bits and pass as an empty array. A zero
// dimension makes the product 0 wherever it stands, so a large partial product is no ground for
// refusal until the remaining dimensions have been looked at.
TEST_F(StackTest, ElementLimitsAreExactAndProductsNeverWrap) {
  const DimCase cases[] = {
      {true, {10'000'000}, 0, 10'000'000},
      {true, {10'000'001}, erArrayTooLarge, 0},
      {true, {2, 5'000'000}, 0, 10'000'000},
      {true, {1, 1, 10'000'001}, erArrayTooLarge, 0},
      {true, {100'000, 100'000}, erArrayTooLarge, 0},
      {true, {65'536, 65'536}, erArrayTooLarge, 0},  // 2^32: zero in 32-bit arithmetic
      {true, {65'536, 65'536, 65'536}, erArrayTooLarge, 0},
      {true, {0xFFFFFFFFu}, erArrayTooLarge, 0},     // DIM N(-1)
      {true, {0}, 0, 0},
      {true, {0, 0xFFFFFFFFu}, 0, 0},
      {true, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, 0, 0},   // the exact product is 0
      {true, {}, 0, 1},
      {false, {1'000'000}, 0, 1'000'000},
      {false, {1'000'001}, erArrayTooLarge, 0},
      {false, {1000, 1001}, erArrayTooLarge, 0},
      {false, {10'000'000}, erArrayTooLarge, 0},
      {false, {0, 0xFFFFFFFFu}, 0, 0},
      {false, {}, 0, 1},
  };
  for (const auto& c : cases) {
    // A new stack for each case, so that Count shows directly whether this one creation pushed an
    // item.
    Tstack t;
    t.LastError = Untouched;
    const bool ok = c.numeric ? t.NewNumVar("N", static_cast<uint32_t>(c.dims.size()), c.dims.data())
                              : t.NewStrVar("N$", static_cast<uint32_t>(c.dims.size()), c.dims.data());
    SCOPED_TRACE(::testing::Message() << (c.numeric ? "numeric" : "string") << " dims " << c.dims.size()
                                      << " first " << (c.dims.empty() ? 0 : c.dims[0]));
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(t.LastError, c.error);
      // A refused creation leaves no half-made item behind.
      EXPECT_EQ(t.Count(), 0u);
      continue;
    }
    ASSERT_TRUE(ok);
    // Creating a variable reports through LastError only when it fails. Success does not clear an
    // earlier code.
    EXPECT_EQ(t.LastError, Untouched);
    ASSERT_EQ(t.Count(), 1u);
    const TstackItem& item = *t.Items[0];
    EXPECT_EQ(item.Kind, c.numeric ? skNumber : skString);
    EXPECT_EQ(item.Name, c.numeric ? "N" : "N$");
    ASSERT_EQ(item.DimCount, c.dims.size());
    for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(item.Dims[i], c.dims[i]);
    EXPECT_EQ(item.ElementCount(), c.elements);
    // NoPosition marks an item that no FOR has set up. NextFor relies on it to refuse an ordinary
    // variable.
    EXPECT_EQ(item.LineIndex, NoPosition);
    EXPECT_EQ(item.CommandIndex, NoPosition);
    EXPECT_EQ(item.Step, 0);
    EXPECT_EQ(item.Limit, 0);
    // An item has storage for its own kind and none for the other. This holds for an array of 0
    // elements too: its pointer is not null although there is nothing to read.
    EXPECT_EQ(c.numeric, item.Numbers != nullptr);
    EXPECT_EQ(!c.numeric, item.Strings != nullptr);
  }
}

TEST_F(StackTest, LargestArraysStartEmptyAndReachTheirLastElement) {
  // With 10,000,000 elements the valid indices run from 0 to 9,999,999. The first, a middle and
  // the last one are read to see that the whole block starts at zero.
  ASSERT_TRUE(DimNum("N", {10'000'000}));
  EXPECT_EQ(Num("N", {0}), 0);
  EXPECT_EQ(Num("N", {9'999'999}), 0);
  EXPECT_EQ(s.Items[0]->Numbers[5'000'000], 0);
  ASSERT_TRUE(SetNum("N", {9'999'999}, 2.5));
  EXPECT_EQ(s.Items[0]->Numbers[9'999'999], 2.5);

  ASSERT_TRUE(DimStr("S$", {1'000'000}));
  // Starts non-empty, so that the empty text read below must have been written by GetStrVar.
  std::string v = "x";
  ASSERT_TRUE(GetStr("S$", {999'999}, v));
  EXPECT_EQ(v, "");
  ASSERT_TRUE(SetStr("S$", {999'999}, "last"));
  EXPECT_EQ(s.Items[1]->Strings[999'999], "last");
}

TEST_F(StackTest, DimTwiceHidesTheOlderArray) {
  ASSERT_TRUE(DimNum("A", {5}));
  ASSERT_TRUE(SetNum("A", {1}, 3));
  // A second DIM of the same name is no error and does not resize. It pushes another item, and
  // name lookups then find the newer one.
  ASSERT_TRUE(DimNum("A", {5}));
  ASSERT_EQ(s.Count(), 2u);
  EXPECT_EQ(Num("A", {1}), 0);
  ASSERT_TRUE(SetNum("A", {1}, 4));
  // Read from the item itself, since the name no longer reaches the older array. Its 3 must have
  // survived the assignment of 4.
  EXPECT_EQ(s.Items[0]->Numbers[1], 3);
  EXPECT_EQ(s.Items[1]->Numbers[1], 4);
}

// ---- element access ----

struct AccessCase {
  std::vector<int32_t> indices;
  // Expected from each of the four operations, reading and writing, numbers and texts. 0 means
  // success.
  int32_t error;
};

// Two kinds of mistake have two codes. An index outside 0 to 9 gives erIndexOutOfRange, while a
// wrong number of indices, none or two here, gives erArrayTooLarge.
TEST_F(StackTest, IndexChecksOnAOneDimensionalArray) {
  ASSERT_TRUE(DimNum("A", {10}));
  ASSERT_TRUE(DimStr("A$", {10}));
  const AccessCase cases[] = {
      {{0}, 0},
      {{9}, 0},
      {{10}, erIndexOutOfRange},
      {{-1}, erIndexOutOfRange},
      {{INT32_MIN}, erIndexOutOfRange},
      {{}, erArrayTooLarge},
      {{1, 2}, erArrayTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "indices " << c.indices.size() << " first "
                                      << (c.indices.empty() ? 0 : c.indices[0]));
    s.LastError = Untouched;
    // The outputs start with values that no case stores, so a failed read that wrote to them would
    // be noticed.
    double n = 77;
    std::string t = "keep";
    const bool okSetN = SetNum("A", c.indices, 5);
    // Copied after each call, because the next operation overwrites LastError.
    const int32_t errSetN = s.LastError;
    const bool okGetN = GetNum("A", c.indices, n);
    const int32_t errGetN = s.LastError;
    const bool okSetS = SetStr("A$", c.indices, "five");
    const int32_t errSetS = s.LastError;
    const bool okGetS = GetStr("A$", c.indices, t);
    const int32_t errGetS = s.LastError;
    if (c.error == 0) {
      EXPECT_TRUE(okSetN && okGetN && okSetS && okGetS);
      // The write comes before the read in each case, so a good index must give back the 5 just
      // stored.
      EXPECT_EQ(n, 5);
      EXPECT_EQ(t, "five");
      EXPECT_EQ(errGetS, 0);
    } else {
      EXPECT_FALSE(okSetN || okGetN || okSetS || okGetS);
      EXPECT_EQ(n, 77);
      EXPECT_EQ(t, "keep");
      EXPECT_EQ(errSetN, c.error);
      EXPECT_EQ(errGetN, c.error);
      EXPECT_EQ(errSetS, c.error);
      EXPECT_EQ(errGetS, c.error);
    }
    // A failed access with indices creates nothing, so the two arrays remain the only items.
    EXPECT_EQ(s.Count(), 2u);
  }
}

TEST_F(StackTest, EveryElementOfAFreshArrayIsZero) {
  ASSERT_TRUE(DimNum("A", {10}));
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(Num("A", {i}), 0) << i;
}

TEST_F(StackTest, ArrayWithoutElementsRejectsEveryIndexedAccess) {
  // With a dimension of 0 there is no valid index, so even 0 is out of range.
  ASSERT_TRUE(DimNum("N", {0}));
  ASSERT_TRUE(DimNum("M", {3, 0}));
  for (const std::vector<int32_t>& idx : {std::vector<int32_t>{0}, {1}, {-1}}) {
    double v = 0;
    EXPECT_FALSE(GetNum("N", idx, v));
    EXPECT_EQ(s.LastError, erIndexOutOfRange);
    EXPECT_FALSE(SetNum("N", idx, 1));
    EXPECT_EQ(s.LastError, erIndexOutOfRange);
  }
  // The first index is within its dimension of 3. The second has a dimension of 0 and fails, so
  // each index is held against its own dimension.
  EXPECT_FALSE(SetNum("M", {0, 0}, 1));
  EXPECT_EQ(s.LastError, erIndexOutOfRange);
  // No index at all is a wrong count, and it is reported as such even though the array has no
  // elements.
  EXPECT_FALSE(SetNum("N", {}, 1));
  EXPECT_EQ(s.LastError, erArrayTooLarge);
  EXPECT_EQ(s.Count(), 2u);
}

// Access with indices does not create a missing variable, whether it reads or writes. That is the
// difference from a scalar, which comes into being on first use.
TEST_F(StackTest, IndexedAccessToAMissingNameIsUndefinedArray) {
  double n = 1;
  std::string t = "keep";
  EXPECT_FALSE(GetNum("B", {3}, n));
  EXPECT_EQ(s.LastError, erUndefinedArray);
  EXPECT_FALSE(SetNum("B", {3}, 1));
  EXPECT_EQ(s.LastError, erUndefinedArray);
  EXPECT_FALSE(GetStr("B$", {3}, t));
  EXPECT_EQ(s.LastError, erUndefinedArray);
  EXPECT_FALSE(SetStr("B$", {3}, "x"));
  EXPECT_EQ(s.LastError, erUndefinedArray);
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t, "keep");
}

TEST_F(StackTest, UsingAMissingScalarCreatesIt) {
  // Reading a missing scalar pushes it with the value 0. The second read below finds that item, so
  // Count stays at 1.
  EXPECT_EQ(Num("B"), 0);
  ASSERT_EQ(s.Count(), 1u);
  EXPECT_EQ(s.Items[0]->Kind, skNumber);
  EXPECT_EQ(s.Items[0]->Name, "B");
  EXPECT_EQ(s.Items[0]->DimCount, 0u);
  EXPECT_EQ(Num("B"), 0);
  EXPECT_EQ(s.Count(), 1u);

  std::string t = "x";
  ASSERT_TRUE(GetStr("B$", {}, t));
  EXPECT_EQ(t, "");
  EXPECT_EQ(s.Count(), 2u);

  ASSERT_TRUE(SetNum("C", {}, 7));
  ASSERT_TRUE(SetStr("C$", {}, "seven"));
  // One item each for B, B$, C and C$: two were made by reading and two by assigning.
  EXPECT_EQ(s.Count(), 4u);
  EXPECT_EQ(Num("C"), 7);
  ASSERT_TRUE(GetStr("C$", {}, t));
  EXPECT_EQ(t, "seven");
}

TEST_F(StackTest, IndicesOnAScalarAreRejected) {
  ASSERT_TRUE(SetNum("X", {}, 1));
  // A scalar has 0 dimensions, so one index is a count mismatch, even index 0. The stored value
  // must stay 1.
  EXPECT_FALSE(SetNum("X", {0}, 2));
  EXPECT_EQ(s.LastError, erArrayTooLarge);
  EXPECT_EQ(Num("X"), 1);
}

// One position in an array: its dimensions, the indices and the offset they must give in the flat
// storage.
struct FlatCase {
  std::vector<uint32_t> dims;
  std::vector<int32_t> indices;
  int32_t flat;
};

// The last index moves fastest. For dimensions 2, 3, 4 and indices 1, 2, 3 the offset is 1 * 12 +
// 2 * 4 + 3 = 23, the last of the 24 elements.
TEST_F(StackTest, FlatIndexIsRowMajor) {
  const FlatCase cases[] = {
      {{3, 4}, {2, 1}, 9},
      {{3, 4}, {0, 0}, 0},
      {{3, 4}, {2, 3}, 11},
      {{3, 4}, {1, 0}, 4},
      {{2, 3, 4}, {1, 2, 3}, 23},
      {{10}, {7}, 7},
      {{}, {}, 0},
      {{5, 2'000'000}, {4, 1'999'999}, 9'999'999},
  };
  for (const auto& c : cases) {
    // The indices come before the dimensions in this call. Both are plain pointers, and their
    // element types differ in sign.
    EXPECT_EQ(Tstack::FlatIndex(static_cast<uint32_t>(c.dims.size()), c.indices.data(), c.dims.data()), c.flat);
    if (c.dims.empty()) continue;
    Tstack t;
    ASSERT_TRUE(t.NewNumVar("A", static_cast<uint32_t>(c.dims.size()), c.dims.data()));
    ASSERT_TRUE(t.SetNumVar("A", static_cast<uint32_t>(c.indices.size()), c.indices.data(), 42));
    // Reads the storage directly, so that SetNumVar is held to the same order as FlatIndex. A read
    // by name could share the same wrong order and hide it.
    EXPECT_EQ(t.Items[0]->Numbers[c.flat], 42) << c.flat;
  }
}

TEST_F(StackTest, TextsAreCopiedBothWays) {
  ASSERT_TRUE(DimStr("S$", {3}));
  std::string source = "abc";
  ASSERT_TRUE(SetStr("S$", {2}, source));
  // Changing the source after the assignment, and the result after the read, must not reach the
  // stored text. Either sharing would turn abc into something else.
  source[0] = 'z';
  std::string out;
  ASSERT_TRUE(GetStr("S$", {2}, out));
  out[1] = 'y';
  ASSERT_TRUE(GetStr("S$", {2}, out));
  EXPECT_EQ(out, "abc");
  // A stored text is replaced whole by one of a very different length.
  ASSERT_TRUE(SetStr("S$", {2}, std::string(1000, 'q')));
  ASSERT_TRUE(GetStr("S$", {2}, out));
  EXPECT_EQ(out, std::string(1000, 'q'));
}

TEST_F(StackTest, LookupNeedsTheExactNameAndKind) {
  ASSERT_TRUE(SetNum("A", {}, 1));
  EXPECT_EQ(Num("a"), 0);  // names are compared as given
  EXPECT_EQ(s.Count(), 2u);
  EXPECT_EQ(Num("AB"), 0);
  EXPECT_EQ(s.Count(), 3u);
  // A string item named like a numeric one is passed over by the numeric lookup.
  ASSERT_TRUE(s.NewStrVar("K", 0, nullptr));
  // The numeric read passes the string K by and creates a number K as the fifth item, at index 4.
  EXPECT_EQ(Num("K"), 0);
  EXPECT_EQ(s.Count(), 5u);
  EXPECT_EQ(s.Items[4]->Kind, skNumber);
  EXPECT_EQ(Num("A"), 1);
}

// ---- GOSUB frames ----

TEST_F(StackTest, SubroutineSeesAndChangesOlderVariables) {
  ASSERT_TRUE(SetNum("X", {}, 5));
  ASSERT_TRUE(DimStr("T$", {2}));
  // The frame goes onto the same stack as the variables. Variable lookups look past it, so the
  // subroutine works on the caller's items and nothing is copied.
  ASSERT_TRUE(s.PushGosub(3, 1));
  EXPECT_EQ(Num("X"), 5);
  ASSERT_TRUE(SetNum("X", {}, 6));
  ASSERT_TRUE(SetStr("T$", {1}, "in"));
  // X, T$ and the frame. The two assignments found existing items and pushed none.
  EXPECT_EQ(s.Count(), 3u);
  uint16_t line = 0, command = 0;
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(Num("X"), 6);
  std::string t;
  ASSERT_TRUE(GetStr("T$", {1}, t));
  EXPECT_EQ(t, "in");
}

TEST_F(StackTest, VariablesMadeInASubroutineGoAtReturn) {
  ASSERT_TRUE(SetNum("Y", {}, 2));
  ASSERT_TRUE(s.PushGosub(10, 2));
  ASSERT_TRUE(SetNum("X", {}, 1));
  ASSERT_TRUE(DimNum("Y", {4}));
  ASSERT_TRUE(s.PushGosub(20, 0));
  // The stack now holds Y, frame 10, X, the array Y, frame 20 and Z$: six items. The first return
  // cuts it to four and the second to one, because each removes the newest frame with everything
  // above it.
  ASSERT_TRUE(DimStr("Z$", {4}));
  uint16_t line = 0, command = 0;
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(line, 20);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(s.Count(), 4u);
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(line, 10);
  EXPECT_EQ(command, 2);
  ASSERT_EQ(s.Count(), 1u);
  // The subroutine's X is gone, so this read creates a new one. That is why Count is 2 at the end
  // of the test although one item was left after the returns.
  EXPECT_EQ(Num("X"), 0);
  EXPECT_EQ(Num("Y"), 2);
  s.LastError = Untouched;
  EXPECT_FALSE(s.PopGosub(line, command));
  EXPECT_EQ(s.LastError, erReturnWithoutGosub);
  // A failed return leaves the outputs as the last good one set them.
  EXPECT_EQ(line, 10);
  EXPECT_EQ(s.Count(), 2u);
}

TEST_F(StackTest, ReturnWithoutAFrameFails) {
  ASSERT_TRUE(SetNum("X", {}, 1));
  // Values that the call would have to overwrite, so that unchanged outputs can be recognised.
  uint16_t line = 7, command = 8;
  EXPECT_FALSE(s.PopGosub(line, command));
  EXPECT_EQ(s.LastError, erReturnWithoutGosub);
  EXPECT_EQ(line, 7);
  EXPECT_EQ(command, 8);
  EXPECT_EQ(s.Count(), 1u);
}

TEST_F(StackTest, FramesAreRefusedAboveOneHundredThousandItems) {
  // Each DIM pushes another V, even under the same name. Variables and frames count alike towards
  // the limit.
  for (int i = 0; i < 50'000; ++i) ASSERT_TRUE(DimNum("V", {}));
  for (int i = 0; i < 50'000; ++i) ASSERT_TRUE(s.PushGosub(1, 0));
  ASSERT_EQ(s.Count(), 100'000u);
  s.LastError = Untouched;
  // The size is tested before the push, and only a stack already above 100,000 items is refused.
  // At exactly 100,000 one more frame fits, which makes 100,001.
  ASSERT_TRUE(s.PushGosub(100, 3));  // the 100,001st item
  EXPECT_EQ(s.LastError, Untouched);
  ASSERT_EQ(s.Count(), 100'001u);
  EXPECT_FALSE(s.PushGosub(101, 4));
  EXPECT_EQ(s.LastError, erStackOverflow);
  EXPECT_EQ(s.Count(), 100'001u);
  uint16_t line = 0, command = 0;
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(line, 100);
  EXPECT_EQ(command, 3);
  // The return freed one place, so the limit depends on the current size and not on an earlier
  // refusal.
  EXPECT_TRUE(s.PushGosub(1, 0));
}

TEST_F(StackTest, FrameFieldsAreThoseOfANewItem) {
  ASSERT_TRUE(s.PushGosub(12, 34));
  const TstackItem& f = *s.Items[0];
  EXPECT_EQ(f.Kind, skGosub);
  EXPECT_EQ(f.LineIndex, 12);
  EXPECT_EQ(f.CommandIndex, 34);
  EXPECT_EQ(f.DimCount, 0u);
  // A frame has no name and no storage, so the fields of a variable must not be used on it.
  EXPECT_TRUE(f.Name.empty());
  EXPECT_EQ(f.Numbers, nullptr);
  EXPECT_EQ(f.Strings, nullptr);
}

// ---- FOR and NEXT ----

struct LoopCase {
  double start, limit, step;
  // The result of StartFor: whether the body is to run at all. It is false when the start already
  // lies beyond the limit in the direction of the step.
  bool runs;
  // 0 means go round again, 1 means the loop has finished. The list is empty where the body is
  // skipped.
  std::vector<int> nexts;  // NextFor results in order
  // Without a NEXT this is still the start value.
  double after;            // the loop value after the last NEXT
};

// The step is added first and compared afterwards, and reaching the limit still counts as inside.
// From 1 TO 3 the values 2 and 3 go on and 4 ends the loop, so the variable is left one step
// beyond. The step 0.25 is exact in binary, which allows 1.25 to be compared for equality.
TEST_F(StackTest, LoopsRunAndFinishByTheirStep) {
  const LoopCase cases[] = {
      {1, 3, 1, true, {0, 0, 1}, 4},
      {5, 1, 1, false, {}, 5},
      {5, 1, -1, true, {0, 0, 0, 0, 1}, 0},
      {1, 5, -1, false, {}, 1},
      {1, 1, 1, true, {1}, 2},
      {0, 1, 0.25, true, {0, 0, 0, 0, 1}, 1.25},
      {1, 0, 0, true, {0, 0, 0, 0, 0, 0}, 1},  // STEP 0 never finishes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " TO " << c.limit << " STEP " << c.step);
    Tstack t;
    t.LastError = Untouched;
    EXPECT_EQ(t.StartFor("I", c.start, c.limit, c.step, 4, 2), c.runs);
    ASSERT_EQ(t.Count(), 1u);
    const TstackItem& item = *t.Items[0];
    EXPECT_EQ(item.Numbers[0], c.start);  // the state is written even when the body is skipped
    EXPECT_EQ(item.Limit, c.limit);
    EXPECT_EQ(item.Step, c.step);
    EXPECT_EQ(item.LineIndex, 4);
    EXPECT_EQ(item.CommandIndex, 2);
    for (int expected : c.nexts) {
      // Zeroed for each NEXT, so that every call must deliver the loop's position, the finishing
      // one included.
      uint16_t line = 0, command = 0;
      EXPECT_EQ(t.NextFor("I", line, command), expected);
      EXPECT_EQ(line, 4);
      EXPECT_EQ(command, 2);
    }
    EXPECT_EQ(item.Numbers[0], c.after);
    EXPECT_EQ(t.LastError, Untouched);
    EXPECT_EQ(t.Count(), 1u);
  }
}

TEST_F(StackTest, LoopReusesTheVisibleVariable) {
  ASSERT_TRUE(SetNum("I", {}, 9));
  EXPECT_TRUE(s.StartFor("I", 1, 2, 1, 0, 0));
  EXPECT_EQ(s.Count(), 1u);
  EXPECT_EQ(Num("I"), 1);
  // An assignment keeps the loop state; the next NEXT steps from the assigned value.
  ASSERT_TRUE(SetNum("I", {}, 10));
  uint16_t line = 9, command = 9;
  // The assigned 10 is stepped to 11, which lies beyond the limit 2, so the loop ends.
  EXPECT_EQ(s.NextFor("I", line, command), 1);
  EXPECT_EQ(Num("I"), 11);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(command, 0);
  // After the loop a later NEXT steps it again.
  EXPECT_EQ(s.NextFor("I", line, command), 1);
  EXPECT_EQ(Num("I"), 12);
}

TEST_F(StackTest, LoopOnAnArrayUsesElementZero) {
  ASSERT_TRUE(DimNum("A", {3}));
  ASSERT_TRUE(SetNum("A", {1}, 8));
  // The loop counts in element 0 and keeps its limit, step and position in the array's own item.
  // A[1] is not touched and no scalar A appears.
  EXPECT_TRUE(s.StartFor("A", 1, 2, 1, 5, 6));
  EXPECT_EQ(s.Count(), 1u);
  uint16_t line = 0, command = 0;
  EXPECT_EQ(s.NextFor("A", line, command), 0);
  EXPECT_EQ(Num("A", {0}), 2);
  EXPECT_EQ(Num("A", {1}), 8);
}

TEST_F(StackTest, LoopOnAnArrayWithoutElementsIsNotFound) {
  ASSERT_TRUE(DimNum("I", {0}));
  uint16_t line = 1, command = 1;
  // An array with no element 0 has nowhere to keep the counter, so NEXT treats the name as absent.
  EXPECT_EQ(s.NextFor("I", line, command), -1);
  EXPECT_EQ(s.LastError, erNextWithoutFor);
  // FOR passes the empty array by as well and pushes a scalar I, which the NEXT below then finds.
  EXPECT_TRUE(s.StartFor("I", 1, 2, 1, 3, 0));
  ASSERT_EQ(s.Count(), 2u);
  EXPECT_EQ(s.Items[1]->DimCount, 0u);
  EXPECT_EQ(s.NextFor("I", line, command), 0);
}

TEST_F(StackTest, NextWithoutAMatchingForFails) {
  uint16_t line = 1, command = 1;
  s.LastError = Untouched;
  EXPECT_EQ(s.NextFor("J", line, command), -1);
  EXPECT_EQ(s.LastError, erNextWithoutFor);
  // NEXT does not create a missing variable, unlike a plain read of it.
  EXPECT_EQ(s.Count(), 0u);

  ASSERT_TRUE(SetNum("J", {}, 3));
  s.LastError = Untouched;
  EXPECT_EQ(s.NextFor("J", line, command), -1);
  EXPECT_EQ(s.LastError, erNextWithoutFor);
  // The item was found, so its position is copied out before the call fails: NoPosition tells NEXT
  // that no FOR owns this variable.
  EXPECT_EQ(line, NoPosition);
  EXPECT_EQ(command, NoPosition);
  EXPECT_EQ(Num("J"), 3);  // stepped by the step 0 of a variable that no FOR set up

  // A string variable is no loop variable.
  ASSERT_TRUE(SetStr("K$", {}, "x"));
  EXPECT_EQ(s.NextFor("K$", line, command), -1);
  EXPECT_EQ(s.LastError, erNextWithoutFor);
}

TEST_F(StackTest, LoopLookupStopsAtTheNewestFrame) {
  ASSERT_TRUE(SetNum("I", {}, 7));
  EXPECT_TRUE(s.StartFor("J", 1, 3, 1, 2, 0));
  // A frame is a wall for FOR and NEXT but not for ordinary variable access. The J begun below it
  // can still be read by name, yet NEXT must not step it.
  ASSERT_TRUE(s.PushGosub(8, 1));
  uint16_t line = 0, command = 0;
  EXPECT_EQ(s.NextFor("J", line, command), -1);  // the loop was begun outside the subroutine
  EXPECT_EQ(s.LastError, erNextWithoutFor);

  EXPECT_TRUE(s.StartFor("I", 1, 2, 1, 9, 0));
  ASSERT_EQ(s.Count(), 4u);
  EXPECT_EQ(Num("I"), 1);
  EXPECT_EQ(s.NextFor("I", line, command), 0);
  EXPECT_EQ(line, 9);
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(Num("I"), 7);
  // Still 1, so the NEXT refused inside the subroutine did not step J. With the frame gone the
  // loop goes on.
  EXPECT_EQ(Num("J"), 1);
  EXPECT_EQ(s.NextFor("J", line, command), 0);
  EXPECT_EQ(line, 2);
}

// ---- LastError ----

TEST_F(StackTest, AccessSuccessesClearLastErrorAndOtherSuccessesKeepIt) {
  ASSERT_TRUE(DimNum("A", {2}));
  // Creates S$ beforehand, so that the later operations on it are plain accesses to an existing
  // variable.
  ASSERT_TRUE(SetStr("S$", {}, ""));
  uint16_t line = 0, command = 0;
  double n = 0;
  std::string t;
  struct Op {
    const char* what;
    std::function<bool()> run;
    // Whether success sets LastError to 0. Reading and assigning variables do so. The other
    // operations leave an older code standing, so LastError says something about them only after a
    // failure.
    bool clears;
  };
  // The order matters, because all entries share one stack. The two NextFor entries need the loop
  // 1 TO 2 begun just before them: the first steps to 2 and goes on, the second to 3 and finishes.
  // PopGosub needs the frame pushed earlier, and ClearStack comes last as it removes everything.
  const Op ops[] = {
      {"SetNumVar", [&] { return SetNum("A", {1}, 1); }, true},
      {"GetNumVar", [&] { return GetNum("A", {1}, n); }, true},
      {"SetStrVar", [&] { return SetStr("S$", {}, "a"); }, true},
      {"GetStrVar", [&] { return GetStr("S$", {}, t); }, true},
      {"GetNumVar creating", [&] { return GetNum("NEW", {}, n); }, true},
      {"NewNumVar", [&] { return DimNum("B", {3}); }, false},
      {"NewStrVar", [&] { return DimStr("B$", {3}); }, false},
      {"PushGosub", [&] { return s.PushGosub(1, 1); }, false},
      {"StartFor running", [&] { return s.StartFor("I", 1, 2, 1, 0, 0); }, false},
      {"NextFor again", [&] { return s.NextFor("I", line, command) == 0; }, false},
      {"NextFor finished", [&] { return s.NextFor("I", line, command) == 1; }, false},
      {"StartFor skipping", [&] { return !s.StartFor("I", 5, 1, 1, 0, 0); }, false},
      {"PopGosub", [&] { return s.PopGosub(line, command); }, false},
      {"ClearStack", [&] { ClearStack(s); return s.Count() == 0; }, false},
  };
  for (const auto& op : ops) {
    s.LastError = Untouched;
    EXPECT_TRUE(op.run()) << op.what;
    EXPECT_EQ(s.LastError, op.clears ? 0 : Untouched) << op.what;
  }
}

// ---- running out of memory ----

TEST_F(StackTest, StorageThatCannotBeObtainedPushesNothing) {
  // The one item that must be left after every failed operation.
  ASSERT_TRUE(SetNum("X", {}, 1));
  double n = 5;
  std::string t = "keep";
  struct Op {
    const char* what;
    std::function<bool()> run;
  };
  // Each entry has to need new storage. The reads and assignments therefore name a missing B,
  // which stays missing because each attempt fails, so the same name serves four times across the
  // two kinds.
  const Op ops[] = {
      {"NewNumVar", [&] { return DimNum("A", {10}); }},
      {"NewStrVar", [&] { return DimStr("A$", {10}); }},
      {"GetNumVar", [&] { return GetNum("B", {}, n); }},
      {"SetNumVar", [&] { return SetNum("B", {}, 2); }},
      {"GetStrVar", [&] { return GetStr("B$", {}, t); }},
      {"SetStrVar", [&] { return SetStr("B$", {}, "x"); }},
      {"StartFor", [&] { return s.StartFor("I", 1, 2, 1, 0, 0); }},
      {"PushGosub", [&] { return s.PushGosub(1, 1); }},
  };
  for (const auto& op : ops) {
    // The peer returns a reference to the stack's own switch. It makes one allocation fail and is
    // then off again, so it is set anew for each operation.
    TstackTestPeer::FailNextAllocation(s) = true;
    s.LastError = Untouched;
    EXPECT_FALSE(op.run()) << op.what;
    EXPECT_EQ(s.LastError, erNotEnoughMemory) << op.what;
    EXPECT_EQ(s.Count(), 1u) << op.what;
    // The switch being off proves that the operation really asked for storage and failed there,
    // not at an earlier check.
    EXPECT_FALSE(TstackTestPeer::FailNextAllocation(s)) << op.what;
  }
  EXPECT_EQ(n, 5);
  EXPECT_EQ(t, "keep");
  // Only the next allocation fails: the same operations succeed afterwards.
  EXPECT_TRUE(DimNum("A", {10}));
  EXPECT_TRUE(GetNum("B", {}, n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(s.StartFor("I", 1, 2, 1, 0, 0));
  EXPECT_TRUE(s.PushGosub(1, 1));
  EXPECT_EQ(s.Count(), 5u);
}

TEST_F(StackTest, AccessToAnExistingVariableNeedsNoStorage) {
  ASSERT_TRUE(SetNum("X", {}, 1));
  TstackTestPeer::FailNextAllocation(s) = true;
  EXPECT_EQ(Num("X"), 1);
  // The switch is still on, so reading X did not try to allocate anything.
  EXPECT_TRUE(TstackTestPeer::FailNextAllocation(s));
}

// ---- clearing ----

TEST_F(StackTest, ClearStackEmptiesEverything) {
  ASSERT_TRUE(DimNum("A", {100}));
  ASSERT_TRUE(DimStr("S$", {100}));
  ASSERT_TRUE(SetStr("S$", {99}, std::string(100, 's')));
  ASSERT_TRUE(s.PushGosub(1, 2));
  ASSERT_TRUE(s.StartFor("I", 1, 2, 1, 0, 0));
  ClearStack(s);
  EXPECT_EQ(s.Count(), 0u);
  // The array is gone, so the name without indices creates a new scalar with the value 0. On the
  // old array the same call would have failed for want of an index.
  EXPECT_EQ(Num("A"), 0);
  uint16_t line = 0, command = 0;
  EXPECT_FALSE(s.PopGosub(line, command));
}

// ---- the newest variable of a name as items come and go ----

TEST_F(StackTest, RemovalUncoversTheVariableThatWasHidden) {
  ASSERT_TRUE(SetNum("X", {}, 1));
  ASSERT_TRUE(SetStr("X$", {}, "outer"));
  ASSERT_TRUE(s.PushGosub(1, 0));
  ASSERT_TRUE(DimNum("X", {}));
  ASSERT_TRUE(SetNum("X", {}, 2));
  ASSERT_TRUE(s.PushGosub(2, 0));
  // From here the stack grows to X, X$, frame 1, X, frame 2, the array X, X and X$. The steps that
  // follow take it down again piece by piece, and after each one the name must lead to the newest
  // X still there.
  ASSERT_TRUE(DimNum("X", {3}));
  ASSERT_TRUE(DimNum("X", {}));
  ASSERT_TRUE(SetNum("X", {}, 4));
  ASSERT_TRUE(DimStr("X$", {}));
  // The Watches window cuts its own items off the top.
  s.Items.resize(s.Count() - 2);
  EXPECT_EQ(Num("X", {1}), 0);  // the array is the newest X again
  // Takes the array as well, so frame 2 is on top and the return has nothing else to remove.
  s.Items.pop_back();
  std::string t;
  uint16_t line = 0, command = 0;
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(Num("X"), 2);
  ASSERT_TRUE(GetStr("X$", {}, t));
  EXPECT_EQ(t, "outer");
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(Num("X"), 1);
  EXPECT_EQ(s.Count(), 2u);
  // A name whose every item has gone is missing again, however often it was used.
  ASSERT_TRUE(s.PushGosub(3, 0));
  // A hundred items of one name go in a single return. The lookup must not keep a trace of any of
  // them.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(DimNum("Y", {2}));
  ASSERT_TRUE(s.PopGosub(line, command));
  double v = 0;
  EXPECT_FALSE(GetNum("Y", {1}, v));
  EXPECT_EQ(s.LastError, erUndefinedArray);
  ClearStack(s);
  // Asked again after clearing, when the stack holds no item at all.
  EXPECT_FALSE(GetNum("Y", {1}, v));
  EXPECT_EQ(Num("X"), 0);
  EXPECT_EQ(s.Count(), 1u);
}

TEST_F(StackTest, KindsOfOneNameAreKeptApart) {
  // Callers never give a string name without '$', but the kind alone must keep the two apart.
  ASSERT_TRUE(SetNum("K", {}, 1));
  ASSERT_TRUE(s.NewStrVar("K", 0, nullptr));
  ASSERT_TRUE(s.SetStrVar("K", 0, nullptr, "text"));
  EXPECT_EQ(Num("K"), 1);
  // A number K is pushed above the string K and removed again. The string must still be found, so
  // taking away one kind may not disturb the other kind's entry.
  ASSERT_TRUE(DimNum("K", {}));
  s.Items.pop_back();
  std::string t;
  ASSERT_TRUE(s.GetStrVar("K", 0, nullptr, t));
  EXPECT_EQ(t, "text");
  // Now the string K goes, and the number K from the start is untouched below it.
  s.Items.pop_back();
  EXPECT_EQ(Num("K"), 1);
  EXPECT_EQ(s.Count(), 1u);
  uint16_t line = 0, command = 0;
  ASSERT_TRUE(s.NewStrVar("I", 0, nullptr));
  EXPECT_EQ(s.NextFor("I", line, command), -1);  // a string item is no loop variable
  EXPECT_TRUE(s.StartFor("I", 1, 2, 1, 0, 0));
  EXPECT_EQ(s.Count(), 3u);
  EXPECT_EQ(s.NextFor("I", line, command), 0);
}

// NEXT may look no further down than the newest frame. That boundary has to move up with each push
// and down again on a return or a cut, and a loop set up in an outer call must come back with its
// own position.
TEST_F(StackTest, LoopBoundaryFollowsTheNewestFrame) {
  uint16_t line = 0, command = 0;
  EXPECT_TRUE(s.StartFor("I", 1, 9, 1, 1, 0));
  ASSERT_TRUE(s.PushGosub(2, 0));
  EXPECT_TRUE(s.StartFor("I", 1, 9, 1, 3, 0));  // a new I above the frame
  ASSERT_EQ(s.Count(), 3u);
  ASSERT_TRUE(s.PushGosub(4, 0));
  EXPECT_EQ(s.NextFor("I", line, command), -1);
  ASSERT_TRUE(DimNum("I", {}));  // an ordinary variable of the inner call: no loop of its own
  EXPECT_EQ(s.NextFor("I", line, command), -1);
  EXPECT_EQ(line, NoPosition);
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(s.NextFor("I", line, command), 0);
  EXPECT_EQ(line, 3);
  ASSERT_TRUE(s.PopGosub(line, command));
  EXPECT_EQ(s.NextFor("I", line, command), 0);
  EXPECT_EQ(line, 1);
  // A frame cut off by the Watches window moves the boundary down as well.
  ASSERT_TRUE(s.PushGosub(5, 0));
  EXPECT_EQ(s.NextFor("I", line, command), -1);
  s.Items.resize(1);
  EXPECT_EQ(s.NextFor("I", line, command), 0);
  // The outer loop started at 1 and was stepped by the two calls that reached it. The calls
  // refused behind a frame left it alone.
  EXPECT_EQ(Num("I"), 3);
}

TEST_F(StackTest, DeepRecursionKeepsEveryLevelsVariable) {
  // Each level has its own L hiding the one of the level below; the frames fill the stack to its limit.
  const size_t levels = MaxGosubItems / 2;
  for (size_t i = 0; i < levels; ++i) {
    // The line number repeats every 1000 levels, which keeps it within 16 bits and still tells
    // neighbouring levels apart.
    ASSERT_TRUE(s.PushGosub(static_cast<uint16_t>(i % 1000), 0));
    ASSERT_TRUE(DimNum("L", {}));
    ASSERT_TRUE(SetNum("L", {}, static_cast<double>(i)));
  }
  // Two items per level bring the stack exactly to the limit, where one more frame is still
  // accepted and the next is refused.
  ASSERT_TRUE(s.PushGosub(7, 7));
  EXPECT_FALSE(s.PushGosub(7, 8));
  EXPECT_EQ(s.LastError, erStackOverflow);
  // Counts down from the extra frame, which has no variable of its own, to level 0.
  for (size_t i = levels + 1; i-- > 0;) {
    uint16_t line = 0, command = 0;
    ASSERT_TRUE(s.PopGosub(line, command));
    if (i == levels) continue;
    ASSERT_EQ(line, i % 1000);
    // With level i gone, L is the variable of level i - 1. At level 0 there is none left, and
    // reading L would create one and spoil the final count of 0.
    if (i > 0) {
      ASSERT_EQ(Num("L"), static_cast<double>(i - 1)) << i;
    }
  }
  EXPECT_EQ(s.Count(), 0u);
}

TEST_F(StackTest, ThousandsOfNamesStayFoundWhileTheyGo) {
  // Enough names for the table to grow several times; they go again a frame at a time.
  const int names = 5000;
  for (int i = 0; i < names; ++i) {
    if (i % 7 == 0) {
      // A frame before every seventh name carries that name's number, so a return tells how many
      // names are left.
      ASSERT_TRUE(s.PushGosub(static_cast<uint16_t>(i), 0));
    }
    ASSERT_TRUE(SetNum("N" + std::to_string(i), {}, i));
  }
  int left = names;
  uint16_t line = 0, command = 0;
  while (s.PopGosub(line, command)) {
    left = line;
    // Below name number left there are left names and one frame for each multiple of 7, rounded
    // up. After the first return left is 4998, which gives 4998 + 714 = 5712 items.
    ASSERT_EQ(s.Count(), static_cast<size_t>(left + (left + 6) / 7)) << left;
    for (int i = 0; i < left; ++i) ASSERT_EQ(Num("N" + std::to_string(i)), i) << i << " of " << left;
    // Counted again after the reads, because a name the table had lost would have been created
    // anew as a scalar.
    ASSERT_EQ(s.Count(), static_cast<size_t>(left + (left + 6) / 7)) << left;
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(s.Count(), 0u);
}

TEST_F(StackTest, NameMovedByTheTableGrowingStaysFoundWhenItsNeighbourGoes) {
  // In a table of 16 slots, A and then B start at slot 15, so B wraps round to slot 0. Growing the table puts
  // them back in slot order: B at 15, its own first slot in 32, and A after it. Removing B must then move A
  // into B's slot, or A can no longer be found.
  const size_t first = TstackTestPeer::FirstSlotCount;
  // The slot where the search for a number of this name begins, in a table of the given size.
  auto slot = [](const std::string& name, size_t slots) { return TstackTestPeer::Hash(skNumber, name) % slots; };
  std::vector<std::string> pair, fillers;
  // Slots already spoken for: in the first table the last one and slot 0, for A and B, and in the
  // doubled table the two neighbours in which B and A end up.
  std::vector<size_t> used = {0, first - 1}, usedAfter = {first - 1, first};
  // Reports whether a slot is still free and claims it if so. The fillers thus each sit in their
  // own first slot and do not disturb the pair.
  auto fresh = [](std::vector<size_t>& taken, size_t s) {
    for (size_t t : taken)
      if (t == s) return false;
    taken.push_back(s);
    return true;
  };
  // Tries C0, C1 and so on until the pair and seven fillers are found, so the test does not depend
  // on particular names hashing in a particular way.
  for (int i = 0; pair.size() < 2 || fillers.size() < 7; ++i) {
    const std::string name = "C" + std::to_string(i);
    // A hash that leaves 31 - 16 = 15 in 32 slots also leaves 15 in 16 slots, so one test places
    // the name at slot 15 in both tables.
    if (slot(name, 2 * first) == first - 1) {
      if (pair.size() < 2) pair.push_back(name);
    } else if (fillers.size() < 7 && slot(name, first) != 0 && slot(name, first) != first - 1) {
      // Works on copies, so that a name which fits the first table but not the doubled one claims
      // no slot in either list.
      std::vector<size_t> u = used, a = usedAfter;
      if (fresh(u, slot(name, first)) && fresh(a, slot(name, 2 * first))) {
        used = u;
        usedAfter = a;
        fillers.push_back(name);
      }
    }
  }
  // Six fillers, then A, then B: eight names still fit the first table. The order decides that A
  // takes slot 15 and B is the one that wraps.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(SetNum(fillers[i], {}, i));
  ASSERT_TRUE(SetNum(pair[0], {}, 100));
  ASSERT_TRUE(SetNum(pair[1], {}, 200));
  ASSERT_EQ(TstackTestPeer::SlotCount(s.Items), first);
  // The ninth name makes the table double, which moves A and B to their new places.
  ASSERT_TRUE(SetNum(fillers[6], {}, 6));
  ASSERT_EQ(TstackTestPeer::SlotCount(s.Items), 2 * first);
  s.Items.resize(s.Count() - 2);  // the seventh filler and B
  EXPECT_EQ(Num(pair[0]), 100);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Num(fillers[i]), i);
  // Nine items less the two removed. If A had been lost, the read above would have pushed a new A
  // and made it eight.
  EXPECT_EQ(s.Count(), 7u);
}

// A stack that scans its items from the newest, as the lookups are defined: the table must agree with it
// after any sequence of operations.
class ScanningStack {
 public:
  // One item of the reference. It holds a single number or text, because the random test creates
  // scalars only. The default position is NoPosition, as on a fresh variable of the real stack.
  struct Item {
    Item(int32_t kind, std::string name, uint16_t line = NoPosition, uint16_t command = NoPosition)
        : Kind(kind), Name(std::move(name)), Line(line), Command(command) {}
    int32_t Kind;
    std::string Name;
    double Number = 0;
    std::string Text;
    uint16_t Line, Command;
    double Step = 0, Limit = 0;
  };
  std::vector<Item> Items;

  // The pointer leads into the vector and is valid only until Items next changes. The same goes
  // for the results of Scalar and Loop.
  Item* Variable(int32_t kind, const std::string& name) {
    for (size_t i = Items.size(); i-- > 0;)
      if (Items[i].Kind == kind && Items[i].Name == name) return &Items[i];
    return nullptr;
  }
  // Creates the variable when it is missing, as both reading and assigning a scalar do on the real
  // stack.
  Item& Scalar(int32_t kind, const std::string& name) {
    if (Item* item = Variable(kind, name)) return *item;
    Items.emplace_back(kind, name);
    return Items.back();
  }
  // Stops at the first frame it meets, unlike Variable, which searches the whole stack. Strings of
  // the same name are passed over.
  Item* Loop(const std::string& name) {
    for (size_t i = Items.size(); i-- > 0;) {
      if (Items[i].Kind == skGosub) return nullptr;
      if (Items[i].Kind == skNumber && Items[i].Name == name) return &Items[i];
    }
    return nullptr;
  }
  bool PopGosub(uint16_t& line, uint16_t& command) {
    for (size_t i = Items.size(); i-- > 0;) {
      if (Items[i].Kind != skGosub) continue;
      line = Items[i].Line;
      command = Items[i].Command;
      // Removes the frame together with everything above it. Without a frame nothing is removed
      // and the outputs keep their values.
      Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i), Items.end());
      return true;
    }
    return false;
  }
  bool StartFor(const std::string& name, double start, double limit, double step, uint16_t line) {
    Item* item = Loop(name);
    if (!item) item = &Items.emplace_back(skNumber, name);
    // The loop's state is written before the decision, so it is there even if the body is skipped.
    item->Number = start;
    item->Step = step;
    item->Limit = limit;
    item->Line = line;
    item->Command = 0;
    // A step of 0 meets neither condition, so such a loop starts whatever its limits.
    return !((step > 0 && start > limit) || (step < 0 && start < limit));
  }
  int NextFor(const std::string& name, uint16_t& line, uint16_t& command) {
    Item* item = Loop(name);
    if (!item) return -1;
    // Stepped before the position is checked. A variable without a FOR has Step 0, so the addition
    // leaves it as it was and the call then fails.
    item->Number += item->Step;
    line = item->Line;
    command = item->Command;
    if (line == NoPosition && command == NoPosition) return -1;
    if ((item->Step > 0 && item->Number > item->Limit) || (item->Step < 0 && item->Number < item->Limit)) return 1;
    return 0;
  }
};

TEST_F(StackTest, LookupsAgreeWithAScanFromTheNewestItem) {
  // Many names live at once, so that the table grows and its entries come and go in every order.
  std::vector<std::string> numbers = {"I", "J", "K", "FREQUENCY", "FREQUENCY2", "A_RATHER_LONG_NAME_1"};
  std::vector<std::string> strings = {"K", "S$", "NAME$", "A_RATHER_LONG_NAME_1$"};
  for (int i = 0; i < 60; ++i) numbers.push_back("V" + std::to_string(i));
  for (int i = 0; i < 30; ++i) strings.push_back("T" + std::to_string(i) + "$");
  // A fixed seed, with the generator's numbers taken by remainder and not through a distribution,
  // gives the same sequence on every run. The operation number in a failure message therefore
  // leads back to the same place.
  std::mt19937 random(20270101);
  auto pick = [&](const std::vector<std::string>& names) { return names[random() % names.size()]; };
  ScanningStack ref;
  for (int op = 0; op < 40'000; ++op) {
    // Picks the operation by percentage: about 22 in 100 push a variable outright, 9 push a frame,
    // 8 return, and 2 or 3 cut the stack back or clear it.
    const unsigned what = random() % 100;
    const double value = random() % 1000;
    const auto line = static_cast<uint16_t>(random() % 500);
    // Names the operation for the message of the comparison at the end of the round.
    std::string did;
    if (what < 15) {
      const std::string name = pick(numbers);
      did = "NewNumVar " + name;
      ASSERT_TRUE(s.NewNumVar(name, 0, nullptr));
      ref.Items.emplace_back(skNumber, name);
    } else if (what < 22) {
      const std::string name = pick(strings);
      did = "NewStrVar " + name;
      ASSERT_TRUE(s.NewStrVar(name, 0, nullptr));
      ref.Items.emplace_back(skString, name);
    } else if (what < 37) {
      const std::string name = pick(numbers);
      did = "SetNumVar " + name;
      ASSERT_TRUE(s.SetNumVar(name, 0, nullptr, value));
      // Scalar adds the item to the reference if the name is missing, just as SetNumVar did on the
      // stack, so the two stay the same length.
      ref.Scalar(skNumber, name).Number = value;
    } else if (what < 45) {
      const std::string name = pick(strings);
      did = "SetStrVar " + name;
      ASSERT_TRUE(s.SetStrVar(name, 0, nullptr, std::to_string(value)));
      ref.Scalar(skString, name).Text = std::to_string(value);
    } else if (what < 60) {
      const std::string name = pick(numbers);
      did = "GetNumVar " + name;
      double got = -1;
      ASSERT_TRUE(s.GetNumVar(name, 0, nullptr, got));
      // A read may also create the variable, so both sides are read and not merely compared.
      ASSERT_EQ(got, ref.Scalar(skNumber, name).Number) << did << " at " << op;
    } else if (what < 65) {
      const std::string name = pick(strings);
      did = "GetStrVar " + name;
      std::string got = "-";
      ASSERT_TRUE(s.GetStrVar(name, 0, nullptr, got));
      ASSERT_EQ(got, ref.Scalar(skString, name).Text) << did << " at " << op;
    } else if (what < 74) {
      did = "PushGosub";
      ASSERT_TRUE(s.PushGosub(line, 1));
      ref.Items.emplace_back(skGosub, "", line, 1);
    } else if (what < 82) {
      did = "PopGosub";
      // Both pairs start alike, so the comparison also holds when no frame exists and neither side
      // writes them.
      uint16_t l1 = 0, c1 = 0, l2 = 0, c2 = 0;
      ASSERT_EQ(s.PopGosub(l1, c1), ref.PopGosub(l2, c2)) << did << " at " << op;
      ASSERT_EQ(l1, l2);
      ASSERT_EQ(c1, c2);
    } else if (what < 88) {
      const std::string name = pick(numbers);
      did = "StartFor " + name;
      const double limit = random() % 1000;
      ASSERT_EQ(s.StartFor(name, value, limit, 1, line, 0), ref.StartFor(name, value, limit, 1, line)) << did;
    } else if (what < 97) {
      const std::string name = pick(numbers);
      did = "NextFor " + name;
      // Equal starting values again, for the case where no loop is found and the outputs stay as
      // they were.
      uint16_t l1 = 1, c1 = 1, l2 = 1, c2 = 1;
      ASSERT_EQ(s.NextFor(name, l1, c1), ref.NextFor(name, l2, c2)) << did << " at " << op;
      ASSERT_EQ(l1, l2);
      ASSERT_EQ(c1, c2);
    } else if (what < 99) {
      // Cuts off at most a quarter of the items from the top. With 40 items the remainder is taken
      // by 11, so between 0 and 10 of them go.
      const size_t keep = ref.Items.empty() ? 0 : ref.Items.size() - random() % (ref.Items.size() / 4 + 1);
      did = "resize " + std::to_string(keep);
      s.Items.resize(keep);
      ref.Items.erase(ref.Items.begin() + static_cast<std::ptrdiff_t>(keep), ref.Items.end());
    } else if (random() % 4 == 0) {
      // Reached about once in 400 operations, so that the stack has time to grow in between.
      did = "ClearStack";
      ClearStack(s);
      ref.Items.clear();
    }
    // The Stack window's view: every item, oldest first.
    ASSERT_EQ(s.Count(), ref.Items.size()) << did << " at " << op;
    // Compares each item and not just the one touched, so a change to a wrong item is caught in
    // the round that made it.
    for (size_t i = 0; i < ref.Items.size(); ++i) {
      const TstackItem& got = *s.Items[i];
      const ScanningStack::Item& want = ref.Items[i];
      // Element 0 exists on every variable here, as none of them was given dimensions.
      ASSERT_TRUE(got.Kind == want.Kind && got.Name == want.Name && got.LineIndex == want.Line &&
                  got.CommandIndex == want.Command && got.Step == want.Step && got.Limit == want.Limit &&
                  (got.Kind != skNumber || got.Numbers[0] == want.Number) &&
                  (got.Kind != skString || got.Strings[0] == want.Text))
          << "item " << i << " after " << did << " at " << op;
    }
  }
}

TEST(StackItem, NumbersAcceptAnArrayFromMakeUnique) {
  TstackItem item;
  // make_unique sets the elements to zero, which is why element 0 can be compared with 0 without
  // having been written.
  item.Numbers = std::make_unique<double[]>(3);
  item.Numbers[2] = 1.5;
  EXPECT_EQ(item.Numbers[2], 1.5);
  EXPECT_EQ(item.Numbers[0], 0);
}

}  // namespace

namespace {

// ---- lookups by symbol ----

// A symbol finds the variable that its name finds after every kind of change to the stack, also when the stack
// ends with as many items as before, and NEXT by symbol steps the loop that NEXT by name steps.
TEST_F(StackTest, ASymbolFollowsEveryChange) {
  // One way of altering the stack between two NEXTs, with a text that names it in a failure
  // message.
  struct Change {
    const char* what;
    std::function<void()> run;
  };
  // Each change starts from a stack that holds just the loop X. The pair of push and pop ends with
  // as many items as it began with, so a remembered place cannot be judged still good by the item
  // count alone.
  const Change changes[] = {
      {"a DIM hides it", [&] { ASSERT_TRUE(DimNum("X", {})); }},
      {"an array hides it", [&] { ASSERT_TRUE(DimNum("X", {3})); }},
      {"pushed and popped", [&] { ASSERT_TRUE(DimNum("X", {})); s.Items.pop_back(); }},
      {"a frame and RETURN", [&] {
         uint16_t line, command;
         ASSERT_TRUE(s.PushGosub(1, 2));
         ASSERT_TRUE(DimNum("X", {}));
         ASSERT_TRUE(s.PopGosub(line, command));
       }},
      {"a frame hides the loop", [&] { ASSERT_TRUE(s.PushGosub(1, 2)); }},
      {"a frame over a frame", [&] {
         // The second frame lies directly on the first, so the boundary for NEXT moves although no
         // variable was added.
         ASSERT_TRUE(s.PushGosub(1, 2));
         ASSERT_TRUE(s.PushGosub(5, 6));
       }},
      {"a frame with nothing above it returned from", [&] {
         uint16_t line, command;
         ASSERT_TRUE(s.PushGosub(1, 2));
         ASSERT_TRUE(s.PopGosub(line, command));
       }},
      {"removed", [&] { s.Items.resize(0); }},
      {"cleared", [&] { ClearStack(s); }},
      {"another name", [&] { ASSERT_TRUE(SetNum("Y", {}, 1)); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ClearStack(s);
    ASSERT_TRUE(s.StartFor("X", 1, 10, 1, 3, 4));
    // The symbol stands for the name X together with the kind, so a string of that name would have
    // its own.
    const int32_t symbol = InternSymbol(skNumber, "X");
    uint16_t line = 0, command = 0;
    // One sight for both steps: what the first found must not outlive the change.
    TstackSight sight;
    // Steps X from 1 to 2 and lets the sight take note of what was found.
    ASSERT_EQ(s.NextForSymbol(symbol, sight, line, command), 0);
    change.run();
    // The symbol's newest variable is the name's.
    EXPECT_EQ(s.Items.NewestSymbol(symbol), s.Items.Newest(skNumber, "X"));
    // NEXT by the symbol, then by the name: the same loop, or none for both.
    const int step = s.NextForSymbol(symbol, sight, line, command);
    // Separate outputs for the lookup by name, which uses no sight and so serves as the reference.
    uint16_t freshLine = 0, freshCommand = 0;
    const int fresh = s.NextFor("X", freshLine, freshCommand);
    // Only failure is compared, since the second call steps the loop once more. X goes from 2 to 3
    // and then 4, still within the limit of 10.
    EXPECT_EQ(step == -1, fresh == -1);
    if (step != -1 && fresh != -1) {
      // Joins line and command into one number, so the loop begun at 3 and 4 gives 304 on both
      // sides.
      EXPECT_EQ(line * 100 + command, freshLine * 100 + freshCommand);
    }
  }
}

}  // namespace
