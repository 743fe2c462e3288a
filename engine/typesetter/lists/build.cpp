// The list-building commands that are not about blocks: glue, fixed gaps,
// break costs and markers; insertions and vertical attachments with the end
// of their group; paragraphs begun, indented, interrupted and ended, and
// the reset of the paragraph shape; italic correction, break choices and
// diacritics.
//
// Keeps no state of its own. Reads and writes the current list and the
// nest, the save stack (the values an insertion or break-choice group
// keeps), the paragraph parameters of the table of equivalents; reads the
// font arrays.
#include <cstdlib>

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/tables/save.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/groups.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "engine/typesetter/fonts/fontload.h"
#include "engine/typesetter/paragraph/linebreak.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// The glue command's modifiers: four shared springs, then scanned glue.
namespace gluecode {
// The order carries meaning: appendglue takes skip and above as glue it has just scanned, and
// anything above skip as glue in math units.
constexpr halfword fil = 0, fill = 1, flex = 2, negfil = 3, skip = 4, math_gap = 5;
}
// The number of the insertion class that stands for a vertical attachment.
constexpr integer attach_number = inssub::ins_sentinel;
// The longest replacement list a break choice can count.
constexpr integer max_replace_count = 255;
// The break-choice command's modifier for the automatic hyphen.
constexpr halfword hyphen_choice = 1;

// Opens a part of a break choice: a restricted horizontal list in a group.
void open_choice_part() {
  // Runs once for each of the three parts: first from appenddiscretionary, then from
  // builddiscretionary, which pops the level pushed here.
  znewsavelevel(groupcode::disc);
  scanleftbrace();
  pushnest();
  mode() = -listmode::horizontal;
  setspacefactor(1000);
}


}  // namespace

// ---------------------------------------------------------------------------
void appendglue() {
  // Saved first, because scanning the glue reads more tokens and overwrites curchr.
  const halfword s = curchr;
  switch (s) {
    case gluecode::fil: curval = staticmem::filglue; break;
    case gluecode::fill: curval = staticmem::fillglue; break;
    case gluecode::flex: curval = staticmem::stretchshrinkglue; break;
    case gluecode::negfil: curval = staticmem::negfilglue; break;
    case gluecode::skip: zscanglue(vallevel::glue_val); break;
    default: zscanglue(vallevel::mu_val); break;
  }
  tailappend(znewglue(curval));
  // A scanned specification arrives with a reference of its own and znewglue adds another, so one
  // is taken back. The four springs are shared and keep the added count.
  if (s >= gluecode::skip) {
    setgluerefcount(curval, gluerefcount(curval) - 1);  // the node holds the only reference
    if (s > gluecode::skip) setsubtype(tail(), gluesub::math_units);
  }
}

void appendkern() {
  // The modifier doubles as the node's subtype, so it must survive the scan of the size.
  const halfword s = curchr;
  zscandimen(s == kernsub::math_units, false, false);
  tailappend(znewkern(curval));
  setsubtype(tail(), static_cast<quarterword>(s));
}

void appendpenalty() {
  scanint();
  tailappend(znewpenalty(curval));
  // Inner vertical lists carry the negated mode, so this holds only for the main vertical list.
  if (mode() == listmode::vertical) buildpage();
}

void makemark() {
  halfword c = 0;
  if (curchr != 0) {
    scanregisternum();
    c = curval;
  }
  // The expanded text is left in defref, which the node takes over below; the returned pointer is
  // not needed.
  static_cast<void>(zscantoks(false, true));
  const pointer p = zgetnode(words::mark);
  setmarkclass(p, c);
  settype(p, nodetype::mark);
  setsubtype(p, 0);
  setmarkptr(p, defref);
  tailappend(p);
}

