// poolgen: turns the table of texts and the vocabulary into everything the
// engine needs of them at build time.
//
// Inputs: the table of texts (a folder of "key<TAB>text" section files, read
// in the order their MANIFEST names them; an entry followed by lines that
// start with a TAB is a help block) and the vocabulary table (primitive names, command
// codes, modifiers, availability; keywords). Outputs, into --out:
//   halvune.pool, sorvan.pool   the string-pool files (same strings, own check line)
//   pool_strings.h              string numbers as constants txt::key
//   primitive_rows.inc          the rows that registration walks
//   build_check.h               the two build check values
// and the reference list of primitives (--docs).
//
// It fails (exit 1, a message naming the line) on a text longer than 99
// bytes, a duplicate key, string 263 not being empty, a help block of more
// lines than the error routine holds, a text file the manifest does not
// name or a name without a file, and a pool that does not fit the default
// pool size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define VYK_EXTENDED 1
#include "engine/core/layout.h"
#include "engine/core/text/help_block.h"

namespace fs = std::filesystem;

namespace {

struct Line {
  std::string text;
  std::string where;
};

struct Text {
  std::string key;
  std::string text;
  std::string where;          // file:line, for messages
  std::vector<Line> lines;    // a help block's lines after the first
};

struct Prim {
  std::string name;
  int code = 0;
  long mod = 0;        // halvune's modifier as the vocabulary gives it
  std::string avail;   // base, extended, substitution
};

[[noreturn]] void fail(const std::string& msg) {
  std::cerr << "poolgen: " << msg << "\n";
  std::exit(1);
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

bool valid_key(const std::string& k) {
  if (k.empty()) return false;
  for (char c : k)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

std::string strip_cr(std::string s) {
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// The manifest: the text files' names in the order of their strings, one a
// line; blank lines and lines starting with '#' are comments. Every .tsv
// file of the folder must be named, and every name must be a file.
std::vector<fs::path> read_manifest(const fs::path& dir) {
  const fs::path manifest = dir / "MANIFEST";
  std::ifstream in(manifest, std::ios::binary);
  if (!in)
    fail("cannot read " + manifest.string() + ": it names the text files in the order of their strings");
  std::vector<fs::path> files;
  std::set<std::string> named;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    line = strip_cr(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "MANIFEST:" + std::to_string(n);
    if (line.find('/') != std::string::npos || fs::path(line).extension() != ".tsv")
      fail(where + ": '" + line + "' is not the name of a .tsv file in " + dir.string());
    if (!named.insert(line).second) fail(where + ": " + line + " is named twice");
    if (!fs::is_regular_file(dir / line))
      fail(where + ": names " + line + ", which is not in " + dir.string() +
           " (remove the line, or add the file)");
    files.push_back(dir / line);
  }
  std::vector<std::string> missing;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".tsv" && !named.count(e.path().filename().string()))
      missing.push_back(e.path().filename().string());
  std::sort(missing.begin(), missing.end());
  for (const auto& m : missing)
    std::cerr << "poolgen: " << (dir / m).string() << " is not in " << manifest.string()
              << ": add its name there (the order of the names is the order of the strings)\n";
  if (!missing.empty()) std::exit(1);
  if (files.empty()) fail(manifest.string() + " names no text file");
  return files;
}

// A text file: "key<TAB>text" lines. A line that starts with a TAB continues
// the entry above it: the entry becomes a help block, its own text the first
// line shown and each continuation the next.
std::vector<Text> read_texts(const fs::path& dir) {
  std::vector<Text> out;
  for (const auto& f : read_manifest(dir)) {
    std::ifstream in(f, std::ios::binary);
    std::string line;
    int n = 0;
    bool may_continue = false;  // the line before was an entry or its continuation
    while (std::getline(in, line)) {
      ++n;
      line = strip_cr(line);
      const std::string where = f.filename().string() + ":" + std::to_string(n);
      if (line.empty() || line[0] == '#') {
        may_continue = false;
        continue;
      }
      const auto tab = line.find('\t');
      if (tab == 0) {
        if (!may_continue)
          fail(where + ": a line starting with a TAB continues the help block of the entry right above it");
        Text& block = out.back();
        if (1 + block.lines.size() == static_cast<size_t>(max_help_lines))
          fail(where + ": a help block has at most " + std::to_string(max_help_lines) + " lines");
        block.lines.push_back({line.substr(1), where});
        continue;
      }
      if (tab == std::string::npos) fail(where + ": a text line is key<TAB>text");
      Text t{line.substr(0, tab), line.substr(tab + 1), where, {}};
      if (!valid_key(t.key)) fail(where + ": key '" + t.key + "' is not lower-case letters, digits and _");
      out.push_back(t);
      may_continue = true;
    }
  }
  return out;
}

long parse_long(const std::string& s, const std::string& where) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end) fail(where + ": '" + s + "' is not a number");
  return v;
}

void read_vocabulary(const fs::path& file, std::vector<Prim>& prims, std::vector<std::string>& keywords) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    line = strip_cr(line);
    if (line.empty()) continue;
    const auto cols = split_tabs(line);
    const std::string where = file.filename().string() + ":" + std::to_string(n);
    if (cols.size() < 4) fail(where + ": expected name, code, modifier, availability");
    if (cols[1] == "keyword") {
      keywords.push_back(cols[0]);
      continue;
    }
    Prim p{cols[0], static_cast<int>(parse_long(cols[1], where)), parse_long(cols[2], where), cols[3]};
    if (p.avail != "base" && p.avail != "extended" && p.avail != "substitution")
      fail(where + ": availability must be base, extended or substitution");
    prims.push_back(p);
  }
}

