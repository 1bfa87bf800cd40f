/*
 * Copies own memory through process_vm_readv, which reports an unreadable source instead of
 * faulting.
 */
#include <sys/uio.h>
#include <unistd.h>

#include "base/readable_memory.h"

bool ReadOwnMemory(void* to, const void* from, size_t length) noexcept {
  iovec local{to, length};
  iovec remote{const_cast<void*>(from), length};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length);
}
