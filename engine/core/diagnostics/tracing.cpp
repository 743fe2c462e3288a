// Command names and tracing displays.
//
// Owns: oldsetting, shownmode, and the name table: every primitive row of
// this program (primitive_rows, generated from the vocabulary) keyed by
// (command code, modifier), built on first use. A command prints its own
// primitive's name when one is registered under its pair; otherwise the code
// either prints a generated form (characters, registers, parameters, fonts,
// macros, ...) or falls back to one fixed primitive of the code.
// Reads: the table of equivalents and the hash, the input stack and the line
// buffer (context display), the scanner's current command, the condition
// stack, the nest's mode, the current marks, integer parameters 29, 48, 54
// and 69, the size variables errorline and halferrorline.
// Writes: selector and history (diagnostics), tally, trickbuf, trickcount,
// firstcount (pseudo-printing), baseptr; the context display stores
// curinput into inputstack[inputptr] while it walks the stack.
#include "engine/core/diagnostics/tracing.h"

#include <algorithm>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/nest.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fontload.h"
#include "pool_strings.h"

using namespace layout;

int oldsetting = 0;
int32_t shownmode = 0;

namespace {

// ---------------------------------------------------------------------------
// The name table.

constexpr int32_t max_code = cmd::data;  // the largest command code of a table entry

struct name_entry {
  int64_t key;  // command code * 2^32 + modifier (as unsigned)
  strnumber name;
};
inline int64_t name_key(int32_t c, int32_t m) {
  return (static_cast<int64_t>(c) << 32) | static_cast<uint32_t>(m);
}

struct name_table {
  std::vector<name_entry> entries;     // sorted by key
  strnumber first_name[max_code + 1];  // the first row's name of each code, 0 when none
};

const name_table& names() {
  static const name_table table = [] {
    name_table t{};
    for (size_t k = 0; k < primitive_row_count; ++k) {
      const primitive_row& r = primitive_rows[k];
      if (!extended && r.avail == prim_avail::extended) continue;
      if (r.cmd < 0 || r.cmd > max_code) continue;
      // sorvan's one shape is registered with modifier 0, as its entry holds.
      const int32_t mod = !extended && r.cmd == cmd::set_shape ? 0 : r.mod;
      t.entries.push_back({name_key(r.cmd, mod), r.name});
      if (t.first_name[r.cmd] == 0) t.first_name[r.cmd] = r.name;
    }
    std::stable_sort(t.entries.begin(), t.entries.end(),
                     [](const name_entry& a, const name_entry& b) { return a.key < b.key; });
    return t;
  }();
  return table;
}

// The primitive a code with several names prints when the modifier is none
// of theirs (modifiers as halvune numbers them, mapped for sorvan).
struct fallback_row {
  int32_t code;
  int32_t mod;
};
constexpr halfword primitive_mod_span = 256;                      // the alignment span command
constexpr int32_t cr_cr_mod = 258;                                  // the endrowonce modifier
constexpr int32_t hblock_mod = listmode::horizontal + 4;              // the horizontal box command
constexpr int32_t ship_out_mod = gluesub::aligned_leaders - 1;      // just below the leader kinds
constexpr int32_t neg_spring_mod = 3;                               // the negative infinite spring
constexpr fallback_row fallbacks[] = {
    {cmd::car_ret, cr_cr_mod},
    {cmd::stop, 0},
    {cmd::xray, 0},
    {cmd::make_box, hblock_mod},
    {cmd::hmove, 0},
    {cmd::vmove, 0},
    {cmd::un_hblock, 0},
    {cmd::un_vblock, 0},
    {cmd::remove_item, nodetype::penalty},
    {cmd::hgap, neg_spring_mod},
    {cmd::vgap, neg_spring_mod},
    {cmd::leader_ship, ship_out_mod},
    {cmd::vtable, 11},  // the last direction command
    {cmd::start_par, 1},
    {cmd::discretionary, 0},
    {cmd::eq_no, 0},
    {cmd::left_right, nodetype::rightdelim},
    {cmd::math_comp, nodetype::overline},
    {cmd::limit_switch, opsub::normal},
    {cmd::above, 0},
    {cmd::case_shift, uc_code_base},
    {cmd::message, 1},
    {cmd::in_stream, 1},
    {cmd::last_item, last_item_mod(5)},  // the badness of the last box
    {cmd::assign_toks, toks_par_loc(tokpar::err_help)},
    {cmd::assign_font_int, 1},
    {cmd::set_aux, listmode::horizontal},
    {cmd::set_page_dimen, 7},  // the depth of the page
    {cmd::set_page_int, 1},
    {cmd::set_box_dimen, off::depth},
    {cmd::def_code, del_code_base},
    {cmd::prefix, 4},  // global
    {cmd::let, 1},
    {cmd::shorthand_def, 6},  // the token-register alias
    {cmd::read_to_cs, 1},
    {cmd::def, 3},
    {cmd::hyph_data, 0},
    {cmd::set_interaction, mode_interaction::error_stop},
    {cmd::expand_after, 1},
    {cmd::input, 1},
    {cmd::if_test, ifcode::char_code},
    {cmd::fi_or_else, iflim::else_code},
    {cmd::convert, convert_mod(5)},  // the job name
    {cmd::the, 5},                   // the string form
    {cmd::top_bot_mark, 0},
};
int32_t fallback_of(int32_t code) {
  for (const fallback_row& f : fallbacks)
    if (f.code == code) return f.mod;
  return -1;
}

// The name a code prints for modifier chr: its own primitive's, else the
// code's fallback primitive's, else the code's only primitive's (0 when the
// code has no primitive at all).
strnumber name_for(int32_t code, int32_t chr) {
  if (const strnumber s = primitive_name(code, chr); s != 0) return s;
  const int32_t fb = fallback_of(code);
  if (fb >= 0)
    if (const strnumber s = primitive_name(code, fb); s != 0) return s;
  return code >= 0 && code <= max_code ? names().first_name[code] : 0;
}


// ---------------------------------------------------------------------------
// Generated forms of zprintcmdchr.

void print_esc_number(strnumber s, integer n) {
  zprintesc(s);
  zprintint(n);
}

void print_category(strnumber description, halfword chr) {
  zprint(description);
  if (chr >= 0 && chr < 256)
    zprint(chr);
  else
    zprintchar('*');
}

// A sparse register node can only be shown when it lies in memory.
bool sparse_node_ok(halfword q) { return q >= memmin && q <= memend; }

void print_register(halfword chr) {
  constexpr strnumber kind_names[] = {txt::prim_counter, txt::prim_length, txt::prim_glue,
                                      txt::prim_mathglue};
  constexpr halfword last_kind = 19;  // 0..19 are kinds; anything else a sparse register node
  integer kind;
  halfword node = null;
  if (!extended || (chr >= 0 && chr <= last_kind)) {
    kind = chr;
  } else if (sparse_node_ok(chr)) {
    kind = saindex(chr) / 16;
    node = chr;
  } else {
    zprint(txt::trc_unknown_command);
    return;
  }
  zprintesc(kind_names[kind >= 0 && kind < 3 ? kind : 3]);
  if (node != null) zprintsanum(node);
}


bool in_one_word_region(integer p) { return p >= himemmin && p <= memend; }

// n = code - call, plus 4 when the text begins with the protected marker;
// the prefixes are printed for the bits of n.
void print_macro(quarterword c, halfword chr) {
  int n = c - cmd::call;
  if (extended && in_one_word_region(chr) && in_one_word_region(link(chr)) &&
      info(link(chr)) == tok::protected_token)
    n += 4;
  if ((n / 4) & 1) zprintesc(txt::prim_guarded);
  if (n & 1) zprintesc(txt::prim_longargs);
  if ((n / 2) & 1) zprintesc(txt::prim_toplevel);
  if (n > 0) zprintchar(' ');
  zprint(txt::trc_macro);
}

void print_font_selection(halfword f) {
  zprint(txt::trc_select_font);
  if (f >= 0 && f <= fontmax) printfontnameandsize(f);
}

void print_shape_name(halfword chr) {
  if constexpr (!extended) {
    zprintesc(names().first_name[cmd::set_shape]);
  } else if (const strnumber s = primitive_name(cmd::set_shape, chr); s != 0) {
    zprintesc(s);
  }
}

void print_conditional(halfword chr) {
  int32_t k = chr;
  if constexpr (extended) {
    if (chr >= ifcode::negated) zprintesc(txt::prim_negate);
    k = chr % ifcode::negated;
  }
  zprintesc(name_for(cmd::if_test, k));
}

void print_marks(halfword chr) {
  constexpr halfword classes = 5;  // the five marks of a class; classes add "s"
  if constexpr (extended) {
    zprintesc(name_for(cmd::top_bot_mark, chr % classes));
    if (chr >= classes) zprintchar('s');
  } else {
    zprintesc(name_for(cmd::top_bot_mark, chr));
  }
}

// Registers and parameters of the scanned quantities (codes 71..76).
void print_internal_quantity(quarterword c, halfword chr) {
  switch (c) {
    case cmd::toks_register:
      zprintesc(txt::prim_tokens);
      if (extended && chr != 0) {
        if (sparse_node_ok(chr))
          zprintsanum(chr);
        else
          zprintchar('*');
      }
      break;
    case cmd::assign_toks:
      if (chr >= toks_base)
        print_esc_number(txt::prim_tokens, chr - toks_base);
      else
        zprintesc(name_for(cmd::assign_toks, chr));
      break;
    case cmd::assign_int:
      if (chr >= count_base)
        print_esc_number(txt::prim_counter, chr - count_base);
      else
        zprintparam(chr - int_base);
      break;
    case cmd::assign_dimen:
      if (chr < scaled_base)
        zprintlengthparam(chr - dimen_base);
      else
        print_esc_number(txt::prim_length, chr - scaled_base);
      break;
    default:  // assign_glue, assign_mu_glue
      if (chr < skip_base)
        zprintskipparam(chr - glue_base);
      else if (chr < mu_skip_base)
        print_esc_number(txt::prim_glue, chr - skip_base);
      else
        print_esc_number(txt::prim_mathglue, chr - mu_skip_base);
      break;
  }
}

// The escaped primitive name of a code, or the fixed unknown text.
void print_named(int32_t c, halfword chr) {
  const strnumber s = name_for(c, chr);
  if (s == 0)
    zprint(txt::trc_unknown_command);
  else
    zprintesc(s);
}

}  // namespace

