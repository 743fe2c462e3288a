// The layout of the table of equivalents, the parameter numbering, the
// command codes and the few modifiers and box contexts that differ between
// the two programs.
//
// halvune is built with VYK_EXTENDED=1, sorvan with VYK_EXTENDED=0. Every
// location is derived here from region sizes under that switch; no other
// code writes a table location as a literal. The static_asserts pin the
// numbers that stored format files and other modules rely on.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

#ifndef VYK_EXTENDED
#error "VYK_EXTENDED must be defined (1 for halvune, 0 for sorvan)"
#endif

namespace layout {

constexpr bool extended = VYK_EXTENDED != 0;

// ---------------------------------------------------------------------------
// Region sizes
constexpr int32_t hash_size = 10000;   // hashed multi-letter names
constexpr int32_t hash_prime = 8501;   // modulus of the hash function
constexpr int32_t frozen_count = 10;   // frozen control sequences before the fonts
constexpr int32_t font_max_ids = 2000; // font identifiers beyond the null font
constexpr int32_t glue_pars = 18;      // glue parameters 0..17
constexpr int32_t penalty_arrays = extended ? 4 : 0;
constexpr int32_t tok_pars = extended ? 13 : 12;
constexpr int32_t int_pars = extended ? 77 : 67;
constexpr int32_t dimen_pars = 28;
constexpr int32_t math_font_entries = 48;  // 16 families in three sizes

// ---------------------------------------------------------------------------
// Region bases (first index of each region)
constexpr int32_t active_base = 1;                       // active character c at 1 + c
constexpr int32_t single_base = active_base + 256;       // one-letter names
constexpr int32_t null_cs = single_base + 256;           // the empty name
constexpr int32_t hash_base = null_cs + 1;               // hashed names
constexpr int32_t frozen_control_sequence = hash_base + hash_size;
constexpr int32_t frozen_protection = frozen_control_sequence;      // inaccessible marker
constexpr int32_t frozen_cr = frozen_control_sequence + 1;          // copy of the row end
constexpr int32_t frozen_end_group = frozen_control_sequence + 2;   // copy of closegroup
constexpr int32_t frozen_right = frozen_control_sequence + 3;       // copy of the right fence
constexpr int32_t frozen_fi = frozen_control_sequence + 4;          // copy of endtest
constexpr int32_t frozen_end_template = frozen_control_sequence + 5;
constexpr int32_t frozen_endv = frozen_control_sequence + 6;
constexpr int32_t frozen_relax = frozen_control_sequence + 7;       // copy of idle
constexpr int32_t end_write = frozen_control_sequence + 8;          // end of a write text
constexpr int32_t frozen_dont_expand = frozen_control_sequence + 9;
constexpr int32_t frozen_null_font = frozen_control_sequence + frozen_count;
constexpr int32_t font_id_base = frozen_null_font;       // font f at font_id_base + f
constexpr int32_t undefined_control_sequence = frozen_null_font + font_max_ids + 1;
constexpr int32_t glue_base = undefined_control_sequence + 1;
constexpr int32_t skip_base = glue_base + glue_pars;
constexpr int32_t mu_skip_base = skip_base + 256;
constexpr int32_t local_base = mu_skip_base + 256;
constexpr int32_t par_shape_loc = local_base;
constexpr int32_t penalty_arrays_base = par_shape_loc + 1;  // extended mode only
constexpr int32_t toks_par_base = penalty_arrays_base + penalty_arrays;
constexpr int32_t toks_base = toks_par_base + tok_pars;
constexpr int32_t box_base = toks_base + 256;
constexpr int32_t cur_font_loc = box_base + 256;
constexpr int32_t math_font_base = cur_font_loc + 1;
constexpr int32_t cat_code_base = math_font_base + math_font_entries;
constexpr int32_t lc_code_base = cat_code_base + 256;
constexpr int32_t uc_code_base = lc_code_base + 256;
constexpr int32_t sf_code_base = uc_code_base + 256;
constexpr int32_t ef_code_base = sf_code_base + 256;    // font expansion factors
constexpr int32_t lp_code_base = ef_code_base + 256;    // left protrusion
constexpr int32_t rp_code_base = lp_code_base + 256;    // right protrusion
constexpr int32_t math_code_base = rp_code_base + 256;
constexpr int32_t subst_code_base = math_code_base + 256;  // character substitution
constexpr int32_t int_base = subst_code_base + 256;     // the word region starts here
constexpr int32_t count_base = int_base + int_pars;
constexpr int32_t del_code_base = count_base + 256;
constexpr int32_t dimen_base = del_code_base + 256;
constexpr int32_t scaled_base = dimen_base + dimen_pars;
constexpr int32_t eqtb_size = scaled_base + 255;        // last index of the fixed table
constexpr int32_t extra_hash_base = eqtb_size + 1;      // hash_extra locations follow

// The math-font sizes as offsets into the math-font region.
constexpr int32_t text_size = 0;
constexpr int32_t script_size = 16;
constexpr int32_t script_script_size = 32;

// Token-list parameter n (0..12). sorvan has no parameter 8 (the end-of-file
// list): its parameters 9..12 sit one place lower.
constexpr int32_t toks_par_loc(int32_t n) {
  return toks_par_base + (extended || n < 8 ? n : n - 1);
}
constexpr int32_t glue_par_loc(int32_t n) { return glue_base + n; }
constexpr int32_t int_par_loc(int32_t n) { return int_base + n; }
constexpr int32_t dimen_par_loc(int32_t n) { return dimen_base + n; }

// The published numbers.
static_assert(single_base == 257 && null_cs == 513 && hash_base == 514);
static_assert(frozen_control_sequence == 10514 && frozen_null_font == 10524);
static_assert(undefined_control_sequence == 12525 && glue_base == 12526);
static_assert(skip_base == 12544 && mu_skip_base == 12800 && par_shape_loc == 13056);
static_assert(extended ? (toks_par_base == 13061 && toks_base == 13074 && box_base == 13330 &&
                          cur_font_loc == 13586 && math_font_base == 13587 &&
                          cat_code_base == 13635 && lc_code_base == 13891 &&
                          uc_code_base == 14147 && sf_code_base == 14403 &&
                          ef_code_base == 14659 && lp_code_base == 14915 &&
                          rp_code_base == 15171 && math_code_base == 15427 &&
                          subst_code_base == 15683 && int_base == 15939 &&
                          count_base == 16016 && del_code_base == 16272 &&
                          dimen_base == 16528 && scaled_base == 16556 && eqtb_size == 16811)
                       : (toks_par_base == 13057 && toks_base == 13069 && box_base == 13325 &&
                          cur_font_loc == 13581 && math_font_base == 13582 &&
                          cat_code_base == 13630 && lc_code_base == 13886 &&
                          uc_code_base == 14142 && sf_code_base == 14398 &&
                          ef_code_base == 14654 && lp_code_base == 14910 &&
                          rp_code_base == 15166 && math_code_base == 15422 &&
                          subst_code_base == 15678 && int_base == 15934 &&
                          count_base == 16001 && del_code_base == 16257 &&
                          dimen_base == 16513 && scaled_base == 16541 && eqtb_size == 16796));
static_assert(toks_par_loc(12) == toks_base - 1);
static_assert(extended || toks_par_loc(9) == 13065);

// ---------------------------------------------------------------------------
// Parameter numbers shared by many modules. The full roles are in the
// reference documentation; only the numbers that code names are listed.
namespace intpar {
constexpr int32_t tolerance_first = 0, tolerance_second = 1, line_penalty = 2;
constexpr int32_t hyphen_penalty = 3, empty_hyphen_penalty = 4;  // discretionary breaks
constexpr int32_t after_first_line_penalty = 5, before_last_line_penalty = 6;
constexpr int32_t before_display_last_line_penalty = 7, after_hyphen_line_penalty = 8;
constexpr int32_t bin_op_penalty = 9, rel_penalty = 10;
constexpr int32_t above_display_penalty = 11, below_display_penalty = 12;
constexpr int32_t inter_line_penalty = 13, double_hyphen_demerits = 14;
constexpr int32_t final_hyphen_demerits = 15, adj_demerits = 16;
constexpr int32_t mag = 17, delimiter_factor = 18, looseness = 19;
constexpr int32_t time = 20, day = 21, month = 22, year = 23;
constexpr int32_t show_box_breadth = 24, show_box_depth = 25, hbadness = 26, vbadness = 27;
constexpr int32_t pausing = 28, tracing_online = 29, tracing_macros = 30;
constexpr int32_t tracing_stats = 31, tracing_paragraphs = 32, tracing_pages = 33;
constexpr int32_t tracing_output = 34, tracing_lost_chars = 35, tracing_commands = 36;
constexpr int32_t tracing_restores = 37, uc_hyph = 38, output_penalty = 39;
constexpr int32_t max_dead_cycles = 40, hang_after = 41, floating_penalty = 42;
constexpr int32_t global_defs = 43, cur_fam = 44, escape_char = 45;
constexpr int32_t default_hyphen_char = 46, default_skew_char = 47;
constexpr int32_t end_line_char = 48, new_line_char = 49, language = 50;
constexpr int32_t left_hyphen_min = 51, right_hyphen_min = 52, holding_inserts = 53;
constexpr int32_t error_context_lines = 54;
constexpr int32_t pdf_output = 55, pdf_adjust_spacing = 56, pdf_compress_level = 57;
constexpr int32_t pdf_decimal_digits = 58, pdf_move_chars = 59, pdf_image_resolution = 60;
constexpr int32_t pdf_pk_resolution = 61, pdf_unique_resname = 62, pdf_protrude_chars = 63;
constexpr int32_t subst_low = 64, subst_high = 65, tracing_subst = 66;
// extended mode only
constexpr int32_t tracing_assigns = 67, tracing_groups = 68, tracing_ifs = 69;
constexpr int32_t tracing_scan_tokens = 70, tracing_nesting = 71, pre_display_direction = 72;
constexpr int32_t last_line_fit = 73, saving_vdiscards = 74, saving_hyph_codes = 75;
constexpr int32_t lorrol_state = 76;
}  // namespace intpar

namespace tokpar {
constexpr int32_t output_routine = 0, every_par = 1, every_math = 2, every_display = 3;
constexpr int32_t every_hblock = 4, every_vblock = 5, every_job = 6, every_cr = 7;
constexpr int32_t every_eof = 8;  // extended mode only
constexpr int32_t pdf_pages_attr = 9, pdf_page_attr = 10, pdf_page_resources = 11;
constexpr int32_t err_help = 12;
}  // namespace tokpar

namespace gluepar {
constexpr int32_t line_skip = 0, baseline_skip = 1, par_skip = 2;
constexpr int32_t above_display_skip = 3, below_display_skip = 4;
constexpr int32_t above_display_short_skip = 5, below_display_short_skip = 6;
constexpr int32_t left_skip = 7, right_skip = 8, top_skip = 9, split_top_skip = 10;
constexpr int32_t tab_skip = 11, space_skip = 12, xspace_skip = 13, par_fill_skip = 14;
constexpr int32_t thin_mu_skip = 15, med_mu_skip = 16, thick_mu_skip = 17;
}  // namespace gluepar

namespace dimenpar {
constexpr int32_t par_indent = 0, math_surround = 1, line_skip_limit = 2, hsize = 3;
constexpr int32_t vsize = 4, max_depth = 5, split_max_depth = 6, box_max_depth = 7;
constexpr int32_t hfuzz = 8, vfuzz = 9, delimiter_shortfall = 10, null_delimiter_space = 11;
constexpr int32_t script_space = 12, pre_display_size = 13, display_width = 14;
constexpr int32_t display_indent = 15, overfull_rule = 16, hang_indent = 17;
constexpr int32_t h_offset = 18, v_offset = 19, emergency_stretch = 20;
constexpr int32_t pdf_h_origin = 21, pdf_v_origin = 22, pdf_page_width = 23;
constexpr int32_t pdf_page_height = 24, pdf_link_margin = 25, pdf_dest_margin = 26;
constexpr int32_t pdf_thread_margin = 27;
}  // namespace dimenpar

// ---------------------------------------------------------------------------
// Registers and box contexts.
constexpr int32_t max_reg_num_base = 255;       // before the extended switch
constexpr int32_t max_reg_num_extended = 32767; // after it (sparse registers)
constexpr int32_t box_flag = 1 << 30;           // context of a local box register
constexpr int32_t global_box_flag = box_flag + (extended ? 32768 : 256);
constexpr int32_t ship_out_flag = box_flag + (extended ? 65536 : 512);
constexpr int32_t leader_flag = ship_out_flag + 1;  // three leader kinds follow
static_assert(extended ? ship_out_flag == (1 << 30) + 65536 : ship_out_flag == (1 << 30) + 512);

// ---------------------------------------------------------------------------
// Command codes. 1..15 double as category codes; 68..89 are the internal
// quantities the scanners read; 71..100 accept a prefix; 101..114 are
// expandable or undefined; 115..120 are only types of table entries.
namespace cmd {
constexpr int32_t do_nothing = 0;
constexpr int32_t begin_group = 1, end_group = 2, math_shift = 3, tab_mark = 4;
constexpr int32_t car_ret = 5, mac_param = 6, sup_mark = 7, sub_mark = 8;
constexpr int32_t ignore = 9, endv = 9, spacer = 10, letter = 11, other_char = 12;
constexpr int32_t active_char = 13, par_end = 13, match = 13, comment = 14;
constexpr int32_t end_match = 14, stop = 14, invalid_char = 15, delim_num = 15;
constexpr int32_t char_num = 16, math_char_num = 17, mark = 18, xray = 19;
constexpr int32_t make_box = 20, hmove = 21, vmove = 22, un_hblock = 23, un_vblock = 24;
constexpr int32_t remove_item = 25, hgap = 26, vgap = 27, mathgap = 28, kern = 29;
constexpr int32_t mathfixedgap = 30, leader_ship = 31, htable = 32, vtable = 33;
constexpr int32_t no_align = 34, vrule = 35, hrule = 36, insert = 37, vadjust = 38;
constexpr int32_t ignore_spaces = 39, after_assignment = 40, after_group = 41;
constexpr int32_t break_penalty = 42, start_par = 43, ital_corr = 44, accent = 45;
constexpr int32_t math_accent = 46, discretionary = 47, eq_no = 48, left_right = 49;
constexpr int32_t math_comp = 50, limit_switch = 51, above = 52, math_style = 53;
constexpr int32_t math_choice = 54, non_script = 55, center_on_axis = 56, case_shift = 57;
constexpr int32_t message = 58, extension = 59, in_stream = 60, begin_semi_group = 61;
constexpr int32_t end_semi_group = 62, omit = 63, ex_space = 64, no_boundary = 65;
constexpr int32_t radical = 66, end_cs_name = 67, min_internal = 68;
constexpr int32_t char_given = 68, math_given = 69, last_item = 70;
constexpr int32_t max_non_prefixed_command = 70;
constexpr int32_t toks_register = 71, assign_toks = 72, assign_int = 73, assign_dimen = 74;
constexpr int32_t assign_glue = 75, assign_mu_glue = 76, assign_font_dimen = 77;
constexpr int32_t assign_font_int = 78, set_aux = 79, set_prev_graf = 80;
constexpr int32_t set_page_dimen = 81, set_page_int = 82, set_box_dimen = 83;
constexpr int32_t set_shape = 84, def_code = 85, def_family = 86, set_font = 87;
constexpr int32_t def_font = 88, register_ = 89, max_internal = 89;
constexpr int32_t advance = 90, multiply = 91, divide = 92, prefix = 93, let = 94;
constexpr int32_t shorthand_def = 95, read_to_cs = 96, def = 97, set_box = 98;
constexpr int32_t hyph_data = 99, set_interaction = 100, max_command = 100;
constexpr int32_t undefined_cs = 101, expand_after = 102, no_expand = 103, input = 104;
constexpr int32_t if_test = 105, fi_or_else = 106, cs_name = 107, convert = 108;
constexpr int32_t the = 109, top_bot_mark = 110, call = 111, long_call = 112;
constexpr int32_t outer_call = 113, long_outer_call = 114, end_template = 115;
constexpr int32_t dont_expand = 116, glue_ref = 117, shape_ref = 118, box_ref = 119;
constexpr int32_t data = 120;
}  // namespace cmd

// The read-only internal quantities (command 70). The tables of the texts
// number them as halvune does; sorvan lacks modifier 3 and everything from
// 14 on, so its 3..12 are halvune's 4..13.
constexpr int32_t last_item_mod(int32_t halvune_mod) {
  return extended || halvune_mod < 3 ? halvune_mod : halvune_mod - 1;
}
// The conversions (command 108): sorvan lacks 6, so its 6..8 are halvune's 7..9.
constexpr int32_t convert_mod(int32_t halvune_mod) {
  return extended || halvune_mod < 6 ? halvune_mod : halvune_mod - 1;
}

}  // namespace layout

