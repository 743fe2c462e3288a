// Displays of boxes, nodes and token lists.
//
// Owns: depththreshold, breadthmax, fontinshortdisplay.
// Reads: main memory and its bounds (memory.h, nodes.h), the font
// identifiers' hash texts, integer parameters 24 and 25, the size variables
// errorline, halferrorline, maxprintline, poolsize and fontmax, the scanner
// status with defref (runaway). Writes: the string pool, whose current
// string is the nesting prefix of the full display (one character per
// level, removed again on the way out), and tally, firstcount and
// trickcount when a token list marks the split of the context display.
//
// Every pointer is checked against the region it must lie in before it is
// followed: a token list and a character word against the one-word region,
// a node against memend, a glue specification against the variable-size
// region. A damaged list ends with a short marker. A list that loops is
// ended by the breadth limit; the displays without such a limit (short
// display, token lists) stop after as many nodes as memory has words.
#include "engine/core/diagnostics/display.h"

#include <cmath>

#include "engine/core/arith/arith.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/output/pdf/stubs.h"
#include "pool_strings.h"

using namespace layout;

// zshowbox sets this and breadthmax anew for each box it shows, and the list printers compare
// against them. With breadthmax still 0, zshownodelist would give up at the first node, because
// its count is already 1 when it is compared.
integer depththreshold = 0;
integer breadthmax = 0;
// The font whose identifier the short display printed last. It keeps its value between calls, so
// an identifier appears just where the font changes.
integer fontinshortdisplay = 0;

