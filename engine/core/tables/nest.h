// The semantic nest: one record per list being built. The innermost one is
// curlist; the enclosing ones are on the stack nest[0 .. nestptr-1].
//
// Owns: nest, nestptr, maxneststack, curlist.
// Reads: main memory (each level's head is a one-word node of its own), the
// current input line, the size variable nestsize.
// The activity display calls the box display and the page builder's part
// of it (showpage) directly.
//
// Invariant: nest[0] (or curlist when nestptr is 0) is the outermost level,
// vertical mode with the contribution list head as its head. Callers set the
// mode and aux of a level they push; pushnest copies the enclosing ones.
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

// Modes. The mode number divided by 101 (absolute value) is the mode class
// 0 vertical, 1 horizontal, 2 math; 101 is the number of command codes, so
// mode + command code is a unique dispatch key. Negative modes are the
// inner forms: internal vertical, restricted horizontal, non-display math.
namespace listmode {
constexpr int32_t none = 0;
constexpr int32_t vertical = 1;
constexpr int32_t horizontal = vertical + layout::cmd::max_command + 1;
constexpr int32_t math = horizontal + layout::cmd::max_command + 1;  // display math
static_assert(horizontal == 102 && math == 203);
}  // namespace listmode

// A previous depth at or below this means "ignore it".
constexpr scaled ignore_depth = -65536000;

// One level of the nest. The extended pointer is used by halvune only.
struct liststate {
  int16_t modefield = 0;
  pointer headfield = 0;     // one-word head node; its link starts the list
  pointer tailfield = 0;     // last node of the list (the head when empty)
  pointer auxptrfield = 0;   // extended mode: kept by horizontal and math lists
  integer pgfield = 0;       // previous graf (vertical) or hyphenation state (horizontal)
  integer mlfield = 0;       // input line where the level began; negative in the output routine
  memword auxfield;          // previous depth / space factor and language / incomplete noad
};

// ---- changes during a run ----
extern liststate* nest;       // nestsize + 1 records
extern int32_t nestptr;       // number of enclosing levels
extern int32_t maxneststack;  // largest nestptr seen, for the statistics
extern liststate curlist;     // the innermost level (not on the stack)

// Fields of the current level, as references so that `tail() = p` works.
inline int16_t& mode() { return curlist.modefield; }
inline pointer& head() { return curlist.headfield; }
inline pointer& tail() { return curlist.tailfield; }
inline pointer& auxptr() { return curlist.auxptrfield; }
inline integer& prevgraf() { return curlist.pgfield; }
inline integer& modeline() { return curlist.mlfield; }
inline memword& aux() { return curlist.auxfield; }
// Views of aux by mode.
inline scaled prevdepth() { return curlist.auxfield.intval(); }
inline void setprevdepth(scaled d) { curlist.auxfield.setint(d); }
inline halfword spacefactor() { return curlist.auxfield.info(); }
inline void setspacefactor(halfword f) { curlist.auxfield.setinfo(f); }
inline halfword clang() { return curlist.auxfield.link(); }
inline void setclang(halfword l) { curlist.auxfield.setlink(l); }
inline pointer incompleatnoad() { return curlist.auxfield.intval(); }
inline void setincompleatnoad(pointer p) { curlist.auxfield.setint(p); }

// Enters a new level in the same mode (head and tail a fresh one-word node,
// previous graf 0, mode line the current input line).
void pushnest();
// Leaves the current level; the list itself is the caller's.
void popnest();
// Prints the name of mode m.
void zprintmode(integer m);
// Prints every level, innermost first, with the current page at the outermost.
void showactivities();


// Allocates the nest for the current nestsize (zero-filled).
void allocate_nest();
// Every run: no enclosing level; the current one is vertical, with the
// contribution list head as head and tail, previous depth ignored.
void initialize_nest();
// nestptr within the stack, every level's tail set, the outermost level vertical.
bool nest_check_invariants();