strnumber primitive_name(int32_t c, int32_t m) {
  const name_table& t = names();
  const int64_t key = name_key(c, m);
  const auto it = std::lower_bound(t.entries.begin(), t.entries.end(), key,
                                   [](const name_entry& e, int64_t k) { return e.key < k; });
  return it != t.entries.end() && it->key == key ? it->name : 0;
}

void zprintcmdchr(quarterword c, halfword chr) {
  switch (c) {
    case cmd::begin_group: print_category(txt::trc_cat_begin, chr); break;
    case cmd::end_group: print_category(txt::trc_cat_end, chr); break;
    case cmd::math_shift: print_category(txt::trc_cat_math, chr); break;
    case cmd::tab_mark:
      if (chr == primitive_mod_span)
        zprintesc(name_for(cmd::tab_mark, chr));
      else
        print_category(txt::trc_cat_tab, chr);
      break;
    case cmd::mac_param: print_category(txt::trc_cat_param, chr); break;
    case cmd::sup_mark: print_category(txt::trc_cat_sup, chr); break;
    case cmd::sub_mark: print_category(txt::trc_cat_sub, chr); break;
    case cmd::endv: zprint(txt::trc_endv); break;
    case cmd::spacer: print_category(txt::trc_cat_space, chr); break;
    case cmd::letter: print_category(txt::trc_cat_letter, chr); break;
    case cmd::other_char: print_category(txt::trc_cat_other, chr); break;
    case cmd::mark:
      zprintesc(txt::prim_marker);
      if (extended && chr > 0) zprintchar('s');
      break;
    case cmd::math_style: zprintstyle(chr); break;
    case cmd::extension:
      if (const strnumber s = primitive_name(cmd::extension, chr); s != 0)
        zprintesc(s);
      else
        zprint(txt::trc_unknown_extension);
      break;
    case cmd::char_given:
      zprintesc(txt::prim_character);
      zprinthex(chr);
      break;
    case cmd::math_given:
      zprintesc(txt::prim_mathsymbol);
      zprinthex(chr);
      break;
    case cmd::toks_register:
    case cmd::assign_toks:
    case cmd::assign_int:
    case cmd::assign_dimen:
    case cmd::assign_glue:
    case cmd::assign_mu_glue: print_internal_quantity(c, chr); break;
    case cmd::set_shape: print_shape_name(chr); break;
    case cmd::def_family: zprintsize(chr - math_font_base); break;
    case cmd::set_font: print_font_selection(chr); break;
    case cmd::register_: print_register(chr); break;
    case cmd::undefined_cs: zprint(txt::trc_undefined); break;
    case cmd::if_test: print_conditional(chr); break;
    case cmd::top_bot_mark: print_marks(chr); break;
    case cmd::call:
    case cmd::long_call:
    case cmd::outer_call:
    case cmd::long_outer_call: print_macro(c, chr); break;
    case cmd::end_template: zprintesc(txt::trc_outer_template); break;
    default:
      if (c > cmd::end_template || c < 0)
        zprint(txt::trc_unknown_command);
      else
        print_named(c, chr);
      break;
  }
}