// ---------------------------------------------------------------------------
void begininsertoradjust() {
  const bool attach = curcmd == cmd::vadjust;
  if (attach) {
    curval = attach_number;
  } else {
    scaneightbitint();
    // This number is reserved: endinsertgroup tells an attachment from an insertion by saved(0)
    // alone. After the error the material goes to class 0.
    if (curval == attach_number) {
      printerr(txt::bx_insert_255);
      zprintesc(txt::prim_insertion);
      zprintint(attach_number);
      help(txt::bx_insert_255_help);
      error();
      curval = 0;
    }
  }
  setsaved(0, curval);
  // The keyword is looked for only after an attachment; with an insertion the slot is filled but
  // not read again.
  setsaved(1, attach && zscankeyword(txt::kw_before) ? adjustsub::before : adjustsub::after);
  saveptr += 2;
  znewsavelevel(groupcode::insert);
  scanleftbrace();
  // Inside the new save level, so these resets are undone when the group ends.
  normalparagraph();
  pushnest();
  mode() = -listmode::vertical;
  setprevdepth(ignore_depth);
}

void endinsertgroup() {
  // A paragraph still open in the group must be broken into lines before the list is packed.
  endgraf();
  // The three parameters are read before unsave so that values set inside the group count. The
  // extra reference keeps the glue alive when unsave restores the old one.
  const pointer q = glue_par(gluepar::split_top_skip);
  addglueref(q);
  const scaled d = dimen_par(dimenpar::split_max_depth);
  const integer f = int_par(intpar::floating_penalty);
  unsave();
  saveptr -= 2;
  const pointer p = vpack(link(head()), 0, packmode::additional);
  popnest();
  if (saved(0) < attach_number) {
    const pointer r = zgetnode(words::ins);
    settype(r, nodetype::ins);
    setsubtype(r, static_cast<quarterword>(saved(0)));
    // The insertion records its full vertical size: a height of 10pt and a depth of 2pt are stored
    // as 12pt.
    setheight(r, height(p) + depth(p));
    setinsptr(r, listptr(p));
    setsplittopptr(r, q);
    setdepth(r, d);
    setfloatcost(r, f);
    tailappend(r);
  } else {
    const pointer r = zgetnode(words::adjust);
    settype(r, nodetype::adjust);
    setsubtype(r, static_cast<quarterword>(saved(1)));
    setadjustptr(r, listptr(p));
    // An attachment has no field for the split glue, so the reference taken above is given back.
    zdeleteglueref(q);
    tailappend(r);
  }
  // Only the box node is freed; its contents now belong to the node just appended.
  zfreenode(p, words::box);
  if (nestptr == 0) buildpage();
}

// ---------------------------------------------------------------------------
integer znormmin(integer h) { return h <= 0 ? 1 : h >= 63 ? 63 : h; }

void znewgraf(bool indented) {
  prevgraf() = 0;
  // An inner vertical list that is still empty gets no paragraph glue; the main list gets it even
  // when empty.
  if (mode() == listmode::vertical || head() != tail())
    tailappend(znewparamglue(gluepar::par_skip));
  pushnest();
  mode() = listmode::horizontal;
  setspacefactor(1000);
  const integer language = int_par(intpar::language);
  const halfword lang = language <= 0 || language > 255 ? 0 : language;
  setclang(lang);
  // After pushnest this is the new level's field, used here to pack three values: minimums 2 and 3
  // with language 5 give (2 * 64 + 3) * 65536 + 5 = 8585221.
  prevgraf() = (znormmin(int_par(intpar::left_hyphen_min)) * 64 +
                znormmin(int_par(intpar::right_hyphen_min))) * 65536 + lang;
  if (indented) {
    tail() = newnullbox();
    setlink(head(), tail());
    setwidth(tail(), dimen_par(dimenpar::par_indent));
  }
  if (toks_par(tokpar::every_par) != null)
    zbegintokenlist(toks_par(tokpar::every_par), tokkind::every_par_text);
  // Level 1 means the paragraph started directly on the main list, so the glue just added there
  // can be handed to the page.
  if (nestptr == 1) buildpage();
}

