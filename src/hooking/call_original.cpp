// CallOriginal: runs the hooked function's own code (through the record's trampoline) with the
// registers and arguments of a RegisterContext. Plain assembly, since the register contract is
// exact: eax, ebx, ecx, edx, esi and edi come from the context; ebp and the flags do not; only
// eax goes back. ebp is ours throughout: it addresses the locals while every other register
// carries the game's values, and it restores our stack whether or not the callee removed its
// arguments.
#include "hooking/hook_record.h"

static_assert(offsetof(HookRecord, argCount) == 8, "offset used below");
static_assert(offsetof(HookRecord, trampoline) == 268, "offset used below");

// cdecl: [ebp+8] record, [ebp+12] context.
__asm__(
    ".text\n"
    ".globl _CallOriginal\n"
    ".def _CallOriginal; .scl 2; .type 32; .endef\n"
    "_CallOriginal:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  subl $8, %esp\n"                  // [ebp-16] trampoline, [ebp-20] context
    "  movl 8(%ebp), %esi\n"
    "  movl 12(%ebp), %edi\n"
    "  leal 268(%esi), %eax\n"
    "  movl %eax, -16(%ebp)\n"
    "  movl %edi, -20(%ebp)\n"
    "  movl 8(%esi), %ecx\n"             // argCount: push args[argCount-1] .. args[0]
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "1:\n"
    "  pushl 36(%edi,%ecx,4)\n"          // args[ecx-1] sits at 40 + 4*(ecx-1)
    "  decl %ecx\n"
    "  jnz 1b\n"
    "2:\n"
    "  movl 32(%edi), %eax\n"
    "  movl 20(%edi), %ebx\n"
    "  movl 28(%edi), %ecx\n"
    "  movl 24(%edi), %edx\n"
    "  movl 8(%edi), %esi\n"
    "  movl 4(%edi), %edi\n"
    "  call *-16(%ebp)\n"
    "  movl -20(%ebp), %edx\n"
    "  movl %eax, 32(%edx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");
