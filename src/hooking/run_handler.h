// The frame every handler body runs in: the hooked function runs exactly once, whatever the body
// does, and no exception ever unwinds into game code (it cannot: the game's frames have no unwind
// information for ours). A body that throws before running the original still gets it run, so
// the caller receives the game's own result.
#pragma once
#include "hooking/hook_record.h"

template <typename Body>
void RunHandler(HookRecord* record, RegisterContext* context, Body body) noexcept {
  bool ran = false;
  auto callOriginal = [&]() -> uint32_t {
    ran = true;
    return CallOriginal(record, context);
  };
  try {
    body(callOriginal);
  } catch (...) {
  }
  if (!ran) CallOriginal(record, context);
}

// RunHandler for a handler that works for an owner: the body gets the record's owner as an
// `Owner&`. A record installed without one (a test's, or a bench's) only runs the original.
template <typename Owner, typename Body>
void RunHandlerOf(HookRecord* record, RegisterContext* context, Body body) noexcept {
  Owner* owner = OwnerOf<Owner>(record);
  if (owner == nullptr) {
    CallOriginal(record, context);
    return;
  }
  RunHandler(record, context, [&](auto callOriginal) { body(*owner, callOriginal); });
}
