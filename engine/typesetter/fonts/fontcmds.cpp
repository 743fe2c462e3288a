// The font commands: font definition with its size rules and the reuse of
// a font already loaded, font parameters (reading, assignment, growing the
// last font's count), hyphen and skew characters, and the font's name as
// displays show it.
//
// Writes the equivalents of the name being defined and of the font
// identifier region (font_id_base + f), the hash text of a font
// identifier, fontinfo and fmemptr (growing parameters), fontglue.
#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/scanner.h"
#include "engine/core/input/filenames.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/fonts/fontload.h"
#include "pool_strings.h"

using namespace fontlayout;
namespace cmd = layout::cmd;

namespace {

constexpr scaled unity = 65536;
constexpr scaled max_at_size = 2048 * unity;  // sizes given with "at" stay below
constexpr integer max_scale = 32768;          // and scale factors up to this

// The text a font identifier shows: the name of u, or a made-up one.
strnumber identifier_text(pointer u) {
  if (u >= layout::hash_base) return hashtext(u);
  if (u == layout::null_cs) return txt::fnt_id_text;
  if (u >= layout::single_base) return u - layout::single_base;
  // An active character: the fixed text and the character.
  const int saved = selector;
  selector = sel::new_string;
  zprint(txt::fnt_id_text);
  zprint(u - layout::active_base);
  selector = saved;
  strroom(1);
  return makestring();
}

// The size request after the file name: s >= 0 a size, else -1000 times the scale.
scaled scan_font_size() {
  if (zscankeyword(txt::kw_at)) {
    zscandimen(false, false, false);
    if (curval > 0 && curval < max_at_size) return curval;
    printerr(txt::fnt_bad_size);
    zprintscaled(curval);
    zprint(txt::fnt_bad_size_end);
    help(txt::fnt_bad_size_help);
    error();
    return 10 * unity;
  }
  if (zscankeyword(txt::kw_scaled)) {
    scanint();
    if (curval > 0 && curval <= max_scale) return -curval;
    printerr(txt::fnt_bad_scale);
    help(txt::fnt_bad_scale_help);
    zinterror(curval);
    return -1000;
  }
  return -1000;
}

// A font already loaded from the same file at the same size (not an
// expanded instance), or the null font. (The scanned name is already the
// string a font of that name holds: names are made without duplicates.)
internalfont loaded_font(scaled s) {
  for (internalfont f = 1; f <= fontptr; ++f) {
    if (!zstreqstr(fontname[f], curname) || !zstreqstr(fontarea[f], curarea)) continue;
    if (pdffontstep[f] != 0) continue;
    const scaled wanted = s > 0 ? s : zxnoverd(fontdsize[f], -s, 1000);
    if (fontsize[f] == wanted) return f;
  }
  return null_font;
}

}  // namespace

void znewfont(int32_t a) {
  if (jobname == 0) openlogfile();
  getrtoken();
  const pointer u = curcs;
  const strnumber t = identifier_text(u);
  if ((a & prefixbit::global) != 0)
    zgeqdefine(u, cmd::set_font, null_font);
  else
    zeqdefine(u, cmd::set_font, null_font);
  scanoptionalequals();
  scanfilename();
  nameinprogress = true;
  const scaled s = scan_font_size();
  nameinprogress = false;
  internalfont f = loaded_font(s);
  if (f == null_font) f = zreadfontinfo(u, curname, curarea, s);
  setequiv(u, f);
  zeqtb[layout::font_id_base + f] = zeqtb[u];
  sethashtext(layout::font_id_base + f, t);
}

// ---------------------------------------------------------------------------
// Font parameters.

namespace {

// Appends zero parameters to the last font loaded until it has n.
integer grow_params(internalfont f, integer n) {
  do {
    if (fmemptr == fontmemsize) zoverflow(txt::fnt_memory, fontmemsize);
    fontinfo[fmemptr].setsc(0);
    ++fmemptr;
    ++fontparams[f];
  } while (n > fontparams[f]);
  return fmemptr - 1;
}

void report_missing_param(internalfont f) {
  printerr(txt::fnt_font);
  zprintesc(hashtext(layout::font_id_base + f));
  zprint(txt::fnt_has_only);
  zprintint(fontparams[f]);
  zprint(txt::fnt_params);
  help(txt::fnt_params_help);
  error();
}

}  // namespace

integer fontdimenindex(bool writing, integer n, internalfont f) {
  integer k = fmemptr;
  if (n > 0) {
    if (writing && n <= layout::font_param::space_shrink && n >= layout::font_param::space && fontglue[f] != null) {
      zdeleteglueref(fontglue[f]);
      fontglue[f] = null;
    }
    if (n <= fontparams[f])
      k = paramindex(n, f);
    else if (f == fontptr)
      k = grow_params(f, n);
  }
  if (k == fmemptr) report_missing_param(f);
  return k;
}

void assignfontdimen() {
  zfindfontdimen(true);
  const integer k = curval;
  scanoptionalequals();
  zscandimen(false, false, false);
  fontinfo[k].setsc(curval);
}

void assignfontint() {
  const halfword which = curchr;
  scanfontident();
  const internalfont f = curval;
  scanoptionalequals();
  scanint();
  if (which == 0)
    hyphenchar[f] = curval;
  else
    skewchar[f] = curval;
}

pointer fontspaceglue(internalfont f) {
  if (fontglue[f] == null) {
    const pointer g = znewspec(staticmem::zeroglue);
    setspecwidth(g, space(f));
    setstretch(g, spacestretch(f));
    setshrink(g, spaceshrink(f));
    fontglue[f] = g;
  }
  return fontglue[f];
}

void printfontnameandsize(internalfont f) {
  zprint(fontname[f]);
  if (fontsize[f] != fontdsize[f]) {
    zprint(txt::fnt_at);
    zprintscaled(fontsize[f]);
    zprint(txt::fnt_pt);
  }
}
