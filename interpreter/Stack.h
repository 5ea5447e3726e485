// Stack: the one stack of variables, arrays, loop state and GOSUB return frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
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
  int32_t Symbol = -1;                    // of the kind and name (InternSymbol), set when it is pushed
  uint16_t CommandIndex = NoPosition;
  uint16_t LineIndex = NoPosition;
  double Step = 0;
  double Limit = 0;

  // Product of the dimensions (1 for a scalar).
  uint64_t ElementCount() const;
  // Whether FOR has given the variable a loop position.
  bool HasLoop() const { return LineIndex != NoPosition || CommandIndex != NoPosition; }
  // NEXT's step of a loop variable: the value goes on by Step, line and command are the loop's position; 1
  // when the value has passed the limit, else 0.
  int StepLoop(uint16_t& line, uint16_t& command) {
    const double value = Numbers[0] + Step;
    Numbers[0] = value;
    line = LineIndex;
    command = CommandIndex;
    return (Step > 0 && value > Limit) || (Step < 0 && value < Limit) ? 1 : 0;
  }
};

// What a lookup of a symbol's newest variable found: the item and its position, while the stack's generation
// stays the one it had then.
struct TstackSight {
  uint64_t Generation = 0;
  TstackItem* Item = nullptr;
  size_t Position = 0;
};

// The stack's items, index 0 the oldest, read like a vector. Items come and go only at the newest end, so
// alongside them it keeps, for each name, the position of its newest variable of each kind (every variable
// linking the older one of its name and kind that it hides, which takes its place again when it is removed)
// and the positions of the GOSUB frames: finding a variable or the newest frame costs the same however many
// items there are. The Kind and Name of an item must not change while it is held.
class TstackItems {
 public:
  using TItems = std::vector<std::unique_ptr<TstackItem>>;
  static constexpr size_t None = SIZE_MAX;

  size_t size() const { return FItems.size(); }
  bool empty() const { return FItems.empty(); }
  const std::unique_ptr<TstackItem>& operator[](size_t i) const { return FItems[i]; }
  const std::unique_ptr<TstackItem>& back() const { return FItems.back(); }
  TItems::const_iterator begin() const { return FItems.begin(); }
  TItems::const_iterator end() const { return FItems.end(); }

  // Adds the newest item; may throw std::bad_alloc, and then holds what it held before.
  void push_back(std::unique_ptr<TstackItem> item);
  void pop_back();
  // A GOSUB frame to push: the one last removed, kept for the next, or a new one (which may throw).
  std::unique_ptr<TstackItem> TakeFrame() {
    if (FSpareFrame) return std::move(FSpareFrame);
    return std::make_unique<TstackItem>();
  }
  // Removes the newest items until count are left; never adds any.
  void resize(size_t count);
  void clear();

  // Position of the newest variable of that kind (skString or skNumber) and name, or None.
  size_t Newest(int32_t kind, std::string_view name) const;
  // Position of the newest variable of a symbol (InternSymbol), or None: compiled code finds its variables so.
  size_t NewestSymbol(int32_t symbol) const {
    return static_cast<size_t>(symbol) < FBySymbol.size() ? FBySymbol[static_cast<size_t>(symbol)] : None;
  }
  // The newest variable of a symbol, or nullptr, looked up only when the generation has changed since the last
  // lookup through the same generation and item.
  TstackItem* Sighted(int32_t symbol, uint64_t& generation, TstackItem*& item) const {
    if (generation != FGeneration) {
      const size_t position = NewestSymbol(symbol);
      item = position == None ? nullptr : FItems[position].get();
      generation = FGeneration;
    }
    return item;
  }
  // Position of the newest GOSUB frame, or None.
  size_t NewestFrame() const { return FFrames.empty() ? None : FFrames.back(); }
  // Changes with every variable added or removed, to a value that no stack has had before: what a lookup of a
  // variable found stays what it would find again while the generation stays the same. A GOSUB frame hides no
  // variable, so frames come and go without changing it; whatever depends on frames reads NewestFrame.
  uint64_t Generation() const { return FGeneration; }
  // A GOSUB frame as the newest item (TakeFrame's, or a new one); may throw std::bad_alloc, and then holds what it
  // held before.
  void PushFrame(uint16_t line, uint16_t command) {
    if (FFailNextPush) [[unlikely]] {
      FFailNextPush = false;
      throw std::bad_alloc();
    }
    std::unique_ptr<TstackItem> frame = TakeFrame();
    frame->Kind = skGosub;
    frame->LineIndex = line;
    frame->CommandIndex = command;
    ReserveOne();
    FFrames.push_back(FItems.size());
    FItems.push_back(std::move(frame));
    FHidden.push_back(None);
  }
  // Removes the newest item, which is a frame, and keeps it for the next PushFrame.
  void PopFrame() {
    FFrames.pop_back();
    FHidden.pop_back();
    if (!FSpareFrame) FSpareFrame = std::move(FItems.back());
    FItems.pop_back();
  }

 private:
  friend struct TstackTestPeer;  // tests: the table's layout, and a failing allocation

