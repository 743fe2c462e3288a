// Encodings read from ".enc" files and written as /Differences.
#include "libpdf/writeenc.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/layout.h"
#include "engine/core/tables/eqtb.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/mapfile.h"
#include "libpdf/utils.h"
#include "libpdf/writet1.h"
#include "vykpath/vykpath.h"

namespace {

constexpr std::size_t max_names = 256;

const std::string notdef = ".notdef";

struct encoding {
  integer objnum = 0;
  std::vector<std::string> names;  // 256 once read
  integer first_font = 0;          // the font the codes were moved for (0 none yet)
  bool updated = false;            // update_enc copied the moved names
};
std::unordered_map<std::string, encoding> encodings;
std::vector<std::string> order;  // file names in the order of their objects

}  // namespace

bool enc_parse(const std::string& text, std::vector<std::string>* names, std::string* error) {
  names->clear();
  std::size_t i = 0;
  int state = 0;  // 0 before the name, 1 before "[", 2 in the list
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (state == 1 && c == '[') {
      state = 2;
      ++i;
      continue;
    }
    if (state == 2 && c == ']') return true;
    if (c != '/') {
      *error = "a glyph name must start with /";
      return false;
    }
    const std::size_t b = ++i;
    while (i < text.size() && std::string(" \t\r\n/[]%").find(text[i]) == std::string::npos) ++i;
    if (state == 0) {
      state = 1;
    } else if (state == 1) {
      *error = "the list of names must start with [";
      return false;
    } else {
      if (names->size() == max_names) {
        *error = "more than 256 names";
        return false;
      }
      names->push_back(text.substr(b, i - b));
    }
  }
  *error = "the list of names is not closed by ]";
  return false;
}

integer enc_object(const std::string& name) {
  const auto it = encodings.find(name);
  if (it != encodings.end()) return it->second.objnum;
  encoding& e = encodings[name];
  char* found = vykp_find_file(name.c_str(), vykp_ps_header_format, true);
  FILE* f = found ? std::fopen(found, "rb") : nullptr;
  std::free(found);
  if (f == nullptr) {
    sorvan_warn("cannot open the encoding file %s; the font's own encoding is used", name.c_str());
    return 0;
  }
  std::string text;
  for (int c = std::getc(f); c != EOF; c = std::getc(f)) text.push_back(static_cast<char>(c));
  std::fclose(f);
  std::string error;
  if (!enc_parse(text, &e.names, &error)) {
    sorvan_warn("encoding file %s: %s; the font's own encoding is used", name.c_str(), error.c_str());
    e.names.clear();
    return 0;
  }
  e.names.resize(max_names, notdef);
  e.objnum = pdfnewobjnum();
  order.push_back(name);
  return e.objnum;
}

namespace {

// The dictionary objnum with the names as /Differences: from code 0 on,
// consecutive names follow each other, and each run of .notdef slots is
// written as its first code and .notdef (so the font's own names there are
// not used either).
void write_differences(integer objnum, const std::string* names, std::size_t n) {
  zpdfbegindict(objnum);
  pdf_write_cstr("/Type /Encoding /Differences [ 0 /");
  pdf_write_cstr(n > 0 ? names[0].c_str() : notdef.c_str());
  bool in_gap = n == 0 || names[0] == notdef;
  for (std::size_t c = 1; c < max_names; ++c) {
    const std::string& name = c < n ? names[c] : notdef;
    if (name == notdef) {
      if (in_gap) continue;
      pdfout(' ');
      zpdfprintint(static_cast<int64_t>(c));
      pdf_write_cstr("/.notdef");
      in_gap = true;
      continue;
    }
    if (in_gap) {
      pdfout(' ');
      zpdfprintint(static_cast<int64_t>(c));
      in_gap = false;
    }
    pdfout('/');
    pdf_write_cstr(name.c_str());
  }
  pdf_write_cstr("]\n");
  pdfenddict();
}

// The key of map entry k's built-in encoding in the table: no file name
// holds a zero byte, so it names no file's encoding.
std::string builtin_key(integer k) { return std::string(1, '\0') + std::to_string(k); }

// Map entry k's encoding (get_enc): the one its file names, read; for a
// Type 1 font file without one, the font's own encoding, read once from the
// font file and kept as a copy of its own (so the moved codes can change
// it); nullptr when there is none.
encoding* get_enc(integer k) {
  const fm_entry& m = fm_entry_at(k);
  if (!m.enc_name.empty()) return enc_object(m.enc_name) == 0 ? nullptr : &encodings[m.enc_name];
  if (m.font_file.empty() || fm_truetype(m.font_file)) return nullptr;
  const std::string key = builtin_key(k);
  const auto it = encodings.find(key);
  if (it != encodings.end()) return it->second.objnum == 0 ? nullptr : &it->second;
  encoding& e = encodings[key];  // stays without an object when the file cannot be read
  if (t1_read_enc(m.font_file) == 0) return nullptr;
  e.names.assign(t1_builtin_glyph_names.begin(), t1_builtin_glyph_names.end());
  e.objnum = pdfnewobjnum();
  order.push_back(key);
  return &e;
}

// The encoding of font f's map entry; nullptr when it has none.
encoding* encoding_of(integer f) { return pdffontmap[f] < 0 ? nullptr : get_enc(pdffontmap[f]); }

// The encoding get_enc made or read for entry k before; nullptr when none.
const encoding* known_enc(integer k) {
  const fm_entry& m = fm_entry_at(k);
  const auto it = encodings.find(m.enc_name.empty() ? builtin_key(k) : m.enc_name);
  return it == encodings.end() || it->second.objnum == 0 ? nullptr : &it->second;
}

constexpr int moved_top = 32;      // codes 0..32 are moved
constexpr int low_offset = 160;    // where a font of codes below 128 writes them
constexpr int high_first = 128;    // the lowest slot that may take a moved name

}  // namespace

