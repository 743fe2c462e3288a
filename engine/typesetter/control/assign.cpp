// Assignments and definitions: the prefixes, one assignment per command
// (token lists, parameters, code tables, shapes, macros, copies of
// meanings, short-hand names, registers and their arithmetic, the values
// kept in the current list and on the page, the interaction level), and
// the assignment-only loop of alignments and accents.
//
// Owns aftertoken. Writes the table of equivalents only
// through the defining routines of eqtb.h, so that every local change is
// saved and traced; writes the nest's auxiliary value and previous graf,
// box dimensions in place, interaction and the selector.
// Modifiers 0..staticmem::last of the register commands name a register
// kind; larger ones (extended mode) are sparse-register leaves, which a
// meaning holds one reference to. Font definition, font parameters, block
// assignment and hyphenation data belong to modules built later and stop
// loudly here.
#include "engine/typesetter/hyphenation/patterns.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/lists/lists.h"

#include <cstdint>

#include "engine/core/arith/arith.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/fonts/fontload.h"
#include "frame/options.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

halfword aftertoken = 0;

namespace {

namespace cmd = layout::cmd;
using layout::extended;

// The largest modifier of the register commands that names a register kind
// rather than a sparse-register leaf (the static area ends below it).

// Modifiers of the short-hand definitions (command 95).
namespace shorthand {
constexpr halfword char_def = 0, math_char_def = 1, count_def = 2, dimen_def = 3;
constexpr halfword skip_def = 4, mu_skip_def = 5, toks_def = 6, char_sub_def = 7;
}  // namespace shorthand

// Kinds of sparse registers (the value levels, with token lists at 5).

// The extended mode is switched on for this run.
inline bool extended_on() {
  if constexpr (extended) return Ozramode == 1;
  return false;
}

inline bool is_global(int32_t a) { return (a & prefixbit::global) != 0; }
inline bool is_sparse_modifier(halfword chr) {
  return extended && (chr < 0 || chr > staticmem::last);
}
// The kind of a sparse-register leaf (its type quarter holds 16 * kind + digit).
inline int32_t sparse_kind(pointer q) { return saindex(q) / 16; }

// 32-bit wrap-around addition (the register arithmetic adds without checks).
inline integer wrapping_add(integer x, integer y) {
  return static_cast<integer>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}

// Local or global by the prefix bits.
void define(int32_t a, pointer p, quarterword t, halfword e) {
  if (is_global(a)) zgeqdefine(p, t, e); else zeqdefine(p, t, e);
}
void word_define(int32_t a, pointer p, integer w) {
  if (is_global(a)) zgeqworddefine(p, w); else zeqworddefine(p, w);
}
// A pointer value for a table entry of type t, or for a sparse leaf.
void sa_define(int32_t a, bool sparse, pointer p, quarterword t, halfword e) {
  if (!sparse) {
    define(a, p, t, e);
  } else if (is_global(a)) {
    zgsadef(p, e);
  } else {
    zsadef(p, e);
  }
}
void sa_word_define(int32_t a, bool sparse, pointer p, integer w) {
  if (!sparse) {
    word_define(a, p, w);
  } else if (is_global(a)) {
    zgsawdef(p, w);
  } else {
    zsawdef(p, w);
  }
}

// Reads expanded tokens until one is neither a blank nor the do-nothing command.
void get_nonblank_nonrelax() {
  do getxtoken();
  while (curcmd == cmd::spacer || curcmd == cmd::do_nothing);
}

// Prints `cmd' as the end of an error line.
void print_quoted_cmd() {
  zprintcmdchr(curcmd, curchr);
  zprint(txt::asg_quote_end);
}

// ---------------------------------------------------------------------------
// The prefixes.

// Reads the prefixes; false (after the error) when the command they stand
// before takes none.
bool read_prefixes(int32_t& a) {
  while (curcmd == cmd::prefix) {
    if ((a & curchr) == 0) a += curchr;
    get_nonblank_nonrelax();
    if (curcmd <= cmd::max_non_prefixed_command) {
      printerr(txt::asg_no_prefix);
      print_quoted_cmd();
      help(txt::asg_no_prefix_help);
      backerror();
      return false;
    }
    if (extended_on() && int_par(layout::intpar::tracing_commands) > 2) showcurcmdchr();
  }
  return true;
}

// The long and outer prefixes (and the protected one) belong to macro
// definitions only.
void check_macro_prefixes(int32_t a, halfword j) {
  if (curcmd == cmd::def || ((a & (prefixbit::long_ | prefixbit::outer)) == 0 && j == 0)) return;
  printerr(txt::asg_macro_prefix);
  zprintesc(txt::prim_longargs);
  zprint(txt::asg_or);
  zprintesc(txt::prim_toplevel);
  if (extended_on()) {
    zprint(txt::asg_or);
    zprintesc(txt::prim_guarded);
  }
  zprint(txt::asg_not_quote);
  print_quoted_cmd();
  help(txt::asg_macro_prefix_help);
  error();
}

// The global-definitions parameter overrides the global prefix.
int32_t apply_global_defs(int32_t a) {
  const integer g = int_par(layout::intpar::global_defs);
  if (g < 0 && is_global(a)) a -= prefixbit::global;
  if (g > 0 && !is_global(a)) a += prefixbit::global;
  return a;
}

// ---------------------------------------------------------------------------
// Token lists (commands 71 and 72).

// The list a token-register or token-parameter command names (after its
// register number, if any), or null.
pointer list_of_token_command() {
  if (curcmd == cmd::assign_toks) return equiv(curchr);
  if (curchr != 0) return saptr(curchr);  // a sparse leaf given directly
  scanregisternum();
  if (curval <= layout::max_reg_num_base) return equiv(layout::toks_base + curval);
  const pointer q = find_leaf(vallevel::tok_val, curval, false);
  return q == null ? null : saptr(q);
}

void assign_token_list(int32_t a) {
  pointer q = curcs;
  bool sparse = false;
  pointer p = curchr;
  if (curcmd == cmd::toks_register) {
    if (curchr == 0) {
      scanregisternum();
      if (curval > layout::max_reg_num_base) {
        p = find_leaf(vallevel::tok_val, curval, true);
        sparse = true;
      } else {
        p = layout::toks_base + curval;
      }
    } else {
      sparse = true;
    }
  }
  scanoptionalequals();
  get_nonblank_nonrelax();
  if (curcmd == cmd::toks_register || curcmd == cmd::assign_toks) {
    const pointer list = list_of_token_command();
    if (list == null) {
      sa_define(a, sparse, p, cmd::undefined_cs, null);
    } else {
      addtokenref(list);
      sa_define(a, sparse, p, cmd::call, list);
    }
    return;
  }
  backinput();
  curcs = q;
  q = zscantoks(false, false);
  if (link(defref) == null) {
    sa_define(a, sparse, p, cmd::undefined_cs, null);
    freeavail(defref);
    return;
  }
  if (p == layout::toks_par_loc(layout::tokpar::output_routine) && !sparse) {
    // The output routine is always read as a group of its own.
    setlink(q, getavail());
    setinfo(link(q), tok::right_brace_token + '}');
    const pointer b = getavail();
    setinfo(b, tok::left_brace_token + '{');
    setlink(b, link(defref));
    setlink(defref, b);
  }
  sa_define(a, sparse, p, cmd::call, defref);
}

// ---------------------------------------------------------------------------
// Parameters, code tables, families, shapes.

void assign_glue_param(int32_t a) {
  const pointer p = curchr;
  const bool mu = curcmd == cmd::assign_mu_glue;
  scanoptionalequals();
  zscanglue(mu ? vallevel::mu_val : vallevel::glue_val);
  trapzeroglue();
  define(a, p, cmd::glue_ref, curval);
}

void assign_code(int32_t a) {
  const integer n = largest_code(curchr);
  pointer p = curchr;
  scancharnum();
  p += curval;
  scanoptionalequals();
  scanint();
  const bool word_table = p >= layout::del_code_base;
  if ((curval < 0 && !word_table) || curval > n) {
    printerr(txt::asg_bad_code);
    zprintint(curval);
    zprint(word_table ? txt::asg_bad_code_max : txt::asg_bad_code_range);
    zprintint(n);
    help(txt::asg_bad_code_help);
    error();
    curval = 0;
  }
  if (word_table) word_define(a, p, curval); else define(a, p, cmd::data, curval);
}

void assign_family(int32_t a) {
  pointer p = curchr;
  scanfourbitint();
  p += curval;
  scanoptionalequals();
  scanfontident();
  define(a, p, cmd::data, curval);
}

// The words a shape of n lines (or a penalty array of n entries) takes,
// stopping with a capacity report when main memory cannot hold them.
integer shape_words(int64_t entries) {
  const int64_t words = 2 * entries + 1;
  const int64_t total = static_cast<int64_t>(memmax) + 1 - memmin;
  if (words > total || words >= merge_only_request)
    zoverflow(txt::main_memory_size, static_cast<integer>(total));
  return static_cast<integer>(words);
}

void assign_shape(int32_t a) {
  const pointer q = extended ? curchr : layout::par_shape_loc;
  scanoptionalequals();
  scanint();
  integer n = curval;
  pointer p = null;
  if (n <= 0) {
    p = null;
  } else if (q > layout::par_shape_loc) {
    // A penalty array: its length, then the n values.
    const integer m = n / 2 + 1;
    p = zgetnode(shape_words(m));
    setshapelines(p, m);
    setpenaltyarraylength(p, n);
    for (integer k = 1; k <= n; ++k) {
      scanint();
      setpenaltyarrayentry(p, k, curval);
    }
    if (n % 2 == 0) setpenaltyarrayentry(p, n + 1, 0);  // the unused last word
  } else {
    p = zgetnode(shape_words(n));
    setshapelines(p, n);
    for (integer k = 1; k <= n; ++k) {
      zscandimen(false, false, false);
      setshapeindent(p, k, curval);
      zscandimen(false, false, false);
      setshapewidth(p, k, curval);
    }
  }
  define(a, q, cmd::shape_ref, p);
}

// ---------------------------------------------------------------------------
// Macros and meanings.

void define_macro(int32_t a, halfword j) {
  if ((curchr & 1) != 0 && !is_global(a) && int_par(layout::intpar::global_defs) >= 0)
    a += prefixbit::global;
  const bool xpand = curchr >= 2;
  getrtoken();
  const pointer p = curcs;
  zscantoks(true, xpand);
  if (j != 0) {
    const pointer q = getavail();
    setinfo(q, j);
    setlink(q, link(defref));
    setlink(defref, q);
  }
  define(a, p, static_cast<quarterword>(cmd::call + (a % 4)), defref);
}

void copy_meaning(int32_t a) {
  const halfword n = curchr;
  getrtoken();
  const pointer p = curcs;
  if (n == 0) {
    do gettoken();
    while (curcmd == cmd::spacer);
    if (curtok == tok::other_token + '=') {
      gettoken();
      if (curcmd == cmd::spacer) gettoken();
    }
  } else {
    gettoken();
    const halfword q = curtok;
    gettoken();
    backinput();
    curtok = q;
    backinput();  // the second token is read after the first again; curcmd stays the second's
  }
  if (curcmd >= cmd::call) {
    addtokenref(curchr);
  } else if ((curcmd == cmd::register_ || curcmd == cmd::toks_register) &&
             is_sparse_modifier(curchr)) {
    // A meaning that names a sparse register keeps it alive; the table
    // entry gives the reference back when it is overwritten or restored.
    addsaref(curchr);
  }
  define(a, p, static_cast<quarterword>(curcmd), curchr);
}

void define_char_substitution(int32_t a) {
  scancharnum();
  const integer c = curval;
  scanoptionalequals();
  scancharnum();
  const integer x = curval;
  scancharnum();
  const integer y = curval;
  if (int_par(layout::intpar::tracing_subst) > 0) {
    begindiagnostic();
    zprintnl(txt::asg_subst_trace);
    zprint(c);
    zprint(txt::asg_subst_eq);
    zprint(x);
    zprintchar(' ');
    zprint(y);
    zenddiagnostic(false);
  }
  define(a, layout::subst_code_base + c, cmd::data, x * 256 + y);
  if (c < int_par(layout::intpar::subst_low)) word_define(a, layout::int_par_loc(layout::intpar::subst_low), c);
  if (c > int_par(layout::intpar::subst_high)) word_define(a, layout::int_par_loc(layout::intpar::subst_high), c);
}

void define_shorthand(int32_t a) {
  if (curchr == shorthand::char_sub_def) {
    define_char_substitution(a);
    return;
  }
  const halfword n = curchr;
  getrtoken();
  const pointer p = curcs;
  define(a, p, cmd::do_nothing, 256);  // harmless while the value is read
  scanoptionalequals();
  switch (n) {
    case shorthand::char_def:
      scancharnum();
      define(a, p, cmd::char_given, curval);
      return;
    case shorthand::math_char_def:
      scanfifteenbitint();
      define(a, p, cmd::math_given, curval);
      return;
    default:
      break;
  }
  scanregisternum();
  if (curval > layout::max_reg_num_base) {
    // The value levels 0..3 of counts, lengths, glue and math glue; token lists at 5.
    const int32_t kind = n == shorthand::toks_def ? vallevel::tok_val : n - shorthand::count_def;
    const pointer q = find_leaf(kind, curval, true);
    addsaref(q);
    define(a, p, kind == vallevel::tok_val ? cmd::toks_register : cmd::register_, q);
    return;
  }
  switch (n) {
    case shorthand::count_def: define(a, p, cmd::assign_int, layout::count_base + curval); break;
    case shorthand::dimen_def: define(a, p, cmd::assign_dimen, layout::scaled_base + curval); break;
    case shorthand::skip_def: define(a, p, cmd::assign_glue, layout::skip_base + curval); break;
    case shorthand::mu_skip_def: define(a, p, cmd::assign_mu_glue, layout::mu_skip_base + curval); break;
    default: define(a, p, cmd::assign_toks, layout::toks_base + curval); break;
  }
}

void read_to_cs(int32_t a) {
  const halfword j = curchr;
  scanint();
  const integer n = curval;
  if (!zscankeyword(txt::kw_into)) {
    printerr(txt::asg_missing_to);
    help(txt::asg_missing_to_help);
    error();
  }
  getrtoken();
  const pointer p = curcs;
  zreadtoks(n, p, j);
  define(a, p, cmd::call, curval);
}

// ---------------------------------------------------------------------------
// Boxes and hyphenation data.

void assign_box(int32_t a) {
  scanregisternum();
  const integer n = (is_global(a) ? layout::global_box_flag : layout::box_flag) + curval;
  scanoptionalequals();
  if (setboxallowed) {
    zscanbox(n);
    return;
  }
  printerr(txt::asg_improper);
  zprintesc(txt::prim_setblock);
  help(txt::asg_improper_help);
  error();
}

// False when the after-assignment token must not be given back.
bool hyphenation_data() {
  if (curchr != 1) {
    new_hyph_exceptions();
    return true;
  }
  if (iniversion) {
    new_patterns();
    return true;
  }
  printerr(txt::asg_patterns_ini);
  help();
  error();
  do gettoken();
  while (curcmd != cmd::end_group);
  return false;
}

// The assignment itself; false when the after-assignment token must wait.
bool perform_assignment(int32_t a, halfword j) {
  switch (curcmd) {
    case cmd::set_font: define(a, layout::cur_font_loc, cmd::data, curchr); break;
    case cmd::def: define_macro(a, j); break;
    case cmd::let: copy_meaning(a); break;
    case cmd::shorthand_def: define_shorthand(a); break;
    case cmd::read_to_cs: read_to_cs(a); break;
    case cmd::toks_register:
    case cmd::assign_toks: assign_token_list(a); break;
    case cmd::assign_int: {
      const pointer p = curchr;
      scanoptionalequals();
      scanint();
      word_define(a, p, curval);
      break;
    }
    case cmd::assign_dimen: {
      const pointer p = curchr;
      scanoptionalequals();
      zscandimen(false, false, false);
      word_define(a, p, curval);
      break;
    }
    case cmd::assign_glue:
    case cmd::assign_mu_glue: assign_glue_param(a); break;
    case cmd::def_code: assign_code(a); break;
    case cmd::def_family: assign_family(a); break;
    case cmd::register_:
    case cmd::advance:
    case cmd::multiply:
    case cmd::divide: zdoregistercommand(a); break;
    case cmd::set_box: assign_box(a); break;
    case cmd::set_aux: alteraux(); break;
    case cmd::set_prev_graf: alterprevgraf(); break;
    case cmd::set_page_dimen: alterpagesofar(); break;
    case cmd::set_page_int: alterinteger(); break;
    case cmd::set_box_dimen: alterboxdimen(); break;
    case cmd::set_shape: assign_shape(a); break;
    case cmd::hyph_data: return hyphenation_data();
    case cmd::assign_font_dimen: assignfontdimen(); break;
    case cmd::assign_font_int: assignfontint(); break;
    case cmd::def_font: znewfont(a); break;
    case cmd::set_interaction: newinteraction(); break;
    default: zconfusion(txt::asg_confusion);
  }
  return true;
}

}  // namespace



