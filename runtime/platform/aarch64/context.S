// Jump points and the switch to another stack, for AArch64 (AAPCS64).
//
// A jump point holds the callee-saved registers x19 to x28, the frame
// pointer, the caller's stack pointer, the resume address (the link
// register at the capture) and d8 to d15, the callee-saved halves of the
// vector registers:
//
//   0 x19 .. 72 x28, 80 x29, 88 sp, 96 resume address, 104 d8 .. 160 d15

        .text

// The registers that a jump point holds apart from x29, sp and the resume
// address, stored (stp) or loaded (ldp) at [x0].
.macro CALLEE_SAVED op
        \op     x19, x20, [x0, #0]
        \op     x21, x22, [x0, #16]
        \op     x23, x24, [x0, #32]
        \op     x25, x26, [x0, #48]
        \op     x27, x28, [x0, #64]
        \op     d8, d9, [x0, #104]
        \op     d10, d11, [x0, #120]
        \op     d12, d13, [x0, #136]
        \op     d14, d15, [x0, #152]
.endm

// int64_t rt_capture_jump_point(JumpBuffer* point); compiled code calls the
// same routine as kz_capture_jump_point.
        .globl  rt_capture_jump_point
        .type   rt_capture_jump_point, %function
        .globl  kz_capture_jump_point
        .type   kz_capture_jump_point, %function
        .p2align 2
rt_capture_jump_point:
kz_capture_jump_point:
        .cfi_startproc
        CALLEE_SAVED stp
        mov     x1, sp
        stp     x29, x1, [x0, #80]
        str     x30, [x0, #96]
        mov     x0, #0
        ret
        .cfi_endproc
        .size   rt_capture_jump_point, .-rt_capture_jump_point
        .size   kz_capture_jump_point, .-kz_capture_jump_point

// void rt_jump_to_point(const JumpBuffer* point, int64_t value)
        .globl  rt_jump_to_point
        .type   rt_jump_to_point, %function
        .p2align 2
rt_jump_to_point:
        .cfi_startproc
        cmp     x1, #0
        csinc   x1, x1, xzr, ne         // a jump never returns 0
        CALLEE_SAVED ldp
        ldp     x29, x2, [x0, #80]
        ldr     x30, [x0, #96]
        mov     sp, x2
        mov     x0, x1
        ret
        .cfi_endproc
        .size   rt_jump_to_point, .-rt_jump_to_point

// void rt_call_on_stack(void* stackTop, void (*fn)(void*), void* arg)
        .globl  rt_call_on_stack
        .type   rt_call_on_stack, %function
        .p2align 2
rt_call_on_stack:
        .cfi_startproc
        stp     x29, x30, [sp, #-16]!
        .cfi_def_cfa_offset 16
        .cfi_offset x29, -16
        .cfi_offset x30, -8
        mov     x29, sp
        .cfi_def_cfa_register x29
        and     x0, x0, #-16
        mov     sp, x0
        mov     x0, x2
        blr     x1
        mov     sp, x29
        .cfi_def_cfa_register sp
        ldp     x29, x30, [sp], #16
        .cfi_def_cfa_offset 0
        .cfi_restore x29
        .cfi_restore x30
        ret
        .cfi_endproc
        .size   rt_call_on_stack, .-rt_call_on_stack

        .section .note.GNU-stack,"",%progbits
