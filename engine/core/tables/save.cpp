// The save stack: beginning and ending groups, saving entries of the table
// of equivalents before local changes, tokens held for the group end, and
// the traces of groups and restorations.
//
// Owns the globals of save.h. Reads and writes zeqtb and zzzaa (eqtb.h) at
// group ends; releases what replaced entries own in main memory; reads
// integer parameters 37 (restoration traces) and, in halvune, 68 (group
// traces). Calls the input stack (tokens put back), the sparse registers
// and the traces directly.
//
// A group's elements, from the bottom: in the extended mode the line-number
// element, then the boundary (type 3: level = enclosing group code, index =
// enclosing boundary), then what the group saved. A saved entry takes two
// elements: the old entry itself, and above it the type-0 element with the
// old level and the location. unsave pops down to the boundary, so the
// entries are restored in the reverse order of their saving.
#include "engine/core/tables/save.h"

#include <cstdlib>

#include "engine/core/diagnostics/tracing.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

saveentry* savestack = nullptr;
int32_t saveptr = 0;
int32_t maxsavestack = 0;
quarterword curlevel = level_one;
quarterword curgroup = groupcode::bottom_level;
int32_t curboundary = 0;


namespace {

// Elements one step may push beyond the capacity check: the extended mode
// adds the line-number element of a group.
constexpr int32_t save_margin = extended ? 7 : 6;

inline bool extended_mode_on() {
  if constexpr (extended) return Ozramode == 1;
  return false;
}

inline bool tracing_groups() {
  if constexpr (extended) return int_par(intpar::tracing_groups) > 0;
  return false;
}

// The word region keeps its levels apart; everything else (the extra hash
// locations included) keeps them in the entry.
inline bool in_word_region(pointer p) { return p >= int_base && p <= eqtb_size; }

void restore_trace_if(pointer p, strnumber word) {
  if (int_par(intpar::tracing_restores) > 0) zrestoretrace(p, word);
}

// Puts entry p back from the saved entry at savestack[saveptr] (old level l
// for the word region), unless p was assigned globally since it was saved.
void restore_entry(pointer p, quarterword l) {
  const memword& old = savestack[saveptr];
  if (!in_word_region(p)) {
    if (eqlevel(p) == level_one) {
      zeqdestroy(old);
      restore_trace_if(p, txt::save_trace_kept);
    } else {
      zeqdestroy(zeqtb[p]);
      zeqtb[p] = old;
      restore_trace_if(p, txt::save_trace_restored);
    }
  } else if (wordlevel(p) != level_one) {
    zeqtb[p] = old;
    setwordlevel(p, l);
    restore_trace_if(p, txt::save_trace_restored);
  } else {
    restore_trace_if(p, txt::save_trace_kept);
  }
}

}  // namespace


void savestack_grew() {
  maxsavestack = saveptr;
  if (maxsavestack > savesize - save_margin) zoverflow(txt::save_size, savesize);
}

void znewsavelevel(quarterword c) {
  checkfullsavestack();
  if (extended_mode_on()) {
    setsaveindex(saveptr, current_line());
    ++saveptr;
  }
  setsavetype(saveptr, savekind::level_boundary);
  setsavelevel(saveptr, curgroup);
  setsaveindex(saveptr, curboundary);
  if (curlevel == max_level) zoverflow(txt::save_grouping_levels, max_level);
  curboundary = saveptr;
  curgroup = c;
  if (tracing_groups()) zgrouptrace(false);
  ++curlevel;
  ++saveptr;
}

void zeqsave(pointer p, quarterword l) {
  checkfullsavestack();
  if (l == level_zero) {
    setsavetype(saveptr, savekind::restore_zero);
  } else {
    savestack[saveptr] = zeqtb[p];
    ++saveptr;
    setsavetype(saveptr, savekind::restore_old_value);
  }
  setsavelevel(saveptr, l);
  setsaveindex(saveptr, p);
  ++saveptr;
}

void zeqdestroy(memword w) {
  const halfword e = w.link();
  switch (w.type()) {
    case cmd::call:
    case cmd::long_call:
    case cmd::outer_call:
    case cmd::long_outer_call:
      zdeletetokenref(e);
      break;
    case cmd::glue_ref:
      zdeleteglueref(e);
      break;
    case cmd::shape_ref:
      // A shape or penalty array of n pairs takes 2n + 1 words; n is in its first word.
      if (e != null) zfreenode(e, info(e) + info(e) + 1);
      break;
    case cmd::box_ref:
      zflushnodelist(e);
      break;
    case cmd::toks_register:
    case cmd::register_:
      // 0..19 name a register kind and own nothing; anything else is a
      // sparse register node (negative ones lie in extra bottom memory).
      if constexpr (extended)
        if (e < 0 || e > 19) zdeletesaref(e);
      break;
    default:
      break;
  }
}