  // A name's first slot is its hash modulo the slot count, which starts at FirstSlotCount and doubles whenever
  // more than half the slots would be used.
  static constexpr size_t FirstSlotCount = 16;
  static size_t Hash(int32_t kind, std::string_view name);

  // One slot of the table from (kind, name) to the newest variable; open addressing with linear probing.
  struct TSlot {
    size_t Hash = 0;
    size_t Position = None;  // None: an empty slot
  };

  // The slot that holds the kind and name, or the empty slot where it would go.
  size_t FindSlot(int32_t kind, std::string_view name, size_t hash) const;
  void RemoveSlot(size_t slot);
  void Rehash(size_t capacity);

  TItems FItems;
  std::vector<size_t> FHidden;  // for each item: the position of the variable it hides, or None
  std::vector<TSlot> FSlots;    // a power of two in size, at most half of them used
  size_t FUsed = 0;
  std::vector<size_t> FFrames;  // oldest first
  std::vector<size_t> FBySymbol;  // by symbol: the position of its newest variable, or None
  std::unique_ptr<TstackItem> FSpareFrame;  // the frame last removed, for the next GOSUB
  uint64_t FGeneration = NewGeneration();
  bool FFailNextPush = false;  // the next push_back throws std::bad_alloc

  static uint64_t NewGeneration();
  void Changed();
  // Room for one more item in FItems and FHidden; may throw std::bad_alloc.
  [[gnu::always_inline]] void ReserveOne() {
    if (FItems.size() == FItems.capacity()) [[unlikely]] FItems.reserve(FItems.empty() ? 16 : 2 * FItems.size());
    if (FHidden.size() == FHidden.capacity()) [[unlikely]] FHidden.reserve(FItems.capacity());
  }
};

// The number of a variable's kind (skNumber or skString) and name, the same for the whole process: compiled
// code keeps it, so that finding a variable costs no hashing.
int32_t InternSymbol(int32_t kind, std::string_view name);

class Tstack {
 public:
  TstackItems Items;
  int32_t LastError = 0;

  size_t Count() const { return Items.size(); }

  bool NewNumVar(std::string_view name, uint32_t count, const uint32_t* dims);
  bool NewStrVar(std::string_view name, uint32_t count, const uint32_t* dims);
  bool SetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double value);
  bool SetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string_view value);
  bool GetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double& value);
  bool GetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string& value);
  static int32_t FlatIndex(uint32_t count, const int32_t* indices, const uint32_t* dims);
  // A GOSUB frame and its removal, inline: every GOSUB and RETURN runs them.
  bool PushGosub(uint16_t line, uint16_t command) {
    if (Items.size() > MaxGosubItems) [[unlikely]] return Refused(rfTooDeep);
    try {
      Items.PushFrame(line, command);
    } catch (const std::bad_alloc&) {
      return Refused(rfNoMemory);
    }
    return true;
  }
  bool PopGosub(uint16_t& line, uint16_t& command) {
    const size_t frame = Items.NewestFrame();
    if (frame == TstackItems::None) [[unlikely]] return Refused(rfNoFrame);
    line = Items[frame]->LineIndex;
    command = Items[frame]->CommandIndex;
    // The frame is mostly the newest item: nothing above it to drop.
    if (frame + 1 == Items.size())
      Items.PopFrame();
    else
      Items.resize(frame);
    return true;
  }
  // Has no failure result, except that when the loop variable has to be created and cannot be, it sets
  // LastError to erNotEnoughMemory and returns false (the body is skipped); check LastError after false.
  bool StartFor(std::string_view name, double start, double limit, double step, uint16_t line, uint16_t command);
  int NextFor(std::string_view name, uint16_t& line, uint16_t& command);
  // NextFor of the loop variable of a symbol (InternSymbol of skNumber and its name), found through a sight of
  // it. A scalar loop variable with no frame above it steps inline.
  int NextForSymbol(int32_t symbol, TstackSight& sight, uint16_t& line, uint16_t& command) {
    if (sight.Generation != Items.Generation()) {
      const size_t position = Items.NewestSymbol(symbol);
      if (position == TstackItems::None) return StepSymbol(symbol, line, command);
      TstackItem* item = Items[position].get();
      // Only a scalar with a loop is kept: neither changes while the generation stays.
      if (item->DimCount != 0 || !item->HasLoop()) return StepSymbol(symbol, line, command);
      sight = {Items.Generation(), item, position};
    }
    const size_t frame = Items.NewestFrame();
    if (frame != TstackItems::None && frame > sight.Position) return StepSymbol(symbol, line, command);
    return sight.Item->StepLoop(line, command);
  }

 private:
  int StepSymbol(int32_t symbol, uint16_t& line, uint16_t& command);
  // Why PushGosub or PopGosub refuses: LastError is set to its error, and the result is false.
  enum TRefusal { rfTooDeep, rfNoMemory, rfNoFrame };
  [[gnu::noinline]] bool Refused(TRefusal refusal);
};

void ClearStack(Tstack& stack);
