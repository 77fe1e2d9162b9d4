// Faults with the stack pointer where the test puts it, for the stack_limits
// program (i386):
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
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        movl    8(%ebp), %esp
        movl    $0, (%esp)
        movl    %ebp, %esp
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   rt_test_store_with_stack_at, .-rt_test_store_with_stack_at

        .globl  rt_test_divide_with_stack_at
        .type   rt_test_divide_with_stack_at, @function
rt_test_divide_with_stack_at:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        movl    12(%ebp), %eax
        cltd
        xorl    %ecx, %ecx
        movl    8(%ebp), %esp
        idivl   %ecx
        movl    %ebp, %esp
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   rt_test_divide_with_stack_at, .-rt_test_divide_with_stack_at

        .section .note.GNU-stack,"",@progbits
