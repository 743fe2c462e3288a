// Scanning the arguments of commands: integers, dimensions and glue with
// their recoveries, keywords, braces and the equals sign, bounded numbers,
// register numbers, font identifiers, rule specifications, and the values
// of the internal quantities (commands 68..89).
//
// Owns curval, curvallevel, radix and curorder. Reads the
// expanded input and puts tokens back (backinput, and the backup head's
// list for a keyword that matched only in part); reads the table of
// equivalents, the nest, the save stack's group state and the condition
// stack; sets and clears aritherror while a dimension is scanned.
//
// Every value is computed without signed overflow: negation of the most
// negative integer wraps (it can only come from a register), and the unit
// conversions of a dimension run in 64 bits, where the step for the
// magnification (a value times 65536 plus 1000 times a fraction) would
// exceed 32 bits. Decimal digits of a fraction are collected in a local
// array and copied into the printing digits only just before they are
// rounded, because expansion between two digits may print.
#include "engine/core/expansion/scanning.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/expansion/expr.h"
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
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/output/pdf/stubs.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/pack/pack.h"
#include "engine/typesetter/fonts/fontload.h"
#include "pool_strings.h"

integer curval = 0;
uint8_t curvallevel = vallevel::int_val;
uint8_t radix = 0;
uint8_t curorder = 0;

