#pragma once

// Calls across the module boundary of a 32-bit x86 Windows process, with the
// machine state measured around each call, in both directions.
//
// A __stdcall callee removes its own arguments from the stack and keeps EBX,
// ESI, EDI and EBP. checkedCall records ESP and those four registers before a
// call into the module and after it returns: with the conventions matched,
// ESP is back where it was before the arguments were pushed and the registers
// hold what they held. A callee compiled as __cdecl leaves ESP lower by the
// argument bytes; one compiled as __thiscall looks for its object in ECX.
//
// The other direction: every operation of a host object the module calls is
// entered through a gate (HOST_OPERATION below) that notes ESP and the four
// registers on entry, runs the host's __stdcall implementation and checks on
// its way back to the module that exactly the declared argument bytes and the
// return address left the stack and the registers are as the module left them.
// Each implementation checks that its object arrived as the first stack
// argument, which a caller using __thiscall or __fastcall would not do.

#include <stdint.h>

typedef struct CallMeasure
{
    uint32_t stackBefore; // ESP just before the arguments were pushed
    uint32_t stackAfter;  // ESP once the callee returned
    uint32_t kept[4];     // EBX, ESI, EDI, EBP just before the call
    uint32_t found[4];    // the same registers after it
} CallMeasure;

// Calls function with count 32-bit arguments, args[0] first on the stack (as
// __stdcall and __cdecl both place them), with ESP at the call instruction
// `skew` bytes below a 16-byte boundary (0, 4, 8 or 12: a 32-bit Windows host
// guarantees only 4-byte alignment). Answers what the callee left in EAX.
// Calls may nest: the callee may reach the host's operations, which may call
// into the module again.
uint32_t checkedCall(const void* function, const uint32_t* args, uint32_t count, uint32_t skew,
                     CallMeasure* measure) __asm__("checked_call");

// One host operation as the module reaches it through a table.
typedef struct HostOperation
{
    const void* implementation; // a __stdcall function taking the object first
    uint32_t argumentBytes;     // what the implementation removes: 4 per argument, the object included
    const char* name;
    uint32_t calls;
    uint32_t unbalancedCalls;      // the stack moved by other than argumentBytes + 4
    uint32_t registerChangingCalls; // EBX, ESI, EDI or EBP differed on the way back
} HostOperation;

// Defines the HostOperation `entry_op` and the table entry `entry`, the
// address to store in a host object's table.
#define HOST_OPERATION(entry, implementationFunction, argumentCount)                                          \
    HostOperation entry##_op __asm__(#entry "_op") = {(const void*)(implementationFunction),                   \
                                                      4u * (argumentCount), #entry, 0, 0, 0};                   \
    extern const char entry[] __asm__(#entry);                                                               \
    __asm__(".text\n"                                                                                        \
            ".p2align 4\n" #entry ":\n"                                                                      \
            "\tmovl $" #entry "_op, %edx\n"                                                                  \
            "\tjmp host_gate\n")

// How deep the host and module calls may nest.
enum
{
    checkedCallDepth = 64
};

// Called through the gate: every HostOperation that was entered, with the
// stack or registers found wrong on the way back. Answers the number of such
// calls; writes one line per operation to the standard output when print is set.
unsigned hostOperationFaults(HostOperation* const* operations, unsigned count, int print);
