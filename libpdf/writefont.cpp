// Font objects, font resources and font dictionaries of PDF pages.
#include "libpdf/writefont.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/text/strpool.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/mapfile.h"
#include "libpdf/utils.h"
#include "libpdf/writeenc.h"
#include "vykpath/vykpath.h"

namespace {

std::vector<integer> page_fonts;       // owners used on the current page
std::vector<uint8_t> on_page;          // indexed by font: listed in page_fonts

bool same_string(strnumber a, strnumber b) {
  const int32_t n = length(a);
  if (n != length(b)) return false;
  for (int32_t k = 0; k < n; ++k)
    if (strpool[strstart[a] + k] != strpool[strstart[b] + k]) return false;
  return true;
}

// A metric value in thousandths of the font's size, rounded.
int64_t per_mille(scaled v, integer f) {
  if (fontsize[f] == 0) return 0;
  return std::llround(static_cast<double>(v) * 1000.0 / fontsize[f]);
}

void print_name(const std::string& s) {
  pdfout('/');
  for (const unsigned char c : s) {
    if (c > 32 && c < 127 && c != '#' && c != '/' && c != '(' && c != ')' && c != '<' && c != '>' &&
        c != '[' && c != ']' && c != '{' && c != '}' && c != '%') {
      pdfout(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      pdfout('#');
      pdfout(hex[c >> 4]);
      pdfout(hex[c & 15]);
    }
  }
}

void key_int(const char* key, int64_t v) {
  pdf_write_cstr(key);
  pdfout(' ');
  zpdfprintint(v);
  pdfout('\n');
}

bool used(integer f, int c) { return (pdfcharused[f][c / 8] >> (c % 8)) & 1u; }

// The height of character c in f, or 0 when f has none.
scaled height_of(integer f, int c) {
  if (c < fontbc[f] || c > fontec[f]) return 0;
  const fontinfoword ci = rawcharinfo(f, c);
  return charexists(ci) ? charheight(f, heightdepth(ci)) : 0;
}
scaled depth_of(integer f, int c) {
  if (c < fontbc[f] || c > fontec[f]) return 0;
  const fontinfoword ci = rawcharinfo(f, c);
  return charexists(ci) ? chardepth(f, heightdepth(ci)) : 0;
}

// The name of owner f's PostScript font (the metric name when the map
// gives none); an expanded instance not embedded adds its expansion, so
// that each instance names a font of its own.
std::string font_name(const fm_entry& e, integer f) {
  std::string s = e.ps_name.empty() ? e.tfm_name : e.ps_name;
  const integer x = zgetexpandfactor(f);
  if (x != 0) s += (x > 0 ? "+" : "") + std::to_string(x);
  return s;
}

void write_descriptor(integer objnum, integer f, const fm_entry& e) {
  scaled maxh = 0, maxd = 0, maxw = 0;
  for (int c = fontbc[f]; c <= fontec[f]; ++c) {
    const fontinfoword ci = rawcharinfo(f, c);
    if (!charexists(ci)) continue;
    maxh = std::max(maxh, charheight(f, heightdepth(ci)));
    maxd = std::max(maxd, chardepth(f, heightdepth(ci)));
    maxw = std::max(maxw, charwidth(f, ci));
  }
  scaled cap = height_of(f, 'H');
  if (cap == 0) cap = maxh;
  scaled asc = height_of(f, 'h');
  if (asc == 0) asc = maxh;
  scaled desc = depth_of(f, 'y');
  if (desc == 0) desc = maxd;
  const double angle = -std::atan(static_cast<double>(slant(f)) / 65536.0) * 180.0 / M_PI;
  zpdfbegindict(objnum);
  pdf_write_cstr("/Type /FontDescriptor\n/FontName ");
  print_name(font_name(e, f));
  pdfout('\n');
  key_int("/Flags", e.flags);
  pdf_write_cstr("/FontBBox [0 ");
  zpdfprintint(-per_mille(maxd, f));
  pdfout(' ');
  zpdfprintint(per_mille(maxw, f));
  pdfout(' ');
  zpdfprintint(per_mille(maxh, f));
  pdf_write_cstr("]\n");
  key_int("/Ascent", per_mille(asc, f));
  key_int("/Descent", -per_mille(desc, f));
  key_int("/ItalicAngle", std::lround(angle));
  key_int("/CapHeight", per_mille(cap, f));
  key_int("/StemV", 80);
  pdfenddict();
}

}  // namespace

integer pdf_font_owner(integer f) {
  if (pdffontnum[f] > 0) return f;
  if (pdffontnum[f] < 0) return -pdffontnum[f];
  const integer m = fmlookup(f);
  if (m < 0) not_yet_built("bitmap fonts (fonts without a font-map entry) in PDF pages");
  for (integer g = 1; g <= fontptr; ++g) {
    if (g != f && pdffontnum[g] > 0 && pdffontmap[g] == m && same_string(fontname[g], fontname[f])) {
      // An owner loaded by name takes the instance's expansion.
      if (pdfexpandratio[f] != 0) zsetexpandparam(g, f, pdfexpandratio[f]);
      pdffontnum[f] = -g;
      return g;
    }
  }
  zpdfcreateobj(objkind::font, f);
  pdffontnum[f] = objptr;
  return f;
}

void pdf_page_uses_font(integer o) {
  if (on_page.size() <= static_cast<std::size_t>(o)) on_page.resize(static_cast<std::size_t>(fontptr) + 1, 0);
  if (on_page[static_cast<std::size_t>(o)]) return;
  on_page[static_cast<std::size_t>(o)] = 1;
  page_fonts.push_back(o);
}

void pdf_print_font_name(integer o) {
  pdfout('/');
  if (pdfresnameprefix != 0) zpdfprint(pdfresnameprefix);
  pdfout('F');
  zpdfprintint(o);
  zpdfprintfonttag(o);
}

void zpdfprintfonttag(integer f) {
  if (pdfexpandratio[f] == 0) return;
  if (pdfexpandratio[f] > 0) pdfout('+');
  zpdfprintint(pdfexpandratio[f]);
}

void pdf_write_font_resources() {
  if (page_fonts.empty()) return;
  pdf_write_cstr("/Font << ");
  for (const integer o : page_fonts) {
    pdf_print_font_name(o);
    pdfout(' ');
    pdf_print_ref(pdffontnum[o]);
    on_page[static_cast<std::size_t>(o)] = 0;
  }
  pdf_write_cstr(">>\n");
  page_fonts.clear();
}

void dopdffont(integer objnum, integer f) {
  const fm_entry& e = fm_entry_at(pdffontmap[f]);
  const integer enc = e.enc_name.empty() ? 0 : enc_object(e.enc_name);
  if (!e.font_file.empty()) {
    char* found = vykp_find_file(e.font_file.c_str(), vykp_type1_format, true);
    if (found == nullptr)
      sorvan_warn("cannot find the font file %s; the font is not embedded", e.font_file.c_str());
    std::free(found);
  }
  const bool standard = e.font_file.empty() && fm_standard_font(e.ps_name);
  zpdfbegindict(objnum);
  pdf_write_cstr("/Type /Font\n/Subtype /Type1\n/BaseFont ");
  print_name(font_name(e, f));
  pdfout('\n');
  if (enc != 0) {
    pdf_write_cstr("/Encoding ");
    pdf_print_ref(enc);
    pdfout('\n');
  }
  if (!standard) {
    int first = 256, last = -1;
    for (int c = 0; c < 256; ++c) {
      if (!used(f, c)) continue;
      if (first == 256) first = c;
      last = c;
    }
    const integer descriptor = pdfnewobjnum();
    if (first == 256) {
      pdf_write_cstr("/FirstChar 0\n/LastChar 0\n/Widths [0 ]\n");
    } else {
      key_int("/FirstChar", first);
      key_int("/LastChar", last);
      pdf_write_cstr("/Widths [");
      for (int c = first; c <= last; ++c) {
        int64_t w = 0;
        if (c >= fontbc[f] && c <= fontec[f]) {
          const fontinfoword ci = rawcharinfo(f, c);
          if (charexists(ci)) w = per_mille(charwidth(f, ci), f);
        }
        zpdfprintint(w);
        pdfout(' ');
      }
      pdf_write_cstr("]\n");
    }
    pdf_write_cstr("/FontDescriptor ");
    pdf_print_ref(descriptor);
    pdfout('\n');
    pdfenddict();
    write_descriptor(descriptor, f, e);
    return;
  }
  pdfenddict();
}

void pdf_write_fonts() {
  for (integer k = headtab[objkind::font]; k != 0; k = obj_link(k)) dopdffont(k, obj_info(k));
  writeencodings();
}

void initialize_writefont() {
  page_fonts.clear();
  on_page.clear();
}