namespace {

// ---------------------------------------------------------------------------
// Pointer checks.

// A one-word node in use: a token, a character word, a token list's count node.
bool in_one_word_region(integer p) { return p >= himemmin && p <= memend; }
// A node that may be read as a whole: nothing above memend, nothing below memmin.
bool readable_node(integer p) { return p >= memmin && p <= memend; }
// A node of the variable-size region (glue specifications, action nodes).
bool in_variable_region(integer p) { return p >= memmin && p < lomemmax; }
// An upper bound on the nodes of any list: no list has more nodes than memory has words.
integer node_bound() { return memend - memmin + 1; }

bool extended_mode_on() {
  if constexpr (extended) return Ozramode == 1;
  return false;
}

// ---------------------------------------------------------------------------
// Small printers.

// A character code as its character; codes that no character has show as "*".
void print_char_code(integer c) {
  // zprint takes a string number, so a larger code would print some unrelated string instead of a
  // character, and a negative one would name no string.
  if (c >= 0 && c < 256)
    zprint(c);
  else
    zprintchar('*');
}

// The font identifier of font f, or "*" for a font number out of range.
void print_font_id(integer f) {
  // The range test has to precede hashtext, because f is used as an offset into the identifier
  // table and may come from a damaged node. Both 0 and fontmax are accepted.
  if (f < 0 || f > fontmax)
    zprintchar('*');
  else
    zprintesc(hashtext(font_id_base + f));
}

void print_space_word(strnumber s) {
  zprintchar(' ');
  zprint(s);
}

// (height+depth)xwidth of a whatsit, each possibly running.
void print_rule_spec(pointer p) {
  zprintchar('(');
  zprintruledimen(pdfheight(p));
  zprintchar('+');
  zprintruledimen(pdfdepth(p));
  zprint(txt::disp_times);
  zprintruledimen(pdfwidth(p));
}

// A named identifier (token list) or a numbered one.
void print_identifier(bool named, halfword id) {
  // The same field holds either a token list pointer or a plain number, and the flag alone tells
  // which. Passing a number on to zprintmark would treat it as a memory address.
  if (named) {
    print_space_word(txt::kw_named);
    zprintmark(id);
  } else {
    print_space_word(txt::kw_numbered);
    zprintchar(' ');
    zprintint(id);
  }
}

// Extra dictionary entries of a PDF node, when it has some.
void print_entries(pointer attr) {
  if (attr == null) return;
  print_space_word(txt::kw_entries);
  zprintmark(attr);
}

// The list p one level deeper, with prefix character c.
void show_sublist(integer p, int c) {
  // The appended character does two jobs: it shows in front of each line of the sublist, and it
  // lengthens the string that zshownodelist measures to find the depth. Each append needs its
  // flush, or all later lines would be indented too far and cut off too early.
  appendchar(c);
  zshownodelist(p);
  flushchar();
}

// ---------------------------------------------------------------------------
// Nodes of the full display, one printer per kind.

void print_glue_set(pointer p) {
  // A zero ratio or a normal sign means that the glue kept its natural size, so nothing is
  // printed.
  const glueratio g = glueset(p);
  if (g == 0.0 || gluesign(p) == gluesigns::normal) return;
  zprint(txt::disp_glueset);
  if (gluesign(p) == gluesigns::shrinking) zprint(txt::disp_minus);
  // The ratio is scaled by 65536 to print as a dimension, so 0.5 becomes 32768 and shows as 0.5.
  // The cap keeps the product in 32 bits: 20000 * 65536 is 1310720000, below the limit of
  // 2147483647. Larger ratios show as beyond 20000, with their sign.
  if (std::fabs(g) > 20000.0) {
    if (g > 0.0)
      zprintchar('>');
    else
      zprint(txt::disp_negoverflow);
    zprintglue(20000 * unity, glueorder(p), 0);
  } else {
    zprintglue(static_cast<scaled>(std::lround(unity * g)), glueorder(p), 0);
  }
}

void show_box_node(pointer p) {
  const quarterword t = type(p);
  if (t == nodetype::hlist)
    zprintesc('h');
  else if (t == nodetype::vlist)
    zprintesc('v');
  else
    zprintesc(txt::disp_unset);
  zprint(txt::disp_block);
  zprintscaled(height(p));
  zprintchar('+');
  zprintscaled(depth(p));
  zprint(txt::disp_times);
  zprintscaled(width(p));
  // An unset box has no glue setting yet, so its total stretch and shrink are shown instead of a
  // ratio. The span count is stored as one less than the number of columns: a stored 2 prints as
  // 3, and 0, a single column, prints nothing.
  if (t == nodetype::unset) {
    if (spancount(p) != 0) {
      zprint(txt::disp_spans);
      zprintint(spancount(p) + 1);
      zprint(txt::disp_columns);
    }
    if (gluestretch(p) != 0) {
      zprint(txt::disp_stretch);
      zprintglue(gluestretch(p), unsetstretchorder(p), 0);
    }
    if (glueshrink(p) != 0) {
      zprint(txt::disp_shrink);
      zprintglue(glueshrink(p), unsetshrinkorder(p), 0);
    }
  } else {
    print_glue_set(p);
    if (shiftamount(p) != 0) {
      zprint(txt::disp_shifted);
      zprintscaled(shiftamount(p));
    }
    // A horizontal box made from a display is never reversed.
    if (extended_mode_on() && t == nodetype::hlist && subtype(p) == boxsub::display)
      zprint(txt::disp_display);
  }
  show_sublist(listptr(p), '.');
}

void show_rule_node(pointer p) {
  zprintesc(txt::disp_stroke);
  zprintchar('(');
  zprintruledimen(height(p));
  zprintchar('+');
  zprintruledimen(depth(p));
  zprint(txt::disp_times);
  zprintruledimen(width(p));
}

void show_ins_node(pointer p) {
  zprintesc(txt::prim_insertion);
  zprintint(subtype(p));
  zprint(txt::disp_ins_height);
  zprintscaled(height(p));
  zprint(txt::disp_ins_split);
  zprintspec(splittopptr(p), 0);
  zprintchar(',');
  zprintscaled(depth(p));
  zprint(txt::disp_ins_cost);
  zprintint(floatcost(p));
  show_sublist(insptr(p), '.');
}

void show_mark_node(pointer p) {
  zprintesc(txt::prim_marker);
  // Class 0 prints like a plain mark. Another class adds an s and its number to the name, so class
  // 3 ends in s3.
  if (extended && markclass(p) != 0) {
    zprintchar('s');
    zprintint(markclass(p));
  }
  zprintmark(markptr(p));
}

void show_adjust_node(pointer p) {
  zprintesc(txt::prim_vattach);
  if (subtype(p) != 0) print_space_word(txt::kw_before);
  show_sublist(adjustptr(p), '.');
}

void show_ligature_node(pointer p) {
  zprintfontandchar(ligchar(p));
  zprint(txt::disp_ligature);
  // The subtype is a pair of bits: 2 puts a bar before the components and 1 puts one after them,
  // so 3 prints both.
  if (subtype(p) > 1) zprintchar('|');
  // zprintfontandchar has just printed this font's identifier. Recording it here keeps
  // zshortdisplay from printing it again before the first component, unless a component uses
  // another font.
  fontinshortdisplay = font(ligchar(p));
  zshortdisplay(ligptr(p));
  if (subtype(p) & 1) zprintchar('|');
  zprintchar(')');
}

void show_disc_node(pointer p) {
  zprintesc(txt::prim_breakchoice);
  if (replacecount(p) > 0) {
    zprint(txt::disp_replacing);
    zprintint(replacecount(p));
  }
  // The two lists differ in their prefix character, a dot for the text before the break and a bar
  // for the text after it. The replaced nodes are not printed here; they follow in the main list
  // and zshownodelist reaches them as ordinary nodes.
  show_sublist(prebreak(p), '.');
  show_sublist(postbreak(p), '|');
}

void show_math_node(pointer p) {
  const quarterword s = subtype(p);
  if (s > mathsub::after) {
    // Direction nodes of the extended mode: open or close, then R, L or M.
    zprintesc(s & 1 ? txt::disp_dir_close : txt::disp_dir_open);
    // The lowest bit tells closing from opening and the size gives the letter. A subtype of 7 is
    // odd, so it closes, and it lies between 5 and 8, so it prints L.
    zprintchar(s > 8 ? 'R' : s > 4 ? 'L' : 'M');
    return;
  }
  zprintesc(txt::disp_formula);
  zprint(s == mathsub::before ? txt::disp_formula_start : txt::disp_formula_end);
  if (width(p) != 0) {
    zprint(txt::disp_padding);
    zprintscaled(width(p));
  }
}

void show_glue_node(pointer p) {
  const quarterword s = subtype(p);
  // The comparison relies on the leader subtypes being numbered after all the other glue subtypes.
  // A leader node also carries a box or rule, shown one level deeper after its glue.
  if (s >= gluesub::aligned_leaders) {
    zprintesc(empty_string);
    if (s == gluesub::centred_leaders)
      zprintchar('c');
    else if (s == gluesub::expanded_leaders)
      zprintchar('x');
    zprint(txt::disp_tile);
    zprintspec(glueptr(p), 0);
    show_sublist(leaderptr(p), '.');
    return;
  }
  zprintesc(txt::disp_gap);
  if (s != gluesub::normal) {
    zprintchar('(');
    // Subtypes between normal and conditional_math hold a glue parameter number plus one, which
    // leaves 0 free for ordinary glue. Subtype 1 therefore names parameter 0.
    if (s < gluesub::conditional_math)
      zprintskipparam(s - 1);
    else if (s == gluesub::conditional_math)
      zprintesc(txt::prim_dropinscript);
    else
      zprintesc(txt::prim_mathgap);
    zprintchar(')');
  }
  // Conditional math glue prints its name alone, without an amount. Subtypes above it are measured
  // in math units, so the unit word is handed to zprintspec; those below it get no unit.
  if (s != gluesub::conditional_math) {
    zprintchar(' ');
    zprintspec(glueptr(p), s < gluesub::conditional_math ? 0 : txt::kw_mpt);
  }
}

void show_kern_node(pointer p) {
  if (subtype(p) == kernsub::math_units) {
    zprintesc(txt::prim_mathfixedgap);
    zprintscaled(width(p));
    zprint(txt::kw_mpt);
    return;
  }
  zprintesc(txt::prim_fixedgap);
  // A normal kern prints its width directly after the word. The space marks the other subtypes,
  // and an accent kern has a trailing note as well.
  if (subtype(p) != kernsub::normal) zprintchar(' ');
  zprintscaled(width(p));
  if (subtype(p) == kernsub::accent) zprint(txt::disp_accent_kern);
}

void show_penalty_node(pointer p) {
  zprintesc(txt::prim_breakcost);
  zprintchar(' ');
  zprintint(penalty(p));
}

// The action of a link: custom tokens, or an optional file and a target.
void show_action(pointer a) {
  zprint(txt::disp_action);
  // The pointer is checked before the first field is read, since the action is a separate node
  // that may be damaged even when the link node is intact.
  if (!in_variable_region(a)) {
    zprintchar(' ');
    zprintesc(txt::disp_clobbered);
    return;
  }
  // A user action consists of its tokens alone, so it returns before the file and the target are
  // looked at.
  if (actiontype(a) == actionkind::user) {
    print_space_word(txt::kw_custom);
    zprintmark(actiontokens(a));
    return;
  }
  if (actionfile(a) != null) {
    print_space_word(txt::kw_infile);
    zprintmark(actionfile(a));
  }
  switch (actiontype(a)) {
    case actionkind::go_to:
      print_space_word(txt::kw_jump);
      print_identifier(actionnamed(a) > 0, actionid(a));
      break;
    case actionkind::page:
      print_space_word(txt::kw_pagenumber);
      zprintchar(' ');
      zprintint(actionid(a));
      zprintmark(actiontokens(a));
      break;
    case actionkind::thread:
      print_space_word(txt::kw_article);
      print_identifier(actionnamed(a) > 0, actionid(a));
      break;
    default:
      badaction();
      break;
  }
}

// The keywords of the destination views, by view kind.
constexpr strnumber dest_view_words[] = {
    txt::kw_here,    txt::kw_fitpage,       txt::kw_fitwidth,         txt::kw_fitheight,
    txt::kw_fitcontent, txt::kw_fitcontentwidth, txt::kw_fitcontentheight, txt::kw_fitrect};
constexpr quarterword view_here = 0, view_fitrect = 7;

void show_dest_node(pointer p) {
  zprintesc(txt::prim_pdfanchor);
  print_identifier(destnamed(p) > 0, destid(p));
  zprintchar(' ');
  const quarterword v = destview(p);
  // The view indexes dest_view_words, so a value outside 0 to 7 must stop here. Just two views
  // print more: the first its zoom, when one is set, and the last its rectangle.
  if (v < 0 || v > view_fitrect) {
    zprint(txt::disp_unknown_view);
    return;
  }
  zprint(dest_view_words[v]);
  if (v == view_here && destzoom(p) != null) {
    print_space_word(txt::kw_magnify);
    zprintchar(' ');
    zprintint(destzoom(p));
  } else if (v == view_fitrect) {
    print_rule_spec(p);
  }
}

void show_object_box(strnumber word, pointer p) {
  zprintesc(word);
  // The size is looked up by kind and object number, not taken from the node's own dimensions as
  // print_rule_spec does. The subtype tells objectsize whether the number means a form or an
  // image.
  const object_size sz = objectsize(subtype(p), whatobjnum(p));
  zprintchar('(');
  zprintscaled(sz.height);
  zprintchar('+');
  zprintscaled(sz.depth);
  zprint(txt::disp_times);
  zprintscaled(sz.width);
}

void show_refobj_node(pointer p) {
  zprintesc(txt::prim_pdfuseobject);
  const raw_object_view o = rawobject(refobjnum(p));
  if (o.isstream) {
    print_entries(o.streamattr);
    print_space_word(txt::kw_stream);
  }
  if (o.isfile) print_space_word(txt::kw_infile);
  zprintmark(o.data);
}

void show_whatsit_node(pointer p) {
  using namespace whatsitkind;
  // The labels are whatsitkind constants, so open, write and close stand for node subtypes here
  // and not for file operations.
  switch (subtype(p)) {
    case open:
      zprintwritewhatsit(txt::prim_openwrite, p);
      zprintchar('=');
      zprintfilename(openname(p), openarea(p), openext(p));
      break;
    case write:
      zprintwritewhatsit(txt::prim_writeline, p);
      zprintmark(writetokens(p));
      break;
    case close: zprintwritewhatsit(txt::prim_closewrite, p); break;
    case special:
      zprintesc(txt::prim_drivercode);
      zprintmark(writetokens(p));
      break;
    case language:
      zprintesc(txt::prim_switchlanguage);
      zprintint(whatlang(p));
      zprint(txt::disp_hyphen_min);
      zprintint(whatlhm(p));
      zprintchar(',');
      zprintint(whatrhm(p));
      zprintchar(')');
      break;
    case literal:
      zprintesc(txt::prim_pdfcode);
      if (literalmode(p) > 0) print_space_word(txt::kw_raw);
      zprintmark(literaldata(p));
      break;
    case refobj: show_refobj_node(p); break;
    case refxform: show_object_box(txt::prim_pdfuseform, p); break;
    case refximage: show_object_box(txt::prim_pdfuseimage, p); break;
    case annot:
      zprintesc(txt::prim_pdfannotate);
      print_rule_spec(p);
      zprintmark(annottokens(p));
      break;
    case startlink:
      zprintesc(txt::prim_pdfopenlink);
      print_rule_spec(p);
      print_entries(linkattr(p));
      show_action(linkaction(p));
      break;
    case endlink: zprintesc(txt::prim_pdfcloselink); break;
    case dest: show_dest_node(p); break;
    case thread:
    case startthread:
      zprintesc(subtype(p) == thread ? txt::prim_pdfbead : txt::prim_pdfopenarticle);
      print_rule_spec(p);
      print_entries(threadattr(p));
      print_identifier(threadnamed(p) > 0, threadid(p));
      break;
    case endthread: zprintesc(txt::prim_pdfclosearticle); break;
    case savepos: zprintesc(txt::prim_pdfrecordxy); break;
    case snaprefpoint: zprintesc(txt::prim_pdfgridorigin); break;
    case snapx:
    case snapy:
      zprintesc(subtype(p) == snapx ? txt::prim_pdfgridx : txt::prim_pdfgridy);
      zprintchar(' ');
      zprintspec(snapglueptr(p), 0);
      break;
    default: zprint(txt::disp_unknown_whatsit); break;
  }
}

void show_choice_node(pointer p) {
  // All four alternatives are shown, because the style that picks one is not known yet. The prefix
  // letter tells them apart: D for display, T for text, S for script and s for scriptscript.
  zprintesc(txt::prim_stylechoice);
  show_sublist(displaymlist(p), 'D');
  show_sublist(textmlist(p), 'T');
  show_sublist(scriptmlist(p), 'S');
  show_sublist(scriptscriptmlist(p), 's');
}

// The names of the noads 16..29, by type.
constexpr strnumber noad_words[] = {
    txt::prim_mathordinary, txt::prim_mathoperator,   txt::prim_mathbinary,
    txt::prim_mathrelation, txt::prim_mathopening,    txt::prim_mathclosing,
    txt::prim_mathpunctuation, txt::prim_mathnested,  txt::prim_rootsign,
    0 /* fraction: its own printer */, txt::prim_mathlinebelow, txt::prim_mathlineabove,
    txt::prim_mathdiacritic, txt::prim_centeronaxis};
// show_noad indexes the table by the type minus ordinary, so a new noad type in this range needs a
// word at the matching place. The count is checked here but the order is not. The fraction's 0 is
// never printed, since show_noad handles that type first.
static_assert(sizeof(noad_words) / sizeof(noad_words[0]) == nodetype::center_on_axis - nodetype::ordinary + 1);

// A delimiter counts as absent when the family and character of both its small and its large
// variant are zero; show_fraction_noad then leaves it out.
bool delimiter_is_zero(pointer q) {
  return smallfam(q) == 0 && smallchar(q) == 0 && largefam(q) == 0 && largechar(q) == 0;
}

void show_fraction_noad(pointer p) {
  zprintesc(txt::disp_fraction);
  zprint(txt::disp_thickness);
  // defaultcode is a marker and not a real thickness, so it prints as a word.
  if (thickness(p) == defaultcode)
    zprint(txt::disp_default);
  else
    zprintscaled(thickness(p));
  if (!delimiter_is_zero(leftdelimiter(p))) {
    zprint(txt::disp_left_fence);
    zprintdelimiter(leftdelimiter(p));
  }
  if (!delimiter_is_zero(rightdelimiter(p))) {
    zprint(txt::disp_right_fence);
    zprintdelimiter(rightdelimiter(p));
  }
  zprintsubsidiarydata(numerator(p), '\\');
  zprintsubsidiarydata(denominator(p), '/');
}

void show_noad(pointer p) {
  const quarterword t = type(p);
  // Fractions leave first: they print a numerator and a denominator in place of a nucleus and
  // scripts, and their entry in noad_words is no usable name.
  if (t == nodetype::fraction) {
    show_fraction_noad(p);
    return;
  }
  if (t == nodetype::leftdelim) {
    zprintesc(txt::prim_leftfence);
    zprintdelimiter(delimiter(p));
  } else if (t == nodetype::rightdelim) {
    zprintesc(subtype(p) == 0 ? txt::prim_rightfence : txt::prim_middlefence);
    zprintdelimiter(delimiter(p));
  } else {
    zprintesc(noad_words[t - nodetype::ordinary]);
    if (t == nodetype::radical) zprintdelimiter(radicaldelimiter(p));
    if (t == nodetype::accent) zprintfamandchar(accentchr(p));
  }
  // The test relies on the fence types being numbered after the other noads. Fences show a
  // delimiter where the others show a nucleus, so the limits setting and nucleus are skipped for
  // them.
  if (t < nodetype::leftdelim) {
    if (subtype(p) == opsub::limits)
      zprintesc(txt::prim_stackscripts);
    else if (subtype(p) == opsub::nolimits)
      zprintesc(txt::prim_sidescripts);
    zprintsubsidiarydata(nucleus(p), '.');
  }
  zprintsubsidiarydata(supscr(p), '^');
  zprintsubsidiarydata(subscr(p), '_');
}

void show_node(pointer p) {
  // This must come before the switch. A character node is a single word that holds a font and a
  // character, so it has no node type to switch on.
  if (ischarnode(p)) {
    zprintfontandchar(p);
    return;
  }
  switch (type(p)) {
    case nodetype::hlist:
    case nodetype::vlist:
    case nodetype::unset: show_box_node(p); break;
    case nodetype::rule: show_rule_node(p); break;
    case nodetype::ins: show_ins_node(p); break;
    case nodetype::mark: show_mark_node(p); break;
    case nodetype::adjust: show_adjust_node(p); break;
    case nodetype::ligature: show_ligature_node(p); break;
    case nodetype::disc: show_disc_node(p); break;
    case nodetype::whatsit: show_whatsit_node(p); break;
    case nodetype::math: show_math_node(p); break;
    case nodetype::glue: show_glue_node(p); break;
    case nodetype::kern: show_kern_node(p); break;
    case nodetype::penalty: show_penalty_node(p); break;
    case nodetype::style: zprintstyle(subtype(p)); break;
    case nodetype::choice: show_choice_node(p); break;
    default:
      if (type(p) >= nodetype::ordinary && type(p) <= nodetype::last)
        show_noad(p);
      else
        zprint(txt::disp_unknown_node);
      break;
  }
}

// ---------------------------------------------------------------------------
// The short display. Lists inside it nest at most twice (a ligature in a
// discretionary); deeper nesting is damage and is not followed.
constexpr int short_display_max_nesting = 8;
// Shared by all active calls of zshortdisplay, which raises it on entry and lowers it on exit.
// Ligatures and discretionaries re-enter that routine through short_display_node.
int short_display_nesting = 0;

// p is a reference because the discretionary case moves it forward. With a replace count of 2 it
// ends on the second replaced node, and the link step in zshortdisplay then resumes at the node
// after that.
void short_display_node(integer& p) {
  switch (type(p)) {
    case nodetype::hlist:
    case nodetype::vlist:
    case nodetype::ins:
    case nodetype::whatsit:
    case nodetype::mark:
    case nodetype::adjust:
    case nodetype::unset: zprint(txt::disp_placeholder); break;
    case nodetype::rule: zprintchar('|'); break;
    case nodetype::glue:
      // This compares pointers, not amounts: the shared zero specification prints nothing, while a
      // different specification of zero width still prints a space.
      if (glueptr(p) != staticmem::zeroglue) zprintchar(' ');
      break;
    case nodetype::math:
      if (subtype(p) > 3)
        zprint(txt::disp_placeholder);
      else
        zprintchar('$');
      break;
    case nodetype::ligature: zshortdisplay(ligptr(p)); break;
    case nodetype::disc: {
      zshortdisplay(prebreak(p));
      zshortdisplay(postbreak(p));
      // The nodes the discretionary replaces are part of it: skip them.
      for (integer n = replacecount(p); n > 0; --n)
        if (link(p) != null && readable_node(link(p))) p = link(p);
      break;
    }
    default: break;
  }
}

}  // namespace