// ---------------------------------------------------------------------------
// Font parameters by number (1..7 in every font; math families add more).
namespace layout::font_param {
constexpr int32_t slant = 1;          // slant per point of height
constexpr int32_t space = 2;          // the interword space
constexpr int32_t space_stretch = 3;  // its stretch
constexpr int32_t space_shrink = 4;   // its shrink
constexpr int32_t x_height = 5;       // the ex unit
constexpr int32_t quad = 6;           // the em unit
constexpr int32_t extra_space = 7;    // extra space after a sentence
constexpr int32_t count = 7;          // the parameters every font has
}  // namespace layout::font_param

// ---------------------------------------------------------------------------
// Numbers the main loop and the paragraph-shape reset name (maincontrol).
namespace layout::mainloop {
constexpr int32_t inter_line_penalties = 0;  // penalty array 0 (extended mode)
}  // namespace layout::mainloop

// The penalty arrays of the extended mode (entries of penalty_arrays_base).
namespace layout::penaltyarrays {
constexpr int32_t inter_line = mainloop::inter_line_penalties, club = 1, widow = 2;
constexpr int32_t display_widow = 3;
static_assert(!extended || display_widow + 1 == penalty_arrays, "one name per array");
}  // namespace layout::penaltyarrays

// ---------------------------------------------------------------------------
// Sparse registers of the extended mode (sparse.cpp): the kinds
// (the index of a tree's root) and the limits of a leaf's type quarter,
// which is 16 * kind + the last digit of the register number.
namespace layout::sparse {
constexpr int32_t int_kind = 0, dimen_kind = 1, glue_kind = 2, mu_kind = 3;
constexpr int32_t box_kind = 4, tok_kind = 5, mark_kind = 6;
constexpr int32_t kinds = 7;                // roots of saroot
constexpr int32_t dumped_kinds = 6;         // the register trees a format keeps
constexpr int32_t digits = 4;               // hexadecimal digits of a register number
constexpr int32_t dimen_val_limit = 16 * (dimen_kind + 1);  // below: word leaves
constexpr int32_t mu_val_limit = 16 * (mu_kind + 1);        // below: glue leaves
constexpr int32_t box_val_limit = 16 * (box_kind + 1);      // below: box leaves
constexpr int32_t tok_val_limit = 16 * (tok_kind + 1);      // below: token leaves; a zero word record
static_assert(dimen_val_limit == 32 && mu_val_limit == 64 && box_val_limit == 80 &&
              tok_val_limit == 96);
}  // namespace layout::sparse

