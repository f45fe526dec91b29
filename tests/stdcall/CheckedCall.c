// The measuring thunks of CheckedCall.h, for 32-bit x86 (GNU assembler syntax).
// State of calls in progress lives in small stacks indexed by depth, not on
// the machine stack, so it survives a callee that leaves ESP or EBP wrong.

#include "CheckedCall.h"

#include <stdio.h>

#if !defined(__i386__)
#error "the measuring thunks are written for 32-bit x86"
#endif

// Calls into the module in progress.
__attribute__((used)) uint32_t outerDepth __asm__("outer_depth");
__attribute__((used)) uint32_t outerFrame[checkedCallDepth] __asm__("outer_frame");
__attribute__((used)) CallMeasure* outerMeasure[checkedCallDepth] __asm__("outer_measure");

// Host operations in progress.
__attribute__((used)) uint32_t gateDepth __asm__("gate_depth");
__attribute__((used)) HostOperation* gateOperation[checkedCallDepth] __asm__("gate_operation");
__attribute__((used)) uint32_t gateReturn[checkedCallDepth] __asm__("gate_return");
__attribute__((used)) uint32_t gateStack[checkedCallDepth] __asm__("gate_stack");
__attribute__((used)) uint32_t gateRegisters[checkedCallDepth][4] __asm__("gate_registers");

// checked_call(function, args, count, skew, measure), __cdecl.
__asm__(".text\n"
        ".globl checked_call\n"
        ".p2align 4\n"
        "checked_call:\n"
        "\tpushl %ebp\n"
        "\tmovl %esp, %ebp\n"
        "\tpushl %ebx\n"
        "\tpushl %esi\n"
        "\tpushl %edi\n"
        // Note where to come back to and where the measure goes.
        "\tmovl outer_depth, %ecx\n"
        "\tcmpl $64, %ecx\n"
        "\tjae 9f\n"
        "\tmovl %esp, outer_frame(,%ecx,4)\n"
        "\tmovl 24(%ebp), %eax\n"
        "\tmovl %eax, outer_measure(,%ecx,4)\n"
        "\tincl %ecx\n"
        "\tmovl %ecx, outer_depth\n"
        // Place the stack so that, with the arguments pushed, ESP lies `skew`
        // bytes below a 16-byte boundary.
        "\tmovl 16(%ebp), %ecx\n"
        "\tshll $2, %ecx\n"
        "\tsubl %ecx, %esp\n"
        "\tandl $-16, %esp\n"
        "\tsubl 20(%ebp), %esp\n"
        "\taddl %ecx, %esp\n"
        "\tmovl %esp, 0(%eax)\n"
        // Distinct values in the registers the callee must keep.
        "\tmovl $0xB3B2B1B0, %ebx\n"
        "\tmovl $0x53525150, %esi\n"
        "\tmovl $0xD3D2D1D0, %edi\n"
        "\tmovl %ebx, 8(%eax)\n"
        "\tmovl %esi, 12(%eax)\n"
        "\tmovl %edi, 16(%eax)\n"
        "\tmovl %ebp, 20(%eax)\n"
        // The arguments, last first.
        "\tmovl 16(%ebp), %ecx\n"
        "\tmovl 12(%ebp), %edx\n"
        "1:\ttestl %ecx, %ecx\n"
        "\tjz 2f\n"
        "\tdecl %ecx\n"
        "\tpushl (%edx,%ecx,4)\n"
        "\tjmp 1b\n"
        "2:\tcall *8(%ebp)\n"
        // Measure before anything else moves: EAX and EDX hold the answer.
        "\tmovl outer_depth, %ecx\n"
        "\tmovl outer_measure-4(,%ecx,4), %ecx\n"
        "\tmovl %esp, 4(%ecx)\n"
        "\tmovl %ebx, 24(%ecx)\n"
        "\tmovl %esi, 28(%ecx)\n"
        "\tmovl %edi, 32(%ecx)\n"
        "\tmovl %ebp, 36(%ecx)\n"
        // Back to this frame, whatever the callee did to ESP and EBP.
        "\tmovl outer_depth, %ecx\n"
        "\tdecl %ecx\n"
        "\tmovl %ecx, outer_depth\n"
        "\tmovl outer_frame(,%ecx,4), %esp\n"
        "\tpopl %edi\n"
        "\tpopl %esi\n"
        "\tpopl %ebx\n"
        "\tpopl %ebp\n"
        "\tret\n"
        "9:\tud2\n");

