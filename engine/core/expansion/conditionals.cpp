// Conditionals: `conditional` evaluates a test and leaves the input in the
// branch it selects; `passtext` skips the others without expanding them;
// `fiorelse` handles an end, else or or met while a branch is being read.
//
// Owns condptr, iflimit, curif, ifline and, for the read commands, readopen.
// Writes skipline (scanner.h) while skipping. Reads the semantic nest (mode
// tests), the box registers (table of equivalents, sparse registers above
// 255 in the extended mode), the scanning module's results, and in the
// extended mode the input stack's per-file record of the open conditional
// (ifstack), which popping checks for the nesting warning.
//
// The condition stack: condptr's node records the conditional around the
// current one (its limit, kind and first line); the current conditional's
// own state is in iflimit, curif and ifline. A test that reads expanded
// tokens may meet a delimiter of its own conditional while iflimit is
// still if_code; fiorelse then defers it behind a relax.
#include "engine/core/expansion/conditionals.h"

#include <cstdlib>

#include "engine/core/input/pseudo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/fonts/fonts.h"
#include "pool_strings.h"

pointer condptr = null;
integer conddepth = 0;
uint8_t iflimit = 0;
uint8_t curif = 0;
integer ifline = 0;
uint8_t readopen[17] = {};

namespace {

namespace cmd = layout::cmd;
using layout::intpar::tracing_commands;

// Conditional tracing exists only in the extended mode (sorvan has no such parameter).
inline bool tracing_ifs() {
  if constexpr (layout::extended)
    return int_par(layout::intpar::tracing_ifs) > 0;
  else
    return false;
}

// The traced-command display of a conditional or delimiter, when
// conditional tracing asks for it and command tracing has not shown it.
inline void show_if_command() {
  if (tracing_ifs() && int_par(tracing_commands) <= 1) showcurcmdchr();
}

void push_condition() {
  const pointer p = zgetnode(if_node_size);
  setlink(p, condptr);
  settype(p, iflimit);
  setsubtype(p, curif);
  setwordint(iflinefield_loc(p), ifline);
  condptr = p;
  ++conddepth;
  curif = static_cast<uint8_t>(curchr);
  iflimit = iflim::if_code;
  ifline = line;
}

// getxtoken, with a suppressed active character read as that character.
void get_x_token_or_active_char() {
  getxtoken();
  if (curcmd == cmd::do_nothing && curchr == no_expand_modifier) {
    curcmd = cmd::active_char;
    curchr = curtok - tok::cs_token_flag - layout::active_base;
  }
}

// A control sequence that is not a character counts as (relax, 256).
inline void character_or_none(halfword& c, halfword& m) {
  if (curcmd > cmd::active_char || curchr > 255) {
    m = cmd::do_nothing;
    c = 256;
  } else {
    m = curcmd;
    c = curchr;
  }
}

bool test_characters(int32_t code) {
  halfword m, n, m2, n2;
  get_x_token_or_active_char();
  character_or_none(n, m);
  get_x_token_or_active_char();
  character_or_none(n2, m2);
  return code == ifcode::char_code ? n == n2 : m == m2;
}

inline void scan_value(int32_t code) {
  if (code == ifcode::int_code)
    scanint();
  else
    zscandimen(false, false, false);
}

bool test_relation(int32_t code) {
  scan_value(code);
  const integer n = curval;
  do getxtoken();
  while (curcmd == cmd::spacer);
  int r;
  if (curtok >= tok::other_token + '<' && curtok <= tok::other_token + '>') {
    r = curtok - tok::other_token;
  } else {
    printerr(txt::if_missing_rel);
    zprintcmdchr(cmd::if_test, code);
    help(txt::if_missing_rel_help);
    backerror();
    r = '=';
  }
  scan_value(code);
  switch (r) {
    case '<': return n < curval;
    case '=': return n == curval;
    default: return n > curval;
  }
}

// The box register named next (sparse above 255 in the extended mode).
pointer scanned_box() {
  scanregisternum();
  if (curval < 256) return box(curval);
  zfindsaelement(layout::sparse::box_kind, curval, false);
  return curptr == null ? null : saptr(curptr);
}

bool test_box(int32_t code) {
  const pointer p = scanned_box();
  if (code == ifcode::void_code) return p == null;
  if (p == null) return false;
  return type(p) == (code == ifcode::hblock_code ? nodetype::hlist : nodetype::vlist);
}

// Two macro texts are the same when they are one list or have the same tokens.
bool same_macro_text(pointer p, pointer q) {
  if (p == q) return true;
  while (p != null && q != null) {
    if (info(p) != info(q)) return false;
    p = link(p);
    q = link(q);
  }
  return p == null && q == null;
}

bool test_same_meaning() {
  const int32_t saved = scannerstatus;
  scannerstatus = scanstatus::normal;
  getnext();
  const quarterword c1 = curcmd;
  const halfword m1 = curchr;
  getnext();
  bool b;
  if (curcmd != c1)
    b = false;
  else if (curcmd < cmd::call)
    b = curchr == m1;
  else
    b = same_macro_text(link(curchr), link(m1));
  scannerstatus = saved;
  return b;
}

bool test_defined() {
  const int32_t saved = scannerstatus;
  scannerstatus = scanstatus::normal;
  getnext();
  const bool b = curcmd != cmd::undefined_cs;
  scannerstatus = saved;
  return b;
}

bool test_font_char() {
  scanfontident();
  const integer f = curval;
  scancharnum();
  return fontcharexists(f, curval);
}

bool test_name_defined() {
  const pointer cs = lookup_constructed_name(collect_constructed_name(), false);
  return eqtype(cs) != cmd::undefined_cs;
}

void trace_case(integer n) {
  begindiagnostic();
  zprint(txt::if_trace_case);
  zprintint(n);
  zprintchar('}');
  zenddiagnostic(false);
}

void trace_outcome(bool b) {
  begindiagnostic();
  zprint(b ? txt::if_trace_true : txt::if_trace_false);
  zenddiagnostic(false);
}

// The test of code (not the case selection).
bool evaluate(int32_t code) {
  switch (code) {
    case ifcode::char_code:
    case ifcode::cat_code: return test_characters(code);
    case ifcode::int_code:
    case ifcode::dim_code: return test_relation(code);
    case ifcode::odd_code: scanint(); return (curval & 1) != 0;
    case ifcode::vmode_code: return std::abs(mode()) == listmode::vertical;
    case ifcode::hmode_code: return std::abs(mode()) == listmode::horizontal;
    case ifcode::mmode_code: return std::abs(mode()) == listmode::math;
    case ifcode::inner_code: return mode() < 0;
    case ifcode::void_code:
    case ifcode::hblock_code:
    case ifcode::vblock_code: return test_box(code);
    case ifcode::x_code: return test_same_meaning();
    case ifcode::eof_code: scanfourbitint(); return readopen[curval] == readstate::closed;
    case ifcode::true_code: return true;
    case ifcode::false_code: return false;
    default: break;
  }
  if constexpr (layout::extended) {
    switch (code) {
      case ifcode::def_code: return test_defined();
      case ifcode::cs_code: return test_name_defined();
      case ifcode::font_char_code: return test_font_char();
      default: break;
    }
  }
  zconfusion(txt::if_confusion);
}

// The end of skipping a conditional: an end pops it, an else opens its else branch.
inline void common_ending() {
  if (curchr == iflim::fi_code)
    popcondition();
  else
    iflimit = iflim::fi_code;
}

}  // namespace