void initialize_display() {
  depththreshold = 0;
  breadthmax = 0;
  fontinshortdisplay = 0;
}

// ---------------------------------------------------------------------------
// Token lists.

void zshowtokenlist(integer p, integer q, integer l) {
  // Shows the tokens from p on until about l characters are out; the limit is tested between
  // tokens, so the last one may run past it. tally restarts at 0, so the caller's count is lost.
  // Until a match token supplies another character, argument references print with #.
  int matchchr = '#';
  int n = '0';
  tally = 0;
  integer visited = 0;
  const integer bound = node_bound();
  while (p != null && tally < l) {
    if (p == q) {
      firstcount = tally;
      // Sets how many characters the context display keeps, counted from the split at q. With
      // errorline 79 and halferrorline 50, a split at 20 gives 50, raised to 79, and a split at 60
      // gives 90.
      trickcount = tally + 1 + errorline - halferrorline;
      if (trickcount < errorline) trickcount = errorline;
    }
    // The region is tested before info(p) is read, so a stray link is never followed. The same
    // marker ends a list that has run through more nodes than memory can hold, which means it
    // loops.
    if (!in_one_word_region(p) || ++visited > bound) {
      zprintesc(txt::disp_clobbered);
      return;
    }
    const integer t = info(p);
    if (t >= tok::cs_token_flag) {
      zprintcs(t - tok::cs_token_flag);
    } else if (t < 0) {
      zprintesc(txt::disp_badtoken);
    } else {
      const integer m = tok::cmd_of(t), c = tok::chr_of(t);
      switch (m) {
        case cmd::begin_group:
        case cmd::end_group:
        case cmd::math_shift:
        case cmd::tab_mark:
        case cmd::sup_mark:
        case cmd::sub_mark:
        case cmd::spacer:
        case cmd::letter:
        case cmd::other_char: zprint(c); break;
        // Printed twice, because a parameter character has to be doubled in the input to stand for
        // itself.
        case cmd::mac_param:
          zprint(c);
          zprint(c);
          break;
        // In a stored token list this command code carries an argument number in place of a
        // character. Numbers up to 9 print as one digit, so argument 2 shows as #2; a larger one
        // is damage, marked by an exclamation mark that ends the display.
        case cmd::car_ret:  // an argument reference
          zprint(matchchr);
          if (c > 9) {
            zprintchar('!');
            return;
          }
          zprintchar(c + '0');
          break;
        case cmd::match:
          // Remembers the character for the references in the body and numbers the parameters in
          // order, the first as 1. A tenth parameter would print the character after 9 and then
          // end the display, as a macro has at most nine.
          matchchr = c;
          zprint(c);
          ++n;
          zprintchar(n);
          if (n > '9') return;
          break;
        case cmd::end_match:
          if (c == 0) zprint(txt::disp_arrow);
          break;
        default: zprintesc(txt::disp_badtoken); break;
      }
    }
    p = link(p);
  }
  // A list that was shown completely leaves p null. Otherwise the loop stopped at the length limit
  // and the marker tells that more follows; the early returns above do not get here.
  if (p != null) zprintesc(txt::disp_etc);
}