bool enc_names(const std::string& name, std::array<std::string, 256>* names) {
  const auto it = encodings.find(name);
  if (it == encodings.end() || it->second.objnum == 0) return false;
  names->fill(".notdef");
  const std::vector<std::string>& v = it->second.names;
  for (std::size_t c = 0; c < v.size() && c < names->size(); ++c) (*names)[c] = v[c];
  return true;
}

integer enc_entry_object(integer k) {
  const fm_entry& m = fm_entry_at(k);
  if (!m.enc_name.empty()) return enc_object(m.enc_name);
  const encoding* e = known_enc(k);
  return e == nullptr ? 0 : e->objnum;
}

bool enc_entry_names(integer k, std::array<std::string, 256>* names) {
  const encoding* e = known_enc(k);
  if (e == nullptr) return false;
  names->fill(notdef);
  for (std::size_t c = 0; c < e->names.size() && c < names->size(); ++c) (*names)[c] = e->names[c];
  return true;
}

void enc_write_object(integer objnum, const std::array<std::string, 256>& names) {
  write_differences(objnum, names.data(), names.size());
}

void writeencodings() {
  for (const std::string& n : order) {
    const encoding& e = encodings[n];
    write_differences(e.objnum, e.names.data(), e.names.size());
  }
}

void setcharmap(integer f) {
  const integer mode = int_par(layout::intpar::pdf_move_chars);
  if (mode <= 0 || fontbc[f] > moved_top || pdffontmap[f] < 0) return;
  if (fontec[f] < high_first) {
    for (int c = fontbc[f]; c <= moved_top; ++c) pdfcharmap[f][c] = static_cast<uint8_t>(c + low_offset);
    return;
  }
  if (mode == 1) return;
  encoding* e = encoding_of(f);
  if (e == nullptr) return;
  if (e->first_font != 0) {
    for (int c = fontbc[f]; c <= moved_top; ++c) pdfcharmap[f][c] = pdfcharmap[e->first_font][c];
    return;
  }
  e->first_font = f;
  int d = static_cast<int>(max_names) - 1;
  for (int c = moved_top; c >= fontbc[f]; --c) {
    if (e->names[static_cast<std::size_t>(c)] == notdef) continue;
    while (d >= high_first && e->names[static_cast<std::size_t>(d)] != notdef) --d;
    if (d < high_first) return;  // no free slot left: the rest keep their codes
    e->names[static_cast<std::size_t>(d)] = e->names[static_cast<std::size_t>(c)];
    e->names[static_cast<std::size_t>(c)] = notdef;
    pdfcharmap[f][c] = static_cast<uint8_t>(d);
  }
}

void update_enc(integer f) {
  if (fontec[f] >= high_first || int_par(layout::intpar::pdf_move_chars) <= 0) return;
  encoding* e = encoding_of(f);
  if (e == nullptr || e->updated) return;
  for (int c = fontbc[f]; c <= moved_top; ++c)
    if (pdfcharmap[f][c] != c) e->names[pdfcharmap[f][c]] = e->names[static_cast<std::size_t>(c)];
  e->updated = true;
}

void initialize_writeenc() {
  encodings.clear();
  order.clear();
}