namespace {

namespace cmd = layout::cmd;
using namespace vallevel;

// Character tokens the scanners test (other characters unless said).
constexpr halfword other_tok(int c) { return tok::other_token + c; }
constexpr halfword minus_token = other_tok('-');
constexpr halfword plus_token = other_tok('+');
constexpr halfword alpha_token = other_tok('`');    // alphabetic constant
constexpr halfword octal_token = other_tok('\'');
constexpr halfword hex_token = other_tok('"');
constexpr halfword zero_token = other_tok('0');
constexpr halfword point_token = other_tok('.');
constexpr halfword continental_point_token = other_tok(',');
constexpr halfword equals_token = other_tok('=');
constexpr halfword letter_A_token = tok::letter_token + 'A';
constexpr halfword other_A_token = other_tok('A');
static_assert(minus_token == 3117 && plus_token == 3115 && alpha_token == 3168);
static_assert(octal_token == 3111 && hex_token == 3106 && zero_token == 3120);
static_assert(point_token == 3118 && continental_point_token == 3116 && equals_token == 3133);
static_assert(letter_A_token == 2881 && other_A_token == 3137);

constexpr integer infinity = 017777777777;     // the largest integer
constexpr scaled default_rule = 26214;         // 0.4pt, the thickness of a stroke
constexpr int32_t max_fraction_digits = 17;    // later digits cannot change the result
// Glue and register modifiers 0..19 are the static glue specifications
// (table kinds); a sparse-register leaf lives above them.
// Kinds of sparse registers beyond the value levels 0..3.
// The subtype of the math node that ends a direction segment.
constexpr quarterword end_dir_subtype = 3;

// Internal-quantity codes of command 70, as halvune numbers them.
namespace item {
constexpr int32_t last_penalty = 0, last_kern = 1, last_skip = 2, last_node_type = 3;
constexpr int32_t input_line = 4, badness = 5, pdf_version = 6, pdf_last_obj = 7;
constexpr int32_t pdf_last_ypos = 13, extended_version = 14, group_level = 15;
constexpr int32_t group_type = 16, if_level = 17, if_type = 18, if_branch = 19;
constexpr int32_t stretch_order = 20, shrink_order = 21, char_wd = 22, char_ic = 25;
constexpr int32_t shape_length = 26, shape_indent = 27, shape_dimen = 28;
constexpr int32_t glue_stretch = 29, glue_shrink = 30, mu_to_glue = 31, glue_to_mu = 32;
constexpr int32_t expr_int = 33, expr_mu = 36;
}  // namespace item

inline integer negated(integer v) { return static_cast<integer>(0u - static_cast<uint32_t>(v)); }
inline bool is_internal(int32_t c) { return c >= cmd::min_internal && c <= cmd::max_internal; }
inline void scanned_result(integer v, uint8_t level) {
  curval = v;
  curvallevel = level;
}

// getxtoken for the commonest case, inline: the next token is a character
// token of a token list that getnext delivers plainly (no brace, tab, row
// end or argument reference). A character token is never expandable, so
// this is exactly what getxtoken would do. False reads nothing.
inline bool next_char_list_token() {
  if (curinput.state != instate::token_list || curinput.loc == null) return false;
  const halfword t = info(curinput.loc);
  if (t >= tok::cs_token_flag || tok::cmd_of(t) <= cmd::car_ret) return false;
  curinput.loc = link(curinput.loc);
  curcs = 0;
  curcmd = tok::cmd_of(t);
  curchr = tok::chr_of(t);
  curtok = t;
  return true;
}

// getxtoken, with the character-token case inline (digits, signs, letters
// and blanks of numbers and keywords are mostly read from macro bodies).
inline void get_x_token() {
  if (!next_char_list_token()) getxtoken();
}

// The next token that is not a blank, after expansion.
void get_nonblank() {
  do get_x_token();
  while (curcmd == cmd::spacer);
}

// Signs before a number: true when the minus signs are odd in number. The
// first token after them is current.
bool scan_signs() {
  bool negative = false;
  do {
    get_nonblank();
    if (curtok == minus_token) {
      negative = !negative;
      curtok = plus_token;
    }
  } while (curtok == plus_token);
  return negative;
}

void scan_optional_space() {
  get_x_token();
  if (curcmd != cmd::spacer) backinput();
}

// A copy of glue specification g with all three components negated.
pointer negated_spec(pointer g) {
  const pointer q = znewspec(g);
  setspecwidth(q, negated(specwidth(q)));
  setstretch(q, negated(stretch(q)));
  setshrink(q, negated(shrink(q)));
  return q;
}

// The value in curval coerced down to level and negated when asked. owned:
// curval's specification already carries the caller's reference, so a glue
// reduced to its width or replaced by a negated copy gives it back; else
// the reference is added here.
void coerce_and_negate(uint8_t level, bool negative, bool owned) {
  while (curvallevel > level) {
    if (curvallevel == glue_val) {
      const pointer g = curval;
      curval = specwidth(g);
      if (owned) zdeleteglueref(g);
    } else if (curvallevel == mu_val) {
      muerror();
    }
    --curvallevel;
  }
  if (negative) {
    if (curvallevel >= glue_val) {
      const pointer g = curval;
      curval = negated_spec(g);
      if (owned) zdeleteglueref(g);
    } else {
      curval = negated(curval);
    }
  } else if (!owned && (curvallevel == glue_val || curvallevel == mu_val)) {
    addglueref(curval);
  }
}

// ---------------------------------------------------------------------------
// Registers.

// The leaf of a sparse register that a modifier names, or null when the
// modifier is a kind (the static glue region stands for the kinds).
inline bool is_sparse_leaf(halfword m) { return m < 0 || m > staticmem::last; }
inline uint8_t leaf_kind(pointer q) { return static_cast<uint8_t>(saindex(q) / 16); }

// The value of leaf q of kind k: a word for integers and dimensions, a
// pointer for the others.
inline integer leaf_value(pointer q, uint8_t k) { return k < glue_val ? saint(q) : saptr(q); }

// Register n (0 integer, 1 dimension, 2 glue, 3 math glue) into curval.
void fetch_register(uint8_t kind, integer n) {
  curvallevel = kind;
  if (layout::extended && n > layout::max_reg_num_base) {
    const pointer q = existing_leaf(kind, n);
    if (q == null)
      curval = kind < glue_val ? 0 : staticmem::zeroglue;
    else
      curval = leaf_value(q, kind);
    return;
  }
  switch (kind) {
    case int_val: curval = count(n); break;
    case dimen_val: curval = dimen(n); break;
    case glue_val: curval = skip(n); break;
    default: curval = muskip(n); break;
  }
}

// Command 89: a kind and a register number, or a leaf.
void fetch_register_command(halfword m) {
  if (layout::extended && is_sparse_leaf(m)) {
    curvallevel = leaf_kind(m);
    curval = leaf_value(m, curvallevel);
    return;
  }
  scanregisternum();
  fetch_register(static_cast<uint8_t>(m), curval);
}

// Token register n's list.
pointer token_register(integer n) {
  if (layout::extended && n > layout::max_reg_num_base) {
    const pointer q = existing_leaf(layout::sparse::tok_kind, n);
    return q == null ? null : saptr(q);
  }
  return toks(n);
}

// ---------------------------------------------------------------------------
// The values of command 70 (read-only quantities) and the list-dependent commands.

inline bool is_end_dir(pointer p) {
  return !ischarnode(p) && type(p) == nodetype::math && subtype(p) == end_dir_subtype;
}

// Codes 0..3: the last node of the current list, or what the page builder
// recorded when the outer vertical list is empty.
void fetch_last_node(int32_t code) {
  curval = code == item::last_skip ? staticmem::zeroglue : 0;
  if (code == item::last_node_type) {
    curvallevel = int_val;
    if (tail() == head() || mode() == listmode::none) curval = -1;
  } else {
    curvallevel = static_cast<uint8_t>(code);
  }
  if (!ischarnode(tail()) && mode() != listmode::none) {
    bool removed = false;
    if constexpr (layout::extended)
      if (is_end_dir(tail())) removed = removeendM();
    const pointer tx = tail();
    if (!ischarnode(tx)) {
      switch (code) {
        case item::last_penalty:
          if (type(tx) == nodetype::penalty) curval = penalty(tx);
          break;
        case item::last_kern:
          if (type(tx) == nodetype::kern) curval = width(tx);
          break;
        case item::last_skip:
          if (type(tx) == nodetype::glue) {
            curval = glueptr(tx);
            if (subtype(tx) == gluesub::math_units) curvallevel = mu_val;
          }
          break;
        default:
          if (!is_end_dir(tx))
            curval = type(tx) <= nodetype::unset ? type(tx) + 1 : nodetype::unset + 2;
          break;
      }
    }
    if (removed) insertendM();
  } else if (mode() == listmode::vertical && tail() == head()) {
    if (code == item::last_skip) {
      const pointer g = pagelast(code);
      if (g != null) curval = g;
    } else {
      curval = pagelast(code);
    }
  }
}

// Codes 15..19: the group and conditional state.
integer group_or_condition_value(int32_t code) {
  switch (code) {
    case item::group_level: return curlevel - level_one;
    case item::group_type: return curgroup;
    case item::if_level: {
      integer n = 0;
      for (pointer q = condptr; q != null; q = link(q)) ++n;
      return n;
    }
    case item::if_type:
      if (condptr == null) return 0;
      if (curif < ifcode::negated) return curif + 1;
      return -(curif - ifcode::negated + 1);
    default:
      if (iflimit == iflim::or_code || iflimit == iflim::else_code) return 1;
      return iflimit == iflim::fi_code ? -1 : 0;
  }
}

// Codes 26..28: the indent or length of a line of the paragraph shape (the
// last line's for lines beyond it).
scaled shape_value(int32_t code) {
  int32_t q = code - item::shape_length;  // 0 length, 1 indent, 2 either, by parity
  scanint();
  const pointer p = parshapeptr();
  if (p == null || curval <= 0) return 0;
  integer n = curval;
  if (q == 2) {
    q = n % 2;
    n = (n + q) / 2;
  }
  if (n > shapelines(p)) n = shapelines(p);
  return q == 0 ? shapewidth(p, n) : shapeindent(p, n);
}

// Codes 20, 21, 29, 30: a component of the glue scanned next.
integer glue_component(int32_t code) {
  scannormalglue();
  const pointer q = curval;
  integer v;
  switch (code) {
    case item::stretch_order: v = stretchorder(q); break;
    case item::shrink_order: v = shrinkorder(q); break;
    case item::glue_stretch: v = stretch(q); break;
    default: v = shrink(q); break;
  }
  zdeleteglueref(q);
  return v;
}

// Codes 22..25: width (0), height (1), depth (2) or italic correction (3)
// of character c in font f, after substitution; 0 outside f's range.
scaled glyph_dimension(internalfont f, integer c, int32_t which) {
  if (c < fontbc[f] || c > fontec[f]) return 0;
  const fontinfoword ci = charinfo(f, c);
  switch (which) {
    case 0: return charwidth(f, ci);
    case 1: return charheight(f, heightdepth(ci));
    case 2: return chardepth(f, heightdepth(ci));
    default: return charitalic(f, ci);
  }
}

// Command 70. Returns true when the value is complete (codes 31..36, whose
// results carry their own reference).
bool fetch_last_item(uint8_t level, bool negative, halfword m) {
  // sorvan lacks code 3 and everything from 14 on.
  const int32_t code = layout::extended || m < item::last_node_type ? m : m + 1;
  if (code <= item::last_node_type) {
    fetch_last_node(code);
    return false;
  }
  if constexpr (layout::extended) {
    if (code >= item::mu_to_glue) {
      if (code == item::mu_to_glue) {
        scanmuglue();
        curvallevel = glue_val;
      } else if (code == item::glue_to_mu) {
        scannormalglue();
        curvallevel = mu_val;
      } else {
        curvallevel = static_cast<uint8_t>(code - item::expr_int);
        scanexpr();
        curvallevel = static_cast<uint8_t>(code - item::expr_int);
      }
      coerce_and_negate(level, negative, true);
      return true;
    }
    if (code >= item::char_wd) {
      if (code <= item::char_ic) {
        scanfontident();
        const integer f = curval;
        scancharnum();
        curval = glyph_dimension(f, curval, code - item::char_wd);
      } else if (code <= item::shape_dimen) {
        curval = shape_value(code);
      } else {
        curval = glue_component(code);
      }
      curvallevel = dimen_val;
      return false;
    }
  }
  switch (code) {
    case item::input_line: curval = line; break;
    case item::badness: curval = lastbadness; break;
    case item::pdf_version: curval = pdf_engine_version_number; break;
    case item::extended_version: curval = extended_version_number; break;
    default:
      if (code <= item::pdf_last_ypos)
        curval = pdflastvalue(code);
      else if (code <= item::if_branch)
        curval = group_or_condition_value(code);
      else
        curval = glue_component(code);  // the stretch and shrink orders
      break;
  }
  curvallevel = int_val;
  return false;
}

// Command 79: the previous depth (m = vertical) or the space factor.
void fetch_aux(uint8_t level, halfword m) {
  if (std::abs(static_cast<int32_t>(mode())) != m) {
    printerr(txt::scn_improper);
    zprintcmdchr(cmd::set_aux, m);
    help(txt::scn_improper_help);
    error();
    scanned_result(0, level != tok_val ? dimen_val : int_val);
  } else if (m == listmode::vertical) {
    scanned_result(prevdepth(), dimen_val);
  } else {
    scanned_result(spacefactor(), int_val);
  }
}

// Command 80: the previous-graf value of the innermost vertical list.
void fetch_prev_graf() {
  if (mode() == listmode::none) {
    scanned_result(0, int_val);
    return;
  }
  nest[nestptr] = curlist;
  int32_t p = nestptr;
  while (std::abs(static_cast<int32_t>(nest[p].modefield)) != listmode::vertical) --p;
  scanned_result(nest[p].pgfield, int_val);
}

// Command 84: the paragraph shape's line count, or an element of a penalty
// array (element 0 is the array's length). sorvan has only the shape, with
// modifier 0.
void fetch_shape(halfword m) {
  if (!layout::extended || m == layout::par_shape_loc) {
    const pointer p = parshapeptr();
    scanned_result(p == null ? 0 : info(p), int_val);
    return;
  }
  scanint();
  const pointer q = equiv(m);
  if (q == null || curval < 0) {
    curval = 0;
  } else {
    if (curval > penaltyarrayword(q, 0)) curval = penaltyarrayword(q, 0);
    curval = penaltyarrayword(q, curval);
  }
  curvallevel = int_val;
}

// Command 83: a dimension of a box register.
void fetch_box_dimen(halfword m) {
  scanregisternum();
  pointer q;
  if (layout::extended && curval > layout::max_reg_num_base) {
    const pointer leaf = existing_leaf(layout::sparse::box_kind, curval);
    q = leaf == null ? null : saptr(leaf);
  } else {
    q = box(curval);
  }
  scaled v = 0;
  if (q != null) {
    switch (m) {
      case off::width: v = width(q); break;
      case off::depth: v = depth(q); break;
      default: v = height(q); break;
    }
  }
  scanned_result(v, dimen_val);
}

// Commands 71, 72, 86, 87, 88: a token list or a font, only where a token
// list may be the value.
void fetch_list_or_font(uint8_t level, halfword m) {
  if (level != tok_val) {
    printerr(txt::scn_missing_number);
    help(txt::scn_missing_number_help);
    backerror();
    scanned_result(0, dimen_val);
  } else if (curcmd == cmd::toks_register) {
    if (layout::extended && is_sparse_leaf(m)) {
      curval = saptr(m);
    } else {
      scanregisternum();
      curval = token_register(curval);
    }
    curvallevel = tok_val;
  } else if (curcmd == cmd::assign_toks) {
    scanned_result(equiv(m), tok_val);
  } else {
    backinput();
    scanfontident();
    scanned_result(layout::font_id_base + curval, ident_val);
  }
}

void cant_use(uint8_t level) {
  printerr(txt::scn_cant_use);
  zprintcmdchr(curcmd, curchr);
  zprint(txt::scn_cant_use_after);
  zprintesc(txt::prim_valueof);
  help(txt::scn_cant_use_help);
  error();
  scanned_result(0, level != tok_val ? dimen_val : int_val);
}

// ---------------------------------------------------------------------------
// Bounded integers.

void scan_bounded(integer limit, strnumber head, strnumber range) {
  scanint();
  if (curval < 0 || curval > limit) {
    printerr(head);
    help(range, txt::scn_changed_to_zero);
    zinterror(curval);
    curval = 0;
  }
}

// ---------------------------------------------------------------------------
// Dimensions.

// Physical units after the points keyword, in the order they are tried.
struct unit_ratio {
  strnumber keyword;
  int32_t num;
  int32_t denom;
};
const unit_ratio physical_units[] = {
    {txt::kw_in, 7227, 100},  {txt::kw_pc, 12, 1},       {txt::kw_cm, 7227, 254},
    {txt::kw_mm, 7227, 2540}, {txt::kw_bp, 7227, 7200},  {txt::kw_dd, 1238, 1157},
    {txt::kw_cc, 14856, 1157},
};

// v * num / denom with the fraction f (units of 2^-16) carried along; v is
// at most 2^31 - 1 and the result may exceed 32 bits (then aritherror is
// set when the fraction is attached).
void convert_units(int64_t& v, int64_t& f, int64_t num, int64_t denom) {
  const int64_t whole = v * num;
  const int64_t rem = whole % denom;
  v = whole / denom;
  f = (num * f + 65536 * rem) / denom;
  v += f / 65536;
  f %= 65536;
}

// The decimal fraction after the point, as a multiple of 2^-16; the point
// is the next token.
int64_t scan_fraction() {
  uint8_t digits[max_fraction_digits];
  int k = 0;
  gettoken();  // the point (or comma) again
  for (;;) {
    getxtoken();
    if (curtok > zero_token + 9 || curtok < zero_token) break;
    if (k < max_fraction_digits) digits[k++] = static_cast<uint8_t>(curtok - zero_token);
  }
  for (int j = 0; j < k; ++j) dig[j] = digits[j];
  const scaled f = zrounddecimals(k);
  if (curcmd != cmd::spacer) backinput();
  return f;
}

// The infinite orders: the keyword and up to two further letters l.
bool scan_infinite_order() {
  if (!zscankeyword(txt::kw_inf)) return false;
  curorder = glueorders::fil;
  while (zscankeyword('l')) {
    if (curorder == glueorders::filll) {
      printerr(txt::scn_illegal_unit);
      zprint(txt::scn_infll_kept);
      help(txt::scn_infll_help);
      error();
    } else {
      ++curorder;
    }
  }
  return true;
}

// The letters of a keyword matched so far that were read without expansion
// and are not yet nodes of the backup list. A keyword that matches gives its
// nodes straight back, so holding the letters here saves taking and
// returning one node each; memory ends up exactly as if they had been taken.
struct keyword_letters {
  static constexpr int32_t capacity = 8;
  halfword token[capacity];
  int32_t n = 0;