// ---------------------------------------------------------------------------
// Token values: a character token is 256 * command + character; a control
// sequence is cs_token_flag + its table location.
namespace tok {
constexpr halfword cs_token_flag = 4095;
// Packing and unpacking a character token (t < cs_token_flag); chr_of also
// gives the character of a one-character control-sequence token, since
// cs_token_flag + active_base and cs_token_flag + single_base are multiples
// of 256.
constexpr halfword make(int32_t cmd, int32_t chr) { return 256 * cmd + chr; }
constexpr quarterword cmd_of(halfword t) { return static_cast<quarterword>(t >> 8); }
constexpr halfword chr_of(halfword t) { return t & 0xFF; }
// The modifier of a token read unexpanded (dont_expand) or of a protected
// macro's marker.
constexpr halfword no_expand_flag = 257;
constexpr halfword left_brace_token = make(layout::cmd::begin_group, 0);   // + character
constexpr halfword left_brace_limit = make(layout::cmd::begin_group + 1, 0);
constexpr halfword right_brace_token = make(layout::cmd::end_group, 0);
constexpr halfword right_brace_limit = make(layout::cmd::end_group + 1, 0);
constexpr halfword math_shift_token = make(layout::cmd::math_shift, 0);
constexpr halfword tab_token = make(layout::cmd::tab_mark, 0);
constexpr halfword out_param_token = make(layout::cmd::car_ret, 0);  // + argument number
constexpr halfword space_token = make(layout::cmd::spacer, ' ');
constexpr halfword letter_token = make(layout::cmd::letter, 0);
constexpr halfword other_token = make(layout::cmd::other_char, 0);
constexpr halfword match_token = make(layout::cmd::match, 0);       // + parameter character
constexpr halfword end_match_token = make(layout::cmd::end_match, 0);
constexpr halfword protected_token = end_match_token + 1;        // extended mode
static_assert(left_brace_limit == 512 && right_brace_limit == 768 && space_token == 2592);
static_assert(out_param_token == 1280 && match_token == 3328 && end_match_token == 3584);
}  // namespace tok

// ---------------------------------------------------------------------------
// Expressions and pseudo files of the extended mode (expr.cpp, pseudo.cpp):
// the operation codes, the factor tokens (the expression stack's node is in
// engine/core/memory/nodes.h).
namespace layout::expr {
constexpr int32_t none = 0, add = 1, sub = 2, mult = 3, div = 4, scale = 5;  // pending operations
constexpr int32_t other_token = tok::other_token;
constexpr int32_t lparen = other_token + '(', rparen = other_token + ')';
constexpr int32_t plus = other_token + '+', minus = other_token + '-';
constexpr int32_t times = other_token + '*', over = other_token + '/';
static_assert(lparen == 3112 && rparen == 3113 && plus == 3115 && minus == 3117 &&
              times == 3114 && over == 3119);
constexpr int32_t int_limit = 2147483647;     // integers and multipliers
constexpr int32_t dimen_limit = 1073741823;   // dimensions and glue components
constexpr int32_t min_line_words = 2;         // a pseudo-file line node: size word and one word
constexpr int32_t pseudo_shown_mark_column = 3;  // the opening mark needs this room on the line
}  // namespace layout::expr