void prefixedcommand() {
  int32_t a = 0;
  if (!read_prefixes(a)) return;
  halfword j = 0;
  if ((a & prefixbit::protected_) != 0) {
    j = tok::protected_token;
    a -= prefixbit::protected_;
  }
  check_macro_prefixes(a, j);
  a = apply_global_defs(a);
  if (!perform_assignment(a, j)) return;
  if (aftertoken != 0) {
    curtok = aftertoken;
    backinput();
    aftertoken = 0;
  }
}

void getrtoken() {
  using namespace layout;
  for (;;) {
    do gettoken();
    while (curtok == tok::space_token);
    const bool frozen = curcs > frozen_control_sequence && curcs <= eqtb_size;
    if (curcs != 0 && curcs <= eqtbtop && !frozen) return;
    printerr(txt::asg_missing_cs);
    help(txt::asg_missing_cs_help);
    if (curcs == 0) backinput();
    curtok = tok::cs_token_flag + frozen_protection;
    inserror();
  }
}

void trapzeroglue() {
  if (specwidth(curval) == 0 && stretch(curval) == 0 && shrink(curval) == 0) {
    addglueref(staticmem::zeroglue);
    zdeleteglueref(curval);
    curval = staticmem::zeroglue;
  }
}

// ---------------------------------------------------------------------------
// Register commands.
namespace {

// Where a register command stores: a table location or a sparse leaf, and
// the value level of the register.
struct register_target {
  pointer loc;
  int32_t kind;
  bool sparse;
};

// Finds the register the command q names; false (after the error) when
// the next command names none.
bool find_register(halfword q, register_target& t) {
  if (q != cmd::register_) {
    getxtoken();
    if (curcmd >= cmd::assign_int && curcmd <= cmd::assign_mu_glue) {
      t = {curchr, curcmd - cmd::assign_int, false};
      return true;
    }
    if (curcmd != cmd::register_) {
      printerr(txt::asg_cannot_follow);
      zprintcmdchr(curcmd, curchr);
      zprint(txt::asg_cannot_follow_mid);
      zprintcmdchr(static_cast<quarterword>(q), 0);
      help(txt::asg_cannot_follow_help);
      error();
      return false;
    }
  }
  if (is_sparse_modifier(curchr)) {
    t = {curchr, sparse_kind(curchr), true};
    return true;
  }
  const int32_t kind = curchr;
  scanregisternum();
  if (curval > layout::max_reg_num_base) {
    // Marked hook: a leaf created here and left unassigned after an error
    // keeps no reference; the sparse-register module frees such leaves.
    t = {find_leaf(kind, curval, true), kind, true};
    return true;
  }
  static constexpr pointer bases[4] = {layout::count_base, layout::scaled_base, layout::skip_base,
                                       layout::mu_skip_base};
  t = {bases[kind] + curval, kind, false};
  return true;
}

// The sum of glue curval (whose reference is given back) and register glue r,
// as a new specification: infinite stretch or shrink of a higher order wins.
pointer add_glue(pointer r) {
  const pointer q = znewspec(curval);
  zdeleteglueref(curval);
  setspecwidth(q, wrapping_add(specwidth(q), specwidth(r)));
  if (stretch(q) == 0) setstretchorder(q, glueorders::normal);
  if (stretchorder(q) == stretchorder(r)) {
    setstretch(q, wrapping_add(stretch(q), stretch(r)));
  } else if (stretchorder(q) < stretchorder(r) && stretch(r) != 0) {
    setstretch(q, stretch(r));
    setstretchorder(q, stretchorder(r));
  }
  if (shrink(q) == 0) setshrinkorder(q, glueorders::normal);
  if (shrinkorder(q) == shrinkorder(r)) {
    setshrink(q, wrapping_add(shrink(q), shrink(r)));
  } else if (shrinkorder(q) < shrinkorder(r) && shrink(r) != 0) {
    setshrink(q, shrink(r));
    setshrinkorder(q, shrinkorder(r));
  }
  return q;
}

// Glue s scaled component by component: multiplied by n, or divided by n.
pointer scale_glue(pointer s, bool multiply, integer n) {
  const pointer r = znewspec(s);
  if (multiply) {
    setspecwidth(r, znxplusy(specwidth(s), n, 0));
    setstretch(r, znxplusy(stretch(s), n, 0));
    setshrink(r, znxplusy(shrink(s), n, 0));
  } else {
    setspecwidth(r, zxovern(specwidth(s), n));
    setstretch(r, zxovern(stretch(s), n));
    setshrink(r, zxovern(shrink(s), n));
  }
  return r;
}

}  // namespace