  // Makes the held letters nodes behind p (p moves on), in the order they
  // were matched, as the plain keyword scan would have taken them.
  void store(pointer& p) {
    for (int32_t j = 0; j < n; ++j) {
      const pointer q = getavail();
      setlink(p, q);
      setinfo(q, token[j]);
      p = q;
    }
    n = 0;
  }

  // The keyword matched: the held letters need no nodes, provided that the
  // free list has a node for each (taking them and giving them back leaves
  // the list as it was, but for the letters left in the nodes' info fields,
  // which are written here too). Otherwise the nodes would have come from
  // fresh memory: take them as the plain scan does.
  void forget(pointer& p) {
    pointer q = avail;
    int32_t j = 0;
    while (j < n && q != null) {
      q = link(q);
      ++j;
    }
    if (j < n) {
      store(p);
      return;
    }
    q = avail;
    for (j = 0; j < n; ++j) {
      setinfo(q, token[j]);
      q = link(q);
    }
    n = 0;
  }
};

}  // namespace


// ---------------------------------------------------------------------------
// Keywords, braces, equals.

void scanleftbrace() {
  do getxtoken();
  while (curcmd == cmd::spacer || curcmd == cmd::do_nothing);
  if (curcmd != cmd::begin_group) {
    printerr(txt::scn_missing_brace);
    help(txt::scn_missing_brace_help);
    backerror();
    curtok = tok::left_brace_token + '{';
    curcmd = cmd::begin_group;
    curchr = '{';
    ++alignstate;
  }
}