void indentinhmode() {
  if (curchr <= 0) return;
  const pointer p = newnullbox();
  setwidth(p, dimen_par(dimenpar::par_indent));
  if (std::abs(mode()) == listmode::horizontal) {
    setspacefactor(1000);
    tailappend(p);
  } else {
    tailappend(boxed_noad(p));
  }
}

void headforvmode() {
  // A negative mode is a restricted list, which a paragraph end cannot close: a horizontal stroke
  // gets its own message, while other commands go to offsave.
  if (mode() < 0) {
    if (curcmd != cmd::hrule) {
      offsave();
      return;
    }
    printerr(txt::bx_hstroke_here);
    zprintesc(txt::prim_hstroke);
    zprint(txt::bx_hstroke_here_end);
    help(txt::bx_hstroke_help);
    error();
    return;
  }
  // The token put back last is read first, so the paragraph ends and the command is then read
  // again in vertical mode.
  backinput();
  curtok = partoken;
  backinput();
  curinput.index = tokkind::inserted;
}

void endgraf() {
  // Does nothing outside a paragraph, so callers such as endinsertgroup need not test the mode.
  if (mode() != listmode::horizontal) return;
  if (head() == tail())
    popnest();  // an empty paragraph vanishes
  else
    zlinebreak(false);
  if constexpr (extended) {
    if (auxptr() != null) {
      zflushlist(auxptr());
      auxptr() = null;
    }
  }
  normalparagraph();
  errorcount = 0;
}

void normalparagraph() {
  // Each value is tested first so that no save stack entry is made for a parameter that already
  // has its default.
  if (int_par(intpar::looseness) != 0) zeqworddefine(int_par_loc(intpar::looseness), 0);
  if (dimen_par(dimenpar::hang_indent) != 0) zeqworddefine(dimen_par_loc(dimenpar::hang_indent), 0);
  if (int_par(intpar::hang_after) != 1) zeqworddefine(int_par_loc(intpar::hang_after), 1);
  if (parshapeptr() != null) zeqdefine(par_shape_loc, cmd::shape_ref, null);
  if constexpr (extended) {
    if (penaltyarray(mainloop::inter_line_penalties) != null)
      zeqdefine(penalty_arrays_base + mainloop::inter_line_penalties, cmd::shape_ref, null);
  }
}

// ---------------------------------------------------------------------------
void appenditaliccorrection() {
  if (tail() == head()) return;
  pointer p;
  if (ischarnode(tail()))
    p = tail();
  else if (type(tail()) == nodetype::ligature)
    p = ligchar(tail());
  else
    return;
  // For a ligature p points at the character field inside the node, which is read like a character
  // node.
  const internalfont f = font(p);
  tailappend(znewkern(charitalic(f, charinfo(f, character(p)))));
  setsubtype(tail(), kernsub::explicit_);
}

void appenddiscretionary() {
  tailappend(newdisc());
  if (curchr == hyphen_choice) {
    // A hyphen character outside 0..255, such as -1, leaves the pre-break text empty, but the
    // break choice itself stays in the list.
    const integer c = hyphenchar[curfont()];
    if (c >= 0 && c < 256) setprebreak(tail(), znewcharacter(curfont(), c));
  } else {
    // The new slot counts finished parts: 0 while the pre-break text is read, 1 for the post-break
    // text, 2 for the replacement.
    ++saveptr;
    setsaved(-1, 0);
    open_choice_part();
  }
}

