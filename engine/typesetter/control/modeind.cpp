// The mode-independent commands: read streams opened and closed, messages
// and error messages, case changes, and the show commands; and the
// document's own help shown by the error routine.
//
// Owns longhelpseen. Writes readfile (toklists.h) and
// readopen (conditionals.h), the current file name (filenames.h: a stream's
// found name is split into it again), the newest pool string (a message is
// built there and withdrawn at once), the input stack (a case-changed list
// is read next as backed-up tokens), useerrhelp, the help lines and
// errorcount (errors.h), and the selector around the show commands' notice.
// A show command always goes through the error routine; below error-stop
// interaction it gives back the error it counted, so it never adds to the
// limit of errors.
#include "engine/typesetter/control/modeind.h"

#include <cstdio>

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/core/text/terminal.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/page/page.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

bool longhelpseen = false;

namespace {

namespace cmd = layout::cmd;

// Modifiers of the show command.
namespace showcode {
constexpr halfword meaning = 0, box = 1, value = 2, lists = 3, groups = 4, tokens = 5,
                   conditionals = 6;
}  // namespace showcode

// Kind of the sparse box registers (extended mode).


// The name nameoffile as it was opened becomes the current name, area and
// extension again, blanks included.
void split_opened_name() {
  nameinprogress = true;
  beginname();
  stopatspace = false;
  for (int32_t k = 1; k <= namelength; ++k)
    if (!zmorename(xord[nameoffile[k]])) break;
  stopatspace = true;
  endname();
  nameinprogress = false;
}

// The box in box register n (0..maxregnum), or null.
pointer box_register(integer n) {
  if (n <= layout::max_reg_num_base) return box(n);
  const pointer q = find_leaf(layout::sparse::box_kind, n, false);
  return q == null ? null : saptr(q);
}

// ---------------------------------------------------------------------------
// Messages.

// A message on the terminal: on a new line when it would not fit, else
// after a space when something stands on the line already.
void print_message(strnumber s) {
  if (termoffset + length(s) > maxprintline - 2)
    println();
  else if (termoffset > 0 || fileoffset > 0)
    zprintchar(' ');
  zprint(s);
  updateterminal();
}

void report_error_message(strnumber s) {
  printerr(empty_string);
  zprint(s);
  if (toks_par(layout::tokpar::err_help) != null) {
    useerrhelp = true;
  } else if (longhelpseen) {
    help(txt::mind_errmsg_again);
  } else {
    if (interaction < mode_interaction::error_stop) longhelpseen = true;
    help(txt::mind_errmsg_help);
  }
  error();
  useerrhelp = false;
}

// ---------------------------------------------------------------------------
// The show commands.

void show_meaning() {
  gettoken();
  zprintnl(txt::mind_show_prefix);
  if (curcs != 0) {
    zsprintcs(curcs);
    zprint(txt::mind_show_equals);
  }
  printmeaning();
}

void show_box_register() {
  scanregisternum();
  const pointer p = box_register(curval);
  begindiagnostic();
  zprintnl(txt::mind_show_prefix);
  zprintesc(txt::prim_block);
  zprintint(curval);
  zprint(txt::mind_show_equals);
  if (p == null) zprint(txt::mind_void); else zshowbox(p);
}

void show_value() {
  thetoks();
  zprintnl(txt::mind_show_prefix);
  ztokenshow(temphead());
  zflushlist(link(temphead()));
}

// One line of the conditionals display.
void show_one_conditional(integer n, quarterword kind, integer startline, uint8_t limit) {
  zprintnl(txt::mind_conds_prefix);
  zprint(txt::mind_conds_level);
  zprintint(n);
  zprint(txt::mind_conds_sep);
  zprintcmdchr(cmd::if_test, kind);
  if (limit == iflim::fi_code) zprintesc(txt::prim_otherwise);
  if (startline != 0) {
    zprint(txt::mind_conds_line);
    zprintint(startline);
  }
}

void show_conditionals() {
  begindiagnostic();
  zprintnl(empty_string);
  println();
  if (condptr == null) {
    zprintnl(txt::mind_conds_prefix);
    zprint(txt::mind_conds_none);
    return;
  }
  integer n = 0;
  for (pointer p = condptr; p != null; p = link(p)) ++n;
  // The innermost conditional's state is in the globals, each enclosing
  // one's in the node of the conditional inside it.
  quarterword kind = curif;
  integer startline = ifline;
  uint8_t limit = iflimit;
  for (pointer p = condptr; p != null; p = link(p)) {
    show_one_conditional(n, kind, startline, limit);
    --n;
    kind = subtype(p);
    startline = iflinefield(p);
    limit = static_cast<uint8_t>(type(p));
  }
}

// The end of a show whose output may be long: the diagnostic closes, and
// the terminal is told where to look when the output went to the
// transcript only.
void finish_long_show() {
  zenddiagnostic(true);
  printerr(txt::mind_shown);
  if (selector == sel::term_and_log && int_par(layout::intpar::tracing_online) <= 0) {
    selector = sel::term_only;
    zprint(txt::mind_see_transcript);
    selector = sel::term_and_log;
  }
}

// Every show ends in the error routine, which stops only in error-stop
// interaction; otherwise the show is not counted as an error.
void end_show() {
  if (interaction < mode_interaction::error_stop) {
    help();
    --errorcount;
  } else if (int_par(layout::intpar::tracing_online) > 0) {
    help(txt::mind_show_help);
  } else {
    help(txt::mind_show_help,
          txt::mind_show_terminal_help);
  }
  error();
}

}  // namespace


