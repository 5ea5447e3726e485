// Stack: variables, arrays, loop state and GOSUB frames; a name finds its newest variable of the kind.
#include "Stack.h"

#include "Terms.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

bool IsVariable(int32_t kind) { return kind == skNumber || kind == skString; }

uint64_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

// A hash of the kind and the name. A name of up to eight characters (most are) is read in one or two loads
// that may overlap; the length is part of the hash, so overlapping reads still tell every name apart.
size_t TstackItems::Hash(int32_t kind, std::string_view name) {
  constexpr uint64_t multiplier = 0x9e3779b97f4a7c15u;
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t h = (static_cast<uint64_t>(kind) << 32) ^ n;
  uint64_t last = 0;
  if (n > 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      h = (h ^ Load64(p + i)) * multiplier;
      h ^= h >> 29;
    }
    last = Load64(p + n - 8);
  } else if (n >= 4) {
    last = Load32(p) | Load32(p + n - 4) << 32;
  } else if (n > 0) {
    last = static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  h = (h ^ last) * multiplier;
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93u;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

size_t TstackItems::FindSlot(int32_t kind, std::string_view name, size_t hash) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = FSlots[i];
    if (slot.Position == None) return i;
    if (slot.Hash != hash) continue;
    const TstackItem& item = *FItems[slot.Position];
    if (item.Kind == kind && item.Name == name) return i;
  }
}

// Empties the slot and moves later slots of its run back, so that every key stays reachable from its home.
void TstackItems::RemoveSlot(size_t slot) {
  const size_t mask = FSlots.size() - 1;
  size_t hole = slot;
  for (size_t i = (hole + 1) & mask; FSlots[i].Position != None; i = (i + 1) & mask) {
    const size_t home = FSlots[i].Hash & mask;
    // The slot may fill the hole unless its home lies cyclically in (hole, i].
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      FSlots[hole] = FSlots[i];
      hole = i;
    }
  }
  FSlots[hole] = TSlot{};
  --FUsed;
}

void TstackItems::Rehash(size_t capacity) {
  std::vector<TSlot> slots(capacity);
  const size_t mask = capacity - 1;
  for (const TSlot& slot : FSlots) {
    if (slot.Position == None) continue;
    size_t i = slot.Hash & mask;
    while (slots[i].Position != None) i = (i + 1) & mask;
    slots[i] = slot;
  }
  FSlots.swap(slots);
}

