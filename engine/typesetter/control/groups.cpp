// Closing groups and the recovery from misplaced commands. A closing brace
// ends the innermost group by its kind; a closing command of the wrong
// kind gets what closes the open group inserted in front of it (and then
// closes its own group); a brace inside a group that a command must close
// is dropped; table characters and commands outside a table are reported.
//
// Keeps no state. Reads and writes curgroup through the save stack
// (znewsavelevel, unsave), the input stack (backinput, inserted lists),
// curtok, alignstate and the temporary head (memtop - 3), on which the
// inserted tokens are built before they become an inserted list.
// The end of the page routine is the page builder's; the ends of box, table, math, discretionary, insertion and
// choice groups belong to modules built later and stop loudly.
#include "engine/typesetter/control/groups.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// The tokens the recovery inserts.
constexpr halfword right_brace = tok::right_brace_token + '}';
constexpr halfword left_brace = tok::left_brace_token + '{';
constexpr halfword math_shift = tok::math_shift_token + '$';
constexpr halfword tab_ampersand = tok::tab_token + '&';
constexpr halfword period = tok::other_token + '.';
constexpr halfword end_group_token = tok::cs_token_flag + frozen_end_group;
constexpr halfword right_fence_token = tok::cs_token_flag + frozen_right;
constexpr halfword row_end_token = tok::cs_token_flag + frozen_cr;
// The block modifier of a top-aligned vertical block.
constexpr int32_t top_block_code = 4;

// Prints what closes the current group: the closing command, the math
// shift character, or the right fence.
void print_group_closer() {
  switch (curgroup) {
    case groupcode::semi_simple:
      zprintesc(txt::prim_closegroup);
      break;
    case groupcode::math_shift:
      zprintchar('$');
      break;
    case groupcode::math_left:
      zprintesc(txt::prim_rightfence);
      break;
    default:
      zprintchar('}');
      break;
  }
}

// A closing brace at a table entry: the row end goes in first.
void end_row_before_brace() {
  backinput();
  curtok = row_end_token;
  printerr(txt::grp_row_end_missing);
  help(txt::grp_row_end_help);
  inserror();
}

// Error for a table-only command (the no-align or omit command).
void table_only_error(strnumber name) {
  printerr(txt::grp_outside_table);
  zprintesc(name);
  help(txt::grp_table_only_help);
  error();
}

}  // namespace

void handlerightbrace() {
  switch (curgroup) {
    case groupcode::simple:
      unsave();
      break;
    case groupcode::bottom_level:
      printerr(txt::grp_no_group);
      help(txt::grp_no_group_help);
      error();
      break;
    case groupcode::semi_simple:
    case groupcode::math_shift:
    case groupcode::math_left:
      extrarightbrace();
      break;
    case groupcode::align:
      end_row_before_brace();
      break;
    case groupcode::hblock:
      zpackage(0);
      break;
    case groupcode::adjusted_hblock:
      adjusttail = adjusthead();
      preadjusttail = preadjusthead();
      zpackage(0);
      break;
    case groupcode::vblock:
      endgraf();
      zpackage(0);
      break;
    case groupcode::vblocktop:
      endgraf();
      zpackage(top_block_code);
      break;
    case groupcode::disc:
      builddiscretionary();
      break;
    case groupcode::insert:
      endinsertgroup();
      break;
    // Groups of constructs that later modules build.
    case groupcode::no_align:
      not_yet_built("alignpeek");
    case groupcode::output:
      resumepagebuilder();
      break;
    case groupcode::math:
      not_yet_built("zfinmlist");
    case groupcode::center_on_axis:
      not_yet_built("vertical centre (newnoad)");
    case groupcode::math_choice:
      not_yet_built("buildchoices");
    default:
      zconfusion(txt::grp_confusion);
  }
}

void extrarightbrace() {
  printerr(txt::grp_brace_needs);
  print_group_closer();
  help(txt::grp_brace_needs_help);
  error();
  ++alignstate;  // the brace was counted when it was read; it is dropped
}

void offsave() {
  if (curgroup == groupcode::bottom_level) {
    printerr(txt::grp_nothing_to_close);
    zprintcmdchr(curcmd, curchr);
    help(txt::grp_nothing_to_close_help);
    error();
    return;
  }
  backinput();
  pointer p = getavail();
  setlink(temphead(), p);
  printerr(txt::grp_wrong_close);
  switch (curgroup) {
    case groupcode::semi_simple:
      setinfo(p, end_group_token);
      break;
    case groupcode::math_shift:
      setinfo(p, math_shift);
      break;
    case groupcode::math_left:
      setinfo(p, right_fence_token);
      setlink(p, getavail());
      p = link(p);
      setinfo(p, period);
      break;
    default:
      setinfo(p, right_brace);
      break;
  }
  print_group_closer();
  if (curgroup == groupcode::math_left) zprintchar('.');
  zprint(txt::grp_wrong_close_end);
  inslist(link(temphead()));
  help(txt::grp_wrong_close_help);
  error();
}

void alignerror() {
  if (alignstate > 2 || alignstate < -2) {
    printerr(txt::grp_outside_table);
    zprintcmdchr(curcmd, curchr);
    if (curtok == tab_ampersand)
      help(txt::grp_tab_help, txt::grp_tab_char_help, txt::grp_tab_salvage_help);
    else
      help(txt::grp_tab_help, txt::grp_tab_cmd_help,
            txt::grp_tab_salvage_help);
    error();
    return;
  }
  // A brace of a table entry is missing: the balance is one off.
  backinput();
  printerr(txt::grp_table_braces);
  if (alignstate < 0) {
    zprintchar('{');
    ++alignstate;
    curtok = left_brace;
  } else {
    zprintchar('}');
    --alignstate;
    curtok = right_brace;
  }
  help(txt::grp_table_braces_help);
  inserror();
}

void noalignerror() { table_only_error(txt::prim_betweenrows); }

void omiterror() { table_only_error(txt::prim_notemplate); }

void doendv() {
  if (curgroup == groupcode::align) not_yet_built("fincol");  // tables come later
  offsave();
}

void cserror() {
  printerr(txt::grp_nothing_to_end);
  zprintesc(txt::prim_endname);
  help(txt::grp_nothing_to_end_help);
  error();
}

void opensimplegroup() { znewsavelevel(groupcode::simple); }

void opensemisimplegroup() { znewsavelevel(groupcode::semi_simple); }

void closesemisimplegroup() {
  if (curgroup == groupcode::semi_simple)
    unsave();
  else
    offsave();
}
