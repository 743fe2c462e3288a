// The format section of the fonts, over the stand-in tables of
// font_format.h. The loader widens font_mem_size and font_max to what the
// format holds and refuses names that are not strings, parameter counts
// and boundary labels outside the font words, and font glue that is not
// null or a location of the variable-size region.
#include "engine/typesetter/fonts/font_format.h"

#include "engine/core/arith/arith.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"

using namespace layout;

namespace fmt_pending {
font_tables fonts;
}

namespace {

using fmt_pending::font_tables;
using fmt_pending::non_char;
using fmt_pending::null_font_words;

constexpr int32_t sup_font_mem_size = 1000000;

void size_font_arrays(font_tables& t, size_t n) {
  for (auto* v : {&t.fontcheck, &t.fontsize, &t.fontdsize, &t.fontparams, &t.hyphenchar,
                  &t.skewchar, &t.charbase, &t.widthbase, &t.heightbase, &t.depthbase,
                  &t.italicbase, &t.ligkernbase, &t.kernbase, &t.extenbase, &t.parambase,
                  &t.fontglue, &t.bcharlabel})
    v->assign(n, 0);
  for (auto* v : {&t.fontname, &t.fontarea, &t.fontbchar, &t.fontfalsebchar}) v->assign(n, 0);
  t.fontbc.assign(n, 0);
  t.fontec.assign(n, 0);
}

void report_fonts(const font_tables& t) {
  for (int32_t k = 0; k <= t.fontptr; ++k) {
    zprintnl(empty_string);
    zprintesc(hashtext(font_id_base + k));
    zprintchar('=');
    zprintfilename(t.fontname[k], t.fontarea[k], empty_string);
    if (t.fontsize[k] != t.fontdsize[k]) {
      zprint(txt::fmt_stat_font_at);
      zprintscaled(t.fontsize[k]);
      zprint(txt::fmt_stat_pt);
    }
  }
  println();
  zprintint(t.fmemptr - null_font_words);
  zprint(txt::fmt_stat_font_words);
  fmtio::print_count(t.fontptr, txt::fmt_stat_fonts);
}

template <class Io>
bool walk_fonts(Io& io) {
  font_tables& t = fmt_pending::fonts;
  if (!io.sized(t.fmemptr, null_font_words, sup_font_mem_size, "font mem size")) return false;
  if constexpr (Io::loading) {
    if (fontmemsize < t.fmemptr) fontmemsize = t.fmemptr;
    t.fontinfo.assign(static_cast<size_t>(fontmemsize) + 1, 0);
  }
  io.array(t.fontinfo.data(), t.fmemptr);
  if (!io.sized(t.fontptr, 0, font_max_ids, "font max")) return false;
  if constexpr (Io::loading) {
    // Every font of the format gets its entries, whatever font_max says.
    if (fontmax < t.fontptr) fontmax = t.fontptr;
    size_font_arrays(t, static_cast<size_t>(fontmax) + 1);
    // pending (PDF and virtual fonts): their per-font values start as at
    // start-up for fonts 0 .. fontmax.
  }
  const int32_t n = t.fontptr + 1;
  io.array(t.fontcheck.data(), n);
  io.array(t.fontsize.data(), n);
  io.array(t.fontdsize.data(), n);
  io.checked_array(t.fontparams.data(), n, null, maxhalfword, true);
  io.array(t.hyphenchar.data(), n);
  io.array(t.skewchar.data(), n);
  io.checked_array(t.fontname.data(), n, 0, strptr, false);
  io.checked_array(t.fontarea.data(), n, 0, strptr, false);
  io.array(t.fontbc.data(), n);
  io.array(t.fontec.data(), n);
  for (auto* v : {&t.charbase, &t.widthbase, &t.heightbase, &t.depthbase, &t.italicbase,
                  &t.ligkernbase, &t.kernbase, &t.extenbase, &t.parambase})
    io.array(v->data(), n);
  io.checked_array(t.fontglue.data(), n, null, lomemmax, true);
  io.checked_array(t.bcharlabel.data(), n, 0, static_cast<int64_t>(t.fmemptr) - 1, true);
  io.checked_array(t.fontbchar.data(), n, 0, non_char, true);
  io.checked_array(t.fontfalsebchar.data(), n, 0, non_char, true);
  if constexpr (!Io::loading) report_fonts(t);
  return true;
}

}  // namespace

void fmt_pending::reset_fonts() {
  font_tables& t = fonts;
  t.fmemptr = null_font_words;
  t.fontinfo.assign(null_font_words, 0);
  t.fontptr = 0;
  size_font_arrays(t, 1);
  t.fontparams[0] = null_font_words;
  t.hyphenchar[0] = '-';
  t.skewchar[0] = -1;
  t.fontname[0] = static_cast<uint16_t>(txt::prim_nofont);
  t.fontarea[0] = static_cast<uint16_t>(empty_string);
  t.fontbc[0] = 1;
  t.fontec[0] = 0;
  t.parambase[0] = -1;
  t.fontglue[0] = null;
  t.bcharlabel[0] = 0;
  t.fontbchar[0] = non_char;
  t.fontfalsebchar[0] = non_char;
}

bool font_format_section(fmt_dumper& io) { return walk_fonts(io); }
bool font_format_section(fmt_undumper& io) { return walk_fonts(io); }
