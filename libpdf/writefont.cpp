// Font objects, font resources and font dictionaries of PDF pages.
#include "libpdf/writefont.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/strpool.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/mapfile.h"
#include "libpdf/output.h"
#include "libpdf/utils.h"
#include "libpdf/writeenc.h"
#include "libpdf/writet1.h"
#include "vykpath/vykpath.h"
#include "pool_strings.h"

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

// A metric value in thousandths of the font's size, rounded as the page
// writer rounds the widths it advances by.
int64_t per_mille(scaled v, integer f) { return zdividescaled(v, fontsize[f], 3); }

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
scaled width_of(integer f, int c) {
  if (c < fontbc[f] || c > fontec[f]) return 0;
  const fontinfoword ci = rawcharinfo(f, c);
  return charexists(ci) ? charwidth(f, ci) : 0;
}

// The widths of a font: for the used range first..last in thousandths of
// the size (0 for the codes not used), elsewhere the metric widths.
struct width_table {
  integer w[256];
  int first = 256, last = -1;  // no code used: first 256
};

void compute_widths(integer f, width_table* t) {
  for (int c = 0; c < 256; ++c) t->w[c] = width_of(f, c);
  // Characters 0..32 are written under their moved codes (pdfcharmap).
  for (int c = fontbc[f]; c <= 32; ++c) t->w[pdfcharmap[f][c]] = t->w[c];
  for (int c = 0; c < 256; ++c) {
    if (!used(f, c)) continue;
    if (t->first == 256) t->first = c;
    t->last = c;
  }
  for (int c = t->first; c <= t->last; ++c) t->w[c] = used(f, c) ? static_cast<integer>(per_mille(t->w[c], f)) : 0;
}

// The six letters A-F that name a subset: a digest of the width table, so
// the same characters in the same font give the same tag in every run.
std::string subset_tag(const width_table& t) {
  uint8_t buf[512];
  for (int c = 0; c < 256; ++c) {
    const uint32_t v = static_cast<uint32_t>(t.w[c] == 0 ? 1000 : t.w[c]) & 0xFFFFu;
    buf[2 * c] = static_cast<uint8_t>(v >> 8);
    buf[2 * c + 1] = static_cast<uint8_t>(v & 0xFF);
  }
  uLong d = adler32(1L, buf, sizeof buf) & 0x3FFFFFFFul;
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    const int shift = 5 * (5 - i);
    tag += static_cast<char>('A' + (d >> shift) / 6);
    d &= (1ul << shift) - 1;
  }
  return tag;
}

// The tags of subset entries, by map entry: made once, at the first font
// object of the entry.
std::unordered_map<integer, std::string> subset_tags;

// The extension the font file is read with: an expanded instance stretches
// the entry's extension (the entry itself stays as the map gave it).
integer instance_extend(const fm_entry& e, integer f) {
  const integer x = pdfexpandratio == nullptr ? 0 : zgetexpandfactor(f);
  if (x == 0) return e.extend;
  return zroundxnoverd(e.extend != 0 ? e.extend : 1000, 1000 + x, 1000);
}

// An expanded instance's own font file, when there is one: it is read as
// it is (already stretched), in place of the base font's.
bool instance_has_own_file(const fm_entry& e) {
  if (e.exp_name.empty()) return false;
  char* found = vykp_find_file(e.exp_name.c_str(), vykp_type1_format, true);
  const bool there = found != nullptr;
  std::free(found);
  return there;
}

// What the font file gave the font object.
struct font_file_result {
  bool found = false;
  integer objnum = 0;             // the /FontFile stream
  bool builtin_names = false;     // the subset is encoded by the font's own names
  std::array<std::string, 256> names;  // the names the subset is encoded with
};

