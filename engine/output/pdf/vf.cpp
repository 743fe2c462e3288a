// Virtual fonts in PDF pages: the kind of a font (see vf.h).
#include "engine/output/pdf/vf.h"

#include <cstdlib>
#include <string>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/fonts.h"
#include "vykpath/vykpath.h"

void pdf_examine_font_kind(integer f) {
  // Pool strings are bounded by start and length and carry no closing zero, so the name is copied
  // before c_str passes it on.
  const std::string name(reinterpret_cast<const char*>(strpool + strstart[fontname[f]]),
                         static_cast<std::size_t>(length(fontname[f])));
  char* found = vykp_find_file(name.c_str(), vykp_vf_format, true);
  const bool is_virtual = found != nullptr;
  // The path itself is not used, only whether one was found; it is freed before the possible stop.
  std::free(found);
  if (is_virtual) not_yet_built("virtual fonts (fonts with a virtual-font file) in PDF pages");
  pdffonttype[f] = pdffontkind::real;
}
