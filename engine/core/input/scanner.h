// The lexical scanner: the next unexpanded token of the input, from the line
// buffer of the current text level (category codes, double-caret notation,
// control-sequence lookup, line ends, reading the next line) or from the
// current token-list level.
//
// Owns: curcmd, curchr, curcs, curtok, forceeof, skipline.
// Reads: the category codes, the table of equivalents and the hash (eqtb.h),
// parloc/partoken (primitives.h), integer parameters 28, 48 and 71.
// Writes: the input stack (inputstack.h), buffer, first and last (the line
// buffer), alignstate, deletionsallowed (errors.h), nonewcontrolsequence
// (only gettoken clears it, and only around one getnext).
// Calls the runaway and token displays, command names, conditionals, macro
// calls and pseudo files directly; alignments through their stub until
// they exist.
#pragma once

#include <cstdint>

#include "engine/core/tables/eqtb.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern quarterword curcmd;  // command code of the current token
extern halfword curchr;     // its modifier or character code
extern pointer curcs;       // its table location; 0 for a character token
extern halfword curtok;     // its token value (gettoken, getxtoken)
extern bool forceeof;       // the current file ends at its next line end
extern integer skipline;    // line where the conditional being skipped began

// getnext for everything the inline front below does not take (scanner.cpp).
void getnext_general();

// The common case of getnext, inline: the next token of a token list that
// needs none of the scanner's special handling (no brace, tab, row end or
// argument reference, no outer or marked control sequence, nothing that can
// end an alignment entry), delivered exactly as getnext_general would.
// False leaves everything to getnext_general. Reading macro bodies is most
// of the engine's work, so every reader of tokens goes through here.
inline bool next_plain_list_token() {
  if (curinput.state != instate::token_list || curinput.loc == null) return false;
  const halfword t = info(curinput.loc);
  if (t >= tok::cs_token_flag) {
    const pointer cs = t - tok::cs_token_flag;
    const quarterword c = eqtype(cs);
    // Outer and marked names need checks; a name meaning a tab or row end
    // may end an alignment entry.
    if (c >= layout::cmd::outer_call) return false;
    if (static_cast<uint32_t>(c - layout::cmd::tab_mark) <=
        static_cast<uint32_t>(layout::cmd::car_ret - layout::cmd::tab_mark))
      return false;
    curinput.loc = link(curinput.loc);
    curcs = cs;
    curcmd = c;
    curchr = equiv(cs);
    return true;
  }
  const quarterword c = t >> 8;
  if (c <= layout::cmd::car_ret) return false;  // braces, tabs, row ends, arguments
  curinput.loc = link(curinput.loc);
  curcs = 0;
  curcmd = c;
  curchr = t & 0xFF;
  return true;
}

// Sets curcmd, curchr, curcs from the input; never expands.
inline void getnext() {
  if (!next_plain_list_token()) getnext_general();
}
// getnext with new names allowed into the hash, then curtok.
void gettoken();
// The outer check: an outer control sequence or a file end where the
// scanner status does not allow one.
void checkoutervalidity();
// Sets limit for the line just read and lets the user replace it when pausing.
void firmuptheline();