// Reads (and embeds) the Type 1 file of entry e for font f.
void write_font_file(const fm_entry& e, integer f, const std::string& tag, font_file_result* r) {
  t1_request q;
  const bool own_file = instance_has_own_file(e);
  q.file = own_file ? e.exp_name : e.font_file;
  q.mode = e.whole ? t1_embed_whole : t1_embed_subset;
  q.slant = e.slant;
  q.extend = own_file ? e.extend : instance_extend(e, f);
  q.tag = tag;
  bool codes[256];
  for (int c = 0; c < 256; ++c) codes[c] = used(f, c);
  q.used = codes;
  const bool own_encoding = enc_entry_names(pdffontmap[f], &r->names);
  if (own_encoding) q.encoding = &r->names;
  q.write_encoding = int_par(layout::intpar::pdf_move_chars) != 0;
  ff_seek(0);
  if (!writet1(q)) return;
  r->found = true;
  if (e.subset && !own_encoding) {
    r->builtin_names = true;
    r->names = t1_builtin_glyph_names;
  }
  r->objnum = pdfnewobjnum();
  zpdfbegindict(r->objnum);
  key_int("/Length1", t1_length1);
  key_int("/Length2", t1_length2);
  key_int("/Length3", t1_length3);
  pdfbeginstream();
  ff_flush();
  pdfendstream();
}

// The font's name: the subset tag and "+", then the name in the font file,
// else the map's PostScript name, else the metric name. An expanded
// instance of font f whose file was not embedded adds its expansion
// ("+20"), so that each instance names a font of its own (an embedded one
// is named by its stretched file).
void print_font_name(const fm_entry& e, integer f, const std::string& tag, const font_file_result& ff) {
  std::string name = tag.empty() ? "" : tag + "+";
  if (ff.found && t1_keys.valid[t1_key_fontname])
    name += t1_keys.fontname;
  else
    name += e.ps_name.empty() ? e.tfm_name : e.ps_name;
  const integer x = zgetexpandfactor(f);
  if (!ff.found && x != 0) name += (x > 0 ? "+" : "") + std::to_string(x);
  print_name(name);
  pdfout('\n');
}

// "/CharSet (/a/b...)": the glyphs of a subset, the used codes' first (in
// code order), then those they brought in (accent pieces), never .notdef.
void write_charset(integer f, const font_file_result& ff) {
  std::vector<std::string> embedded, listed;
  const std::string& all = t1_subset_charset();
  for (std::size_t k = 0; k < all.size();) {
    const std::size_t e = all.find('/', k + 1);
    const std::string n = all.substr(k + 1, e == std::string::npos ? std::string::npos : e - k - 1);
    if (n != ".notdef") embedded.push_back(n);
    k = e == std::string::npos ? all.size() : e;
  }
  auto add = [&](const std::string& n) {
    if (std::find(embedded.begin(), embedded.end(), n) == embedded.end()) return;
    if (std::find(listed.begin(), listed.end(), n) == listed.end()) listed.push_back(n);
  };
  for (int c = 0; c < 256; ++c)
    if (used(f, c)) add(ff.names[c]);
  for (const std::string& n : embedded) add(n);
  pdf_write_cstr("/CharSet (");
  for (const std::string& n : listed) {
    pdfout('/');
    pdf_write_cstr(n.c_str());
  }
  pdf_write_cstr(")\n");
}

// A descriptor value: the font file's when it gave one, else v from the
// metrics (in thousandths of the size).
void key_value(const char* key, t1_key_index k, const font_file_result& ff, int64_t v) {
  key_int(key, ff.found && t1_keys.valid[k] ? static_cast<int64_t>(t1_keys.value[k]) : v);
}