void scanoptionalequals() {
  get_nonblank();
  if (curtok != equals_token) backinput();
}

bool zscankeyword(strnumber s) {
  pointer p = backuphead();
  setlink(p, null);
  keyword_letters held;
  int32_t k = strstart[s];
  while (k < strstart[s + 1]) {
    const bool quiet = held.n < keyword_letters::capacity && next_char_list_token();
    if (!quiet) {
      held.store(p);  // an expansion must see the letters already matched
      getxtoken();    // may expand, and so scan another keyword: expand keeps the backup list
    }
    const int c = strpool[k];
    if (curcs == 0 && (curchr == c || curchr == c - 'a' + 'A')) {
      if (quiet) {
        held.token[held.n++] = curtok;
      } else {
        const pointer q = getavail();
        setlink(p, q);
        setinfo(q, curtok);
        p = q;
      }
      ++k;
    } else if (curcmd != cmd::spacer || p != backuphead() || held.n > 0) {
      held.store(p);
      backinput();
      if (p != backuphead()) zbegintokenlist(link(backuphead()), tokkind::backed_up);
      return false;
    }
  }
  held.forget(p);
  zflushlist(link(backuphead()));
  return true;
}

void muerror() {
  printerr(txt::scn_incompatible_glue);
  help(txt::scn_incompatible_glue_help);
  error();
}

