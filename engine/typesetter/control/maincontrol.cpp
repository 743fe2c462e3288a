// The main loop and its dispatch table. Each pass reads one expanded token,
// services a pending interrupt, traces the command when asked, and runs the
// handler of (mode class, command code): a table of 3 x 101 entries, one
// per pair, written as one row of three handlers per command code. The
// handlers are declared by the modules that own them (handlers.h here,
// the stubs.h of the modules not built yet); a routine that always reads
// on enters the table through the adapter mainloop_call<F>. An index
// outside the table is an internal error.
//
// Owns nothing between passes.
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
#include "engine/typesetter/align/stubs.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/groups.h"
#include "engine/typesetter/control/handlers.h"
#include "engine/typesetter/control/modeind.h"
#include "engine/typesetter/extensions/extensions.h"
#include "engine/typesetter/fonts/fontload.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/math/stubs.h"
#include "engine/typesetter/page/page.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// A penalty below every break cost: the page builder must break here.
constexpr integer force_page_break = -(1 << 30);

}  // namespace

void insertdollarsign() {
  backinput();
  curtok = tok::math_shift_token + '$';
  printerr(txt::mc_math_shift_missing);
  help(txt::mc_math_shift_help);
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
  help(txt::mc_illegal_help);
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
namespace {

using next_step = mainloop_step;

// ---------------------------------------------------------------------------
// The dispatch table: for each command code 0..70, the handlers in vertical,
// horizontal and math mode; codes 71..100 are assignments in every mode.
struct by_mode {
  handler vertical, horizontal, math;
};

// Short names for the table.
template <void (*F)()>
constexpr handler call = mainloop_call<F>;
constexpr handler nothing = call<do_nothing>;
constexpr handler illegal = call<reportillegalcase>;
constexpr handler dollar = call<insertdollarsign>;
constexpr handler assignment = call<prefixedcommand>;

constexpr by_mode non_prefixed[] = {
    /*  0 do nothing        */ {nothing, nothing, nothing},
    /*  1 begin group       */ {call<opensimplegroup>, call<opensimplegroup>, call<mathgroup>},
    /*  2 end group         */ {call<handlerightbrace>, call<handlerightbrace>, call<handlerightbrace>},
    /*  3 math shift        */ {back_up_new_paragraph, call<initmath>, math_shift_in_math},
    /*  4 tab mark          */ {call<alignerror>, call<alignerror>, call<alignerror>},
    /*  5 row end           */ {call<alignerror>, call<alignerror>, call<alignerror>},
    /*  6 macro parameter   */ {illegal, illegal, illegal},
    /*  7 superscript       */ {dollar, dollar, call<subsup>},
    /*  8 subscript         */ {dollar, dollar, call<subsup>},
    /*  9 template end      */ {call<doendv>, call<doendv>, dollar},
    /* 10 space             */ {nothing, space_horizontal, nothing},
    /* 11 letter            */ {back_up_new_paragraph, charloop, call<mathcharacter>},
    /* 12 other character   */ {back_up_new_paragraph, charloop, call<mathcharacter>},
    /* 13 paragraph end     */ {paragraph_end_vertical, paragraph_end_horizontal, dollar},
    /* 14 stop              */ {stop_vertical, call<headforvmode>, dollar},
    /* 15 delimiter number  */ {dollar, dollar, call<mathcharacter>},
    /* 16 character number  */ {back_up_new_paragraph, character_number_horizontal, call<mathcharacter>},
    /* 17 math char number  */ {dollar, dollar, call<mathcharacter>},
    /* 18 mark              */ {call<makemark>, call<makemark>, call<makemark>},
    /* 19 show              */ {call<showwhatever>, call<showwhatever>, call<showwhatever>},
    /* 20 box               */ {call<beginbox>, call<beginbox>, call<beginbox>},
    /* 21 horizontal move   */ {moved_box, illegal, illegal},
    /* 22 vertical move     */ {illegal, moved_box, moved_box},
    /* 23 unbox horizontal  */ {back_up_new_paragraph, call<unpackage>, call<unpackage>},
    /* 24 unbox vertical    */ {call<unpackage>, call<headforvmode>, dollar},
    /* 25 remove last       */ {call<deletelast>, call<deletelast>, call<deletelast>},
    /* 26 horizontal skip   */ {back_up_new_paragraph, call<appendglue>, call<appendglue>},
    /* 27 vertical skip     */ {call<appendglue>, call<headforvmode>, dollar},
    /* 28 math skip         */ {dollar, dollar, call<appendglue>},
    /* 29 kern              */ {call<appendkern>, call<appendkern>, call<appendkern>},
    /* 30 math kern         */ {dollar, dollar, call<appendkern>},
    /* 31 ship-out, leaders */ {leaders_or_ship_out, leaders_or_ship_out, leaders_or_ship_out},
    /* 32 horizontal table  */ {call<initalign>, call<headforvmode>, htable_in_math},
    /* 33 vertical table    */ {back_up_new_paragraph, direction_or_vtable, dollar},
    /* 34 no-align          */ {call<noalignerror>, call<noalignerror>, call<noalignerror>},
    /* 35 vertical rule     */ {back_up_new_paragraph, rule, rule},
    /* 36 horizontal rule   */ {rule, call<headforvmode>, dollar},
    /* 37 insertion         */ {call<begininsertoradjust>, call<begininsertoradjust>, call<begininsertoradjust>},
    /* 38 vertical adjust   */ {illegal, call<begininsertoradjust>, call<begininsertoradjust>},
    /* 39 ignore spaces     */ {skip_spaces, skip_spaces, skip_spaces},
    /* 40 after assignment  */ {after_assignment, after_assignment, after_assignment},
    /* 41 after group       */ {after_group, after_group, after_group},
    /* 42 penalty           */ {call<appendpenalty>, call<appendpenalty>, call<appendpenalty>},
    /* 43 start paragraph   */ {start_paragraph, call<indentinhmode>, call<indentinhmode>},
    /* 44 italic correction */ {illegal, call<appenditaliccorrection>, zero_kern},
    /* 45 accent            */ {back_up_new_paragraph, call<makeaccent>, call<mathac>},
    /* 46 math accent       */ {dollar, dollar, call<mathac>},
    /* 47 discretionary     */ {back_up_new_paragraph, call<appenddiscretionary>, call<appenddiscretionary>},
    /* 48 equation number   */ {illegal, illegal, equation_number},
    /* 49 fences            */ {dollar, dollar, call<mathleftright>},
    /* 50 math component    */ {dollar, dollar, call<mathgroup>},
    /* 51 limits switch     */ {dollar, dollar, call<mathlimitswitch>},
    /* 52 fraction          */ {dollar, dollar, call<mathfraction>},
    /* 53 math style        */ {dollar, dollar, call<appendmathstyle>},
    /* 54 math choice       */ {dollar, dollar, call<appendchoices>},
    /* 55 non-script        */ {dollar, dollar, conditional_math_glue},
    /* 56 vertical centre   */ {dollar, dollar, call<centeronaxis>},
    /* 57 case shift        */ {call<shiftcase>, call<shiftcase>, call<shiftcase>},
    /* 58 message           */ {call<issuemessage>, call<issuemessage>, call<issuemessage>},
    /* 59 extension         */ {call<doextension>, call<doextension>, call<doextension>},
    /* 60 read streams      */ {call<openorclosein>, call<openorclosein>, call<openorclosein>},
    /* 61 open group        */ {call<opensemisimplegroup>, call<opensemisimplegroup>, call<opensemisimplegroup>},
    /* 62 close group       */ {call<closesemisimplegroup>, call<closesemisimplegroup>, call<closesemisimplegroup>},
    /* 63 omit              */ {call<omiterror>, call<omiterror>, call<omiterror>},
    /* 64 explicit space    */ {back_up_new_paragraph, normal_space, normal_space},
    /* 65 no boundary       */ {back_up_new_paragraph, no_boundary_horizontal, nothing},
    /* 66 radical           */ {dollar, dollar, call<mathradical>},
    /* 67 end of name       */ {call<cserror>, call<cserror>, call<cserror>},
    /* 68 given character   */ {back_up_new_paragraph, charloop, call<mathcharacter>},
    /* 69 given math char   */ {dollar, dollar, call<mathcharacter>},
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
  if (index < 0 || index >= dispatch_size) zconfusion(txt::mc_dispatch_confusion);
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
