// Ship-out of boxes as PDF pages: the PDF back end of the shared list
// walker (listout.h) and the objects of a page (content stream, page
// dictionary, resources, pages-tree nodes).
#include "engine/output/pdf/pdfship.h"

#include "engine/core/arith/arith.h"
#include "engine/core/layout.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/output/listout.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pagezip.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/stream.h"
#include "engine/output/pdf/toktext.h"
#include "engine/output/shipout.h"
#include "engine/output/writes/writes.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/config.h"
#include "libpdf/writefont.h"
#include "libpdf/output.h"
#include "libpdf/writezip.h"
#include "pool_strings.h"

using namespace layout;

integer pdflastpage;
integer pdflastpages;
integer pdflaststream;
scaled curpagewidth, curpageheight;
scaled curhoffset, curvoffset;
strnumber pdfresnameprefix;

void initialize_pdf_ship() {
  initialize_pagezip();
  pdflastpage = pdflastpages = pdflaststream = 0;
  curpagewidth = curpageheight = curhoffset = curvoffset = 0;
  pdfresnameprefix = 0;
}

namespace {

constexpr integer kids_per_node = 6;

void pdf_whatsit(pointer p) {
  switch (subtype(p)) {
    case whatsitkind::special: zpdfspecial(p); break;
    case whatsitkind::literal: zpdfoutliteral(p); break;
    default:
      if (subtype(p) <= whatsitkind::language)
        zoutwhat(p);
      else
        not_yet_built("PDF objects, forms, images, links and destinations in pages");
  }
}

// The PDF back end places everything absolutely from curh and curv.
struct pdf_backend {
  struct box_state {};
  struct position {};
  static box_state open_box(pointer, bool, scaled, scaled) { return {}; }
  static void close_box(box_state&) {}
  static void sync_h() {}
  static void sync_v() {}
  static position save_position() { return {}; }
  static void restore_position(position) {}
  static void character(pointer p) {
    const integer f = ::font(p);
    const int c = ::character(p);
    // The font's own character (a substitute for a missing one is drawn
    // as the composite of its parts).
    const fontinfoword ci = c >= fontbc[f] && c <= fontec[f] ? rawcharinfo(f, c) : nullcharacter;
    if (!charexists(ci)) [[unlikely]] {
      if (quilbenabledp) composite_out(f, c);
      return;
    }
    glyph(f, c, charwidth(f, ci));
  }
  // Character c of f, w wide, at (curh, curv); curh moves past it.
  static void glyph(integer f, int c, scaled w) {
    pdfbeginstring(f, fontsize[f]);
    zpdfprintchar(pdf_char_owner(f), c);
    pdf_add_char_width(w, fontsize[f]);
    curh += w;
  }
  // The accent over the base, each where the plan puts it; the text goes
  // on after the base.
  static void composite_out(integer f, int c) {
    const composite k = plancomposite(f, c);
    if (!k.ok) return;
    const scaled baseline = curv;
    curh += k.delta;
    if (k.raised) curv = baseline - k.raise;
    glyph(f, k.accent, k.accentwidth);
    curv = baseline;
    curh -= k.accentwidth + k.delta;
    glyph(f, k.base, k.basewidth);
  }
  static void characters_done() {}
  static void set_rule(scaled ht, scaled wd) { zpdfsetrule(curh, curv, wd, ht); }
  static void put_rule(scaled ht, scaled wd) { zpdfsetrule(curh, curv, wd, ht); }
  static void hwhatsit(box_state&, pointer p, pointer, scaled&, scaled&) { pdf_whatsit(p); }
  static void vwhatsit(box_state&, pointer p, pointer, scaled&, scaled&) { pdf_whatsit(p); }
};

// The configuration's PDF dimensions for the parameters the document left
// at 0, in the order the configuration's keys name them.
void take_configuration_dimensions() {
  constexpr int32_t codes[] = {dimenpar::pdf_h_origin,    dimenpar::pdf_v_origin,
                               dimenpar::pdf_page_height, dimenpar::pdf_page_width,
                               dimenpar::pdf_link_margin, dimenpar::pdf_dest_margin,
                               dimenpar::pdf_thread_margin};
  for (const int32_t c : codes)
    if (dimen_par(c) == 0) set_dimen_par(c, cfgpar(c));
}

void write_page_dict(integer resources) {
  zpdfbegindict(pdflastpage);
  pdfprintln(txt::pdf_type_page);
  zpdfindirectln(txt::pdf_key_contents, pdflaststream);
  zpdfindirectln(txt::pdf_key_resources, resources);
  zpdfprint(txt::pdf_mediabox_open);
  zpdfprintmagbp(curpagewidth);
  pdfout(' ');
  zpdfprintmagbp(curpageheight);
  pdfout(']');
  pdfout('\n');
  if (toks_par(tokpar::pdf_page_attr) != null) pdf_print_toks_ln(toks_par(tokpar::pdf_page_attr));
  if (totalpages % kids_per_node == 1) {
    zpdfcreateobj(objkind::pages, kids_per_node);
    pdflastpages = objptr;
  }
  zpdfindirectln(txt::pdf_key_parent, pdflastpages);
  pdfenddict();
}

void write_resources(integer resources) {
  zpdfbegindict(resources);
  if (toks_par(tokpar::pdf_page_resources) != null)
    pdf_print_toks_ln(toks_par(tokpar::pdf_page_resources));
  pdf_write_font_resources();
  zpdfprint(txt::pdf_procset);
  pdfout(']');
  pdfout('\n');
  pdfenddict();
}

void write_scaling() {
  const integer mag = int_par(intpar::mag);
  if (mag == 0 || mag == 1000) return;
  zpdfprintreal(mag, 3);
  zpdfprint(txt::pdf_scale_mid);
  zpdfprintreal(mag, 3);
  pdfprintln(txt::pdf_scale_tail);
}

}  // namespace

