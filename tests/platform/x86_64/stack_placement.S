// Faults with the stack pointer where the test puts it, for the stack_limits
// program (x86-64):
//   void rt_test_store_with_stack_at(char* sp)      a store at the stack
//       pointer, with the stack pointer at sp
//   int32_t rt_test_divide_with_stack_at(char* sp, int32_t dividend)
//       dividend / 0 with the stack pointer at sp; continued, the dividend
// Both come back with the stack pointer as it was.

        .text
        .globl  rt_test_store_with_stack_at
        .type   rt_test_store_with_stack_at, @function
rt_test_store_with_stack_at:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        movq    %rdi, %rsp
        movq    $0, (%rsp)
        movq    %rbp, %rsp
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   rt_test_store_with_stack_at, .-rt_test_store_with_stack_at

        .globl  rt_test_divide_with_stack_at
        .type   rt_test_divide_with_stack_at, @function
rt_test_divide_with_stack_at:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        movl    %esi, %eax
        cltd
        xorl    %ecx, %ecx
        movq    %rdi, %rsp
        idivl   %ecx
        movq    %rbp, %rsp
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   rt_test_divide_with_stack_at, .-rt_test_divide_with_stack_at

        .section .note.GNU-stack,"",@progbits
