// Encodings read from ".enc" files and written as /Differences.
#include "libpdf/writeenc.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "libpdf/utils.h"
#include "vykpath/vykpath.h"

namespace {

constexpr std::size_t max_names = 256;

struct encoding {
  integer objnum = 0;
  std::vector<std::string> names;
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
  e.objnum = pdfnewobjnum();
  order.push_back(name);
  return e.objnum;
}

namespace {

// The dictionary objnum with the names as /Differences: each run of names
// starts with its code, after a .notdef gap.
void write_differences(integer objnum, const std::string* names, std::size_t n) {
  zpdfbegindict(objnum);
  pdf_write_cstr("/Type /Encoding /Differences [");
  bool in_run = false;
  for (std::size_t c = 0; c < n; ++c) {
    if (names[c] == ".notdef") {
      in_run = false;
      continue;
    }
    if (!in_run) {
      pdfout(' ');
      zpdfprintint(static_cast<int64_t>(c));
      in_run = true;
    }
    pdfout('/');
    pdf_write_cstr(names[c].c_str());
  }
  pdf_write_cstr("]\n");
  pdfenddict();
}

}  // namespace

bool enc_names(const std::string& name, std::array<std::string, 256>* names) {
  const auto it = encodings.find(name);
  if (it == encodings.end() || it->second.objnum == 0) return false;
  names->fill(".notdef");
  const std::vector<std::string>& v = it->second.names;
  for (std::size_t c = 0; c < v.size() && c < names->size(); ++c) (*names)[c] = v[c];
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

void initialize_writeenc() {
  encodings.clear();
  order.clear();
}