// A C++ identifier for a primitive or keyword name (names are letters, but
// the direction commands carry capitals).
std::string ident_of(const std::string& name) {
  std::string s;
  for (char c : name) s += std::isupper(static_cast<unsigned char>(c)) ? std::string("_") + char(std::tolower(c)) : std::string(1, c);
  return s;
}

// The regions whose locations are modifiers, as halvune numbers them; the
// emitted expression names the region so that sorvan gets its own location.
struct Region {
  const char* expr;
  int32_t base;
  int32_t size;
};

std::string location_expr(long loc, const std::string& where) {
  using namespace layout;
  const Region regions[] = {
      {"layout::glue_base", glue_base, glue_pars},
      {"layout::par_shape_loc", par_shape_loc, 1},
      {"layout::penalty_arrays_base", penalty_arrays_base, penalty_arrays},
      {"layout::math_font_base", math_font_base, math_font_entries},
      {"layout::cat_code_base", cat_code_base, 256},
      {"layout::lc_code_base", lc_code_base, 256},
      {"layout::uc_code_base", uc_code_base, 256},
      {"layout::sf_code_base", sf_code_base, 256},
      {"layout::ef_code_base", ef_code_base, 256},
      {"layout::lp_code_base", lp_code_base, 256},
      {"layout::rp_code_base", rp_code_base, 256},
      {"layout::math_code_base", math_code_base, 256},
      {"layout::int_base", int_base, int_pars},
      {"layout::del_code_base", del_code_base, 256},
      {"layout::dimen_base", dimen_base, dimen_pars},
  };
  if (loc >= toks_par_base && loc < toks_par_base + tok_pars)
    return "layout::toks_par_loc(" + std::to_string(loc - toks_par_base) + ")";
  for (const auto& r : regions)
    if (loc >= r.base && loc < r.base + r.size)
      return std::string(r.expr) + (loc == r.base ? "" : " + " + std::to_string(loc - r.base));
  fail(where + ": modifier " + std::to_string(loc) + " is no known table location");
}