void pdfhlistout() { listout::hlistout<pdf_backend>(tempptr); }
void pdfvlistout() { listout::vlistout<pdf_backend>(tempptr); }

void pdf_shipout_page(pointer p) {
  if (totalpages == 0) {
    ensurepdfopen();
    preparemag();
    const integer mag = int_par(intpar::mag);
    if (mag != 0 && mag != 1000) magnifycfgdimens(mag);
    take_configuration_dimensions();
  }
  zpdfshipout(p, true);
}

void zpdfshipout(pointer p, bool shippingpage) {
  if (!shippingpage) not_yet_built("forms");
  shipout_announce(p, true);
  if (!shipout_fits(p)) {
    shipout_finish(p, true);
    return;
  }
  curhoffset = dimen_par(dimenpar::h_offset) + dimen_par(dimenpar::pdf_h_origin);
  curvoffset = dimen_par(dimenpar::v_offset) + dimen_par(dimenpar::pdf_v_origin);
  // The page's size in 64 bits: beyond the largest dimension it is the
  // error of a box too large, never a small page.
  const int64_t w = dimen_par(dimenpar::pdf_page_width) != 0
                        ? dimen_par(dimenpar::pdf_page_width)
                        : static_cast<int64_t>(width(p)) + 2 * static_cast<int64_t>(curhoffset);
  const int64_t h = dimen_par(dimenpar::pdf_page_height) != 0
                        ? dimen_par(dimenpar::pdf_page_height)
                        : static_cast<int64_t>(height(p)) + depth(p) + 2 * static_cast<int64_t>(curvoffset);
  if (w > max_dimen || h > max_dimen || w < -max_dimen || h < -max_dimen) {
    shipout_too_large(p);
    shipout_finish(p, true);
    return;
  }
  shipout_measure(p);
  preparemag();
  if (int_par(intpar::pdf_unique_resname) > 0 && pdfresnameprefix == 0)
    pdfresnameprefix = getresnameprefix(int_par(intpar::year), int_par(intpar::month),
                                        int_par(intpar::day), int_par(intpar::time));
  pdf_set_minbpval();
  const integer resources = pdfnewobjnum();
  curpagewidth = static_cast<scaled>(w);
  curpageheight = static_cast<scaled>(h);
  pdflastpage = zgetobj(objkind::page, totalpages + 1, false);
  obj_aux(pdflastpage) = 1;
  // A compressed content stream is written when its compression is done
  // (pagezip.h); its number is taken now, for the page's dictionary.
  const integer level = pdf_compress_level();
  if (level > 0)
    zpdfcreateobj(objkind::plain, 0);
  else
    zpdfnewdict(objkind::plain, 0);
  pdflaststream = objptr;
  curh = curhoffset;
  curv = height(p) + curvoffset;
  pdforiginh = 0;
  pdforiginv = curpageheight;
  pdfh = pdflasth = pdforiginh;
  pdfv = pdflastv = pdforiginv;
  if (level > 0)
    pagezip_begin();
  else
    pdfbeginstream();
  write_scaling();
  tempptr = p;
  if (type(p) == nodetype::vlist)
    pdfvlistout();
  else
    pdfhlistout();
  ++totalpages;
  curs = -1;
  pdfendtext();
  if (level > 0)
    pagezip_end(pdflaststream, level);
  else
    pdfendstream();
  write_page_dict(resources);
  write_resources(resources);
  shipout_finish(p, true);
}