void builddiscretionary() {
  unsave();
  // Only characters, blocks, strokes, fixed gaps and ligatures may stay.
  pointer q = head();
  // The walk keeps q one node behind p, so the list can be cut at the first item not allowed. Two
  // letters followed by glue leave n = 2 and q at the second letter.
  pointer p = link(q);
  integer n = 0;
  while (p != null) {
    if (!ischarnode(p) && type(p) > nodetype::rule && type(p) != nodetype::kern &&
        type(p) != nodetype::ligature) {
      printerr(txt::bx_improper_choice);
      help(txt::bx_improper_choice_help);
      error();
      begindiagnostic();
      zprintnl(txt::bx_choice_deleted);
      zshowbox(p);
      zenddiagnostic(true);
      zflushnodelist(p);
      setlink(q, null);
      break;
    }
    q = p;
    p = link(q);
    ++n;
  }
  p = link(head());
  // From here tail() is the break choice node again, in the enclosing list.
  popnest();
  switch (saved(-1)) {
    case 0: setprebreak(tail(), p); break;
    case 1: setpostbreak(tail(), p); break;
    default: {
      if (n > 0 && std::abs(mode()) == listmode::math) {
        printerr(txt::bx_math_choice);
        zprintesc(txt::prim_breakchoice);
        help(txt::bx_math_choice_help);
        zflushnodelist(p);
        n = 0;
        error();
      } else {
        // The replacement is not stored in the node: its items follow in the main list, and the
        // count tells how many belong to it.
        setlink(tail(), p);
      }
      if (n <= max_replace_count) {
        setreplacecount(tail(), static_cast<quarterword>(n));
      } else {
        printerr(txt::bx_choice_too_long);
        help(txt::bx_choice_too_long_help);
        error();
      }
      // q is the last item kept. With n = 0 it may still be the head of the popped list, so the
      // tail must not move there.
      if (n > 0) tail() = q;
      --saveptr;
      return;
    }
  }
  setsaved(-1, saved(-1) + 1);
  open_choice_part();
}

// ---------------------------------------------------------------------------
void makeaccent() {
  scancharnum();
  internalfont f = curfont();
  pointer p = znewcharacter(f, curval);
  // No character node could be made, so nothing is appended and no accentee is read.
  if (p == null) return;
  const scaled x = xheight(f);
  const double s = slant(f) / 65536.0;
  const scaled a = charwidth(f, charinfo(f, character(p)));
  // Assignments may stand between accent and accentee and may change the font. The accent's
  // measures are therefore taken before, and f is read again after.
  doassignments();
  // The accentee, if a character follows.
  pointer q = null;
  f = curfont();
  if (curcmd == cmd::letter || curcmd == cmd::other_char || curcmd == cmd::char_given) {
    q = znewcharacter(f, curchr);
  } else if (curcmd == cmd::char_num) {
    scancharnum();
    q = znewcharacter(f, curval);
  } else {
    backinput();
  }
  if (q != null) {
    const double t = slant(f) / 65536.0;
    const fontinfoword i = charinfo(f, character(q));
    const scaled w = charwidth(f, i);
    const scaled h = charheight(f, heightdepth(i));
    // Accents are drawn to sit above a letter of height x. With x = 4pt and h = 7pt the shift is
    // -3pt, which raises the box by 3pt.
    if (h != x) {  // the accent is boxed and moved to the accentee's height
      p = zhpack(p, 0, packmode::additional);
      setshiftamount(p, x - h);
    }
    // Centres the accent and corrects for both slants. Without slant, w = 5pt and a = 3pt give
    // 1pt; the closing gap is then -4pt, so 1 + 3 - 4 = 0 and the accentee starts where it would
    // without an accent.
    const scaled delta = zround((w - a) / 2.0 + h * t - x * s);
    const pointer r = znewkern(delta);
    setsubtype(r, kernsub::accent);
    setlink(tail(), r);
    setlink(r, p);
    tail() = znewkern(-a - delta);
    setsubtype(tail(), kernsub::accent);
    setlink(p, tail());
    p = q;
  }
  // p is the accentee when there is one, otherwise the bare accent.
  setlink(tail(), p);
  tail() = p;
  setspacefactor(1000);
}
