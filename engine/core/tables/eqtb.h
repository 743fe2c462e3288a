// The table of equivalents and the hash of control-sequence names.
//
// Owns: zeqtb (every meaning a document can assign), zzzaa (the levels of
// the word region, where the whole link half is the value), hash (name
// chains over locations hash_base..hashtop), eqtbtop, hashtop, hashused,
// hashhigh, nonewcontrolsequence, cscount, magset.
// Reads: buffer (names being looked up), the string pool (it makes the name
// strings), Ozramode (startup.h), curlevel (save.h), the size variable
// hashextra. Writes the save stack through zeqsave on local assignments.
//
// Entries outside the word region keep their level in the subtype quarter,
// their command code in the type quarter and their value in the link half.
// Entries of the word region (int_base..eqtb_size) keep their level in
// zzzaa instead. The hash is indexed by table location: hash[p] for
// hash_base <= p <= hashtop; the entries below hash_base are never used.
// The accessors below are the hot path of the scanner and the assignments:
// they are inline and do no checking.
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"

using eqtbentry = memword;

// One hash entry: the next location of the chain (0 = end) and the string
// number of the name (0 = empty slot).
struct halfpair {
  int32_t next = 0;
  int32_t text = 0;
};

// ---- set at start-up (INI) or by the format loader ----
extern int32_t eqtbtop;  // last index of zeqtb: eqtb_size + hashextra
extern int32_t hashtop;  // last index of hash: undefined_control_sequence, or eqtbtop with extras
// ---- changes during a run ----
extern memword* zeqtb;                            // eqtbtop + 1 entries; index 0 unused
extern uint8_t zzzaa[layout::eqtb_size + 1];      // levels of int_base..eqtb_size
extern halfpair* hash;                            // hashtop + 1 entries, used from hash_base
extern int32_t hashused;                          // collisions take free slots below this (moves down)
extern int32_t hashhigh;                          // extra hash locations in use (0..hashextra)
extern bool nonewcontrolsequence;                 // while true, unknown names are not entered
extern int32_t cscount;                           // multi-letter names entered, for the statistics
extern integer magset;                            // the magnification in force; 0 before the first check

// ---------------------------------------------------------------------------
// Entries of the first kind (outside the word region).
inline quarterword eqlevel(pointer p) { return zeqtb[p].subtype(); }
inline quarterword eqtype(pointer p) { return zeqtb[p].type(); }
inline halfword equiv(pointer p) { return zeqtb[p].link(); }
inline void seteqlevel(pointer p, quarterword l) { zeqtb[p].setsubtype(l); }
inline void seteqtype(pointer p, quarterword t) { zeqtb[p].settype(t); }
inline void setequiv(pointer p, halfword e) { zeqtb[p].setlink(e); }

// Entries of the word region: value and level.
inline integer eqtbint(pointer p) { return zeqtb[p].intval(); }
inline void seteqtbint(pointer p, integer v) { zeqtb[p].setint(v); }
inline int wordlevel(pointer p) { return zzzaa[p]; }
inline void setwordlevel(pointer p, int l) { zzzaa[p] = static_cast<uint8_t>(l); }

// Parameters by number (layout::intpar, dimenpar, gluepar, tokpar).
// The setters store without saving anything: for start-up and the format
// loader; documents assign through zeqworddefine and zeqdefine.
inline integer int_par(int32_t n) { return zeqtb[layout::int_par_loc(n)].intval(); }
inline scaled dimen_par(int32_t n) { return zeqtb[layout::dimen_par_loc(n)].intval(); }
inline pointer glue_par(int32_t n) { return zeqtb[layout::glue_par_loc(n)].link(); }
inline pointer toks_par(int32_t n) { return zeqtb[layout::toks_par_loc(n)].link(); }
inline void set_int_par(int32_t n, integer v) { zeqtb[layout::int_par_loc(n)].setint(v); }
inline void set_dimen_par(int32_t n, scaled v) { zeqtb[layout::dimen_par_loc(n)].setint(v); }

// Registers 0..255.
inline integer count(int32_t n) { return zeqtb[layout::count_base + n].intval(); }
inline scaled dimen(int32_t n) { return zeqtb[layout::scaled_base + n].intval(); }
inline pointer skip(int32_t n) { return zeqtb[layout::skip_base + n].link(); }
inline pointer muskip(int32_t n) { return zeqtb[layout::mu_skip_base + n].link(); }
inline pointer toks(int32_t n) { return zeqtb[layout::toks_base + n].link(); }
inline pointer box(int32_t n) { return zeqtb[layout::box_base + n].link(); }
inline void setbox(int32_t n, pointer p) { zeqtb[layout::box_base + n].setlink(p); }