// Each stack counts its changes in a block of 2^32 generations of its own, taken from one counter of the process,
// so that a change costs no atomic operation and no two stacks share a generation.
uint64_t TstackItems::NewGeneration() {
  static std::atomic<uint64_t> blocks{0};
  return (blocks.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

void TstackItems::Changed() {
  if ((++FGeneration & 0xFFFFFFFFu) == 0) FGeneration = NewGeneration();
}

int32_t InternSymbol(int32_t kind, std::string_view name) {
  static std::unordered_map<std::string, int32_t> symbols;
  std::string key;
  key.reserve(name.size() + 1);
  key += static_cast<char>('0' + kind);
  key += name;
  const auto [it, added] = symbols.try_emplace(std::move(key), static_cast<int32_t>(symbols.size()));
  return it->second;
}

void TstackItems::push_back(std::unique_ptr<TstackItem> item) {
  // Everything that can fail comes before the first change.
  if (FFailNextPush) {
    FFailNextPush = false;
    throw std::bad_alloc();
  }
  if (IsVariable(item->Kind)) {
    if (item->Symbol < 0) item->Symbol = InternSymbol(item->Kind, item->Name);
    const size_t symbol = static_cast<size_t>(item->Symbol);
    if (symbol >= FBySymbol.size()) FBySymbol.resize(symbol + 1, None);
  }
  ReserveOne();
  if (item->Kind == skGosub) FFrames.push_back(FItems.size());
  size_t hidden = None;
  if (IsVariable(item->Kind)) {
    if (2 * (FUsed + 1) > FSlots.size()) Rehash(FSlots.empty() ? FirstSlotCount : 2 * FSlots.size());
    const size_t hash = Hash(item->Kind, item->Name);
    TSlot& slot = FSlots[FindSlot(item->Kind, item->Name, hash)];
    if (slot.Position == None) {
      slot.Hash = hash;
      ++FUsed;
    }
    hidden = slot.Position;
    slot.Position = FItems.size();
  }
  if (IsVariable(item->Kind)) FBySymbol[static_cast<size_t>(item->Symbol)] = FItems.size();
  FItems.push_back(std::move(item));
  FHidden.push_back(hidden);
  if (IsVariable(FItems.back()->Kind)) Changed();
}

void TstackItems::pop_back() {
  const TstackItem& item = *FItems.back();
  if (item.Kind == skGosub) {
    PopFrame();
    return;
  }
  if (IsVariable(item.Kind)) {
    const size_t slot = FindSlot(item.Kind, item.Name, Hash(item.Kind, item.Name));
    if (FHidden.back() == None)
      RemoveSlot(slot);
    else
      FSlots[slot].Position = FHidden.back();
    FBySymbol[static_cast<size_t>(item.Symbol)] = FHidden.back();
  }
  FHidden.pop_back();
  FItems.pop_back();
  Changed();
}

void TstackItems::resize(size_t count) {
  while (FItems.size() > count) pop_back();
}

void TstackItems::clear() {
  FItems.clear();
  FHidden.clear();
  FSlots.clear();
  FUsed = 0;
  FFrames.clear();
  FBySymbol.clear();
  Changed();
}

size_t TstackItems::Newest(int32_t kind, std::string_view name) const {
  if (FUsed == 0 || !IsVariable(kind)) return None;
  return FSlots[FindSlot(kind, name, Hash(kind, name))].Position;
}

namespace {

// The exact product of the dimensions, or limit + 1 once it exceeds the limit. A zero dimension anywhere
// makes the product 0, however large the others are.
uint64_t BoundedProduct(uint32_t count, const uint32_t* dims, uint64_t limit) {
  for (uint32_t i = 0; i < count; ++i)
    if (dims[i] == 0) return 0;
  uint64_t product = 1;
  for (uint32_t i = 0; i < count; ++i) {
    product *= dims[i];  // product <= limit < 2^32 before, so this cannot wrap
    if (product > limit) return limit + 1;
  }
  return product;
}

}  // namespace

uint64_t TstackItem::ElementCount() const {
  uint64_t product = 1;
  for (uint32_t i = 0; i < DimCount; ++i) product *= Dims[i];
  return product;
}

namespace {

// Builds a variable item with its element storage and pushes it; nullptr (and erNotEnoughMemory) when any
// storage cannot be obtained, with nothing pushed.
TstackItem* PushVariable(Tstack& stack, int32_t kind, std::string_view name, uint32_t count, const uint32_t* dims,
                         uint64_t elements) {
  try {
    auto item = std::make_unique<TstackItem>();
    item->Kind = kind;
    item->Name = name;
    if (count > 0) {
      item->Dims.reset(new (std::nothrow) uint32_t[count]);
      if (!item->Dims) throw std::bad_alloc();
      std::memcpy(item->Dims.get(), dims, count * sizeof(uint32_t));
      item->DimCount = count;
    }
    // At least one element, so that element 0 can always be addressed by whoever reads the item.
    const size_t storage = elements > 0 ? static_cast<size_t>(elements) : 1;
    if (kind == skNumber) {
      item->Numbers = TNumbers(static_cast<double*>(std::calloc(storage, sizeof(double))), TNumbersDeleter{});
      if (!item->Numbers) throw std::bad_alloc();
      item->Numbers.get_deleter().FromCalloc = true;
    } else {
      item->Strings.reset(new (std::nothrow) std::string[storage]);
      if (!item->Strings) throw std::bad_alloc();
    }
    stack.Items.push_back(std::move(item));
    return stack.Items.back().get();
  } catch (const std::bad_alloc&) {
    stack.LastError = erNotEnoughMemory;
    return nullptr;
  }
}

bool NewVariable(Tstack& stack, int32_t kind, std::string_view name, uint32_t count, const uint32_t* dims) {
  const uint64_t limit = kind == skNumber ? MaxNumElements : MaxStrElements;
  const uint64_t elements = BoundedProduct(count, dims, limit);
  if (elements > limit) {
    stack.LastError = erArrayTooLarge;
    return false;
  }
  return PushVariable(stack, kind, name, count, dims, elements) != nullptr;
}

TstackItem* FindVariable(const Tstack& stack, int32_t kind, std::string_view name) {
  const size_t position = stack.Items.Newest(kind, name);
  return position == TstackItems::None ? nullptr : stack.Items[position].get();
}

// Finds or creates the variable and checks the indices; the element number, or -1 with LastError set.
int64_t LocateElement(Tstack& stack, int32_t kind, std::string_view name, uint32_t count, const int32_t* indices,
                      TstackItem*& found) {
  TstackItem* item = FindVariable(stack, kind, name);
  if (!item) {
    if (count > 0) {
      stack.LastError = erUndefinedArray;
      return -1;
    }
    item = PushVariable(stack, kind, name, 0, nullptr, 1);
    if (!item) return -1;
  }
  if (count != item->DimCount) {
    stack.LastError = erArrayTooLarge;
    return -1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(indices[i]) >= item->Dims[i]) {
      stack.LastError = erIndexOutOfRange;
      return -1;
    }
  }
  found = item;
  return Tstack::FlatIndex(count, indices, item->Dims.get());
}

// The loop variable: the newest numeric item of the name, if no frame is newer than it, and only if it has
// an element 0 to hold the loop value.
TstackItem* FindLoop(const Tstack& stack, std::string_view name) {
  const size_t position = stack.Items.Newest(skNumber, name);
  if (position == TstackItems::None) return nullptr;
  const size_t frame = stack.Items.NewestFrame();
  if (frame != TstackItems::None && frame > position) return nullptr;
  TstackItem& item = *stack.Items[position];
  return item.ElementCount() > 0 ? &item : nullptr;
}

}  // namespace

bool Tstack::NewNumVar(std::string_view name, uint32_t count, const uint32_t* dims) {
  return NewVariable(*this, skNumber, name, count, dims);
}

bool Tstack::NewStrVar(std::string_view name, uint32_t count, const uint32_t* dims) {
  return NewVariable(*this, skString, name, count, dims);
}

bool Tstack::SetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double value) {
  TstackItem* item = nullptr;
  const int64_t element = LocateElement(*this, skNumber, name, count, indices, item);
  if (element < 0) return false;
  item->Numbers[element] = value;
  LastError = 0;
  return true;
}