// host_gate: entered from a HOST_OPERATION entry with EDX = its HostOperation,
// [ESP] = the return address into the module, [ESP+4] = the object.
__asm__(".text\n"
        ".p2align 4\n"
        ".globl host_gate\n"
        "host_gate:\n"
        "\tmovl gate_depth, %ecx\n"
        "\tcmpl $64, %ecx\n"
        "\tjae 9f\n"
        "\tmovl %edx, gate_operation(,%ecx,4)\n"
        "\tmovl %esp, gate_stack(,%ecx,4)\n"
        "\tmovl %ecx, %eax\n"
        "\tshll $4, %eax\n"
        "\tmovl %ebx, gate_registers(%eax)\n"
        "\tmovl %esi, gate_registers+4(%eax)\n"
        "\tmovl %edi, gate_registers+8(%eax)\n"
        "\tmovl %ebp, gate_registers+12(%eax)\n"
        "\tmovl (%esp), %eax\n"
        "\tmovl %eax, gate_return(,%ecx,4)\n"
        "\tincl %ecx\n"
        "\tmovl %ecx, gate_depth\n"
        // The implementation returns here instead of to the module.
        "\tmovl $host_gate_return, (%esp)\n"
        "\tjmp *(%edx)\n"
        "host_gate_return:\n"
        "\tpushl %eax\n"
        "\tpushl %edx\n"
        "\tmovl gate_depth, %ecx\n"
        "\tdecl %ecx\n"
        "\tmovl %ecx, gate_depth\n"
        "\tpushl %ebp\n"
        "\tpushl %edi\n"
        "\tpushl %esi\n"
        "\tpushl %ebx\n"
        "\tleal 24(%esp), %eax\n"
        "\tpushl %eax\n"
        "\tpushl %ecx\n"
        "\tcall gate_check\n"
        "\taddl $24, %esp\n"
        "\tpopl %edx\n"
        "\tpopl %eax\n"
        "\tmovl gate_depth, %ecx\n"
        "\tjmp *gate_return(,%ecx,4)\n"
        "9:\tud2\n");

// Records how the host operation at `index` left the stack and the registers.
__attribute__((used)) void gateCheck(uint32_t index, uint32_t stackAfter, uint32_t ebx, uint32_t esi, uint32_t edi,
                                     uint32_t ebp) __asm__("gate_check");
void gateCheck(uint32_t index, uint32_t stackAfter, uint32_t ebx, uint32_t esi, uint32_t edi, uint32_t ebp)
{
    HostOperation* operation = gateOperation[index];
    const uint32_t expected = gateStack[index] + 4 + operation->argumentBytes;
    const uint32_t found[4] = {ebx, esi, edi, ebp};
    ++operation->calls;
    if (stackAfter != expected)
        ++operation->unbalancedCalls;
    for (int i = 0; i < 4; ++i)
        if (found[i] != gateRegisters[index][i])
        {
            ++operation->registerChangingCalls;
            break;
        }
}

unsigned hostOperationFaults(HostOperation* const* operations, unsigned count, int print)
{
    unsigned faults = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const HostOperation* operation = operations[i];
        faults += operation->unbalancedCalls + operation->registerChangingCalls;
        if (print && operation->calls > 0)
            printf("  host  %-28s %3u calls  stack %s  EBX/ESI/EDI/EBP %s\n", operation->name, operation->calls,
                   operation->unbalancedCalls ? "UNBALANCED" : "balanced",
                   operation->registerChangingCalls ? "CHANGED" : "kept");
    }
    return faults;
}
