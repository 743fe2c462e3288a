// Reading a font description: one statement a line; a line whose first
// non-blank character is `#` is a comment.
// The syntax is in tools/README.md. Every value is in thousandths of the
// design size, except the design size (points) and the check sum.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/vykfont/desc.h"

namespace vykfont {

namespace {

// Turns a description into a font_spec with one parser that runs over the file line by line. Each
// line is split into words and dispatched on the first of them; the handlers write straight into
// the parser's font, and an include re-enters the file reader on the same parser, so its
// statements add to the same font. The first mistake leaves a message and returns false, which
// passes up through the callers and ends the reading. The rule that spans several statements is
// tested after the last line, and the caller's font is written only if that passes too.
const std::map<std::string, int> param_names = {
    {"slant", 1}, {"space", 2}, {"stretch", 3}, {"shrink", 4}, {"xheight", 5}, {"quad", 6}, {"extraspace", 7},
};
const std::vector<std::string> patch_sections = {"word",   "header",  "char", "width", "height", "depth",
                                                 "italic", "ligkern", "kern", "exten", "param"};

// State shared by the whole read, includes too: font grows from statement to statement, while
// where and line follow the file being read and supply the position in messages.
struct parser {
  font_spec font;
  std::string error;
  std::string where;  // the file being read
  int line = 0;
  int depth = 0;      // includes being read

  bool fail(const std::string& what) {
    error = where + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool file(const std::string& path);

  // A character: one printable character stands for itself; a token of
  // two or more digits, or 0x and hex digits, is a code.
  bool code(const std::string& t, int& c) {
    // The one-character case comes first, so `7` is the character with code 55, while `07` or `65`
    // goes on to be read as a number.
    if (t.size() == 1 && t[0] > ' ' && t[0] < 127) {
      c = static_cast<unsigned char>(t[0]);
      return true;
    }
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 0);
    // Base 0 takes decimal, 0x hex and leading-zero octal, so `010` is 8. The test of *end refuses
    // trailing letters, and a number too big for long is clamped by strtol and then fails the
    // range.
    if (t.empty() || *end != '\0' || v < 0 || v > 255) return fail("`" + t + "' is not a character (one character, or a code 0..255)");
    c = static_cast<int>(v);
    return true;
  }
  bool number(const std::string& t, double& v) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0') return fail("`" + t + "' is not a number");
    return true;
  }
  bool integer(const std::string& t, long lo, long hi, int& v) {
    char* end = nullptr;
    const long x = std::strtol(t.c_str(), &end, 0);
    if (t.empty() || *end != '\0' || x < lo || x > hi)
      return fail("`" + t + "' is not a whole number in " + std::to_string(lo) + ".." + std::to_string(hi));
    v = static_cast<int>(x);
    return true;
  }
  // A value in thousandths; the format holds less than 16 design sizes.
  bool value(const std::string& t, fixword& f) {
    double v;
    if (!number(t, v)) return false;
    // The bound is tested before conversion: 16000 thousandths would be 16 * 2^20 as a fix-word.
    if (v <= -16000 || v >= 16000) return fail("`" + t + "' is 16 design sizes or more");
    f = fix_of_thousandths(v);
    return true;
  }
  char_spec& char_at(int c) {
    // A character comes into being at its first mention, even as the left side of a lig or kern.
    // Later statements for it add to the same entry instead of starting afresh.
    if (!font.chars[c]) font.chars[c] = char_spec{};
    return *font.chars[c];
  }