// Per-character code tables, c = 0..255.
inline halfword cat_code(int32_t c) { return zeqtb[layout::cat_code_base + c].link(); }
inline halfword lc_code(int32_t c) { return zeqtb[layout::lc_code_base + c].link(); }
inline halfword uc_code(int32_t c) { return zeqtb[layout::uc_code_base + c].link(); }
inline halfword sf_code(int32_t c) { return zeqtb[layout::sf_code_base + c].link(); }
inline halfword ef_code(int32_t c) { return zeqtb[layout::ef_code_base + c].link(); }
inline halfword lp_code(int32_t c) { return zeqtb[layout::lp_code_base + c].link(); }
inline halfword rp_code(int32_t c) { return zeqtb[layout::rp_code_base + c].link(); }
inline halfword math_code(int32_t c) { return zeqtb[layout::math_code_base + c].link(); }
inline halfword substcode(int32_t c) { return zeqtb[layout::subst_code_base + c].link(); }
inline integer del_code(int32_t c) { return zeqtb[layout::del_code_base + c].intval(); }

// Fonts and shapes.
inline halfword curfont() { return zeqtb[layout::cur_font_loc].link(); }
// Font of math family f (0..15) in size s: famfnt(s + f), s one of layout::text_size,
// script_size, script_script_size.
inline halfword famfnt(int32_t n) { return zeqtb[layout::math_font_base + n].link(); }
inline pointer parshapeptr() { return zeqtb[layout::par_shape_loc].link(); }
// Extended mode: penalty array k (0 inter-line, 1 club, 2 widow, 3 display widow).
inline pointer penaltyarray(int32_t k) { return zeqtb[layout::penalty_arrays_base + k].link(); }

// The name of a control-sequence location, and its chain link.
inline strnumber hashtext(pointer p) { return hash[p].text; }
inline int32_t hashnext(pointer p) { return hash[p].next; }
inline void sethashtext(pointer p, strnumber s) { hash[p].text = s; }
inline void sethashnext(pointer p, int32_t q) { hash[p].next = q; }

// ---------------------------------------------------------------------------
// The location of the name buffer[j .. j+l-1] (l >= 2), entering it when it
// is new and entering is allowed; undefined_control_sequence when it is not
// found and nonewcontrolsequence is set.
pointer zidlookup(integer j, integer l);
// The hash value of buffer[j .. j+l-1], 0 .. hash_prime - 1 (for tests and the statistics).
int32_t hashvalue(integer j, integer l);

// Local and global assignment of type t and value e to entry p (first kind),
// and of the word w to entry p of the word region.
void zeqdefine(pointer p, quarterword t, halfword e);
void zeqworddefine(pointer p, integer w);
void zgeqdefine(pointer p, quarterword t, halfword e);
void zgeqworddefine(pointer p, integer w);

// Checks the magnification parameter against the one in force.
void preparemag();

// ---------------------------------------------------------------------------
// Allocation and start values.
// INI run: sets eqtbtop and hashtop from hashextra and allocates zeqtb and
// hash zero-filled. The format loader uses allocate_eqtb_tables after it has
// set eqtbtop and hashtop itself.
void allocate_eqtb_ini();
void allocate_eqtb_tables();

// The format sections (fmtio.h): the equivalents in run-length groups, and
// the hash with the two recorded primitive locations.
class fmt_dumper;
class fmt_undumper;
bool eqtb_format_section(fmt_dumper& io);
bool eqtb_format_section(fmt_undumper& io);
bool hash_format_section(fmt_dumper& io);
bool hash_format_section(fmt_undumper& io);

// Every run: the word-region levels 1, nonewcontrolsequence on, magset 0.
void initialize_eqtb();
// INI run: the whole table's initial contents and the hash counters with
// the names of the frozen entries that are not primitives. Needs main memory
// laid out (it adds the table's references to the zero glue) and the pool loaded.
void initialize_eqtb_ini();

// Consistency of the hash chains (every chain ends, every slot of a chain is
// taken, every link stays inside the hash). For tests and debug asserts.
bool eqtb_check_hash();
