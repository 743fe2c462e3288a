// The main loop's handlers written by the control module (handlers.h).
#include "engine/typesetter/control/handlers.h"

#include <cstdlib>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/save.h"
#include "engine/typesetter/align/stubs.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/groups.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/math/stubs.h"
#include "engine/typesetter/page/page.h"

using namespace layout;

namespace {
using next_step = mainloop_step;
constexpr next_step done = next_step::read_next;
}  // namespace

void do_nothing() {}

// A letter or another paragraph starter in vertical mode: the token is
// read again inside a new indented paragraph.
next_step back_up_new_paragraph() {
  backinput();
  znewgraf(true);
  return done;
}

// Command 43 in vertical mode: a paragraph, indented when the modifier is positive.
next_step start_paragraph() {
  znewgraf(curchr > 0);
  return done;
}

// Paragraph end in vertical mode: the shape parameters are reset and the
// page builder runs.
next_step paragraph_end_vertical() {
  normalparagraph();
  if (mode() > 0) buildpage();
  return done;
}

next_step paragraph_end_horizontal() {
  if (alignstate < 0) offsave();  // a table entry is still open: close it first
  endgraf();
  if (mode() == listmode::vertical) buildpage();
  return done;
}

next_step stop_vertical() { return itsallover() ? next_step::leave : done; }

// Code 16 in horizontal mode: the character number starts the character loop.
next_step character_number_horizontal() {
  scancharnum();
  curchr = curval;
  return charloop();
}

next_step space_horizontal() {
  if (spacefactor() == normal_space_factor)
    appendnormalspace();
  else
    appspace();
  return done;
}

next_step normal_space() {
  appendnormalspace();
  return done;
}

// Code 21 in vertical mode, 22 in the others: a box moved by a dimension.
next_step moved_box() {
  const halfword t = curchr;
  zscandimen(false, false, false);
  zscanbox(t == 0 ? curval : -curval);
  return done;
}

// Code 31: the ship-out context (modifier 99) or one of the three leaders.
next_step leaders_or_ship_out() {
  zscanbox(leader_flag + curchr - gluesub::aligned_leaders);
  return done;
}

next_step rule() {
  tailappend(scanrulespec());
  const integer m = std::abs(mode());
  if (m == listmode::vertical)
    setprevdepth(ignore_depth);
  else if (m == listmode::horizontal)
    setspacefactor(normal_space_factor);
  return done;
}

next_step skip_spaces() {
  do getxtoken();
  while (curcmd == cmd::spacer);
  return next_step::redispatch;
}

next_step after_assignment() {
  gettoken();
  aftertoken = curtok;
  return done;
}

next_step after_group() {
  gettoken();
  zsaveforafter(curtok);
  return done;
}

// Code 44 in math mode: a kern of 0.
next_step zero_kern() {
  tailappend(znewkern(0));
  return done;
}

next_step conditional_math_glue() {
  tailappend(znewglue(staticmem::zeroglue));
  setsubtype(tail(), gluesub::conditional_math);
  return done;
}

// Code 65 in horizontal mode: the next word starts without its left boundary.
next_step no_boundary_horizontal() {
  getxtoken();
  if (curcmd == cmd::letter || curcmd == cmd::other_char || curcmd == cmd::char_given ||
      curcmd == cmd::char_num)
    cancelboundary = true;
  return next_step::redispatch;
}

// Code 33 in horizontal mode: a direction command of the extended mode
// (positive modifier) or a vertical alignment.
next_step direction_or_vtable() {
  if constexpr (extended) {
    if (curchr > 0) not_yet_built("zOzraenabled");  // direction commands come with reversal
  }
  initalign();
  return done;
}

next_step math_shift_in_math() {
  if (curgroup == groupcode::math_shift) {
    aftermath();
    return done;
  }
  offsave();
  return done;
}

next_step htable_in_math() {
  if (privileged()) {
    if (curgroup == groupcode::math_shift) {
      initalign();
      return done;
    }
    offsave();
  }
  return done;
}

next_step equation_number() {
  if (privileged()) {
    if (curgroup == groupcode::math_shift) {
      starteqno();
      return done;
    }
    offsave();
  }
  return done;
}
