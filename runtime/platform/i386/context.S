// Jump points and the switch to another stack, for i386 System V (arguments
// on the stack; a 64-bit result in EDX:EAX).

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
        movl    4(%esp), %ecx
        movl    %ebx, 0(%ecx)
        movl    %esi, 4(%ecx)
        movl    %edi, 8(%ecx)
        movl    %ebp, 12(%ecx)
        leal    4(%esp), %edx           // the caller's stack pointer after the return
        movl    %edx, 16(%ecx)
        movl    (%esp), %edx            // the return address
        movl    %edx, 20(%ecx)
        xorl    %eax, %eax
        xorl    %edx, %edx
        ret
        .cfi_endproc
        .size   rt_capture_jump_point, .-rt_capture_jump_point
        .size   kz_capture_jump_point, .-kz_capture_jump_point

// void rt_jump_to_point(const JumpBuffer* point, int64_t value)
        .globl  rt_jump_to_point
        .type   rt_jump_to_point, @function
rt_jump_to_point:
        .cfi_startproc
        movl    4(%esp), %ecx
        movl    8(%esp), %eax
        movl    12(%esp), %edx
        movl    %eax, %ebx
        orl     %edx, %ebx
        jnz     1f
        incl    %eax                    // a jump never returns 0
1:      movl    0(%ecx), %ebx
        movl    4(%ecx), %esi
        movl    8(%ecx), %edi
        movl    12(%ecx), %ebp
        movl    16(%ecx), %esp
        jmpl    *20(%ecx)
        .cfi_endproc
        .size   rt_jump_to_point, .-rt_jump_to_point

// void rt_call_on_stack(void* stackTop, void (*fn)(void*), void* arg)
        .globl  rt_call_on_stack
        .type   rt_call_on_stack, @function
rt_call_on_stack:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        movl    8(%ebp), %eax
        andl    $-16, %eax
        movl    %eax, %esp
        subl    $12, %esp
        pushl   16(%ebp)                // the argument; the call is 16-byte aligned
        calll   *12(%ebp)
        movl    %ebp, %esp
        .cfi_def_cfa_register %esp
        popl    %ebp
        .cfi_def_cfa_offset 4
        ret
        .cfi_endproc
        .size   rt_call_on_stack, .-rt_call_on_stack

        .section .note.GNU-stack,"",@progbits