// ---------------------------------------------------------------------------

void passtext() {
  const int32_t saved = scannerstatus;
  scannerstatus = scanstatus::skipping;
  int32_t level = 0;
  skipline = line;
  for (;;) {
    getnext();
    if (curcmd == cmd::fi_or_else) {
      if (level == 0) break;
      if (curchr == iflim::fi_code) --level;
    } else if (curcmd == cmd::if_test) {
      ++level;
    }
  }
  scannerstatus = saved;
  if (tracing_ifs()) showcurcmdchr();
}

void zchangeiflimit(uint8_t l, pointer p) {
  if (p == condptr) {
    iflimit = l;
    return;
  }
  for (pointer q = condptr; q != null; q = link(q)) {
    if (link(q) == p) {
      settype(q, l);
      return;
    }
  }
  zconfusion(txt::if_confusion);
}

void popcondition() {
  if constexpr (layout::extended) {
    if (ifstack[inopen] == condptr) ifwarning();
  }
  const pointer p = condptr;
  ifline = iflinefield(p);
  curif = static_cast<uint8_t>(subtype(p));
  iflimit = static_cast<uint8_t>(type(p));
  condptr = link(p);
  --conddepth;
  zfreenode(p, if_node_size);
}

void conditional() {
  show_if_command();
  push_condition();
  const pointer save = condptr;
  const bool negated = curchr >= ifcode::negated;
  const int32_t code = curchr % ifcode::negated;
  if (code == ifcode::case_code) {
    scanint();
    integer n = curval;
    if (int_par(tracing_commands) > 1) trace_case(n);
    while (n != 0) {
      passtext();
      if (condptr == save) {
        if (curchr != iflim::or_code) {
          common_ending();
          return;
        }
        // A negative case is never reached: it is not counted down (the
        // smallest integer would pass the bottom).
        if (n > 0) --n;
      } else if (curchr == iflim::fi_code) {
        popcondition();
      }
    }
    zchangeiflimit(iflim::or_code, save);
    return;
  }
  bool b = evaluate(code);
  if (negated) b = !b;
  if (int_par(tracing_commands) > 1) trace_outcome(b);
  if (b) {
    zchangeiflimit(iflim::else_code, save);
    return;
  }
  // The false branch is skipped up to this conditional's else or end.
  for (;;) {
    passtext();
    if (condptr == save) {
      if (curchr != iflim::or_code) break;
      printerr(txt::if_extra);
      zprintesc(txt::prim_nextcase);
      help(txt::if_extra_help);
      error();
    } else if (curchr == iflim::fi_code) {
      popcondition();
    }
  }
  common_ending();
}

void fiorelse() {
  show_if_command();
  if (curchr > iflimit) {
    if (iflimit == iflim::if_code) {
      insertrelax();  // the test is still being read: the delimiter waits
    } else {
      printerr(txt::if_extra);
      zprintcmdchr(cmd::fi_or_else, curchr);
      help(txt::if_extra_help);
      error();
    }
    return;
  }
  while (curchr != iflim::fi_code) passtext();
  popcondition();
}

// ---------------------------------------------------------------------------

void initialize_conditionals() {
  condptr = null;
  conddepth = 0;
  iflimit = 0;
  curif = 0;
  ifline = 0;
  for (uint8_t& r : readopen) r = readstate::closed;
}