// ---------------------------------------------------------------------------
// Parameter names.

void zprintparam(integer n) {
  if (n == intpar::subst_low) {
    zprintesc(txt::trc_fallbackmin);
    return;
  }
  const strnumber s = n >= 0 && n < int_pars ? primitive_name(cmd::assign_int, int_par_loc(n)) : 0;
  if (s == 0)
    zprint(txt::trc_unknown_int);
  else
    zprintesc(s);
}

void zprintlengthparam(integer n) {
  const strnumber s = n >= 0 && n < dimen_pars ? primitive_name(cmd::assign_dimen, dimen_par_loc(n)) : 0;
  if (s == 0)
    zprint(txt::trc_unknown_dimen);
  else
    zprintesc(s);
}

// ---------------------------------------------------------------------------
// Diagnostics.

void begindiagnostic() {
  oldsetting = selector;
  if (int_par(intpar::tracing_online) <= 0 && selector == sel::term_and_log) {
    selector = sel::log_only;
    if (history == hist::spotless) history = hist::warning_issued;
  }
}

void zenddiagnostic(bool blankline) {
  zprintnl(empty_string);
  if (blankline) println();
  selector = oldsetting;
}

// ---------------------------------------------------------------------------
// Table entries.

namespace {

// A token list held by an entry (count node first), limited to 32 characters.
void show_entry_list(pointer p) {
  if (p == null) return;
  if (!in_one_word_region(p)) {
    zprintesc(txt::disp_clobbered);
    return;
  }
  zshowtokenlist(link(p), null, 32);
}

void show_name_entry(pointer n) {
  zsprintcs(n);
  zprintchar('=');
  zprintcmdchr(eqtype(n), equiv(n));
  if (eqtype(n) >= cmd::call) {
    zprintchar(':');
    show_entry_list(equiv(n));
  }
}

void show_glue_entry(pointer n) {
  if (n < skip_base) {
    zprintskipparam(n - glue_base);
    zprintchar('=');
    zprintspec(equiv(n), n < glue_par_loc(gluepar::thin_mu_skip) ? txt::kw_pt : txt::kw_mpt);
  } else if (n < mu_skip_base) {
    print_esc_number(txt::prim_glue, n - skip_base);
    zprintchar('=');
    zprintspec(equiv(n), txt::kw_pt);
  } else {
    print_esc_number(txt::prim_mathglue, n - mu_skip_base);
    zprintchar('=');
    zprintspec(equiv(n), txt::kw_mpt);
  }
}

// A line shape shows its line count; a penalty array its count, its first
// value and the continuation word when there are more.
void show_shape_entry(pointer n) {
  zprintcmdchr(cmd::set_shape, n);
  zprintchar('=');
  const pointer p = equiv(n);
  if (p == null) {
    zprintchar('0');
  } else if (p < memmin || p >= lomemmax) {
    zprintesc(txt::disp_clobbered);
  } else if (n > par_shape_loc) {
    zprintint(penaltyarrayword(p, 0));
    zprintchar(' ');
    zprintint(penaltyarrayword(p, 1));
    if (penaltyarrayword(p, 0) > 1) zprintesc(txt::disp_etc);
  } else {
    zprintint(info(p));
  }
}

void show_font_entry(pointer n) {
  if (n == cur_font_loc) {
    zprint(txt::trc_current_font);
  } else if (n < math_font_base + script_size) {
    print_esc_number(txt::prim_familytext, n - math_font_base);
  } else if (n < math_font_base + script_script_size) {
    print_esc_number(txt::prim_familyscript, n - math_font_base - script_size);
  } else {
    print_esc_number(txt::prim_familyscriptscript, n - math_font_base - script_script_size);
  }
  zprintchar('=');
  const halfword f = equiv(n);
  if (f >= 0 && f <= fontmax)
    zprintesc(hashtext(font_id_base + f));
  else
    zprintchar('*');
}

void show_code_entry(pointer n) {
  struct table_name {
    pointer base;
    strnumber name;
  };
  static const table_name tables[] = {
      {cat_code_base, txt::prim_charcategory},      {lc_code_base, txt::prim_charlower},
      {uc_code_base, txt::prim_charupper},          {sf_code_base, txt::prim_charspacefactor},
      {ef_code_base, txt::prim_charexpansion},      {lp_code_base, txt::prim_charprotrudeleft},
      {rp_code_base, txt::prim_charprotruderight},  {math_code_base, txt::prim_charmathsymbol},
      {subst_code_base, txt::trc_charfallback}};
  const table_name* t = &tables[0];
  for (const table_name& u : tables)
    if (n >= u.base) t = &u;
  print_esc_number(t->name, n - t->base);
  zprintchar('=');
  zprintint(equiv(n));
}

// The region of lists, shapes, boxes, fonts and code tables.
void show_local_entry(pointer n) {
  if (n == par_shape_loc || (extended && n < toks_par_base)) {
    show_shape_entry(n);
  } else if (n < toks_base) {
    zprintcmdchr(cmd::assign_toks, n);
    zprintchar('=');
    show_entry_list(equiv(n));
  } else if (n < box_base) {
    print_esc_number(txt::prim_tokens, n - toks_base);
    zprintchar('=');
    show_entry_list(equiv(n));
  } else if (n < cur_font_loc) {
    print_esc_number(txt::prim_block, n - box_base);
    zprintchar('=');
    if (equiv(n) == null) {
      zprint(txt::trc_void);
    } else {
      depththreshold = 0;
      breadthmax = 1;
      zshownodelist(equiv(n));
    }
  } else if (n < cat_code_base) {
    show_font_entry(n);
  } else {
    show_code_entry(n);
  }
}

void show_word_entry(pointer n) {
  if (n < count_base)
    zprintparam(n - int_base);
  else if (n < del_code_base)
    print_esc_number(txt::prim_counter, n - count_base);
  else
    print_esc_number(txt::prim_charfence, n - del_code_base);
  zprintchar('=');
  zprintint(eqtbint(n));
}

void show_dimen_entry(pointer n) {
  if (n < scaled_base)
    zprintlengthparam(n - dimen_base);
  else
    print_esc_number(txt::prim_length, n - scaled_base);
  zprintchar('=');
  zprintscaled(eqtbint(n));
  zprint(txt::kw_pt);
}

}  // namespace