bool Tstack::SetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string_view value) {
  TstackItem* item = nullptr;
  const size_t before = Items.size();
  const int64_t element = LocateElement(*this, skString, name, count, indices, item);
  if (element < 0) return false;
  try {
    item->Strings[element].assign(value);
  } catch (const std::bad_alloc&) {
    if (Items.size() > before) Items.pop_back();  // a failed assignment leaves no new scalar behind
    LastError = erNotEnoughMemory;
    return false;
  }
  LastError = 0;
  return true;
}

bool Tstack::GetNumVar(std::string_view name, uint32_t count, const int32_t* indices, double& value) {
  TstackItem* item = nullptr;
  const int64_t element = LocateElement(*this, skNumber, name, count, indices, item);
  if (element < 0) return false;
  value = item->Numbers[element];
  LastError = 0;
  return true;
}

bool Tstack::GetStrVar(std::string_view name, uint32_t count, const int32_t* indices, std::string& value) {
  TstackItem* item = nullptr;
  const int64_t element = LocateElement(*this, skString, name, count, indices, item);
  if (element < 0) return false;
  try {
    value = item->Strings[element];
  } catch (const std::bad_alloc&) {
    LastError = erNotEnoughMemory;
    return false;
  }
  LastError = 0;
  return true;
}

int32_t Tstack::FlatIndex(uint32_t count, const int32_t* indices, const uint32_t* dims) {
  // Horner's form of the sum of index i times the product of the dimensions after i; unsigned, so that
  // indices that were never checked wrap instead of overflowing.
  uint32_t flat = 0;
  for (uint32_t i = 0; i < count; ++i) flat = flat * dims[i] + static_cast<uint32_t>(indices[i]);
  return static_cast<int32_t>(flat);
}

bool Tstack::Refused(TRefusal refusal) {
  LastError = refusal == rfTooDeep ? erStackOverflow : refusal == rfNoMemory ? erNotEnoughMemory : erReturnWithoutGosub;
  return false;
}

bool Tstack::StartFor(std::string_view name, double start, double limit, double step, uint16_t line,
                      uint16_t command) {
  TstackItem* item = FindLoop(*this, name);
  if (!item) {
    item = PushVariable(*this, skNumber, name, 0, nullptr, 1);
    if (!item) return false;
  }
  item->Numbers[0] = start;
  item->Step = step;
  item->Limit = limit;
  item->LineIndex = line;
  item->CommandIndex = command;
  return !((step > 0 && start > limit) || (step < 0 && start < limit));
}

namespace {

// NEXT on the loop variable that FindLoop gave (nullptr: none). A variable without a loop position still
// takes its step before NEXT fails.
int StepLoop(Tstack& stack, TstackItem* item, uint16_t& line, uint16_t& command) {
  if (!item) {
    stack.LastError = erNextWithoutFor;
    return -1;
  }
  const int passed = item->StepLoop(line, command);
  if (!item->HasLoop()) {
    stack.LastError = erNextWithoutFor;
    return -1;
  }
  return passed;
}

}  // namespace

int Tstack::NextFor(std::string_view name, uint16_t& line, uint16_t& command) {
  return StepLoop(*this, FindLoop(*this, name), line, command);
}

int Tstack::StepSymbol(int32_t symbol, uint16_t& line, uint16_t& command) {
  const size_t position = Items.NewestSymbol(symbol);
  TstackItem* item = nullptr;
  if (position != TstackItems::None) {
    const size_t frame = Items.NewestFrame();
    if (frame == TstackItems::None || frame < position) {
      item = Items[position].get();
      if (item->ElementCount() == 0) item = nullptr;
    }
  }
  return StepLoop(*this, item, line, command);
}

void ClearStack(Tstack& stack) { stack.Items.clear(); }