void ztokenshow(pointer p) {
  if (p == null) return;
  if (!in_one_word_region(p)) {
    zprintesc(txt::disp_clobbered);
    return;
  }
  // Starts at the link because the first word holds the reference count and not a token. The limit
  // is so large that in practice the list is shown whole.
  zshowtokenlist(link(p), null, 10000000);
}

void zprintmark(integer p) {
  zprintchar('{');
  if (!in_one_word_region(p))
    zprintesc(txt::disp_clobbered);
  else
    zshowtokenlist(link(p), null, maxprintline - 10);
  zprintchar('}');
}

void runaway() {
  // Relies on the order of the status values: up to skipping, no token list is being collected, so
  // there is nothing to show.
  if (scannerstatus <= scanstatus::skipping) return;
  strnumber what;
  pointer p;
  // Each remaining status collects its tokens behind a different head, and the display below
  // starts at the link of that head. The default returns, so what and p are set whenever they are
  // used.
  switch (scannerstatus) {
    case scanstatus::defining: what = txt::disp_runaway_definition; p = defref; break;
    case scanstatus::matching: what = txt::disp_runaway_argument; p = temphead(); break;
    case scanstatus::aligning: what = txt::disp_runaway_preamble; p = holdhead(); break;
    case scanstatus::absorbing: what = txt::disp_runaway_text; p = defref; break;
    default: return;
  }
  zprintnl(what);
  zprintchar('?');
  println();
  if (!in_one_word_region(p))
    zprintesc(txt::disp_clobbered);
  else
    zshowtokenlist(link(p), null, errorline - 10);
}

