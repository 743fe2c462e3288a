// Font map files: the line grammar, the checks and the lookup by metric name.
#include "libpdf/mapfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/config.h"
#include "libpdf/utils.h"
#include "vykpath/vykpath.h"

namespace {

// Turns font map lines into entries and finds the one for a font number. On the first lookup of a
// font, fmlookup has readmapfiles load the listed files, searches by_name for the font's name and
// keeps the answer in pdffontmap. A line goes through fm_parse_line, then fm_add_entry, which
// appends to entries and records the position in by_name. The two must grow together, and entries
// must not be reordered, since its positions are handed out as indices.
std::vector<fm_entry> entries;
std::unordered_map<std::string, integer> by_name;
bool files_read = false;

constexpr integer slant_limit = 1000;   // |slant| at most one (thousandths)
constexpr integer extend_limit = 2000;  // extend above 0 and at most two

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next blank-separated word from s at *i ("" at the end).
std::string next_word(const std::string& s, std::size_t* i) {
  while (*i < s.size() && is_blank(s[*i])) ++*i;
  const std::size_t b = *i;
  while (*i < s.size() && !is_blank(s[*i])) ++*i;
  // At the end of s, b equals s.size(), for which substr gives an empty string; callers take that
  // as the end.
  return s.substr(b, *i - b);
}

bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The instructions of a quoted field: "number SlantFont", "number ExtendFont".
bool read_instructions(const std::string& q, fm_entry* e, std::string* error) {
  std::size_t i = 0;
  std::string number;
  for (std::string w = next_word(q, &i); !w.empty(); w = next_word(q, &i)) {
    if (w == "SlantFont" || w == "ExtendFont") {
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      // The empty test is needed because strtod on "" also stops at a zero byte; "0.5x" fails the
      // second test.
      if (number.empty() || *end != '\0') {
        *error = "no number before " + w;
        return false;
      }
      // The cast truncates toward zero, so a half is added away from zero first: 0.167 gives
      // 167.5, then 167.
      const integer t = static_cast<integer>(v * 1000 + (v < 0 ? -0.5 : 0.5));
      if (w == "SlantFont") {
        if (t < -slant_limit || t > slant_limit) {
          *error = "the slant is out of range (-1 to 1)";
          return false;
        }
        e->slant = t;
      } else {
        if (t <= 0 || t > extend_limit) {
          *error = "the extension is out of range (above 0, at most 2)";
          return false;
        }
        e->extend = t;
      }
      number.clear();
    } else {
      // A word is checked as a number only when an instruction follows it, so unknown words such
      // as "ReEncodeFont" pass without an error.
      number = w;
    }
  }
  return true;
}

// The descriptor's flags, a decimal number.
bool read_flags(const std::string& w, fm_entry* e, std::string* error) {
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 10);
  if (*end != '\0' || v < 0 || v > 0x7FFFFFFF) {
    *error = "bad flags " + w;
    return false;
  }
  e->flags = static_cast<integer>(v);
  return true;
}

}  // namespace

bool fm_parse_line(const std::string& line, fm_entry* e, std::string* error) {
  // An empty error is how the caller tells a comment or blank line from a refused one, so no old
  // text may remain. The entry is reset too, because read_one_map reuses one for all lines of a
  // file.
  error->clear();
  *e = fm_entry{};
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || std::strchr("%#;*", line[i]) != nullptr) return false;
  e->tfm_name = next_word(line, &i);
  bool flags_seen = false;
  while (true) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    const char c = line[i];
    if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "a quoted field is not closed";
        return false;
      }
      if (!read_instructions(line.substr(i + 1, close - i - 1), e, error)) return false;
      i = close + 1;
    } else if (c == '<') {
      ++i;
      bool whole = false, enc = false;
      if (i < line.size() && line[i] == '<') {
        whole = true;
        ++i;
      } else if (i < line.size() && line[i] == '[') {
        enc = true;
        ++i;
      }
      std::string name = next_word(line, &i);
      if (name.empty()) {
        *error = "a file name is missing after <";
        return false;
      }
      // "<<" is ruled out first, so "<<a.enc" counts as a font file, while "<a.enc" and "<[a" name
      // encodings.
      if (!whole && (enc || ends_with(name, ".enc"))) {
        if (!e->enc_name.empty()) {
          *error = "the line names two encodings";
          return false;
        }
        e->enc_name = name;
      } else {
        if (!e->font_file.empty()) {
          *error = "the line names two font files";
          return false;
        }
        e->font_file = name;
        e->whole = whole;
        e->subset = !whole;
      }
    } else if (c >= '0' && c <= '9' && !flags_seen && e->ps_name.empty()) {
      // Flags may stand before or after the PostScript name: "cmr10 4 CMR10" and "cmr10 CMR10 4"
      // give the same entry. This branch takes the first order, the one below the second.
      if (!read_flags(next_word(line, &i), e, error)) return false;
      flags_seen = true;
    } else {
      const std::string w = next_word(line, &i);
      if (!e->ps_name.empty()) {
        if (flags_seen || !(w[0] >= '0' && w[0] <= '9')) {
          *error = "unexpected field " + w;
          return false;
        }
        if (!read_flags(w, e, error)) return false;
        flags_seen = true;
      } else {
        e->ps_name = w;
      }
    }
  }
  // A metric name alone, or with just an encoding, gives nothing to set the text in.
  if (e->ps_name.empty() && e->font_file.empty()) {
    *error = "the line names neither a PostScript font nor a font file";
    return false;
  }
  if ((e->slant != 0 || e->extend != 0) && e->font_file.empty() && fm_standard_font(e->ps_name)) {
    *error = "a standard font cannot be slanted or extended without its font file";
    return false;
  }
  return true;
}

