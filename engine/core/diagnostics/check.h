// The project's own checks of invariants. VYK_ASSERT(condition) stops the
// run with an internal-error report naming the condition and its place when
// the condition is false; it is compiled only into checking builds (the
// debug and the sanitizer builds: VYK_CHECKS is 1), and costs nothing in
// release builds. Never use it on input: a document must not be able to
// make a check fail.
#pragma once

#ifndef VYK_CHECKS
#define VYK_CHECKS 0
#endif

// Reports the broken invariant WHAT at FILE:LINE as an internal error and
// ends the run (exit status 1).
[[noreturn]] void check_failed(const char* what, const char* file, int line);

#if VYK_CHECKS
#define VYK_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : check_failed(#condition, __FILE__, __LINE__))
#else
#define VYK_ASSERT(condition) static_cast<void>(0)
#endif

namespace checks {
constexpr bool enabled = VYK_CHECKS != 0;
}  // namespace checks
