// Jump points and the switch to another stack, for x86-64 System V.

        .text

// int64_t rt_capture_jump_point(JumpBuffer* point); compiled code calls the
// same routine as kz_capture_jump_point.
        .globl  rt_capture_jump_point
        .type   rt_capture_jump_point, @function
        .globl  kz_capture_jump_point
        .type   kz_capture_jump_point, @function
rt_capture_jump_point:
kz_capture_jump_point:
        .cfi_startproc
        movq    %rbx, 0(%rdi)
        movq    %rbp, 8(%rdi)
        movq    %r12, 16(%rdi)
        movq    %r13, 24(%rdi)
        movq    %r14, 32(%rdi)
        movq    %r15, 40(%rdi)
        leaq    8(%rsp), %rdx           // the caller's stack pointer after the return
        movq    %rdx, 48(%rdi)
        movq    (%rsp), %rdx            // the return address
        movq    %rdx, 56(%rdi)
        xorl    %eax, %eax
        ret
        .cfi_endproc
        .size   rt_capture_jump_point, .-rt_capture_jump_point
        .size   kz_capture_jump_point, .-kz_capture_jump_point

// void rt_jump_to_point(const JumpBuffer* point, int64_t value)
        .globl  rt_jump_to_point
        .type   rt_jump_to_point, @function
rt_jump_to_point:
        .cfi_startproc
        movq    %rsi, %rax
        testq   %rax, %rax
        jnz     1f
        incq    %rax                    // a jump never returns 0
1:      movq    0(%rdi), %rbx
        movq    8(%rdi), %rbp
        movq    16(%rdi), %r12
        movq    24(%rdi), %r13
        movq    32(%rdi), %r14
        movq    40(%rdi), %r15
        movq    48(%rdi), %rsp
        jmpq    *56(%rdi)
        .cfi_endproc
        .size   rt_jump_to_point, .-rt_jump_to_point

// void rt_call_on_stack(void* stackTop, void (*fn)(void*), void* arg)
        .globl  rt_call_on_stack
        .type   rt_call_on_stack, @function
rt_call_on_stack:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        andq    $-16, %rdi
        movq    %rdi, %rsp
        movq    %rdx, %rdi
        callq   *%rsi
        movq    %rbp, %rsp
        .cfi_def_cfa_register %rsp
        popq    %rbp
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   rt_call_on_stack, .-rt_call_on_stack

        .section .note.GNU-stack,"",@progbits
