// The extended mode's display of the open groups (innermost first, each
// with the command that opened it as far as the saved values tell), and
// its report of a command whose optional feature is switched off.
//
// Owns nothing. Reads the save stack below each group boundary (the box
// context, size code and size the box commands saved; the part count of a
// discretionary or style choice; the class of an insertion), the nest (the
// mode each group was opened in) and the current list; it walks the save
// stack by moving saveptr, curlevel and curgroup and puts them back.
#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/layout.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/save.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/page/page.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// Saved values below the boundary of a box group (the extended mode puts
// the group's start line right below the boundary).
constexpr int32_t saved_context = -4, saved_size_code = -3, saved_size = -2;
// An insertion group keeps its class and the before-material flag; a
// break choice or style choice the number of parts read.
constexpr int32_t saved_class = -3, saved_parts = -2;
// The make-box modifiers of the vertical box kinds, and of the box command.
constexpr halfword vblocktop_code = 4, vblock_code = 5, hblock_code = 106;
constexpr halfword leader_base = 100;  // the first leaders modifier of command 31

// " to 10.0pt" or " spread 10.0pt" when the group asked for a size.
void show_size() {
  if (saved(saved_size) == 0) return;
  zprintchar(' ');
  zprint(saved(saved_size_code) == packmode::exactly ? txt::kw_to : txt::kw_spread);
  zprintchar(' ');
  zprintscaled(saved(saved_size));
  zprint(txt::kw_pt);
}

// The box context: a move, a register assignment, or emitting and leaders.
void show_context(int32_t outer_mode) {
  integer i = saved(saved_context);
  if (i == 0) return;
  if (i < box_flag) {
    const quarterword j = std::abs(outer_mode) == listmode::vertical ? cmd::hmove : cmd::vmove;
    zprintcmdchr(j, i > 0 ? 0 : 1);
    zprintchar(' ');
    zprintscaled(std::abs(i));
    zprint(txt::kw_pt);
  } else if (i < ship_out_flag) {
    if (i >= global_box_flag) {
      zprintesc(txt::prim_globally);
      i -= global_box_flag - box_flag;
    }
    zprintesc(txt::prim_setblock);
    zprintint(i - box_flag);
    zprintchar('=');
  } else {
    zprintcmdchr(cmd::leader_ship, i - (leader_flag - leader_base));
  }
}

// How a group's line closes after its description.
enum class tail_kind { brace, none };

}  // namespace

void showsavegroups() {
  int32_t p = nestptr;
  nest[p] = curlist;
  const int32_t v = saveptr;
  const quarterword l = curlevel;
  const quarterword c = curgroup;
  saveptr = curboundary;
  --curlevel;
  int32_t a = 1;
  zprintnl(txt::empty);
  println();
  for (;;) {
    zprintnl(txt::nest_level_marker);
    zprintgroup(true);
    if (curgroup == groupcode::bottom_level) break;
    int32_t m;
    do {
      m = nest[p].modefield;
      if (p > 0)
        --p;
      else
        m = listmode::vertical;
    } while (m == listmode::horizontal);
    zprint(txt::pg_groups_open);
    tail_kind t = tail_kind::brace;
    switch (curgroup) {
      case groupcode::simple:
        ++p;
        break;
      case groupcode::hblock:
      case groupcode::adjusted_hblock:
      case groupcode::vblock:
      case groupcode::vblocktop: {
        show_context(nest[p].modefield);
        const halfword k = curgroup == groupcode::vblock      ? vblock_code
                           : curgroup == groupcode::vblocktop ? vblocktop_code
                                                              : hblock_code;
        zprintcmdchr(cmd::make_box, k);
        show_size();
        break;
      }
      case groupcode::align:
        if (a == 0) {
          zprintcmdchr(m == -listmode::vertical ? cmd::htable : cmd::vtable, 0);
          show_size();
          a = 1;
        } else {
          if (a == 1)
            zprint(txt::pg_groups_entry);
          else
            zprintesc(txt::prim_endrow);
          if (p >= a) p -= a;
          a = 0;
          t = tail_kind::none;
        }
        break;
      case groupcode::no_align:
        ++p;
        a = -1;
        zprintesc(txt::prim_betweenrows);
        break;
      case groupcode::output:
        zprintesc(txt::prim_pageroutine);
        t = tail_kind::none;
        break;
      case groupcode::math:
        break;
      case groupcode::disc:
      case groupcode::math_choice:
        zprintesc(curgroup == groupcode::disc ? txt::prim_breakchoice : txt::prim_stylechoice);
        for (int32_t i = 1; i <= 3; ++i)
          if (i <= saved(saved_parts)) zprint(txt::pg_groups_part);
        break;
      case groupcode::insert:
        if (saved(saved_class) == 255) {
          zprintesc(txt::prim_vattach);
        } else {
          zprintesc(txt::prim_insertion);
          zprintint(saved(saved_class));
        }
        break;
      case groupcode::center_on_axis:
        zprintesc(txt::prim_centeronaxis);
        show_size();
        break;
      case groupcode::semi_simple:
        ++p;
        zprintesc(txt::prim_opengroup);
        t = tail_kind::none;
        break;
      case groupcode::math_shift:
        t = tail_kind::none;
        if (m == listmode::math) {
          zprintchar('$');
          zprintchar('$');
        } else if (nest[p].modefield == listmode::math) {
          zprintcmdchr(cmd::eq_no, saved(-2));
        } else {
          zprintchar('$');
        }
        break;
      case groupcode::math_left:
        t = tail_kind::none;
        if (type(nest[p + 1].auxptrfield) == nodetype::leftdelim)
          zprintesc(txt::prim_leftfence);
        else
          zprintesc(txt::prim_middlefence);
        break;
      default:
        zconfusion(txt::pg_groups_confusion);
    }
    if (t == tail_kind::brace) zprintchar('{');
    zprintchar(')');
    --curlevel;
    curgroup = savelevel(saveptr);
    saveptr = saveindex(saveptr);
  }
  saveptr = v;
  curlevel = l;
  curgroup = c;
}

bool zOzraenabled(bool b, quarterword j, halfword k) {
  if (!b) {
    printerr(txt::pg_feature_off);
    zprintcmdchr(j, k);
    help(txt::pg_feature_off_help);
    error();
  }
  return b;
}
