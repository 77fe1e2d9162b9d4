// Taking exceptions in tests: runs a body in a compiled frame whose handler
// takes the exceptions of its list and copies the record.
#pragma once

#include <cstdint>
#include <string>

#include "exceptions/handlers.h"

namespace test {

struct Caught {
  bool taken = false;
  uint8_t code = 0, qualifier = 0, level = 0, severity = 0;
  int32_t information = 0;
  std::string text;
  const void* address = nullptr;
  rt::ProcedureFrame* frame = nullptr;
  int32_t nestingInBody = 0;            // the nesting count while the handler body ran
  rt::ProcedureFrame* frameInBody = nullptr;  // currentFrame in the handler body
  rt::TempMark tempInBody = nullptr;
};

// A dispatch code that takes every exception.
void TakeEverything(rt::DispatchContext* context);

// Runs body(arg) under a handler with `dispatch`; the result says whether
// and what it took.  The frame of the handler is reported through
// `handlerFrame` when not null.
Caught RunProtected(void (*body)(void*), void* arg, rt::DispatchCode dispatch = TakeEverything,
                    rt::ProcedureFrame** handlerFrame = nullptr);

template <class F>
Caught Protect(F&& f, rt::DispatchCode dispatch = TakeEverything, rt::ProcedureFrame** handlerFrame = nullptr) {
  using Body = std::remove_reference_t<F>;
  return RunProtected([](void* p) { (*static_cast<Body*>(p))(); },
                      const_cast<void*>(static_cast<const void*>(&f)), dispatch, handlerFrame);
}

}  // namespace test