// ---------------------------------------------------------------------------
void openorclosein() {
  const halfword c = curchr;
  scanfourbitint();
  const integer n = curval;
  if (readopen[n] != readstate::closed) {
    aclose(readfile[n]);
    readfile[n] = nullptr;
    readopen[n] = readstate::closed;
  }
  if (c == 0) return;
  scanoptionalequals();
  scanfilename();
  zpackfilename(curname, curarea, curext);
  vykinputtype = 0;  // a read stream's file need not exist
  if (!packed_name_usable()) return;
  if (openinnameok(reinterpret_cast<const char*>(nameoffile + 1)) &&
      open_input(&readfile[n], vykp_vyk_format, "rb")) {
    split_opened_name();
    readopen[n] = readstate::just_open;
  }
}

void issuemessage() {
  const halfword c = curchr;
  setlink(scratchword(), zscantoks(false, true));
  const int old_setting = selector;
  selector = sel::new_string;
  ztokenshow(defref);
  selector = old_setting;
  zflushlist(defref);
  strroom(1);
  const strnumber s = makestring();
  if (c == 0) print_message(s); else report_error_message(s);
  zflushstr(s);
}

void shiftcase() {
  const pointer b = curchr;
  zscantoks(false, false);
  for (pointer p = link(defref); p != null; p = link(p)) {
    const halfword t = info(p);
    if (t < tok::cs_token_flag + layout::single_base) {
      const int32_t c = tok::chr_of(t);  // of a one-character name too
      if (equiv(b + c) != 0) setinfo(p, t - c + equiv(b + c));
    }
  }
  zbegintokenlist(link(defref), tokkind::backed_up);
  freeavail(defref);
}

void showwhatever() {
  switch (curchr) {
    case showcode::lists:
      begindiagnostic();
      showactivities();
      break;
    case showcode::box: show_box_register(); break;
    case showcode::meaning:
      show_meaning();
      end_show();
      return;
    case showcode::groups:
      begindiagnostic();
      showsavegroups();
      break;
    case showcode::conditionals: show_conditionals(); break;
    default:  // showcode::value, showcode::tokens
      show_value();
      end_show();
      return;
  }
  finish_long_show();
  end_show();
}

void giveerrhelp() { ztokenshow(toks_par(layout::tokpar::err_help)); }

void initialize_modeind() { longhelpseen = false; }