void zdoregistercommand(int32_t a) {
  const halfword q = curcmd;
  register_target t{};
  if (!find_register(q, t)) return;
  const bool word = t.kind < vallevel::glue_val;
  integer w = 0;
  pointer s = null;
  if (word)
    w = t.sparse ? saint(t.loc) : eqtbint(t.loc);
  else
    s = t.sparse ? saptr(t.loc) : equiv(t.loc);
  if (q == cmd::register_) {
    scanoptionalequals();
  } else {
    static_cast<void>(zscankeyword(txt::kw_by));
  }
  aritherror = false;
  if (q < cmd::multiply) {
    if (word) {
      if (t.kind == vallevel::int_val) scanint(); else zscandimen(false, false, false);
      if (q == cmd::advance) curval = wrapping_add(curval, w);
    } else {
      zscanglue(static_cast<uint8_t>(t.kind));
      if (q == cmd::advance) curval = add_glue(s);
    }
  } else {
    scanint();
    const bool mult = q == cmd::multiply;
    if (!word)
      curval = scale_glue(s, mult, curval);
    else if (!mult)
      curval = zxovern(w, curval);
    else if (t.kind == vallevel::int_val)
      curval = zmultintegers(w, curval);
    else
      curval = znxplusy(w, curval, 0);
  }
  if (aritherror) {
    printerr(txt::asg_overflow);
    help(txt::asg_overflow_help);
    if (!word) zdeleteglueref(curval);  // the new specification is not kept
    error();
    return;
  }
  if (word) {
    sa_word_define(a, t.sparse, t.loc, curval);
  } else {
    trapzeroglue();
    sa_define(a, t.sparse, t.loc, cmd::glue_ref, curval);
  }
}