// ---------------------------------------------------------------------------
// Small printers.

void zprintfontandchar(integer p) {
  if (!readable_node(p)) {
    zprintesc(txt::disp_clobbered);
    return;
  }
  print_font_id(font(p));
  zprintchar(' ');
  print_char_code(character(p));
}

void zprintruledimen(scaled d) {
  // nullflag marks a running dimension, one that the enclosing box will determine, so it has no
  // number to print.
  if (d == nullflag)
    zprintchar('*');
  else
    zprintscaled(d);
}

void zprintglue(scaled d, integer order, strnumber s) {
  zprintscaled(d);
  // Finite glue gets the unit s, if one is given. Infinite glue gets the infinity word and one
  // more l for each order above fil, so fill adds one and filll two. An order outside the range is
  // reported, not used to count letters.
  if (order < glueorders::normal || order > glueorders::filll) {
    zprint(txt::disp_unknown_order);
  } else if (order > glueorders::normal) {
    zprint(txt::kw_inf);
    for (; order > glueorders::fil; --order) zprintchar('l');
  } else if (s != 0) {
    zprint(s);
  }
}

void zprintspec(integer p, strnumber s) {
  if (p < memmin || p >= lomemmax) {
    zprintchar('*');
    return;
  }
  zprintscaled(specwidth(p));
  if (s != 0) zprint(s);
  // Zero stretch or shrink is left out. The unit is passed on, so that finite parts carry the same
  // unit as the width; zprintglue drops it for infinite ones.
  if (stretch(p) != 0) {
    print_space_word(txt::kw_plus);
    zprintchar(' ');
    zprintglue(stretch(p), stretchorder(p), s);
  }
  if (shrink(p) != 0) {
    print_space_word(txt::kw_minus);
    zprintchar(' ');
    zprintglue(shrink(p), shrinkorder(p), s);
  }
}