void zsaveforafter(halfword t) {
  if (curlevel <= level_one) return;
  checkfullsavestack();
  setsavetype(saveptr, savekind::insert_token);
  setsavelevel(saveptr, level_zero);
  setsaveindex(saveptr, t);
  ++saveptr;
}

void unsave() {
  if (curlevel <= level_one) zconfusion(txt::save_unsave_outermost);
  --curlevel;
  bool joined = false;  // extended mode: later tokens join the first one's list
  for (;;) {
    --saveptr;
    const quarterword kind = savetype(saveptr);
    if (kind == savekind::level_boundary) break;
    const halfword p = saveindex(saveptr);
    if (kind == savekind::insert_token) {
      // Popped last-saved first; each goes in front of the ones already
      // back, so they are read in the order they were saved.
      if (joined) {
        prepend_token(p);
      } else {
        back_token(p);
        joined = extended_mode_on();
      }
    } else if (kind == savekind::restore_sa) {
      restore_level(p, savelevel(saveptr));
    } else {
      quarterword l = level_zero;
      if (kind == savekind::restore_old_value) {
        l = savelevel(saveptr);
        --saveptr;
      } else {
        savestack[saveptr] = zeqtb[undefined_control_sequence];
      }
      restore_entry(p, l);
    }
  }
  if (tracing_groups()) zgrouptrace(true);
  if constexpr (extended) groupfilecheck();
  curgroup = savelevel(saveptr);
  curboundary = saveindex(saveptr);
  if (extended_mode_on()) --saveptr;
}

// ---------------------------------------------------------------------------
// Tracing

void zrestoretrace(pointer p, strnumber s) {
  begindiagnostic();
  zprintchar('{');
  zprint(s);
  zprintchar(' ');
  zshoweqtb(p);
  zprintchar('}');
  zenddiagnostic(false);
}

void zgrouptrace(bool e) {
  begindiagnostic();
  zprintchar('{');
  zprint(e ? txt::save_trace_closing : txt::save_trace_opening);
  zprintgroup(e);
  zprintchar('}');
  zenddiagnostic(false);
}

void zprintgroup(bool e) {
  using namespace groupcode;
  switch (curgroup) {
    case bottom_level:
      zprint(txt::save_group_bottom);
      return;
    case simple:
    case semi_simple:
      if (curgroup == semi_simple) zprint(txt::save_group_un);
      zprint(txt::save_group_braced);
      break;
    case hblock:
    case adjusted_hblock:
      if (curgroup == adjusted_hblock) zprint(txt::save_group_adjusted);
      zprint(txt::save_group_hblock);
      break;
    case vblock: zprint(txt::save_group_vblock); break;
    case vblocktop: zprint(txt::save_group_vblocktop); break;
    case align:
    case no_align:
      if (curgroup == no_align) zprint(txt::save_group_betweenrows);
      zprint(txt::save_group_table);
      break;
    case output: zprint(txt::save_group_output); break;
    case disc: zprint(txt::save_group_breakchoice); break;
    case insert: zprint(txt::save_group_insertion); break;
    case center_on_axis: zprint(txt::save_group_centered); break;
    case math:
    case math_choice:
    case math_shift:
    case math_left:
      zprint(txt::save_group_math);
      if (curgroup == math_choice) zprint(txt::save_group_choice);
      else if (curgroup == math_shift) zprint(txt::save_group_shift);
      else if (curgroup == math_left) zprint(txt::save_group_fence);
      break;
    default:
      break;
  }
  zprint(txt::save_group_depth);
  zprintint(curlevel);
  zprintchar(')');
  // The line element exists only in the extended mode, just below the boundary.
  if (extended_mode_on() && saved(-1) != 0) {
    zprint(e ? txt::save_group_begun : txt::save_group_online);
    zprintint(saved(-1));
  }
}

// ---------------------------------------------------------------------------
// Allocation, start values, invariants

void allocate_save_stack() {
  std::free(savestack);
  savestack = static_cast<saveentry*>(xcalloc(static_cast<size_t>(savesize) + 1, sizeof(saveentry)));
}

void initialize_save() {
  saveptr = 0;
  curlevel = level_one;
  curgroup = groupcode::bottom_level;
  curboundary = 0;
  maxsavestack = 0;
}

bool save_check_invariants() {
  if (saveptr < 0 || saveptr > savesize || maxsavestack > savesize) return false;
  if (curlevel < level_one || curlevel > max_level) return false;
  if (curgroup < 0 || curgroup > groupcode::max_group_code) return false;
  if (curlevel == level_one) return curgroup == groupcode::bottom_level;
  // Walk the boundaries: one per open group, each below the one above it.
  int32_t b = curboundary;
  int32_t above = saveptr;
  for (int level = curlevel; level > level_one; --level) {
    if (b < 0 || b >= above) return false;
    if (savetype(b) != savekind::level_boundary) return false;
    if (level == level_one + 1) return savelevel(b) == groupcode::bottom_level && (!extended_mode_on() || b >= 1);
    above = b;
    b = saveindex(b);
  }
  return true;
}
