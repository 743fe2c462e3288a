// The save stack and grouping: every group leaves a boundary element on the
// save stack, and every local assignment inside it the old entry of the
// table of equivalents, so that the group's end can put the old values back.
//
// Owns: savestack, saveptr, maxsavestack, curlevel, curgroup, curboundary.
// Reads and writes: zeqtb and zzzaa (eqtb.h) when a group ends; main memory
// when it releases what an entry owns (token lists, glue, shapes, boxes).
// Other modules keep their own values in the elements above the current
// boundary (saved(k)) while a group is open.
//
// Invariant: the boundaries form a chain from curboundary down through their
// index fields; there are curlevel - 1 of them. In the extended mode the
// element just below each boundary holds the line on which its group began.
// The group end calls the modules it needs directly (putting tokens back
// into the input, sparse registers, the file-nesting check, the entry
// display of the traces).
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

using saveentry = memword;

// Kinds of save-stack elements (the type quarter).
namespace savekind {
constexpr quarterword restore_old_value = 0;  // the element below holds the old entry
constexpr quarterword restore_zero = 1;       // the entry was undefined (level 0)
constexpr quarterword insert_token = 2;       // a token to put back after the group
constexpr quarterword level_boundary = 3;     // start of a group
constexpr quarterword restore_sa = 4;         // extended mode: sparse registers of the enclosing level
}  // namespace savekind

// Group codes: the kind of group a boundary closes.
namespace groupcode {
constexpr quarterword bottom_level = 0;   // no group
constexpr quarterword simple = 1;         // braces
constexpr quarterword hblock = 2;           // horizontal box
constexpr quarterword adjusted_hblock = 3;  // horizontal box in vertical mode, adjustments migrate
constexpr quarterword vblock = 4;           // vertical box
constexpr quarterword vblocktop = 5;           // vertical box aligned at its top
constexpr quarterword align = 6;          // alignment
constexpr quarterword no_align = 7;       // material between alignment rows
constexpr quarterword output = 8;         // output routine
constexpr quarterword math = 9;           // math subformula
constexpr quarterword disc = 10;          // discretionary
constexpr quarterword insert = 11;        // insertion or adjustment
constexpr quarterword center_on_axis = 12;       // vertically centred box in math
constexpr quarterword math_choice = 13;   // math choice
constexpr quarterword semi_simple = 14;   // begun and ended by commands
constexpr quarterword math_shift = 15;    // formula or display
constexpr quarterword math_left = 16;     // math delimiter pair
constexpr quarterword max_group_code = 16;
}  // namespace groupcode

constexpr quarterword level_zero = 0;  // undefined
constexpr quarterword level_one = 1;   // the outermost level
constexpr quarterword max_level = 255;

// ---- changes during a run ----
extern saveentry* savestack;  // savesize + 1 elements
extern int32_t saveptr;       // first free element
extern int32_t maxsavestack;  // largest saveptr seen, for the statistics
extern quarterword curlevel;  // 1 at the outermost level, at most 255
extern quarterword curgroup;  // group code of the innermost group
extern int32_t curboundary;   // index of the innermost boundary element

// Fields of element k.
inline quarterword savetype(int32_t k) { return savestack[k].type(); }
inline quarterword savelevel(int32_t k) { return savestack[k].subtype(); }
inline halfword saveindex(int32_t k) { return savestack[k].link(); }
inline void setsavetype(int32_t k, quarterword t) { savestack[k].settype(t); }
inline void setsavelevel(int32_t k, quarterword l) { savestack[k].setsubtype(l); }
inline void setsaveindex(int32_t k, halfword i) { savestack[k].setlink(i); }
// The integer of element saveptr + k: the values other modules keep above
// the boundary of an open group (k >= 0), or the line number below it (k = -1).
inline integer saved(int32_t k) { return savestack[saveptr + k].intval(); }
inline void setsaved(int32_t k, integer v) { savestack[saveptr + k].setint(v); }

// Records a new largest saveptr and reports the overflow of the save stack
// when it is past the safety margin (the elements one assignment may push).
void savestack_grew();
// Called before pushing: cheap unless saveptr is at a new maximum.
inline void checkfullsavestack() {
  if (saveptr > maxsavestack) savestack_grew();
}

// Begins a group of code c.
void znewsavelevel(quarterword c);
// Ends the innermost group: restores what it changed, puts back its tokens.
void unsave();
// Saves entry p, whose level is l, before it is changed locally.
void zeqsave(pointer p, quarterword l);
// Releases what a table entry w owns (by its command code).
void zeqdestroy(memword w);
// Token t is put back into the input when the current group ends.
void zsaveforafter(halfword t);

// Tracing: entry p with the trace word s; entering (e false) or leaving a group;
// the description of the current group (where it began when e is true).
void zrestoretrace(pointer p, strnumber s);
void zgrouptrace(bool e);
void zprintgroup(bool e);


// ---------------------------------------------------------------------------
// Allocates the save stack for the current savesize (zero-filled).
void allocate_save_stack();
// Every run: empty stack, level 1, no group.
void initialize_save();
// The boundary chain is consistent with curlevel and saveptr. For tests and
// debug asserts.
bool save_check_invariants();