void zprintfamandchar(pointer p) {
  zprintesc(txt::prim_mathfamily);
  zprintint(fam(p));
  zprintchar(' ');
  print_char_code(character(p));
}

void zprintdelimiter(pointer p) {
  // Packs the delimiter as six hexadecimal digits: family and character of the small variant, then
  // of the large one. Small family 2 with character 0x68 gives 0x268; three digits are shifted in,
  // and large family 3 with character 0 makes it 0x268300.
  integer a = smallfam(p) * 256 + smallchar(p);
  a = a * 0x1000 + largefam(p) * 256 + largechar(p);
  zprinthex(a);
}

void zprintsubsidiarydata(pointer p, int c) {
  // Tests with >= where zshownodelist uses >, because the prefix character is appended only
  // afterwards. The cut-off marker appears just for a field that has something in it.
  if (curlength() >= depththreshold) {
    if (mathtype(p) != mathfieldkind::empty) zprint(txt::disp_cutoff);
    return;
  }
  appendchar(c);
  switch (mathtype(p)) {
    case mathfieldkind::mathchar:
      println();
      printcurrentstring();
      zprintfamandchar(p);
      break;
    case mathfieldkind::subbox:
      tempptr = p;
      zshownodelist(info(p));
      break;
    case mathfieldkind::submlist:
      // zshownodelist prints nothing for an empty list, so this case gets its own text; otherwise
      // a field holding an empty list would look the same as an empty field.
      if (info(p) == null) {
        println();
        printcurrentstring();
        zprint(txt::disp_empty_field);
      } else {
        tempptr = p;
        zshownodelist(info(p));
      }
      break;
    default: break;
  }
  flushchar();
}