// ---------------------------------------------------------------------------
// Integers.

void scanint() {
  radix = 0;
  bool ok_so_far = true;
  const bool negative = scan_signs();
  if (curtok == alpha_token) {
    gettoken();  // no expansion: the character itself is meant
    if (curtok < tok::cs_token_flag) {
      curval = curchr;
      if (curcmd == cmd::end_group)
        ++alignstate;
      else if (curcmd == cmd::begin_group)
        --alignstate;
    } else if (curtok < tok::cs_token_flag + layout::single_base) {
      curval = curtok - tok::cs_token_flag - layout::active_base;
    } else {
      curval = curtok - tok::cs_token_flag - layout::single_base;
    }
    if (curval > 255) {
      printerr(txt::scn_bad_alpha);
      help(txt::scn_bad_alpha_help);
      curval = '0';
      backerror();
    } else {
      scan_optional_space();
    }
  } else if (is_internal(curcmd)) {
    zscansomethinginternal(int_val, false);
  } else {
    radix = 10;
    integer m = 214748364;
    if (curtok == octal_token) {
      radix = 8;
      m = 02000000000;
      getxtoken();
    } else if (curtok == hex_token) {
      radix = 16;
      m = 01000000000;
      getxtoken();
    }
    bool vacuous = true;
    curval = 0;
    for (;;) {
      integer d;
      // One unsigned comparison per bound: a token below the digit zero
      // wraps around to a large value.
      const uint32_t digit = static_cast<uint32_t>(curtok - zero_token);
      if (digit <= 9 && digit < static_cast<uint32_t>(radix))
        d = static_cast<integer>(digit);
      else if (radix == 16 && curtok <= letter_A_token + 5 && curtok >= letter_A_token)
        d = curtok - letter_A_token + 10;
      else if (radix == 16 && curtok <= other_A_token + 5 && curtok >= other_A_token)
        d = curtok - other_A_token + 10;
      else
        break;
      vacuous = false;
      if (curval >= m && (curval > m || d > 7 || radix != 10)) {
        if (ok_so_far) {
          printerr(txt::scn_too_big);
          help(txt::scn_too_big_help);
          error();
          curval = infinity;
          ok_so_far = false;
        }
      } else {
        curval = curval * radix + d;
      }
      get_x_token();
    }
    if (vacuous) {
      printerr(txt::scn_missing_number);
      help(txt::scn_missing_number_help);
      backerror();
    } else if (curcmd != cmd::spacer) {
      backinput();
    }
  }
  if (negative) curval = negated(curval);
}

