// Expansion and macro calls: `expand` dispatches every expandable command,
// `macrocall` matches a macro's arguments and starts its body, and the
// getxtoken family delivers fully expanded tokens to the rest of the engine.
//
// Owns pstack, longstate, expanddepth and, for the page builder, curmark.
// Reads and writes the scanner's current token, the input stack (levels,
// paramstack, scannerstatus, warningindex, alignstate), the line buffer
// above `first` (names being constructed) and the table of equivalents (an
// undefined constructed name becomes relax). Saves and restores the
// scanning results around every expansion.
//
// Arguments are collected behind the temporary head (memory top - 3) and
// move to paramstack when the body starts; the body level owns them from
// then on. getxtoken and macrocall are the engine's hot path: they allocate
// only the one-word nodes of the arguments and copy no token twice.
#include "engine/core/expansion/expand.h"

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "pool_strings.h"

pointer pstack[9] = {};
uint8_t longstate = 0;
int32_t expanddepth = 0;
pointer curmark[5] = {null, null, null, null, null};

namespace {

namespace cmd = layout::cmd;
using layout::intpar::tracing_commands;
using layout::intpar::tracing_macros;

// A token that is a match or end-match token: the end of a parameter's delimiter.
inline bool ends_delimiter(halfword t) { return t >= tok::match_token && t <= tok::end_match_token; }

inline halfword token_of_current() {
  return curcs == 0 ? tok::make(curcmd, curchr) : tok::cs_token_flag + curcs;
}

// gettoken, with the same inline path (names of token lists are never new).
inline void get_unexpanded_token() {
  if (next_plain_list_token())
    curtok = token_of_current();
  else
    gettoken();
}

// Appends token t behind p (the tail of a list being built); p moves on.
inline void store_token(pointer& p, halfword t) {
  const pointer q = avail != null ? fastgetavail() : getavail();
  setlink(p, q);
  setinfo(q, t);
  p = q;
}

// The scanning results that an expansion inside a scanner must not disturb.
struct scanning_state {
  integer val;
  int32_t vallevel;
  int32_t rdx;
  int32_t order;
  halfword backup;
};

inline scanning_state save_scanning_state() {
  return {curval, curvallevel, radix, curorder, link(backuphead())};
}

inline void restore_scanning_state(const scanning_state& s) {
  curval = s.val;
  curvallevel = s.vallevel;
  radix = s.rdx;
  curorder = s.order;
  setlink(backuphead(), s.backup);
}

// ---------------------------------------------------------------------------
// The commands of expand.

void undefined_control_sequence() {
  printerr(txt::exp_undefined);
  help(txt::exp_undefined_help);
  error();
}

// The second token after the command is expanded once, the first put back before it.
void expand_after() {
  get_unexpanded_token();
  const halfword t = curtok;
  get_unexpanded_token();
  if (curcmd > cmd::max_command)
    expand();
  else
    backinput();
  curtok = t;
  backinput();
}

// The next token is put back behind the do-not-expand marker, which makes
// the scanner deliver it unexpanded.
void dont_expand() {
  const int32_t saved = scannerstatus;
  scannerstatus = scanstatus::normal;
  gettoken();
  scannerstatus = saved;
  const halfword t = curtok;
  backinput();
  if (t >= tok::cs_token_flag) {
    const pointer p = getavail();
    setinfo(p, tok::cs_token_flag + layout::frozen_dont_expand);
    setlink(p, curinput.loc);
    curinput.start = p;
    curinput.loc = p;
  }
}

// The mark of kind t (top, first, bottom, split first, split bottom) of a
// mark class other than 0 (extended mode), or null.
pointer mark_of_class(int32_t t, integer cls) {
  if constexpr (layout::extended) {
    zfindsaelement(layout::sparse::mark_kind, cls, false);
    const pointer q = curptr;
    if (q == null) return null;
    switch (t) {
      case 0: return satopmark(q);
      case 1: return safirstmark(q);
      case 2: return sabotmark(q);
      case 3: return sasplitfirstmark(q);
      default: return sasplitbotmark(q);
    }
  } else {
    return null;
  }
}

void insert_mark() {
  constexpr int32_t marks_code = 5;
  const int32_t t = curchr % marks_code;
  integer cls = 0;
  if (curchr >= marks_code) {
    scanregisternum();
    cls = curval;
  }
  const pointer p = cls == 0 ? curmark[t] : mark_of_class(t, cls);
  if (p != null) zbegintokenlist(p, tokkind::mark_text);
}

// Modifiers of the file-input command: 0 reads a file.
constexpr halfword end_file_modifier = 1;
constexpr halfword pseudo_file_modifier = 2;  // extended mode

void file_input() {
  if (curchr == end_file_modifier) {
    forceeof = true;
  } else if (layout::extended && curchr == pseudo_file_modifier) {
    if constexpr (layout::extended) pseudostart();
  } else if (nameinprogress) {
    insertrelax();
  } else {
    startinput();
  }
}

// Extended mode: the negation prefix turns the conditional after it into
// its negated form; true when curchr is that form now.
bool negate_conditional() {
  gettoken();
  if (curcmd == cmd::if_test && curchr != ifcode::case_code) {
    curchr += ifcode::negated;
    return true;
  }
  printerr(txt::exp_bad_negate);
  zprintesc(txt::prim_negate);
  zprint(txt::exp_bad_negate_mid);
  zprintcmdchr(curcmd, curchr);
  help(txt::exp_bad_negate_help);
  backerror();
  return false;
}

// Releases the arguments found so far (including the partial one) after a
// paragraph end in a macro that is not long, reporting it unless the
// scanner's recovery did. unbalance is the open brace level of the argument.
void abandon_call(int32_t n, integer unbalance) {
  if (longstate == cmd::call) {
    runaway();
    printerr(txt::exp_par_ended);
    zsprintcs(warningindex);
    zprint(txt::exp_par_ended_end);
    help(txt::exp_par_ended_help);
    backerror();
  }
  pstack[n] = link(temphead());
  alignstate -= unbalance;
  for (int32_t m = 0; m <= n; ++m) zflushlist(pstack[m]);
}

void trace_argument(int32_t matchchr, int32_t n) {
  begindiagnostic();
  zprintnl(matchchr);
  zprintint(n);
  zprint(txt::exp_arg_arrow);
  zshowtokenlist(pstack[n - 1], null, 1000);
  zenddiagnostic(false);
}

void report_mismatch() {
  printerr(txt::exp_mismatch);
  zsprintcs(warningindex);
  zprint(txt::exp_mismatch_end);
  help(txt::exp_mismatch_help);
  error();
}

// A right brace where an argument should begin: it is read again after a
// paragraph end, which then abandons the call.
void report_extra_brace() {
  backinput();
  printerr(txt::exp_extra_brace);
  zsprintcs(warningindex);
  zprint(txt::exp_extra_brace_end);
  help(txt::exp_extra_brace_help);
  ++alignstate;
  longstate = cmd::call;
  curtok = partoken;
  inserror();
}

// The state of one argument being matched.
struct argument_match {
  pointer s = null;          // first token of its delimiter; null for the literal tokens
  pointer p = null;          // tail of the argument (behind the temporary head)
  pointer rbraceptr = null;  // node before the closing brace of its last group
  int32_t m = 0;             // tokens in the argument
  integer unbalance = 0;     // open braces of the group being read
};

// The delimiter matched up to r failed at curtok: the matched tokens join
// the argument up to the longest suffix that is again a prefix of the
// delimiter. True when curtok continues that prefix (r is then the
// delimiter token after it); false when nothing is matched any more (r
// back at the delimiter's start).
bool back_off_partial_match(argument_match& a, pointer& r) {
  pointer t = a.s;
  do {
    store_token(a.p, info(t));
    ++a.m;
    pointer u = link(t);
    pointer v = a.s;
    for (;;) {
      if (u == r) {
        if (curtok != info(v)) break;
        r = link(v);
        return true;
      }
      if (info(u) != info(v)) break;
      u = link(u);
      v = link(v);
    }
    t = link(t);
  } while (t != r);
  r = a.s;
  return false;
}

// A paragraph end in the arguments of a macro that is not long.
inline bool forbidden_paragraph_end() { return curtok == partoken && longstate != cmd::long_call; }

// Stores the braced group that curtok opens into the argument; false when
// a paragraph end abandoned the call.
bool store_group(argument_match& a, int32_t n) {
  a.unbalance = 1;
  for (;;) {
    store_token(a.p, curtok);
    get_unexpanded_token();
    if (forbidden_paragraph_end()) {
      abandon_call(n, a.unbalance);
      return false;
    }
    if (curtok < tok::right_brace_limit) {
      if (curtok < tok::left_brace_limit)
        ++a.unbalance;
      else if (--a.unbalance == 0)
        break;
    }
  }
  a.rbraceptr = a.p;
  store_token(a.p, curtok);
  return true;
}

// The argument is complete: it becomes element n of pstack, without the
// outer braces when it is one braced group.
void finish_argument(argument_match& a, int32_t n) {
  if (a.m == 1 && info(a.p) < tok::right_brace_limit && a.p != temphead()) {
    setlink(a.rbraceptr, null);
    freeavail(a.p);
    const pointer q = link(temphead());
    pstack[n] = link(q);
    freeavail(q);
  } else {
    pstack[n] = link(temphead());
  }
}

// Matches one segment of the parameter text, which starts at r: the
// literal tokens before the first parameter, or a parameter with its
// delimiter. r moves to the next match or end-match token; n counts the
// arguments found. False when the call was abandoned.
bool match_segment(pointer& r, int32_t& n, int32_t& matchchr) {
  argument_match a;
  setlink(temphead(), null);
  a.p = temphead();
  if (info(r) >= tok::match_token && info(r) <= tok::match_token + 255) {
    matchchr = info(r) - tok::match_token;
    a.s = link(r);
    r = a.s;
  }
  for (;;) {
    get_unexpanded_token();
    if (curtok == info(r)) {
      // The token continues the delimiter (or the literal tokens).
      r = link(r);
      if (!ends_delimiter(info(r))) continue;
      if (curtok < tok::left_brace_limit) --alignstate;
      break;
    }
    if (a.s != r) {
      if (a.s == null) {
        report_mismatch();
        return false;
      }
      if (back_off_partial_match(a, r)) continue;
    }
    if (forbidden_paragraph_end()) {
      abandon_call(n, a.unbalance);
      return false;
    }
    if (curtok < tok::left_brace_limit) {
      if (!store_group(a, n)) return false;
    } else if (curtok < tok::right_brace_limit) {
      report_extra_brace();
      continue;
    } else if (curtok == tok::space_token && ends_delimiter(info(r))) {
      continue;  // an undelimited argument skips the spaces before it
    } else {
      store_token(a.p, curtok);
    }
    ++a.m;
    if (ends_delimiter(info(r))) break;
  }
  if (a.s != null) {
    finish_argument(a, n);
    ++n;
    if (int_par(tracing_macros) > 0) trace_argument(matchchr, n);
  }
  return true;
}

// Scans the arguments of the macro whose parameter text starts at r. The
// number of arguments goes to count and r moves to the end-match token;
// false when the call was abandoned.
bool scan_arguments(pointer& r, int32_t& count) {
  int32_t n = 0;
  int32_t matchchr = 0;
  scannerstatus = scanstatus::matching;
  longstate = static_cast<uint8_t>(eqtype(curcs));
  if (longstate >= cmd::outer_call) longstate -= 2;
  do {
    if (!match_segment(r, n, matchchr)) return false;
  } while (info(r) != tok::end_match_token);
  count = n;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

// Nesting: each expand call that dispatches a command which reads expanded
// tokens may be re-entered (expand -> conditional -> scanint -> getxtoken ->
// expand ...). Macro bodies that end at the last token are popped before
// the next body starts, so such a chain need not grow the input stack; the
// depth counter is what stops it. Measured in an optimized build, one level
// of the deepest chains (a number test or a name construction that reads
// its own macro again), measured as the distance between the frames of the
// first and the deepest level divided by the depth, took 224 bytes of
// machine stack in an optimized build and 352 in an unoptimized one;
// expand_depth_limit (expand.h) is sized from the engine thread's stack
// with room to spare for the sanitizer builds.
void expand() {
  if (++expanddepth > expand_depth_limit) {
    zoverflowhelp(txt::exp_depth, expand_depth_limit, txt::exp_depth_help);
  }
  const scanning_state saved = save_scanning_state();
reswitch:
  if (curcmd < cmd::call) {
    if (int_par(tracing_commands) > 1) showcurcmdchr();
    switch (curcmd) {
      case cmd::top_bot_mark:
        insert_mark();
        break;
      case cmd::expand_after:
        if (curchr == 0) {
          expand_after();
        } else if (layout::extended && negate_conditional()) {
          goto reswitch;
        }
        break;
      case cmd::no_expand:
        dont_expand();
        break;
      case cmd::cs_name:
        curcs = lookup_constructed_name(collect_constructed_name(), true);
        if (eqtype(curcs) == cmd::undefined_cs) zeqdefine(curcs, cmd::do_nothing, 256);
        curtok = tok::cs_token_flag + curcs;
        backinput();
        break;
      case cmd::convert:
        convtoks();
        break;
      case cmd::the:
        insthetoks();
        break;
      case cmd::if_test:
        conditional();
        break;
      case cmd::fi_or_else:
        fiorelse();
        break;
      case cmd::input:
        file_input();
        break;
      default:
        undefined_control_sequence();
        break;
    }
  } else if (curcmd < cmd::end_template) {
    macrocall();
  } else {
    curtok = tok::cs_token_flag + layout::frozen_endv;
    backinput();
  }
  restore_scanning_state(saved);
  --expanddepth;
}

void macrocall() {
  const int32_t savescannerstatus = scannerstatus;
  const pointer savewarningindex = warningindex;
  warningindex = curcs;
  const pointer refcount = curchr;
  pointer r = link(refcount);
  int32_t n = 0;
  if (int_par(tracing_macros) > 0) {
    begindiagnostic();
    println();
    zprintcs(warningindex);
    ztokenshow(refcount);
    zenddiagnostic(false);
  }
  if (layout::extended && info(r) == tok::protected_token) r = link(r);
  if (info(r) != tok::end_match_token && !scan_arguments(r, n)) {
    scannerstatus = savescannerstatus;
    warningindex = savewarningindex;
    return;
  }
  // The levels that are used up go first, so that a macro whose body ends
  // with another call does not make the input stack grow.
  while (curinput.state == instate::token_list && curinput.loc == null) endtokenlist();
  zbegintokenlist(refcount, tokkind::macro);
  curinput.name = warningindex;
  curinput.loc = link(r);
  if (n > 0) {
    if (paramptr + n > maxparamstack) {
      maxparamstack = paramptr + n;
      if (maxparamstack > paramsize) zoverflow(txt::exp_param_stack, paramsize);
    }
    for (int32_t m = 0; m < n; ++m) paramstack[paramptr + m] = pstack[m];
    paramptr += n;
  }
  scannerstatus = savescannerstatus;
  warningindex = savewarningindex;
}

void insertrelax() {
  curtok = tok::cs_token_flag + curcs;
  backinput();
  curtok = tok::cs_token_flag + layout::frozen_relax;
  backinput();
  curinput.index = tokkind::inserted;
}

void expand_read_token() {
  for (;;) {
    if (curcmd >= cmd::call) {
      if (curcmd < cmd::end_template) {
        macrocall();
      } else {
        curcs = layout::frozen_endv;
        curcmd = cmd::endv;
        return;
      }
    } else {
      expand();
    }
    getnext();
    if (curcmd <= cmd::max_command) return;
  }
}

void xtoken() {
  while (curcmd > cmd::max_command) {
    expand();
    getnext();
  }
  curtok = token_of_current();
}

void getxorprotected() {
  for (;;) {
    gettoken();
    if (curcmd <= cmd::max_command) return;
    if (curcmd >= cmd::call && curcmd < cmd::end_template &&
        info(link(curchr)) == tok::protected_token)
      return;
    expand();
  }
}

// ---------------------------------------------------------------------------
// Constructed names (the construction command and the extended name test).

pointer collect_constructed_name() {
  const pointer head = getavail();
  pointer p = head;
  do {
    getxtoken();
    if (curcs == 0) store_token(p, curtok);
  } while (curcs == 0);
  if (curcmd != cmd::end_cs_name) {
    printerr(txt::exp_missing_endname);
    zprintesc(txt::prim_endname);
    help(txt::exp_missing_endname_help);
    backerror();
  }
  return head;
}

pointer lookup_constructed_name(pointer head, bool enter) {
  int32_t j = first;
  for (pointer p = link(head); p != null; p = link(p)) {
    if (j >= maxbufstack) maxbufstack = j + 1;
    if (j + 1 >= bufsize) zoverflow(txt::buffer_size, bufsize);
    buffer[j] = static_cast<uint8_t>(tok::chr_of(info(p)));
    ++j;
  }
  pointer cs;
  if (j > first + 1) {
    if (enter) nonewcontrolsequence = false;
    cs = zidlookup(first, j - first);
    nonewcontrolsequence = true;
  } else if (j == first) {
    cs = layout::null_cs;
  } else {
    cs = layout::single_base + buffer[first];
  }
  zflushlist(head);
  return cs;
}

// ---------------------------------------------------------------------------

void initialize_expand() {
  longstate = 0;
  expanddepth = 0;
  for (pointer& p : pstack) p = null;
  for (pointer& m : curmark) m = null;
}

// The scanner's recovery inserted a paragraph end into the arguments: the
// call is abandoned without a second report.
void abandon_matching() { longstate = cmd::outer_call; }