// ---------------------------------------------------------------------------
// Values outside the table.

void alteraux() {
  if (curchr != (mode() < 0 ? -mode() : mode())) {
    reportillegalcase();
    return;
  }
  const halfword c = curchr;
  scanoptionalequals();
  if (c == listmode::vertical) {
    zscandimen(false, false, false);
    setprevdepth(curval);
    return;
  }
  scanint();
  if (curval <= 0 || curval > 32767) {
    printerr(txt::asg_bad_space_factor);
    help(txt::asg_bad_space_factor_help);
    zinterror(curval);
  } else {
    setspacefactor(curval);
  }
}

void alterprevgraf() {
  nest[nestptr] = curlist;
  int32_t p = nestptr;
  while ((nest[p].modefield < 0 ? -nest[p].modefield : nest[p].modefield) != listmode::vertical) --p;
  scanoptionalequals();
  scanint();
  if (curval < 0) {
    printerr(txt::asg_bad_prevgraf);
    zprintesc(txt::prim_paralines);
    help(txt::asg_bad_prevgraf_help);
    zinterror(curval);
    return;
  }
  nest[p].pgfield = curval;
  curlist = nest[nestptr];
}

void alterpagesofar() {
  const halfword c = curchr;
  scanoptionalequals();
  zscandimen(false, false, false);
  setpagedimen(c, curval);
}