void scaneightbitint() { scan_bounded(255, txt::scn_bad_register, txt::scn_bad_register_range); }
void scancharnum() { scan_bounded(255, txt::scn_bad_char, txt::scn_bad_char_range); }
void scanfourbitint() { scan_bounded(15, txt::scn_bad_number, txt::scn_bad_number_range); }
void scanfifteenbitint() {
  scan_bounded(32767, txt::scn_bad_mathchar, txt::scn_bad_mathchar_range);
}
void scantwentysevenbitint() {
  scan_bounded(0777777777, txt::scn_bad_del_code, txt::scn_bad_del_code_range);
}

void scanregisternum() {
  if constexpr (layout::extended)
    scan_bounded(maxregnum, txt::scn_bad_register, maxreghelpline);
  else
    scaneightbitint();
}

// ---------------------------------------------------------------------------
// Dimensions and glue.

namespace {

integer below_infinity(int64_t v) { return static_cast<integer>(v > infinity ? infinity : v); }

// An internal quantity read as a math dimension: glue gives its width.
void scan_internal_mu() {
  zscansomethinginternal(mu_val, false);
  if (curvallevel >= glue_val) {
    const pointer g = curval;
    curval = specwidth(g);
    zdeleteglueref(g);
  }
}

// The signs and the number of a dimension. True when an internal dimension
// (a math dimension when mu) was read: curval holds it and no unit follows.
// Otherwise curval is the whole part (a number, or an integer quantity) and
// fraction its fraction in units of 2^-16.
bool scan_dimen_number(bool mu, bool& negative, int64_t& fraction) {
  negative = scan_signs();
  if (is_internal(curcmd)) {
    if (mu) {
      scan_internal_mu();
      if (curvallevel == mu_val) return true;
      if (curvallevel != int_val) muerror();
    } else {
      zscansomethinginternal(dimen_val, false);
      if (curvallevel == dimen_val) return true;
    }
    return false;
  }
  backinput();
  if (curtok == continental_point_token) curtok = point_token;
  if (curtok != point_token) {
    scanint();
  } else {
    radix = 10;
    curval = 0;
  }
  if (curtok == continental_point_token) curtok = point_token;
  if (radix == 10 && curtok == point_token) fraction = scan_fraction();
  return false;
}

// A unit of fixed size, or an infinite order, ends the dimension: the whole
// part v (points, or scaled points after conversion) gets its fraction f.
void attach_fraction(int64_t v, int64_t f) {
  if (v >= 16384)
    aritherror = true;
  else
    v = v * 65536 + f;
  scan_optional_space();
  curval = below_infinity(v);
}

void scan_math_unit(int64_t v, int64_t f) {
  if (!zscankeyword(txt::kw_mpt)) {
    printerr(txt::scn_illegal_unit);
    zprint(txt::scn_mpt_inserted);
    help(txt::scn_mpt_help, txt::scn_recover_help);
    error();
  }
  attach_fraction(v, f);
}

// true, then pt, a unit converted to points, or sp (no fraction); anything
// else is an error and points are assumed.
void scan_physical_unit(int64_t v, int64_t f) {
  if (zscankeyword(txt::kw_true)) {
    preparemag();
    const integer mag = int_par(layout::intpar::mag);
    if (mag != 1000) convert_units(v, f, 1000, mag);
  }
  if (zscankeyword(txt::kw_pt)) return attach_fraction(v, f);
  for (const unit_ratio& u : physical_units) {
    if (zscankeyword(u.keyword)) {
      convert_units(v, f, u.num, u.denom);
      return attach_fraction(v, f);
    }
  }
  if (zscankeyword(txt::kw_sp)) {
    scan_optional_space();
    curval = below_infinity(v);
    return;
  }
  printerr(txt::scn_illegal_unit);
  zprint(txt::scn_pt_inserted);
  help(txt::scn_unit_help, txt::scn_recover_help);
  error();
  attach_fraction(v, f);
}

// The unit after the magnitude v (kept in 64 bits: the whole part may be the
// most negative integer, and the conversions may pass 32 bits before the
// range check) with its fraction f; the result in curval, aritherror set
// when it cannot be formed.
void scan_dimen_unit(bool mu, bool inf, int64_t v, int64_t f) {
  if (inf && scan_infinite_order()) return attach_fraction(v, f);
  const integer whole = below_infinity(v);
  get_nonblank();
  scaled unit;
  if (is_internal(curcmd)) {
    if (mu) {
      scan_internal_mu();
      if (curvallevel != mu_val) muerror();
    } else {
      zscansomethinginternal(dimen_val, false);
    }
    unit = curval;
  } else {
    backinput();
    if (mu) return scan_math_unit(v, f);
    if (zscankeyword(txt::kw_quad))
      unit = quad(curfont());
    else if (zscankeyword(txt::kw_xheight))
      unit = xheight(curfont());
    else
      return scan_physical_unit(v, f);
    scan_optional_space();
  }
  // whole * unit + unit * f / 2^16; the product and sum are checked against
  // the largest dimension.
  curval = znxplusy(whole, unit, zxnoverd(unit, static_cast<integer>(f), 65536));
}

// A dimension stays below 2^30 sp; the sign comes last.
void finish_dimen(bool negative) {
  if (aritherror || curval >= 010000000000 || curval <= -010000000000) {
    printerr(txt::scn_dimen_too_large);
    help(txt::scn_dimen_too_large_help);
    error();
    curval = max_dimen;
    aritherror = false;
  }
  if (negative) curval = negated(curval);
}

}  // namespace