// The index is the size before push_back, so the order of these two steps matters. A known name
// leaves both containers unchanged.
bool fm_add_entry(const fm_entry& e) {
  if (by_name.count(e.tfm_name) != 0) return false;
  by_name.emplace(e.tfm_name, static_cast<integer>(entries.size()));
  entries.push_back(e);
  return true;
}

namespace {

void read_one_map(const std::string& name) {
  char* found = vykp_find_file(name.c_str(), vykp_ps_header_format, true);
  FILE* f = found ? std::fopen(found, "rb") : nullptr;
  // A missing map file costs only a warning; readmapfiles goes on with the next name.
  if (f == nullptr) {
    sorvan_warn("cannot open the font map file %s", name.c_str());
    std::free(found);
    return;
  }
  std::string line;
  integer lineno = 0;
  fm_entry e;
  std::string error;
  // The end of the file also ends a line, so a last line without a line feed is still parsed.
  // After a final line feed this parses one empty line, which is dropped silently.
  for (int c = std::getc(f);; c = std::getc(f)) {
    if (c != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    ++lineno;
    if (fm_parse_line(line, &e, &error)) {
      if (!fm_add_entry(e))
        sorvan_warn("%s line %d: the metric name %s is mapped already; the first entry is kept",
                    found, lineno, e.tfm_name.c_str());
    } else if (!error.empty()) {
      sorvan_warn("%s line %d: %s; the line is ignored", found, lineno, error.c_str());
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(f);
  std::free(found);
}

}  // namespace

void readmapfiles() {
  if (files_read) return;
  // Set before the null test, so even a missing list counts as read: the configuration must be
  // loaded before the first lookup.
  files_read = true;
  if (mapfiles == nullptr) return;
  const char* p = mapfiles;
  while (*p != '\0') {
    const char* nl = std::strchr(p, '\n');
    const std::size_t n = nl ? static_cast<std::size_t>(nl - p) : std::strlen(p);
    if (n > 0) read_one_map(std::string(p, n));
    // Steps over the name and its line feed: for "a.map\nb.map\n", n is 5 and p moves by 6.
    p += n + (nl ? 1 : 0);
  }
}

std::string fm_expanded_file_name(const std::string& name, integer x) {
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot == std::string::npos ? name.size() : dot;
  std::string s = name.substr(0, cut);
  // Only the plus sign is added by hand, as to_string writes the minus itself: "cmr10.pfb" becomes
  // "cmr10+20.pfb" or "cmr10-20.pfb". Without a dot the number goes at the end.
  if (x != 0) s += (x > 0 ? "+" : "") + std::to_string(x);
  return s + name.substr(cut);
}

bool fm_truetype(const std::string& file) {
  // Without this test the unsigned subtraction below would wrap for short names.
  if (file.size() < 4) return false;
  std::string t = file.substr(file.size() - 4);
  for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return t == ".ttf" || t == ".otf";
}

namespace {

// The entry of expanded instance f (named name) made from its base font's
// entry, or -2 when the base has none that names a Type 1 font file.
integer expanded_entry(integer f, const std::string& name) {
  std::size_t cut = name.size();
  while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
  // For "cmr10+20" the loop leaves cut at 6, just after the sign, and the base name is the first 5
  // characters. A name without digits, sign or base is fatal.
  if (cut == name.size() || cut < 2 || (name[cut - 1] != '+' && name[cut - 1] != '-'))
    sorvan_fail("invalid name of expanded font (%s)", name.c_str());
  const auto base = by_name.find(name.substr(0, cut - 1));
  if (base == by_name.end()) return -2;
  const fm_entry b = entries[static_cast<std::size_t>(base->second)];
  if (b.font_file.empty() || fm_truetype(b.font_file)) return -2;
  const std::string file = fm_expanded_file_name(b.font_file, zgetexpandfactor(f));
  // Instances that need the same expanded file share one entry. The second name is then not put in
  // by_name; only pdffontmap remembers the match.
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (entries[k].exp_name == file) return static_cast<integer>(k);
  fm_entry e = b;
  e.tfm_name = name;
  e.exp_name = file;
  // This cannot meet a duplicate: fmlookup comes here only after by_name missed this very name.
  fm_add_entry(e);
  return by_name[name];
}

}  // namespace

integer fmlookup(integer f) {
  // -1 means not looked up yet. A failure is kept as -2, so it is not searched for again.
  if (pdffontmap[f] != -1) return pdffontmap[f];
  readmapfiles();
  const std::string name(reinterpret_cast<const char*>(strpool + strstart[fontname[f]]),
                         static_cast<std::size_t>(length(fontname[f])));
  const auto it = by_name.find(name);
  if (it != by_name.end())
    pdffontmap[f] = it->second;
  else
    pdffontmap[f] = pdfexpandratio[f] != 0 ? expanded_entry(f, name) : -2;
  return pdffontmap[f];
}

// k must be a real index, not the -2 of a failed lookup. The reference holds only until entries
// grows, which a later fmlookup may cause.
const fm_entry& fm_entry_at(integer k) { return entries[static_cast<std::size_t>(k)]; }

bool fm_standard_font(const std::string& ps) {
  static const char* const names[] = {
      "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
      "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
      "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
      "Symbol",      "ZapfDingbats"};
  for (const char* n : names)
    if (ps == n) return true;
  return false;
}

void initialize_mapfile() {
  entries.clear();
  by_name.clear();
  files_read = false;
}