void zshoweqtb(pointer n) {
  if (n < active_base || n > eqtbtop)
    zprintchar('?');
  else if (n < glue_base || n > eqtb_size)
    show_name_entry(n);
  else if (n < local_base)
    show_glue_entry(n);
  else if (n < int_base)
    show_local_entry(n);
  else if (n < dimen_base)
    show_word_entry(n);
  else
    show_dimen_entry(n);
}

// ---------------------------------------------------------------------------
// Meanings and traced commands.

void printmeaning() {
  zprintcmdchr(curcmd, curchr);
  if (curcmd > cmd::top_bot_mark) {
    zprintchar(':');
    println();
    ztokenshow(curchr);
  } else if (curcmd == cmd::top_bot_mark && curchr >= 0 && curchr < 5) {
    zprintchar(':');
    println();
    ztokenshow(curmark[curchr]);
  }
}

namespace {
// The conditional part of a traced command: the depth of the condition
// stack and the line where the conditional began.
void trace_conditional() {
  zprint(txt::trc_mode_sep);
  // The depth is kept by the conditionals: walking the stack for every
  // traced line would make a deep nest cost quadratic time.
  integer n = conddepth;
  integer l;
  if (curcmd == cmd::fi_or_else) {
    zprintcmdchr(cmd::if_test, curif);
    zprintchar(' ');
    l = ifline;
  } else {
    ++n;
    l = line;
  }
  zprint(txt::trc_cond_depth);
  zprintint(n);
  zprintchar(')');
  if (l != 0) {
    zprint(txt::trc_cond_line);
    zprintint(l);
  }
}
}  // namespace

