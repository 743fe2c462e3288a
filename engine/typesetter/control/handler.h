// What a handler of the main loop's table is: a routine for one (mode,
// command) pair that returns what the loop does next. A module that adds
// handlers declares them in its own header; the table (maincontrol.cpp)
// only names them.
#pragma once

// What the loop does after a handler.
enum class mainloop_step {
  read_next,   // read a new token
  redispatch,  // dispatch the current token again (it was read ahead)
  leave,       // the job ends
};
using handler = mainloop_step (*)();

// The handler of a routine that always lets the loop read the next token.
template <void (*F)()>
mainloop_step mainloop_adapter() {
  F();
  return mainloop_step::read_next;
}
template <void (*F)()>
constexpr handler mainloop_call = mainloop_adapter<F>;
