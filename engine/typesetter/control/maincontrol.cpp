// The main loop and its dispatch table. Each pass reads one expanded token,
// services a pending interrupt, traces the command when asked, and runs the
// handler of (mode class, command code): a table of 3 x 101 entries, one
// per pair, written as one row of three handlers per command code.
//
// Owns the character-loop globals (maincontrol.h).
// Reads and writes the nest, the input stack, the current token, the save
// stack (groups opened here), aftertoken (assign.h) and main memory.
// Handlers of modules not built yet (fonts and the character loop, boxes,
// glue, kerns, penalties, paragraphs, math, alignments, insertions, marks,
// extensions) stop the run loudly, naming the missing routine. The page
// builder's and the fonts' pieces that the loop needs are called directly;
// until they exist they are the stubs in their folders (stubs.h).
#include "engine/typesetter/control/maincontrol.h"

#include <array>
#include <cstdlib>
#include <iterator>

#include "engine/core/arith/arith.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/groups.h"
#include "engine/typesetter/control/modeind.h"
#include "engine/typesetter/extensions/extensions.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/lists/lists.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// A penalty below every break cost: the page builder must break here.
constexpr integer force_page_break = -(1 << 30);
// Space factor of a normal space.
constexpr halfword normal_space_factor = 1000;

void tailappend(pointer p) {
  setlink(tail(), p);
  tail() = p;
}

}  // namespace

void insertdollarsign() {
  backinput();
  curtok = tok::math_shift_token + '$';
  printerr(txt::mc_math_shift_missing);
  help2(txt::mc_math_shift_help1, txt::mc_math_shift_help2);
  inserror();
}

void youcant() {
  printerr(txt::mc_cant_use);
  zprintcmdchr(curcmd, curchr);
  zprint(txt::mc_cant_use_in);
  zprintmode(mode());
}

void reportillegalcase() {
  youcant();
  help4(txt::mc_illegal_help1, txt::mc_illegal_help2, txt::mc_illegal_help3, txt::mc_illegal_help4);
  error();
}

bool privileged() {
  if (mode() > 0) return true;
  reportillegalcase();
  return false;
}

bool itsallover() {
  if (!privileged()) return false;
  if (pageempty() && head() == tail() && deadcycles == 0) return true;
  // Push what is left onto the page: an empty box of line width, fill glue
  // and a forced break; the stop command is read again afterwards.
  backinput();
  tailappend(newnullbox());
  setwidth(tail(), dimen_par(dimenpar::hsize));
  tailappend(znewglue(staticmem::fillglue));
  tailappend(znewpenalty(force_page_break));
  buildpage();
  return false;
}

