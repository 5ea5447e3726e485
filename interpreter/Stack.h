// Stack: the one stack of variables, arrays, loop state and GOSUB return frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TstackKind : int32_t { skString = 2, skNumber = 3, skGosub = 4 };

constexpr uint32_t MaxNumElements = 10'000'000;
constexpr uint32_t MaxStrElements = 1'000'000;
constexpr size_t MaxGosubItems = 100'000;  // a frame is refused once the stack holds more items than this
constexpr uint16_t NoPosition = 0xFFFF;

// Frees numeric elements by the way they were obtained: the stack takes them from calloc (zero pages come
// lazily from the system), while an array handed over from std::make_unique<double[]> keeps delete[].
struct TNumbersDeleter {
  bool FromCalloc = false;
  TNumbersDeleter() = default;
  TNumbersDeleter(std::default_delete<double[]>) {}
  void operator()(double* p) const {
    if (FromCalloc)
      std::free(p);
    else
      delete[] p;
  }
};
using TNumbers = std::unique_ptr<double[], TNumbersDeleter>;

struct TstackItem {
  int32_t Kind = 0;
  uint32_t DimCount = 0;
  std::unique_ptr<uint32_t[]> Dims;       // DimCount sizes
  std::string Name;                       // upper case; string names end in '$'; empty for a frame
  TNumbers Numbers;                       // Kind 3: the elements
  std::unique_ptr<std::string[]> Strings; // Kind 2: the elements
  uint16_t CommandIndex = NoPosition;
  uint16_t LineIndex = NoPosition;
  double Step = 0;
  double Limit = 0;

  // Product of the dimensions (1 for a scalar).
  uint64_t ElementCount() const;
};

class Tstack {
 public:
  std::vector<std::unique_ptr<TstackItem>> Items;  // index 0 the oldest
  int32_t LastError = 0;
  bool FailNextAllocation = false;  // test hook: the next item the stack creates fails as out of memory

  size_t Count() const { return Items.size(); }

  bool NewNumVar(std::string_view name, uint32_t count, const uint32_t* dims);
  bool NewStrVar(std::string_view name, uint32_t count, const uint32_t* dims);
  bool SetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double value);
  bool SetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string_view value);
  bool GetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double& value);
  bool GetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string& value);
  static int32_t FlatIndex(uint32_t count, const int32_t* indices, const uint32_t* dims);
  bool PushGosub(uint16_t line, uint16_t command);
  bool PopGosub(uint16_t& line, uint16_t& command);
  // Has no failure result, except that when the loop variable has to be created and cannot be, it sets
  // LastError to erNotEnoughMemory and returns false (the body is skipped); check LastError after false.
  bool StartFor(std::string_view name, double start, double limit, double step, uint16_t line, uint16_t command);
  int NextFor(std::string_view name, uint16_t& line, uint16_t& command);
};

void ClearStack(Tstack& stack);