  bool statement(std::vector<std::string>& w);
  bool char_statement(const std::vector<std::string>& w);
  bool ligkern_statement(const std::vector<std::string>& w);
  bool edit_statement(const std::vector<std::string>& w);
  bool finish();
};

bool parser::char_statement(const std::vector<std::string>& w) {
  int c = 0;
  // code() has already left its own message for a bad character, so an empty error here means that
  // the word was missing.
  if (w.size() < 2 || !code(w[1], c)) return error.empty() ? fail("char needs a character") : false;
  char_spec& ch = char_at(c);
  // Fields are key and value pairs, so `char A width 1 next B` is visited at k = 2 and k = 4. A
  // field given twice keeps the last value.
  for (size_t k = 2; k < w.size(); k += 2) {
    const std::string& key = w[k];
    if (k + 1 >= w.size()) return fail("`" + key + "' needs a value");
    const std::string& v = w[k + 1];
    if (key == "width") { if (!value(v, ch.width)) return false; }
    else if (key == "height") { if (!value(v, ch.height)) return false; }
    else if (key == "depth") { if (!value(v, ch.depth)) return false; }
    else if (key == "italic") { if (!value(v, ch.italic)) return false; }
    else if (key == "next") { if (!code(v, ch.next_larger)) return false; }
    else if (key == "ext") {
      // The four pieces are at k + 1 to k + 4, so the last index is tested before any of them is
      // read.
      if (k + 4 >= w.size()) return fail("ext needs four pieces: top middle bottom repeated (none = no piece)");
      recipe r;
      // `none` leaves a piece at the 0 it has in a new recipe. The repeated piece has no such way
      // out and must be a character.
      for (int* piece : {&r.top, &r.mid, &r.bot})
        if (w[++k] != "none" && !code(w[k], *piece)) return false;
      if (!code(w[++k], r.rep)) return false;
      ch.ext = r;
      // With the key at 2, k is now 6; stepping back to 5 lets the loop's += 2 land on 7, the next
      // key.
      --k;  // the loop steps over the last piece
    } else {
      return fail("unknown character field `" + key + "' (width, height, depth, italic, next, ext)");
    }
  }
  return true;
}

// lig LEFT NEXT [OP] RESULT  /  kern LEFT NEXT AMOUNT; LEFT may be "boundary".
bool parser::ligkern_statement(const std::vector<std::string>& w) {
  const bool kern = w[0] == "kern";
  if (w.size() < 4 || w.size() > (kern ? 4u : 5u))
    return fail(kern ? "kern needs LEFT NEXT AMOUNT" : "lig needs LEFT NEXT [OPERATION] RESULT");
  // Operation byte 0 stands when a lig statement leaves the operation out.
  instruction in{0, kern, 0, 0, 0};
  // -1 is no character code, so it marks the left boundary until the instruction is stored.
  int left = -1;
  if (w[1] != "boundary" && !code(w[1], left)) return false;
  if (!code(w[2], in.next)) return false;
  if (kern) {
    if (!value(w[3], in.amount)) return false;
  } else {
    if (w.size() == 5) {
      bool found = false;
      for (const lig_op& op : lig_ops)
        if (w[3] == op.name) in.op = op.code, found = true;
      if (!found) return fail("unknown ligature operation `" + w[3] + "' (=: =:| |=: |=:| =:|> |=:> |=:|> |=:|>>)");
    }
    // The result is the last word whether or not an operation precedes it.
    if (!code(w.back(), in.result)) return false;
  }
  // Instructions are appended, so a program keeps the order of its statements.
  if (left < 0)
    font.boundary_program.push_back(in);
  else
    char_at(left).program.push_back(in);
  return true;
}

// Deliberate damage: count NAME VALUE, patch SECTION INDEX BYTE VALUE, truncate N, extra N.
bool parser::edit_statement(const std::vector<std::string>& w) {
  if (w[0] == "count") {
    int v;
    if (w.size() != 3) return fail("count needs NAME VALUE");
    bool known = false;
    for (const char* n : count_names) known = known || w[1] == n;
    if (!known) return fail("unknown count `" + w[1] + "'");
    if (!integer(w[2], 0, 65535, v)) return false;
    // Nothing is changed here: the edit is only recorded, and a repeated count is kept as a
    // further entry.
    font.counts.push_back({w[1], v});
    return true;
  }
  if (w[0] == "patch") {
    if (w.size() != 5) return fail("patch needs SECTION INDEX BYTE VALUE");
    patch p;
    p.section = w[1];
    bool known = false;
    for (const std::string& s : patch_sections) known = known || s == p.section;
    if (!known) return fail("unknown section `" + p.section + "'");
    // In the char section the index is a character, so `A` and `65` both mean index 65; the other
    // sections take a plain number.
    if (p.section == "char") {
      if (!code(w[2], p.index)) return false;
    } else if (!integer(w[2], 0, 32767, p.index)) {
      return false;
    }
    if (!integer(w[3], 0, 3, p.byte) || !integer(w[4], 0, 255, p.value)) return false;
    font.patches.push_back(p);
    return true;
  }
  int n;
  if (w.size() != 2 || !integer(w[1], 0, 1 << 20, n)) return error.empty() ? fail(w[0] + " needs a byte count") : false;
  (w[0] == "truncate" ? font.truncate : font.extra) = n;
  return true;
}

bool parser::statement(std::vector<std::string>& w) {
  const std::string& key = w[0];
  if (key == "include") {
    if (w.size() != 2) return fail("include needs a file name");
    // The first file is read at depth 0, so eight includes may be open at once. This also ends a
    // file that includes itself.
    if (depth >= 8) return fail("includes nested too deeply");
    const size_t slash = where.rfind('/');
    // A relative name is looked up beside the including file: `b.desc` named in `fonts/a.desc`
    // becomes `fonts/b.desc`.
    const std::string path = w[1][0] == '/' || slash == std::string::npos ? w[1] : where.substr(0, slash + 1) + w[1];
    // file() overwrites where and line, so both are kept here; without this, later messages would
    // name the included file.
    const std::string saved_where = where;
    const int saved_line = line;
    ++depth;
    const bool ok = file(path);
    --depth;
    where = saved_where;
    line = saved_line;
    return ok;
  }
  if (key == "char") return char_statement(w);
  if (key == "lig" || key == "kern") return ligkern_statement(w);
  if (key == "count" || key == "patch" || key == "truncate" || key == "extra") return edit_statement(w);
  // param is let through with three words; the other statements left at this point take exactly
  // one value.
  if (w.size() != 2 && !(key == "param" && w.size() == 3)) return fail("`" + key + "' takes one value");
  if (key == "designsize") {
    double v;
    if (!number(w[1], v)) return false;
    // 2048 points would be 2^31 as a fix-word, one more than a signed 32-bit number holds.
    if (v < 1 || v >= 2048) return fail("the design size must be at least 1pt and below 2048pt");
    font.design_size = static_cast<fixword>(v * fix_one + 0.5);
    return true;
  }
  if (key == "checksum") {
    char* end = nullptr;
    const unsigned long v = std::strtoul(w[1].c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFul) return fail("a check sum is a 32-bit number");
    font.checksum = static_cast<uint32_t>(v);
    return true;
  }
  if (key == "headerwords") return integer(w[1], 0, 100, font.header_words);
  if (key == "boundarychar") return code(w[1], font.boundary_char);
  if (key == "param") {
    if (w.size() != 3) return fail("param needs NAME-OR-NUMBER VALUE");
    int k;
    auto named = param_names.find(w[1]);
    if (named != param_names.end()) k = named->second;
    else if (!integer(w[1], 1, 255, k)) return false;
    fixword v;
    if (!value(w[2], v)) return false;
    // Skipped parameters become 0: `param quad 1000` as the first one makes six entries, the first
    // five 0. The size test keeps a lower number from cutting the list.
    if (font.params.size() < static_cast<size_t>(k)) font.params.resize(static_cast<size_t>(k), 0);
    font.params[static_cast<size_t>(k) - 1] = v;
    return true;
  }
  return fail("unknown statement `" + key + "'");
}

// Each character has at most one of a program, a chain or a recipe.
bool parser::finish() {
  // This waits for the end of reading because a character's statements may be spread over lines
  // and files. For the same reason the message names the character and not a line.
  for (int c = 0; c < 256; ++c) {
    if (!font.chars[c]) continue;
    const char_spec& ch = *font.chars[c];
    // Each test counts as 0 or 1, so a character with both `next` and a lig statement gives 2.
    const int kinds = !ch.program.empty() + (ch.next_larger >= 0) + ch.ext.has_value();
    if (kinds > 1) {
      error = "character " + std::to_string(c) + " has more than one of a lig/kern program, a next character and a recipe";
      return false;
    }
  }
  return true;
}

bool parser::file(const std::string& path) {
  std::ifstream in(path);
  where = path;
  line = 0;
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string text;
  while (std::getline(in, text)) {
    ++line;
    // Only a leading `#` opens a comment; further along it is an ordinary word, so `char # width
    // 5` describes that character.
    if (const size_t first = text.find_first_not_of(" \t"); first != std::string::npos && text[first] == '#')
      continue;  // a comment line
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    // statement() reads w[0] at once, so blank lines must be dropped before the call.
    if (!w.empty() && !statement(w)) return false;
  }
  return true;
}

}  // namespace

// The result is copied out only on success; after a failure the caller's font is as it was and
// only error has changed.
bool read_description(const std::string& path, font_spec& font, std::string& error) {
  parser p;
  if (!p.file(path) || !p.finish()) {
    error = p.error;
    return false;
  }
  font = p.font;
  return true;
}

}  // namespace vykfont
