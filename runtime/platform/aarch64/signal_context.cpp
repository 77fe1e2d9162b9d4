// The signal context of AArch64 Linux: x0 to x30, sp, pc and pstate, and the
// records in __reserved: the floating-point and vector state (FPSIMD), the
// syndrome of a fault (ESR, which emulators may leave out) and the extension
// that holds records that did not fit (EXTRA).

#include "platform/signal_context.h"

#include <cstring>

#include "arch/machine.h"
#include "platform/aarch64/access_kind.h"
#include "platform/memory_map.h"

namespace rt {

namespace {

struct RecordHeader {
  uint32_t magic;
  uint32_t size;
};

struct FpsimdRecord {
  RecordHeader head;
  uint32_t fpsr;
  uint32_t fpcr;
  uint8_t v[32][16];
};
static_assert(sizeof(FpsimdRecord) == 528);

struct EsrRecord {
  RecordHeader head;
  uint64_t esr;
};

struct ExtraRecord {
  RecordHeader head;
  uint64_t data;
  uint32_t size;
  uint32_t reserved[3];
};

constexpr uint32_t kFpsimdMagic = 0x46508001;
constexpr uint32_t kEsrMagic = 0x45535201;
constexpr uint32_t kExtraMagic = 0x45585401;

constexpr uint32_t kInstructionBytes = 4;
constexpr uint32_t kBreakpointMask = 0xFFE0001F;  // brk #imm16
constexpr uint32_t kBreakpoint = 0xD4200000;

// The record with `magic` in the context's list, or null.  The list ends
// with a record of magic 0; an EXTRA record continues it elsewhere.
const RecordHeader* FindRecord(const mcontext_t& mc, uint32_t magic) {
  const auto* at = reinterpret_cast<const uint8_t*>(mc.__reserved);
  const uint8_t* end = at + sizeof mc.__reserved;
  bool followedExtra = false;
  while (at + sizeof(RecordHeader) <= end) {
    RecordHeader head;
    std::memcpy(&head, at, sizeof head);
    if (head.magic == magic) return reinterpret_cast<const RecordHeader*>(at);
    if (head.magic == kExtraMagic && !followedExtra && head.size >= sizeof(ExtraRecord)) {
      ExtraRecord extra;
      std::memcpy(&extra, at, sizeof extra);
      at = reinterpret_cast<const uint8_t*>(extra.data);
      end = at + extra.size;
      followedExtra = true;
      continue;
    }
    if (head.magic == 0 || head.size < sizeof(RecordHeader)) return nullptr;
    at += head.size;
  }
  return nullptr;
}

FpsimdRecord* Fpsimd(const mcontext_t& mc) {
  return const_cast<FpsimdRecord*>(reinterpret_cast<const FpsimdRecord*>(FindRecord(mc, kFpsimdMagic)));
}

uint32_t InstructionAt(uintptr_t pc) {
  uint32_t instruction;
  std::memcpy(&instruction, reinterpret_cast<const void*>(pc), sizeof instruction);
  return instruction;
}

// The access kind of a data abort: the syndrome's when the kernel gives it;
// else an instruction fetch (the fault lies in the pc's page), a read; else
// what the load or store at the pc does.
uintptr_t AccessKind(const siginfo_t& info, const ucontext_t& uc) {
  if (const RecordHeader* record = FindRecord(uc.uc_mcontext, kEsrMagic)) {
    EsrRecord esr;
    std::memcpy(&esr, record, sizeof esr);
    return AccessKindFromSyndrome(esr.esr);
  }
  uintptr_t pc = uc.uc_mcontext.pc;
  uintptr_t address = reinterpret_cast<uintptr_t>(info.si_addr);
  uintptr_t pageMask = ~uintptr_t{kPageSize - 1};
  if ((address & pageMask) == (pc & pageMask)) return XCPT_READ_ACCESS;
  return AccessKindOfInstruction(InstructionAt(pc));
}

}  // namespace

void ContextFromSignal(const ucontext_t& uc, ContextRecord* context) {
  const mcontext_t& mc = uc.uc_mcontext;
  context->flags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  for (int n = 0; n < 31; ++n) context->x[n] = mc.regs[n];
  context->sp = mc.sp;
  context->pc = mc.pc;
  context->pstate = mc.pstate;
  if (const FpsimdRecord* fp = Fpsimd(mc)) {
    context->floatingPoint.fpsr = fp->fpsr;
    context->floatingPoint.fpcr = fp->fpcr;
    std::memcpy(context->floatingPoint.v, fp->v, sizeof fp->v);
    context->flags |= CONTEXT_FLOATING_POINT;
  }
}

void ContextToSignal(const ContextRecord& context, ucontext_t* uc) {
  mcontext_t& mc = uc->uc_mcontext;
  for (int n = 0; n < 31; ++n) mc.regs[n] = context.x[n];
  mc.sp = context.sp;
  mc.pc = context.pc;
  mc.pstate = context.pstate;
  if (!(context.flags & CONTEXT_FLOATING_POINT)) return;
  if (FpsimdRecord* fp = Fpsimd(mc)) {
    fp->fpsr = context.floatingPoint.fpsr;
    fp->fpcr = context.floatingPoint.fpcr;
    std::memcpy(fp->v, context.floatingPoint.v, sizeof fp->v);
  }
}

MachineFault ReadMachineFault(int signal, const siginfo_t& info, const ucontext_t& uc, ContextRecord* context) {
  MachineFault fault;
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      fault.trap = MachineTrap::PageFault;
      fault.accessKind = AccessKind(info, uc);
      break;
    case SIGTRAP:
      // The pc names the brk instruction; execution goes on after it.
      if (info.si_code == TRAP_BRKPT && (InstructionAt(context->pc) & kBreakpointMask) == kBreakpoint) {
        fault.trap = MachineTrap::Breakpoint;
        context->pc += kInstructionBytes;
      } else {
        fault.trap = MachineTrap::SingleStep;
      }
      break;
    default:
      // Neither the division nor the floating-point unit traps.
      break;
  }
  return fault;
}

uint32_t FloatingFaultNumber(const ContextRecord&) { return 0; }

void StepOverBreakpoint(ucontext_t* uc) { uc->uc_mcontext.pc += kInstructionBytes; }

uintptr_t DebuggerTrapArgument(const ucontext_t& uc) { return static_cast<uintptr_t>(uc.uc_mcontext.regs[0]); }

}  // namespace rt