void zscandimen(bool mu, bool inf, bool shortcut) {
  int64_t f = 0;  // the fraction, units of 2^-16
  aritherror = false;
  curorder = glueorders::normal;
  bool negative = false;
  if (shortcut || !scan_dimen_number(mu, negative, f)) {
    int64_t v = curval;
    if (v < 0) {
      negative = !negative;
      v = -v;
    }
    scan_dimen_unit(mu, inf, v, f);
  }
  finish_dimen(negative);
}

void zscanglue(uint8_t level) {
  const bool mu = level == mu_val;
  const bool negative = scan_signs();
  if (is_internal(curcmd)) {
    zscansomethinginternal(level, negative);
    if (curvallevel >= glue_val) {
      if (curvallevel != level) muerror();
      return;
    }
    if (curvallevel == int_val)
      zscandimen(mu, false, true);
    else if (level == mu_val)
      muerror();
  } else {
    backinput();
    zscandimen(mu, false, false);
    if (negative) curval = negated(curval);
  }
  const pointer q = znewspec(staticmem::zeroglue);
  setspecwidth(q, curval);
  if (zscankeyword(txt::kw_plus)) {
    zscandimen(mu, true, false);
    setstretch(q, curval);
    setstretchorder(q, curorder);
  }
  if (zscankeyword(txt::kw_minus)) {
    zscandimen(mu, true, false);
    setshrink(q, curval);
    setshrinkorder(q, curorder);
  }
  curval = q;
}