void write_descriptor(integer objnum, integer f, const fm_entry& e, const std::string& tag,
                      const font_file_result& ff) {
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
  pdf_write_cstr("/Type /FontDescriptor\n");
  key_value("/Ascent", t1_key_ascent, ff, per_mille(asc, f));
  key_value("/CapHeight", t1_key_capheight, ff, per_mille(cap, f));
  key_value("/Descent", t1_key_descent, ff, -per_mille(desc, f));
  pdf_write_cstr("/FontName ");
  print_font_name(e, f, tag, ff);
  key_value("/ItalicAngle", t1_key_italicangle, ff, static_cast<int64_t>(angle));
  key_value("/StemV", t1_key_stemv, ff, per_mille(width_of(f, '.') / 3, f));
  key_value("/XHeight", t1_key_xheight, ff, per_mille(xheight(f), f));
  pdf_write_cstr("/FontBBox [");
  if (ff.found && t1_keys.valid[t1_key_fontbbox]) {
    for (int k = 0; k < 4; ++k) {
      if (k > 0) pdfout(' ');
      zpdfprintint(static_cast<int64_t>(t1_keys.bbox[k]));
    }
  } else {
    pdf_write_cstr("0 ");
    zpdfprintint(-per_mille(maxd, f));
    pdfout(' ');
    zpdfprintint(per_mille(maxw, f));
    pdfout(' ');
    zpdfprintint(per_mille(maxh, f));
  }
  pdf_write_cstr("]\n");
  key_int("/Flags", e.flags);
  if (ff.found) {
    if (e.subset) write_charset(f, ff);
    pdf_write_cstr("/FontFile ");
    pdf_print_ref(ff.objnum);
    pdfout('\n');
  }
  pdfenddict();
}

}  // namespace

void pdf_check_font_ident(integer f) {
  if (f == fontlayout::null_font) zpdferror(0, txt::pdf_bad_font_ident);
}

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
  setcharmap(f);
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
  if (pdffontmap[f] == -1) sorvan_fail("font %s has no PDF object: the font map was not consulted", makecstring(fontname[f]));
  const fm_entry& e = fm_entry_at(pdffontmap[f]);
  width_table widths;
  compute_widths(f, &widths);
  update_enc(f);
  std::string tag;
  if (e.subset) {
    auto it = subset_tags.find(pdffontmap[f]);
    if (it == subset_tags.end()) it = subset_tags.emplace(pdffontmap[f], subset_tag(widths)).first;
    tag = it->second;
  }
  const integer enc = enc_entry_object(pdffontmap[f]);
  font_file_result ff;
  if (fm_truetype(e.font_file)) not_yet_built("TrueType font files in PDF pages");
  if (!e.font_file.empty()) write_font_file(e, f, tag, &ff);
  if (!ff.found) tag.clear();
  // A subset encoded by the font's own names gets them as its encoding.
  const integer own_enc = ff.builtin_names ? pdfnewobjnum() : 0;
  const bool standard = e.font_file.empty() && fm_standard_font(e.ps_name);
  zpdfbegindict(objnum);
  pdf_write_cstr("/Type /Font\n/Subtype /Type1\n/BaseFont ");
  print_font_name(e, f, tag, ff);
  if (enc != 0 || own_enc != 0) {
    pdf_write_cstr("/Encoding ");
    pdf_print_ref(enc != 0 ? enc : own_enc);
    pdfout('\n');
  }
  if (standard) {
    pdfenddict();
    return;
  }
  const integer descriptor = pdfnewobjnum();
  if (widths.first == 256) {
    pdf_write_cstr("/FirstChar 0\n/LastChar 0\n/Widths [0 ]\n");
  } else {
    key_int("/FirstChar", widths.first);
    key_int("/LastChar", widths.last);
    pdf_write_cstr("/Widths [");
    for (int c = widths.first; c <= widths.last; ++c) {
      zpdfprintint(widths.w[c]);
      pdfout(' ');
    }
    pdf_write_cstr("]\n");
  }
  pdf_write_cstr("/FontDescriptor ");
  pdf_print_ref(descriptor);
  pdfout('\n');
  pdfenddict();
  write_descriptor(descriptor, f, e, tag, ff);
  if (own_enc != 0) {
    for (int c = 0; c < 256; ++c)
      if (!used(f, c)) ff.names[c] = ".notdef";
    enc_write_object(own_enc, ff.names);
  }
}

void pdf_write_fonts() {
  for (integer k = headtab[objkind::font]; k != 0; k = obj_link(k)) dopdffont(k, obj_info(k));
  writeencodings();
}

void initialize_writefont() {
  subset_tags.clear();
  page_fonts.clear();
  on_page.clear();
}
