// InterpreterPeers: what tests reach inside the stack and the run context, and the modules keep to themselves.
#pragma once

#include "Execute.h"
#include "Stack.h"

#include <string_view>

struct TstackTestPeer {
  // The table's layout, for tests that need names of chosen slots.
  static constexpr size_t FirstSlotCount = TstackItems::FirstSlotCount;
  static size_t Hash(int32_t kind, std::string_view name) { return TstackItems::Hash(kind, name); }
  static size_t SlotCount(const TstackItems& items) { return items.FSlots.size(); }
  // Set: the next item the stack creates (a variable, a loop variable or a frame) fails as out of memory, with
  // nothing pushed. It stays set until an item is created.
  static bool& FailNextAllocation(Tstack& stack) { return stack.Items.FFailNextPush; }
};

