// A thread stopped inside a function's first instructions, as if it had called the function and
// been suspended there: its stack holds the arguments and a return address, ecx holds the object
// of a thiscall, and the frame prologue's first steps (`push ebp`, then `mov ebp, esp`) have run.
// Hooks installed meanwhile must patch around it; released, it finishes the call and ends with
// the call's eax as its exit code. For stdcall and thiscall functions that begin with that prologue.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>

class ParkedThread {
 public:
  // `prologueSteps`: 0 stops it on the entry, 1 after `push ebp`, 2 after `mov ebp, esp`.
  ParkedThread(const void* function, uint32_t ecx, std::initializer_list<uint32_t> args, int prologueSteps);
  ~ParkedThread();
  ParkedThread(const ParkedThread&) = delete;
  ParkedThread& operator=(const ParkedThread&) = delete;

  // False when the thread could not be started and stopped where asked.
  bool parked() const { return parked_; }
  // Where the stopped thread will resume (0 when it cannot be read).
  uint32_t InstructionPointer() const;
  // Moves the stopped thread's instruction pointer; nothing else changes.
  bool SetInstructionPointer(uint32_t ip);
  // Lets it run to the end of its call; false when it does not end within a few seconds.
  bool Finish(uint32_t* eax);

 private:
  HANDLE thread_ = nullptr;
  bool parked_ = false;
  bool running_ = false;
};