void zprintstyle(integer c) {
  // Styles come in pairs, the even code and its cramped partner one higher, and both print the
  // same name: 4 and 5 give k = 2 and the name of style 4. Negative codes are caught first, since
  // -1 / 2 is 0 in C++ and would pass as the first style.
  const int32_t k = c < 0 ? -1 : c / 2;
  if (k < 0 || k > 3) {
    zprint(txt::disp_unknown_style);
    return;
  }
  zprintesc(primitive_name(cmd::math_style, 2 * k));
}

void zprintskipparam(integer n) {
  // The ordinary glue parameters come before the math glue ones, and each group is looked up under
  // its own command code. String number 0 stands for no name, used for a number out of range.
  const strnumber s = n >= 0 && n < glue_pars ? primitive_name(n < gluepar::thin_mu_skip ? cmd::assign_glue
                                                                                         : cmd::assign_mu_glue,
                                                               glue_par_loc(n))
                                              : 0;
  if (s == 0)
    zprint(txt::disp_unknown_skip);
  else
    zprintesc(s);
}

// ---------------------------------------------------------------------------
// Lists.

// Each level of the full display is a level of machine recursion; nesting
// deeper than this is cut off as the depth limit cuts it, whatever integer
// parameter 25 says, so that a deep or looping chain of boxes cannot
// exhaust the machine stack.
constexpr integer max_display_depth = 10000;