void showcurcmdchr() {
  begindiagnostic();
  zprintnl('{');
  if (mode() != shownmode) {
    zprintmode(mode());
    zprint(txt::trc_mode_sep);
    shownmode = mode();
  }
  zprintcmdchr(curcmd, curchr);
  if constexpr (extended) {
    if (int_par(intpar::tracing_ifs) > 0 && (curcmd == cmd::if_test || curcmd == cmd::fi_or_else))
      trace_conditional();
  }
  zprintchar('}');
  zenddiagnostic(false);
}

// ---------------------------------------------------------------------------
// The input context.

namespace {

void set_trick_count() {
  firstcount = tally;
  trickcount = tally + 1 + errorline - halferrorline;
  if (trickcount < errorline) trickcount = errorline;
}

// "<name> " for the token-list kinds that name a list of the document.
void print_list_kind(strnumber name) {
  zprintnl('<');
  zprint(name);
  zprintchar('>');
  zprintchar(' ');
}

void print_text_location() {
  const halfword name = curinput.name;
  if (name == inname::terminal) {
    zprintnl(baseptr == 0 ? txt::ctx_terminal : txt::ctx_typed);
  } else if (name <= inname::terminal_read) {
    zprintnl(txt::ctx_read);
    if (name == inname::terminal_read)
      zprintchar('*');
    else
      zprintint(name - 1);
    zprintchar('>');
  } else {
    zprintnl(txt::ctx_line);
    if (extended && curinput.index != inopen && curinput.index + 1 <= maxinopen)
      zprintint(linestack[curinput.index + 1]);
    else
      zprintint(line);
  }
  zprintchar(' ');
}

void print_token_list_kind() {
  const uint8_t k = curinput.index;
  switch (k) {
    case tokkind::parameter: zprintnl(txt::ctx_argument); break;
    case tokkind::u_template:
    case tokkind::v_template: zprintnl(txt::ctx_template); break;
    case tokkind::backed_up: zprintnl(curinput.loc == null ? txt::ctx_just_read : txt::ctx_read_next); break;
    case tokkind::inserted: zprintnl(txt::ctx_inserted); break;
    case tokkind::macro:
      println();
      zprintcs(curinput.name);
      break;
    default:
      if (k >= tokkind::output_text && k < tokkind::mark_text)
        print_list_kind(primitive_name(cmd::assign_toks, toks_par_loc(tokkind::tokpar_of(k))));
      else if (k == tokkind::mark_text)
        print_list_kind(txt::prim_marker);
      else if (k == tokkind::write_text)
        print_list_kind(txt::prim_writeline);
      else
        zprintnl('?');
      break;
  }
}

// The line of a text level, up to its end (without the end-of-line character).
void pseudoprint_line() {
  int32_t j = curinput.limit;
  if (j < 0 || j > bufsize || buffer[j] != int_par(intpar::end_line_char)) ++j;
  if (j > bufsize + 1) j = bufsize + 1;
  for (int32_t i = std::max(curinput.start, 0); i < j; ++i) {
    if (i == curinput.loc) set_trick_count();
    zprint(buffer[i]);
  }
}

void pseudoprint_token_list() {
  const pointer s = curinput.start;
  if (curinput.index < tokkind::macro || !in_one_word_region(s))
    zshowtokenlist(s, curinput.loc, 100000);
  else
    zshowtokenlist(link(s), curinput.loc, 100000);
}

// Two lines from the pseudo-printed text: what was read before the split
// (at most half_error_line characters with the location), and what follows,
// starting below the split.
void print_two_lines(int32_t l) {
  if (trickcount == 1000000) set_trick_count();
  const int32_t m = tally < trickcount ? tally - firstcount : trickcount - firstcount;
  int32_t p;
  int32_t n;
  if (l + firstcount <= halferrorline) {
    p = 0;
    n = l + firstcount;
  } else {
    zprint(txt::ctx_ellipsis);
    p = l + firstcount - halferrorline + 3;
    n = halferrorline;
  }
  for (int32_t q = p; q < firstcount; ++q) zprintchar(trickbuf[q % errorline]);
  println();
  for (int32_t q = 0; q < n; ++q) zprintchar(' ');
  p = m + n <= errorline ? firstcount + m : firstcount + (errorline - n - 3);
  for (int32_t q = firstcount; q < p; ++q) zprintchar(trickbuf[q % errorline]);
  if (m + n > errorline) zprint(txt::ctx_ellipsis);
}

void display_level() {
  tally = 0;
  const int saved = selector;
  int32_t l;
  const auto begin_pseudoprint = [&l] {
    l = tally;
    tally = 0;
    selector = sel::pseudo;
    trickcount = 1000000;
  };
  if (curinput.state != instate::token_list) {
    print_text_location();
    begin_pseudoprint();
    pseudoprint_line();
  } else {
    print_token_list_kind();
    begin_pseudoprint();
    pseudoprint_token_list();
  }
  selector = saved;
  print_two_lines(l);
}

}  // namespace

void showcontext() {
  if (errorline <= 0 || inputstack == nullptr) return;
  baseptr = inputptr;
  inputstack[baseptr] = curinput;
  integer nn = -1;
  bool bottom = false;
  const integer contextlines = int_par(intpar::error_context_lines);
  for (;;) {
    curinput = inputstack[baseptr];
    if (curinput.state != instate::token_list && (curinput.name > inname::last_special || baseptr == 0))
      bottom = true;
    if (baseptr == inputptr || bottom || nn < contextlines) {
      // Backed-up lists that were read completely are left out, except on top.
      if (baseptr == inputptr || curinput.state != instate::token_list ||
          curinput.index != tokkind::backed_up || curinput.loc != null) {
        display_level();
        ++nn;
      }
    } else if (nn == contextlines) {
      zprintnl(txt::ctx_ellipsis);
      ++nn;
    }
    if (bottom || baseptr == 0) break;
    --baseptr;
  }
  curinput = inputstack[inputptr];
}

// ---------------------------------------------------------------------------
// Start values.

void initialize_tracing() {
  shownmode = 0;
  oldsetting = 0;
}

