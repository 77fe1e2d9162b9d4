/*
 * Walks the per-thread chain outwards from currentFrame along link to find a caller's callee or
 * the nearest compiled procedure. CompiledCallSite joins this chain with the machine's
 * frame-pointer chain: the first supplies the target frame, the second the return address.
 */
#include "frames/frames.h"

#include "platform/thread_info.h"

namespace rt {

__thread ProcedureFrame* currentFrame;

ProcedureFrame* OutermostFrame() { return FrameCalledBy(nullptr); }

uint32_t StringCheckFlags() {
  for (ProcedureFrame* frame = currentFrame; frame != nullptr; frame = frame->link)
    if (frame->marker & kMarkerCompiled) return frame->marker & kStringCheckFlagsMask;
  return 0;
}

ProcedureFrame* FrameCalledBy(const ProcedureFrame* caller) {
  ProcedureFrame* frame = currentFrame;
  while (frame != nullptr && frame->link != caller) frame = frame->link;
  return frame;
}

CodeAddress CompiledCallSite(void* entryFrame) {
  auto** fp = static_cast<void**>(entryFrame);
  CodeAddress fallback = fp[1];
  ProcedureFrame* compiled = currentFrame;
  while (compiled != nullptr && !(compiled->marker & kMarkerCompiled)) compiled = compiled->link;
  if (compiled == nullptr) return fallback;
  const ThreadInfo& info = CurrentThreadInfo();
  auto* target = static_cast<void**>(compiled->machineFrame);
  // Machine frames lie at rising addresses towards the compiled caller.
  for (int depth = 0; depth < 64; ++depth) {
    auto** next = static_cast<void**>(fp[0]);
    // When the saved frame pointer equals the target, fp belongs to the routine that the compiled
    // procedure called directly, so fp[1] is the address inside that procedure.
    if (next == target) return fp[1];
    if (next <= fp || reinterpret_cast<char*>(next) >= info.stackUpper ||
        reinterpret_cast<char*>(next) < info.stackLower)
      return fallback;
    fp = next;
  }
  return fallback;
}

}  // namespace rt
