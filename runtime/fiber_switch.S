# The raw context switch of the game fiber (x86-64 System V).
# A context is 8 quadwords: rip, rsp, rbp, rbx, r12, r13, r14, r15 (the stack
# pointer is the second word, as the stack snapshot expects).

    .text

# void vt_ctx_switch(uint64_t from[8], const uint64_t to[8])
    .globl vt_ctx_switch
    .type vt_ctx_switch, @function
vt_ctx_switch:
    movq (%rsp), %rax
    leaq 8(%rsp), %rdx
    movq %rax, 0(%rdi)
    movq %rdx, 8(%rdi)
    movq %rbp, 16(%rdi)
    movq %rbx, 24(%rdi)
    movq %r12, 32(%rdi)
    movq %r13, 40(%rdi)
    movq %r14, 48(%rdi)
    movq %r15, 56(%rdi)
    movq 8(%rsi), %rsp
    movq 16(%rsi), %rbp
    movq 24(%rsi), %rbx
    movq 32(%rsi), %r12
    movq 40(%rsi), %r13
    movq 48(%rsi), %r14
    movq 56(%rsi), %r15
    jmpq *0(%rsi)
    .size vt_ctx_switch, .-vt_ctx_switch

# First code run on a new context: r12 holds the argument, r13 the body.
    .globl vt_ctx_trampoline
    .type vt_ctx_trampoline, @function
vt_ctx_trampoline:
    movq %r12, %rdi
    callq *%r13
    ud2
    .size vt_ctx_trampoline, .-vt_ctx_trampoline

    .section .note.GNU-stack,"",@progbits