std::string modifier_expr(const Prim& p) {
  switch (p.code) {
    case 57: case 72: case 73: case 74: case 75: case 76: case 84: case 85: case 86:
      return location_expr(p.mod, "primitive " + p.name);
    case 70:
      return "layout::last_item_mod(" + std::to_string(p.mod) + ")";
    case 108:
      return "layout::convert_mod(" + std::to_string(p.mod) + ")";
    default:
      return std::to_string(p.mod);
  }
}

uint32_t fnv1a(const std::string& s, uint32_t h = 2166136261u) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Nine digits, never starting with 0, fixed by the pool's content.
long check_value(const std::string& pool_body, const std::string& program) {
  const uint32_t h = fnv1a(program + "\n", fnv1a(pool_body));
  return 100000000L + static_cast<long>(h % 900000000u);
}

void write_file(const fs::path& p, const std::string& content, bool only_if_changed = false) {
  if (only_if_changed) {
    std::ifstream old(p, std::ios::binary);
    if (old) {
      std::stringstream ss;
      ss << old.rdbuf();
      if (ss.str() == content) return;
    }
  }
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  if (!out) fail("cannot write " + p.string());
  out << content;
}

std::string md_escape(const std::string& s) {
  std::string o;
  for (char c : s) o += (c == '|') ? std::string("\\|") : std::string(1, c);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path texts_dir, vocab, out_dir, docs, descriptions;
  long pool_size = 0, string_vacancies = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--texts") texts_dir = v;
    else if (a == "--vocabulary") vocab = v;
    else if (a == "--out") out_dir = v;
    else if (a == "--docs") docs = v;
    else if (a == "--descriptions") descriptions = v;
    else if (a == "--pool-size") pool_size = parse_long(v, "--pool-size");
    else if (a == "--string-vacancies") string_vacancies = parse_long(v, "--string-vacancies");
    else fail("unknown argument " + a);
  }
  if (texts_dir.empty() || vocab.empty() || out_dir.empty())
    fail("usage: poolgen --texts DIR --vocabulary FILE --out DIR [--docs FILE] [--pool-size N --string-vacancies N]");

  std::vector<Text> texts = read_texts(texts_dir);
  std::vector<Prim> prims;
  std::vector<std::string> keywords;
  read_vocabulary(vocab, prims, keywords);

  // Primitive names and keywords of two or more letters are pool strings too.
  for (const auto& p : prims)
    if (p.name.size() >= 2) texts.push_back({"prim_" + ident_of(p.name), p.name, "vocabulary " + p.name, {}});
  for (const auto& k : keywords)
    if (k.size() >= 2) texts.push_back({"kw_" + ident_of(k), k, "vocabulary keyword " + k, {}});

  std::set<std::string> seen;
  std::string body;   // the string lines of the pool file
  long pool_chars = 256;
  long next = 256;    // the next string's number
  std::vector<long> number(texts.size());
  auto add_string = [&](const std::string& text, const std::string& where) {
    if (text.size() > 99) fail(where + ": text longer than 99 bytes (" + std::to_string(text.size()) + ")");
    if (next == 263 && !text.empty()) fail(where + ": string 263 must be the empty string");
    char len[3];
    std::snprintf(len, sizeof len, "%02zu", text.size());
    body += len + text + "\n";
    pool_chars += static_cast<long>(text.size());
    ++next;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    if (!seen.insert(t.key).second) fail(t.where + ": duplicate key " + t.key);
    number[i] = next;
    add_string(t.text, t.where);
    for (const Line& l : t.lines) add_string(l.text, l.where);
  }
  if (next <= 263) fail("the table must reach string 263 (the empty string)");
  if (pool_size > 0 && pool_chars + string_vacancies > pool_size)
    fail("the pool (" + std::to_string(pool_chars) + " characters + " + std::to_string(string_vacancies) +
         " vacancies) does not fit the default pool size " + std::to_string(pool_size));

  const long check_h = check_value(body, "halvune");
  long check_s = check_value(body, "sorvan");
  if (check_s == check_h) check_s = check_s == 999999999 ? 100000000 : check_s + 1;
  write_file(out_dir / "halvune.pool", body + "*" + std::to_string(check_h) + "\n", true);
  write_file(out_dir / "sorvan.pool", body + "*" + std::to_string(check_s) + "\n", true);

  std::ostringstream hdr;
  hdr << "// Generated by tools/poolgen from the table of texts and the vocabulary. Do not edit.\n"
      << "// A one-line text is its string number; a help block is its first line's number and\n"
      << "// its count of lines (help_block.h).\n"
      << "#pragma once\n#include <cstdint>\n\n"
      << "#include \"engine/core/text/help_block.h\"\n\nnamespace txt {\n";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].lines.empty())
      hdr << "constexpr int32_t " << texts[i].key << " = " << number[i] << ";\n";
    else
      hdr << "constexpr help_block " << texts[i].key << "{" << number[i] << ", " << 1 + texts[i].lines.size()
          << "};\n";
  }
  hdr << "constexpr int32_t first_unused = " << next << ";\n";
  hdr << "constexpr int32_t pool_characters = " << pool_chars << ";\n";
  hdr << "}  // namespace txt\n";
  write_file(out_dir / "pool_strings.h", hdr.str(), true);

  std::ostringstream chk;
  chk << "// Generated by tools/poolgen. Do not edit.\n#pragma once\n\n"
      << "constexpr int32_t halvune_check_value = " << check_h << ";\n"
      << "constexpr int32_t sorvan_check_value = " << check_s << ";\n";
  write_file(out_dir / "build_check.h", chk.str(), true);

  std::ostringstream rows;
  rows << "// Generated by tools/poolgen from the vocabulary. Do not edit.\n"
       << "// { name (string number, or the character code of a one-letter name), command code,\n"
       << "//   modifier, availability }\n";
  for (const auto& p : prims) {
    const std::string name = p.name.size() >= 2 ? "txt::prim_" + ident_of(p.name)
                                                : std::to_string(static_cast<unsigned char>(p.name[0]));
    const char* avail = p.avail == "base" ? "prim_avail::base"
                        : p.avail == "extended" ? "prim_avail::extended" : "prim_avail::substitution";
    rows << "{" << name << ", " << p.code << ", " << modifier_expr(p) << ", " << avail << "},\n";
  }
  write_file(out_dir / "primitive_rows.inc", rows.str(), true);

  if (!docs.empty()) {
    // Our own wording of what each primitive does: name<TAB>description.
    std::map<std::string, std::string> said;
    if (!descriptions.empty()) {
      std::ifstream in(descriptions, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        line = strip_cr(line);
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        said[line.substr(0, tab)] = line.substr(tab + 1);
      }
    }
    std::ostringstream md;
    md << "# Primitives\n\n"
       << "Generated by tools/poolgen from the vocabulary table; do not edit. "
       << "Each primitive is listed with its command code and modifier (as halvune numbers them) "
       << "and where it exists: in both programs, only in halvune's extended mode, "
       << "or only in runs with character substitution.\n\n"
       << "| name | code | modifier | where | what it does |\n|---|---|---|---|---|\n";
    for (const auto& p : prims) {
      const std::string where = p.avail == "base" ? "both" : p.avail == "extended" ? "halvune, extended mode" : "substitution runs";
      const std::string shown = p.name == " " ? "\\ (backslash-blank)" : "\\" + p.name;
      md << "| `" << md_escape(shown) << "` | " << p.code << " | " << p.mod << " | " << where << " | "
         << md_escape(said.count(p.name) ? said[p.name] : "") << " |\n";
    }
    md << "\n## Keywords\n\n";
    for (const auto& k : keywords) md << "`" << k << "` ";
    md << "\n";
    write_file(docs, md.str(), true);
  }
  return 0;
}
