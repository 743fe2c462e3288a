// The semantic nest: entering and leaving list levels, mode names and the
// activity display.
//
// Owns the globals of nest.h. Takes each level's head node from the one-word
// allocator and gives it back when the level is left; reads the current
// input line and shows lists with the box display. The page builder's part
// of the display (the current page, its totals and insertions) is its
// showpage.
//
// nest[nestptr] is scratch while curlist is the innermost level; the
// activity display stores curlist there so that every level is in the array.
#include "engine/core/tables/nest.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/memory/memory.h"
#include "engine/core/text/print.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/typesetter/page/page.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

liststate* nest = nullptr;
int32_t nestptr = 0;
int32_t maxneststack = 0;
liststate curlist;


namespace {

// Default hyphenation state of a paragraph: left min 2, right min 3, language 0.
constexpr integer default_hyphenation_state = (2 * 64 + 3) * 65536;

void show_hyphenation_state(integer pg) {
  zprint(txt::nest_hyph_language);
  zprintint(pg % 65536);
  zprint(txt::nest_hyph_min);
  zprintint(pg / 4194304);
  zprint(txt::nest_hyph_before);
  zprintint((pg / 65536) % 64);
  zprint(txt::nest_hyph_after);
}

// The aux value and the line count of one level, by its mode class.
void show_aux(const liststate& level) {
  const int32_t m = level.modefield;
  const memword a = level.auxfield;
  switch (std::abs(m) / (cmd::max_command + 1)) {
    case 0:
      zprintnl(txt::nest_prevdepth);
      if (a.intval() <= ignore_depth)
        zprint(txt::nest_prevdepth_none);
      else
        zprintscaled(a.intval());
      if (level.pgfield != 0) {
        zprint(txt::nest_prevgraf);
        zprintint(level.pgfield);
        zprint(level.pgfield == 1 ? txt::nest_line : txt::nest_lines);
      }
      break;
    case 1:
      zprintnl(txt::nest_spacefactor);
      zprintint(a.info());
      if (m > 0 && a.link() > 0) {
        zprint(txt::nest_language);
        zprintint(a.link());
      }
      break;
    case 2:
      if (a.intval() != null) {
        zprintnl(txt::nest_fraction);
        zshowbox(a.intval());
      }
      break;
    default:
      break;
  }
}

}  // namespace


void pushnest() {
  if (nestptr > maxneststack) {
    maxneststack = nestptr;
    if (nestptr == nestsize) zoverflow(txt::nest_size, nestsize);
  }
  nest[nestptr] = curlist;
  ++nestptr;
  head() = getavail();
  tail() = head();
  prevgraf() = 0;
  modeline() = current_line();
  auxptr() = null;
}

void popnest() {
  freeavail(head());
  --nestptr;
  curlist = nest[nestptr];
}

void zprintmode(integer m) {
  static constexpr strnumber outer_names[] = {txt::nest_mode_vertical, txt::nest_mode_horizontal,
                                              txt::nest_mode_display};
  static constexpr strnumber inner_names[] = {txt::nest_mode_internal_vertical,
                                              txt::nest_mode_restricted, txt::nest_mode_inline_math};
  constexpr integer per_class = cmd::max_command + 1;
  if (m > 0) {
    if (m / per_class < 3) zprint(outer_names[m / per_class]);
  } else if (m == 0) {
    zprint(txt::nest_mode_none);
  } else if (-m / per_class < 3) {
    zprint(inner_names[-m / per_class]);
  }
  zprint(txt::nest_mode_suffix);
}

void showactivities() {
  nest[nestptr] = curlist;
  zprintnl(txt::empty);
  println();
  for (int32_t p = nestptr; p >= 0; --p) {
    const liststate& level = nest[p];
    zprintnl(txt::nest_level_marker);
    zprintmode(level.modefield);
    zprint(txt::nest_begun);
    zprintint(std::abs(level.mlfield));
    if (level.modefield == listmode::horizontal && level.pgfield != default_hyphenation_state)
      show_hyphenation_state(level.pgfield);
    if (level.mlfield < 0) zprint(txt::nest_in_output);
    if (p == 0) {
      showpage();  // the page builder's part: current page, totals, insertions
      if (link(contribhead()) != null) zprintnl(txt::nest_contributions);
    }
    zshowbox(link(level.headfield));
    show_aux(level);
  }
}

// ---------------------------------------------------------------------------
// Allocation, start values, invariants

void allocate_nest() {
  std::free(nest);
  nest = static_cast<liststate*>(xcalloc(static_cast<size_t>(nestsize) + 1, sizeof(liststate)));
}

void initialize_nest() {
  nestptr = 0;
  maxneststack = 0;
  curlist = liststate{};
  mode() = listmode::vertical;
  head() = contribhead();
  tail() = head();
  auxptr() = null;
  setprevdepth(ignore_depth);
  modeline() = 0;
  prevgraf() = 0;
}

bool nest_check_invariants() {
  if (nestptr < 0 || nestptr > nestsize || maxneststack > nestsize) return false;
  const liststate& outer = nestptr == 0 ? curlist : nest[0];
  if (outer.modefield != listmode::vertical) return false;
  for (int32_t p = 0; p <= nestptr; ++p) {
    const liststate& level = p == nestptr ? curlist : nest[p];
    if (level.headfield == null || level.tailfield == null) return false;
  }
  return true;
}