// ---------------------------------------------------------------------------
// The handlers of the dispatch table.
namespace {

// What the loop does after a handler.
enum class next_step {
  read_next,   // read a new token
  redispatch,  // dispatch the current token again (it was read ahead)
  leave,       // the job ends
};
using handler = next_step (*)();

constexpr next_step done = next_step::read_next;

// Handlers of modules built later: each stops the run, naming the routine.
next_step init_math_pending() { not_yet_built("initmath"); }
next_step math_noad_pending() { not_yet_built("newnoad"); }
next_step subsup_pending() { not_yet_built("subsup"); }
next_step set_math_char_pending() { not_yet_built("zsetmathchar"); }
next_step init_align_pending() { not_yet_built("initalign"); }
next_step math_accent_pending() { not_yet_built("mathac"); }
next_step left_right_pending() { not_yet_built("mathleftright"); }
next_step limit_switch_pending() { not_yet_built("mathlimitswitch"); }
next_step fraction_pending() { not_yet_built("mathfraction"); }
next_step math_style_pending() { not_yet_built("znewstyle"); }
next_step choices_pending() { not_yet_built("appendchoices"); }
next_step center_on_axis_pending() { not_yet_built("vertical centre (zscanspec in math)"); }
next_step radical_pending() { not_yet_built("mathradical"); }

// A handler of list building that reads no token too far.
template <void (*f)()>
next_step then_read() {
  f();
  return done;
}

// Handlers written here or in the modules of this wave.
next_step nothing() { return done; }
next_step illegal() {
  reportillegalcase();
  return done;
}
next_step dollar() {
  insertdollarsign();
  return done;
}
next_step open_simple_group() {
  opensimplegroup();
  return done;
}
next_step right_brace() {
  handlerightbrace();
  return done;
}
next_step open_semi_simple_group() {
  opensemisimplegroup();
  return done;
}
next_step close_semi_simple_group() {
  closesemisimplegroup();
  return done;
}
next_step align_error() {
  alignerror();
  return done;
}
next_step no_align_error() {
  noalignerror();
  return done;
}
next_step omit_error() {
  omiterror();
  return done;
}
next_step cs_error() {
  cserror();
  return done;
}
next_step end_template() {
  doendv();
  return done;
}
next_step assignment() {
  prefixedcommand();
  return done;
}
next_step show_whatever() {
  showwhatever();
  return done;
}
next_step case_shift() {
  shiftcase();
  return done;
}
next_step message() {
  issuemessage();
  return done;
}
next_step in_stream() {
  openorclosein();
  return done;
}
next_step extension() {
  doextension();
  return done;
}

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

// Characters in horizontal mode: the word builder; the token that ended
// the word is dispatched next.
next_step character_loop() { return maincharloop() ? next_step::redispatch : done; }

next_step begin_box() {
  zbeginbox(0);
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
  return character_loop();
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
  return init_align_pending();
}

next_step math_shift_in_math() {
  if (curgroup == groupcode::math_shift) not_yet_built("aftermath");
  offsave();
  return done;
}

next_step htable_in_math() {
  if (privileged()) {
    if (curgroup == groupcode::math_shift) return init_align_pending();
    offsave();
  }
  return done;
}

next_step equation_number() {
  if (privileged()) {
    if (curgroup == groupcode::math_shift) not_yet_built("starteqno");
    offsave();
  }
  return done;
}

// ---------------------------------------------------------------------------
// The dispatch table: for each command code 0..70, the handlers in vertical,
// horizontal and math mode; codes 71..100 are assignments in every mode.
struct by_mode {
  handler vertical, horizontal, math;
};

constexpr by_mode non_prefixed[] = {
    /*  0 do nothing        */ {nothing, nothing, nothing},
    /*  1 begin group       */ {open_simple_group, open_simple_group, math_noad_pending},
    /*  2 end group         */ {right_brace, right_brace, right_brace},
    /*  3 math shift        */ {back_up_new_paragraph, init_math_pending, math_shift_in_math},
    /*  4 tab mark          */ {align_error, align_error, align_error},
    /*  5 row end           */ {align_error, align_error, align_error},
    /*  6 macro parameter   */ {illegal, illegal, illegal},
    /*  7 superscript       */ {dollar, dollar, subsup_pending},
    /*  8 subscript         */ {dollar, dollar, subsup_pending},
    /*  9 template end      */ {end_template, end_template, dollar},
    /* 10 space             */ {nothing, space_horizontal, nothing},
    /* 11 letter            */ {back_up_new_paragraph, character_loop, set_math_char_pending},
    /* 12 other character   */ {back_up_new_paragraph, character_loop, set_math_char_pending},
    /* 13 paragraph end     */ {paragraph_end_vertical, paragraph_end_horizontal, dollar},
    /* 14 stop              */ {stop_vertical, then_read<headforvmode>, dollar},
    /* 15 delimiter number  */ {dollar, dollar, set_math_char_pending},
    /* 16 character number  */ {back_up_new_paragraph, character_number_horizontal, set_math_char_pending},
    /* 17 math char number  */ {dollar, dollar, set_math_char_pending},
    /* 18 mark              */ {then_read<makemark>, then_read<makemark>, then_read<makemark>},
    /* 19 show              */ {show_whatever, show_whatever, show_whatever},
    /* 20 box               */ {begin_box, begin_box, begin_box},
    /* 21 horizontal move   */ {moved_box, illegal, illegal},
    /* 22 vertical move     */ {illegal, moved_box, moved_box},
    /* 23 unbox horizontal  */ {back_up_new_paragraph, then_read<unpackage>, then_read<unpackage>},
    /* 24 unbox vertical    */ {then_read<unpackage>, then_read<headforvmode>, dollar},
    /* 25 remove last       */ {then_read<deletelast>, then_read<deletelast>, then_read<deletelast>},
    /* 26 horizontal skip   */ {back_up_new_paragraph, then_read<appendglue>, then_read<appendglue>},
    /* 27 vertical skip     */ {then_read<appendglue>, then_read<headforvmode>, dollar},
    /* 28 math skip         */ {dollar, dollar, then_read<appendglue>},
    /* 29 kern              */ {then_read<appendkern>, then_read<appendkern>, then_read<appendkern>},
    /* 30 math kern         */ {dollar, dollar, then_read<appendkern>},
    /* 31 ship-out, leaders */ {leaders_or_ship_out, leaders_or_ship_out, leaders_or_ship_out},
    /* 32 horizontal table  */ {init_align_pending, then_read<headforvmode>, htable_in_math},
    /* 33 vertical table    */ {back_up_new_paragraph, direction_or_vtable, dollar},
    /* 34 no-align          */ {no_align_error, no_align_error, no_align_error},
    /* 35 vertical rule     */ {back_up_new_paragraph, rule, rule},
    /* 36 horizontal rule   */ {rule, then_read<headforvmode>, dollar},
    /* 37 insertion         */ {then_read<begininsertoradjust>, then_read<begininsertoradjust>, then_read<begininsertoradjust>},
    /* 38 vertical adjust   */ {illegal, then_read<begininsertoradjust>, then_read<begininsertoradjust>},
    /* 39 ignore spaces     */ {skip_spaces, skip_spaces, skip_spaces},
    /* 40 after assignment  */ {after_assignment, after_assignment, after_assignment},
    /* 41 after group       */ {after_group, after_group, after_group},
    /* 42 penalty           */ {then_read<appendpenalty>, then_read<appendpenalty>, then_read<appendpenalty>},
    /* 43 start paragraph   */ {start_paragraph, then_read<indentinhmode>, then_read<indentinhmode>},
    /* 44 italic correction */ {illegal, then_read<appenditaliccorrection>, zero_kern},
    /* 45 accent            */ {back_up_new_paragraph, then_read<makeaccent>, math_accent_pending},
    /* 46 math accent       */ {dollar, dollar, math_accent_pending},
    /* 47 discretionary     */ {back_up_new_paragraph, then_read<appenddiscretionary>, then_read<appenddiscretionary>},
    /* 48 equation number   */ {illegal, illegal, equation_number},
    /* 49 fences            */ {dollar, dollar, left_right_pending},
    /* 50 math component    */ {dollar, dollar, math_noad_pending},
    /* 51 limits switch     */ {dollar, dollar, limit_switch_pending},
    /* 52 fraction          */ {dollar, dollar, fraction_pending},
    /* 53 math style        */ {dollar, dollar, math_style_pending},
    /* 54 math choice       */ {dollar, dollar, choices_pending},
    /* 55 non-script        */ {dollar, dollar, conditional_math_glue},
    /* 56 vertical centre   */ {dollar, dollar, center_on_axis_pending},
    /* 57 case shift        */ {case_shift, case_shift, case_shift},
    /* 58 message           */ {message, message, message},
    /* 59 extension         */ {extension, extension, extension},
    /* 60 read streams      */ {in_stream, in_stream, in_stream},
    /* 61 open group        */ {open_semi_simple_group, open_semi_simple_group, open_semi_simple_group},
    /* 62 close group       */ {close_semi_simple_group, close_semi_simple_group, close_semi_simple_group},
    /* 63 omit              */ {omit_error, omit_error, omit_error},
    /* 64 explicit space    */ {back_up_new_paragraph, normal_space, normal_space},
    /* 65 no boundary       */ {back_up_new_paragraph, no_boundary_horizontal, nothing},
    /* 66 radical           */ {dollar, dollar, radical_pending},
    /* 67 end of name       */ {cs_error, cs_error, cs_error},
    /* 68 given character   */ {back_up_new_paragraph, character_loop, set_math_char_pending},
    /* 69 given math char   */ {dollar, dollar, set_math_char_pending},
    /* 70 internal quantity */ {illegal, illegal, illegal},
};
static_assert(std::size(non_prefixed) == cmd::max_non_prefixed_command + 1);

constexpr int32_t codes_per_mode = cmd::max_command + 1;  // 101
constexpr int32_t dispatch_size = 3 * codes_per_mode;     // 303

// Entry |mode| + code - 1: vertical 0..100, horizontal 101..201, math 202..302.
constexpr std::array<handler, dispatch_size> build_dispatch_table() {
  std::array<handler, dispatch_size> t{};
  for (int32_t code = 0; code < codes_per_mode; ++code) {
    const bool prefixed = code > cmd::max_non_prefixed_command;
    const by_mode row = prefixed ? by_mode{assignment, assignment, assignment} : non_prefixed[code];
    t[code] = row.vertical;
    t[codes_per_mode + code] = row.horizontal;
    t[2 * codes_per_mode + code] = row.math;
  }
  return t;
}
constexpr std::array<handler, dispatch_size> dispatch_table = build_dispatch_table();
static_assert(listmode::vertical - 1 == 0 && listmode::horizontal - 1 == codes_per_mode &&
              listmode::math - 1 == 2 * codes_per_mode);

next_step dispatch() {
  const int32_t index = std::abs(static_cast<int32_t>(mode())) + curcmd - 1;
  if (index < 0 || index >= dispatch_size) return done;
  return dispatch_table[index]();
}

}  // namespace

// ---------------------------------------------------------------------------
void maincontrol() {
  if (toks_par(tokpar::every_job) != null)
    zbegintokenlist(toks_par(tokpar::every_job), tokkind::every_job_text);
  getxtoken();
  for (;;) {
    // The re-dispatch point: the current token has not been dispatched yet.
    if (interrupt != 0 && OKtointerrupt) {
      backinput();
      if (interrupt != 0) pauseforinstructions();
      getxtoken();
      continue;
    }
    if (int_par(intpar::tracing_commands) > 0) showcurcmdchr();
    switch (dispatch()) {
      case next_step::read_next:
        getxtoken();
        break;
      case next_step::redispatch:
        break;
      case next_step::leave:
        return;
    }
  }
}