// ---------------------------------------------------------------------------
// Internal quantities.

void zscansomethinginternal(uint8_t level, bool negative) {
  const halfword m = curchr;
  switch (curcmd) {
    case cmd::def_code:
      scancharnum();
      if (m < layout::int_base)
        scanned_result(equiv(m + curval), int_val);
      else
        scanned_result(eqtbint(m + curval), int_val);
      break;
    case cmd::toks_register:
    case cmd::assign_toks:
    case cmd::def_family:
    case cmd::set_font:
    case cmd::def_font: fetch_list_or_font(level, m); break;
    case cmd::assign_int: scanned_result(eqtbint(m), int_val); break;
    case cmd::assign_dimen: scanned_result(eqtbint(m), dimen_val); break;
    case cmd::assign_glue: scanned_result(equiv(m), glue_val); break;
    case cmd::assign_mu_glue: scanned_result(equiv(m), mu_val); break;
    case cmd::set_aux: fetch_aux(level, m); break;
    case cmd::set_prev_graf: fetch_prev_graf(); break;
    case cmd::set_page_int:
      if (layout::extended && m == 2)
        scanned_result(interaction, int_val);
      else
        scanned_result(pageinteger(m), int_val);
      break;
    case cmd::set_page_dimen: scanned_result(pagedimen(m), dimen_val); break;
    case cmd::set_shape: fetch_shape(m); break;
    case cmd::set_box_dimen: fetch_box_dimen(m); break;
    case cmd::char_given:
    case cmd::math_given: scanned_result(m, int_val); break;
    case cmd::assign_font_dimen:
      zfindfontdimen(false);
      fontinfo[fmemptr].setsc(0);  // a missing parameter reads 0
      scanned_result(fontinfo[curval].sc(), dimen_val);
      break;
    case cmd::assign_font_int:
      scanfontident();
      scanned_result(m == 0 ? hyphenchar[curval] : skewchar[curval], int_val);
      break;
    case cmd::register_: fetch_register_command(m); break;
    case cmd::last_item:
      if (fetch_last_item(level, negative, m)) return;
      break;
    default: cant_use(level); break;
  }
  coerce_and_negate(level, negative, false);
}

// ---------------------------------------------------------------------------
// Fonts and rules.

void scanfontident() {
  get_nonblank();
  integer f;
  if (curcmd == cmd::def_font) {
    f = curfont();
  } else if (curcmd == cmd::set_font) {
    f = curchr;
  } else if (curcmd == cmd::def_family) {
    const halfword m = curchr;
    scanfourbitint();
    f = equiv(m + curval);
  } else {
    printerr(txt::scn_missing_font);
    help(txt::scn_missing_font_help);
    backerror();
    f = 0;  // the null font
  }
  curval = f;
}

void zfindfontdimen(bool writing) {
  scanint();
  const integer n = curval;
  scanfontident();
  curval = fontdimenindex(writing, n, curval);
}

pointer scanrulespec() {
  const pointer q = newrule();
  if (curcmd == cmd::vrule) {
    setwidth(q, default_rule);
  } else {
    setheight(q, default_rule);
    setdepth(q, 0);
  }
  for (;;) {
    if (zscankeyword(txt::kw_width)) {
      zscandimen(false, false, false);
      setwidth(q, curval);
    } else if (zscankeyword(txt::kw_height)) {
      zscandimen(false, false, false);
      setheight(q, curval);
    } else if (zscankeyword(txt::kw_depth)) {
      zscandimen(false, false, false);
      setdepth(q, curval);
    } else {
      return q;
    }
  }
}

// ---------------------------------------------------------------------------
// Hooks and start values.



void initialize_scanning() {
  curval = 0;
  curvallevel = int_val;
  radix = 0;
  curorder = glueorders::normal;
}
