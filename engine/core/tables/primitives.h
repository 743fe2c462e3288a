// Primitive registration: the built-in commands of an INI run are entered
// into the hash and the table of equivalents as (command code, modifier)
// pairs, at level 1. The rows come from the vocabulary through the
// generated file primitive_rows.inc; this module decides which of them an
// INI run registers (base rows always, substitution rows when requested,
// extended rows only when halvune's extended mode is switched on) and
// makes the frozen copies that documents cannot redefine.
//
// Owns: parloc, partoken, writeloc, quilbenabledp, the row table.
// Writes: the hash and zeqtb (eqtb), nonewcontrolsequence, first and
// buffer (the name is copied behind first for the lookup).
// Invariant: registration leaves the string count unchanged; every
// multi-letter primitive's hash text is its own pool string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/memword.h"

// Which runs register a row.
enum class prim_avail {
  base,          // every INI run
  extended,      // halvune, when the extended mode is switched on
  substitution,  // INI runs that asked for character substitution
};

// One generated row: the name is a pool string number, or the character
// code of a one-letter name (below 256).
struct primitive_row {
  int32_t name;
  int32_t cmd;
  int32_t mod;
  prim_avail avail;
};

extern const primitive_row primitive_rows[];  // every row of the vocabulary
extern const size_t primitive_row_count;       // number of rows

// ---- set when the primitives are registered (or by the format loader) ----
extern pointer parloc;       // table location of the paragraph-end primitive
extern halfword partoken;    // its token, 4095 + parloc
extern pointer writeloc;     // table location of the write extension
// ---- changes during a run ----
extern bool quilbenabledp;   // character substitution is in force

// True when some row of this build registers command c with modifier o
// (for the format loader: a stored primitive meaning must be one of them).
bool is_registered_meaning(int32_t c, int32_t o);

// Number of rows that the extended mode registers (66 in halvune, 0 in sorvan).
size_t extended_row_count();

// Enters the primitive s (string number, or character code below 256) with
// command code c and modifier o at level 1.
void zprimitive(strnumber s, quarterword c, halfword o);
// Registers the primitives of an INI run and fixes the frozen entries.
void initprim();
// Registers the 66 primitives of the extended mode (halvune; no-op in sorvan).
void register_extended_primitives();

// Start values (quilbenabledp off; parloc and writeloc unset).
void initialize_primitives();