void zshortdisplay(integer p) {
  // Returns before the counter is raised, so the count stays balanced with the decrement at the
  // end.
  if (short_display_nesting >= short_display_max_nesting) return;
  ++short_display_nesting;
  integer visited = 0;
  const integer bound = node_bound();
  // The visit count is the last condition, so it rises just for nodes inside memory. If a list
  // loops, the display ends without a marker once the bound is passed.
  while (p > memmin && p <= memend && ++visited <= bound) {
    if (ischarnode(p)) {
      if (font(p) != fontinshortdisplay) {
        print_font_id(font(p));
        zprintchar(' ');
        fontinshortdisplay = font(p);
      }
      print_char_code(character(p));
    } else {
      short_display_node(p);
    }
    p = link(p);
  }
  --short_display_nesting;
}

void zshownodelist(integer p) {
  // With a threshold of 3, lists whose prefix has up to 3 characters are shown and those with 4
  // are replaced by the cut-off marker. An empty list prints nothing at any depth.
  if (curlength() > depththreshold || curlength() > max_display_depth) {
    if (p > null) zprint(txt::disp_cutoff);
    return;
  }
  integer n = 0;
  const integer bound = node_bound();
  while (p > memmin) {
    println();
    printcurrentstring();
    // Tested after the new line and its prefix are out, so the marker stands where the node would
    // have been, and before show_node reads the node.
    if (p > memend) {
      zprint(txt::disp_badlink);
      return;
    }
    ++n;
    // n counts the nodes of this list alone, as each sublist has its own counter. With a breadth
    // of 5, five nodes are shown and the sixth is replaced by the marker.
    if (n > breadthmax || n > bound) {
      zprint(txt::disp_more_nodes);
      return;
    }
    show_node(p);
    p = link(p);
  }
}

void zshowbox(pointer p) {
  depththreshold = int_par(intpar::show_box_depth);
  breadthmax = int_par(intpar::show_box_breadth);
  // A breadth of zero or less means that none was chosen, and 5 is used; zshownodelist would
  // otherwise stop before its first node.
  if (breadthmax <= 0) breadthmax = 5;
  // Each level takes one character of the string pool, so the depth is cut to the room left. With
  // poolsize 1000 and poolptr 900, a depth of 200 becomes 99. The sum is formed in 64 bits because
  // a huge parameter value would overflow 32.
  if (static_cast<int64_t>(poolptr) + depththreshold >= poolsize) depththreshold = poolsize - poolptr - 1;
  zshownodelist(p);
  println();
}
