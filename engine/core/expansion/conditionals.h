// Conditionals: the tests of command if_test, the condition stack that
// nests them, skipping the branches not taken, and the delimiters (end,
// else, or) of command fi_or_else, which expand dispatches here.
//
// Owns: condptr, iflimit, curif, ifline, and (until the read commands
// exist) readopen. skipline is the scanner's (scanner.h): it reports it
// when a skipped text runs into an outer control sequence or a file end.
// Reads: the nest (mode tests), the box registers, the read-stream states,
// the scanning module (numbers, dimensions, register numbers), the input
// stack's per-file conditional record (ifstack, extended mode).
//
// Every open conditional has a two-word node on the stack that records the
// state of the one around it; condptr is null outside all conditionals.
// iflimit says which delimiter may end the current one.
#pragma once

#include <cstdint>

#include "engine/core/memory/memory.h"
#include "engine/core/memory/memword.h"
#include "engine/core/memory/nodes.h"

// Delimiter codes (modifier of fi_or_else) and the limit "still testing".
namespace iflim {
constexpr uint8_t if_code = 1;    // the test is being evaluated
constexpr uint8_t fi_code = 2;    // end
constexpr uint8_t else_code = 3;  // else
constexpr uint8_t or_code = 4;    // or (case branches)
}  // namespace iflim

// Condition codes (modifier of if_test). The extended mode adds 32 for the
// negated form of every code but case_code.
namespace ifcode {
constexpr int32_t char_code = 0, cat_code = 1, int_code = 2, dim_code = 3, odd_code = 4;
constexpr int32_t vmode_code = 5, hmode_code = 6, mmode_code = 7, inner_code = 8;
constexpr int32_t void_code = 9, hblock_code = 10, vblock_code = 11, x_code = 12;
constexpr int32_t eof_code = 13, true_code = 14, false_code = 15, case_code = 16;
constexpr int32_t def_code = 17, cs_code = 18, font_char_code = 19;  // extended mode
constexpr int32_t negated = 32;
}  // namespace ifcode

// States of a read stream.
namespace readstate {
constexpr uint8_t open = 0, just_open = 1, closed = 2;
}

// A condition node records the enclosing conditional: its limit in the
// type quarter, its kind (curif) in the subtype quarter, the line where it
// began in the second word.
constexpr integer if_node_size = words::small;
inline pointer iflinefield_loc(pointer p) { return p + off::body; }
inline integer iflinefield(pointer p) { return wordint(p + off::body); }

// ---- changes during a run ----
extern pointer condptr;      // top of the condition stack; null outside conditionals
extern uint8_t iflimit;      // iflim: what may end the current conditional
extern uint8_t curif;        // modifier of the innermost conditional (0 outside)
extern integer ifline;       // line where the innermost conditional began (0 outside)
// The state of read streams 0..15 (index 16 is the terminal's, never open).
// Owned by the read commands; declared here until they exist.
extern uint8_t readopen[17];

// Skips to the delimiter that belongs to the current nesting level; curchr
// is then its code.
void passtext();
// Sets the limit of the conditional whose stack entry is p to l.
void zchangeiflimit(uint8_t l, pointer p);
// Evaluates the conditional in curchr and positions the input in the branch selected.
void conditional();
// The delimiter command in curchr met while expanding.
void fiorelse();
// Pops the condition stack (the end of the current conditional).
void popcondition();

// Every run: no conditional open, the read streams closed.
void initialize_conditionals();