void alterinteger() {
  const halfword c = curchr;
  scanoptionalequals();
  scanint();
  if (c != 2) {
    setpageinteger(c, curval);
    return;
  }
  // The interaction level (extended mode).
  if (curval < mode_interaction::batch || curval > mode_interaction::error_stop) {
    printerr(txt::asg_bad_interaction);
    help(txt::asg_bad_interaction_help);
    zinterror(curval);
    return;
  }
  curchr = curval;
  newinteraction();
}

void alterboxdimen() {
  const halfword c = curchr;
  scanregisternum();
  pointer b = null;
  if (curval <= layout::max_reg_num_base) {
    b = box(curval);
  } else {
    const pointer q = find_leaf(layout::sparse::box_kind, curval, false);
    b = q == null ? null : saptr(q);
  }
  scanoptionalequals();
  zscandimen(false, false, false);
  if (b == null) return;
  switch (c) {
    case off::width: setwidth(b, curval); break;
    case off::depth: setdepth(b, curval); break;
    default: setheight(b, curval); break;
  }
}

void newinteraction() {
  println();
  interaction = curchr;
  vykp_generation_discard_errors = interaction == mode_interaction::batch;
  selector = interaction == mode_interaction::batch ? sel::no_print : sel::term_only;
  if (logopened) selector += 2;
}

void doassignments() {
  for (;;) {
    get_nonblank_nonrelax();
    if (curcmd <= cmd::max_non_prefixed_command) return;
    setboxallowed = false;
    prefixedcommand();
    setboxallowed = true;
  }
}

void initialize_assign() { aftertoken = 0; }
