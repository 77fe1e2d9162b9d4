// Faults with the stack pointer where the test puts it, for the
// stack_limits program (AArch64):
//   void rt_test_store_with_stack_at(char* sp)      a store at the stack
//       pointer, with the stack pointer at sp (16-byte aligned)
//   int32_t rt_test_divide_with_stack_at(char* sp, int32_t dividend)
//       dividend / 0 with the stack pointer at sp, which does not trap here
//       (sdiv gives 0)
// Both come back with the stack pointer as it was.

        .text
        .globl  rt_test_store_with_stack_at
        .type   rt_test_store_with_stack_at, %function
rt_test_store_with_stack_at:
        .cfi_startproc
        stp     x29, x30, [sp, #-16]!
        .cfi_def_cfa_offset 16
        .cfi_offset x29, -16
        .cfi_offset x30, -8
        mov     x29, sp
        .cfi_def_cfa_register x29
        mov     sp, x0
        str     xzr, [sp]
        mov     sp, x29
        ldp     x29, x30, [sp], #16
        .cfi_def_cfa sp, 0
        ret
        .cfi_endproc
        .size   rt_test_store_with_stack_at, .-rt_test_store_with_stack_at

        .globl  rt_test_divide_with_stack_at
        .type   rt_test_divide_with_stack_at, %function
rt_test_divide_with_stack_at:
        .cfi_startproc
        stp     x29, x30, [sp, #-16]!
        .cfi_def_cfa_offset 16
        .cfi_offset x29, -16
        .cfi_offset x30, -8
        mov     x29, sp
        .cfi_def_cfa_register x29
        mov     sp, x0
        sdiv    w0, w1, wzr
        mov     sp, x29
        ldp     x29, x30, [sp], #16
        .cfi_def_cfa sp, 0
        ret
        .cfi_endproc
        .size   rt_test_divide_with_stack_at, .-rt_test_divide_with_stack_at

        .section .note.GNU-stack,"",%progbits
