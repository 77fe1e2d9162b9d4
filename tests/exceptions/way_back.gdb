# Steps through the way back of the resume code after a continued fault of
# `stack_limits near-line divide 512`, from the return of the signalling to
# the interrupted code, and counts the instructions that run with the stack
# pointer within a word of the interrupted one: there, a signal handled on
# the same stack would overwrite what the way back left below it.
set pagination off
set confirm off
handle SIGFPE nostop noprint pass
handle SIGSEGV nostop noprint pass
break rt_signal_resumed_exception
run
set $interrupted = (char*)handOver->interruptedStack
set $return = (char*)record->address
finish
set $violations = 0
set $steps = 0
while (char*)$pc != $return && $steps < 500
  if (char*)$sp > $interrupted - sizeof(void*)
    set $violations = $violations + 1
  end
  stepi
  set $steps = $steps + 1
end
printf "way back: %d steps, %d with the stack pointer within a word of the interrupted one\n", $steps, $violations
kill
