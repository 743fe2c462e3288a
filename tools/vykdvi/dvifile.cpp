/*
 * Splits a DVI byte stream into commands, replays them to print the position in front of each one,
 * tests the file's structure, and loads character widths from TFM files. parse has to run first:
 * dump and check index a command's args by the order in which parse stored them. check also needs
 * the same bytes that were parsed, because it finds the padding from the last command's offset.
 * dump and check keep separate font tables and do not depend on each other; dump gets widths
 * through a callback, which tfm_widths can build.
 */
#include "tools/vykdvi/dvifile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace vykdvi {
namespace {

// Opcodes of the published DVI format.
enum : int {
  // The byte count of a family member comes from its distance to the first opcode, so 130 is set3.
  // The values must keep rising, because parse and dump pick a family by range comparisons.
  set1 = 128, set_rule = 132, put1 = 133, put_rule = 137, nop = 138, bop = 139, eop = 140,
  push = 141, pop = 142, right1 = 143, w0 = 147, w1 = 148, x0 = 152, x1 = 153, down1 = 157,
  y0 = 161, y1 = 162, z0 = 166, z1 = 167, fnt_num_0 = 171, fnt1 = 235, xxx1 = 239,
  fnt_def1 = 243, pre = 247, post = 248, post_post = 249
};
constexpr int id_byte = 2, padding = 223;

// A big-endian cursor over borrowed bytes, which must outlive it. A read that would pass the end
// clears ok, returns zero or an empty string and leaves pos alone. ok is not set again, so a
// caller may make several reads and test it once afterwards.
struct reader {
  const std::vector<uint8_t>& b;
  size_t pos;
  bool ok = true;
  int64_t unsigned_(int n) {
    if (pos + static_cast<size_t>(n) > b.size()) {
      ok = false;
      return 0;
    }
    int64_t v = 0;
    for (int k = 0; k < n; ++k) v = v * 256 + b[pos++];
    return v;
  }
  int64_t signed_(int n) {
    // Two's complement for n bytes: with n = 1, top is 128, so byte 251 becomes 251 - 256 = -5,
    // while 100 stays 100.
    const int64_t v = unsigned_(n);
    const int64_t top = int64_t{1} << (8 * n - 1);
    return v >= top ? v - 2 * top : v;
  }
  std::string bytes(int64_t n) {
    // The length may come from a signed four-byte field, so a negative one is rejected before the
    // cast to size_t would turn it into a huge number.
    if (n < 0 || pos + static_cast<size_t>(n) > b.size()) {
      ok = false;
      return {};
    }
    std::string s(b.begin() + static_cast<std::ptrdiff_t>(pos),
                  b.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<size_t>(n)));
    pos += static_cast<size_t>(n);
    return s;
  }
};

std::string at(int64_t offset) { return "offset " + std::to_string(offset) + ": "; }

// Keeps the text on one dump line whatever bytes it holds: a newline, for example, prints as \x0A.
std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      r += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
    }
  }
  return r + "\"";
}

// A one-to-four-byte family: name and the byte count of opcode op.
std::string family(const char* base, int op, int first) {
  // Opcode 241 with first 239 gives 241 - 239 + 1 = 3, hence xxx3.
  return std::string(base) + std::to_string(op - first + 1);
}

}  // namespace

// The range tests rely on the branches before them having taken the lower opcodes. On failure *out
// still holds the commands read before the bad one. Empty input succeeds with no commands, which
// check then refuses.
bool parse(const std::vector<uint8_t>& bytes, std::vector<command>* out, std::string* error) {
  reader r{bytes, 0};
  out->clear();
  while (r.pos < bytes.size()) {
    command c;
    c.offset = static_cast<int64_t>(r.pos);
    c.op = bytes[r.pos++];
    const int op = c.op;
    if (op < set1) {
      c.name = "set_char";
      c.args = {op};
    } else if (op < set_rule) {
      c.name = family("set", op, set1);
      c.args = {r.unsigned_(op - set1 + 1)};
    } else if (op == set_rule || op == put_rule) {
      c.name = op == set_rule ? "set_rule" : "put_rule";
      // The height comes first in the file, then the width.
      const int64_t a = r.signed_(4);
      c.args = {a, r.signed_(4)};
    } else if (op < put_rule) {
      c.name = family("put", op, put1);
      c.args = {r.unsigned_(op - put1 + 1)};
    } else if (op == nop) {
      c.name = "nop";
    } else if (op == bop) {
      c.name = "bop";
      for (int k = 0; k < 11; ++k) c.args.push_back(r.signed_(4));
    } else if (op == eop) {
      c.name = "eop";
    } else if (op == push) {
      c.name = "push";
    } else if (op == pop) {
      c.name = "pop";
    } else if (op >= right1 && op < fnt_num_0) {
      // right, w, x, down, y, z: a zero form (except right and down), then 1..4 bytes
      struct fam { int first; const char* name; bool zero; };
      static const fam fams[] = {{right1, "right", false}, {w0, "w", true}, {x0, "x", true},
                                 {down1, "down", false}, {y0, "y", true}, {z0, "z", true}};
      // Searching from the highest family down makes the first one not above op the right one.
      // Opcode 158 skips z, y and stops at down1 = 157, giving n = 158 - 157 + 1 = 2, so down2;
      // opcode 147 stops at w0 with n = 0 and reads no argument.
      for (int k = 5; k >= 0; --k) {
        if (op < fams[k].first) continue;
        const int n = op - fams[k].first + (fams[k].zero ? 0 : 1);
        c.name = std::string(fams[k].name) + std::to_string(n);
        if (n > 0) c.args = {r.signed_(n)};
        break;
      }
    } else if (op < fnt1) {
      c.name = "fnt_num";
      c.args = {op - fnt_num_0};
    } else if (op < xxx1) {
      const int n = op - fnt1 + 1;
      c.name = family("fnt", op, fnt1);
      // Only the four-byte form is signed, so the single byte 255 means font 255, not -1.
      c.args = {n == 4 ? r.signed_(4) : r.unsigned_(n)};
    } else if (op < fnt_def1) {
      const int n = op - xxx1 + 1;
      c.name = family("xxx", op, xxx1);
      const int64_t k = n == 4 ? r.signed_(4) : r.unsigned_(n);
      c.args = {k};
      c.text = r.bytes(k);
    } else if (op < pre) {
      const int n = op - fnt_def1 + 1;
      c.name = family("fnt_def", op, fnt_def1);
      const int64_t k = n == 4 ? r.signed_(4) : r.unsigned_(n);
      const int64_t check = r.unsigned_(4), s = r.signed_(4), d = r.signed_(4);
      const int64_t a = r.unsigned_(1), l = r.unsigned_(1);
      c.args = {k, check, s, d, a, l};
      // Area and name arrive as one run of a + l bytes; args[4] keeps a, which def_of uses to cut
      // them apart.
      c.text = r.bytes(a + l);
    } else if (op == pre) {
      c.name = "pre";
      const int64_t i = r.unsigned_(1), num = r.signed_(4), den = r.signed_(4), mag = r.signed_(4);
      const int64_t k = r.unsigned_(1);
      c.args = {i, num, den, mag, k};
      c.text = r.bytes(k);
    } else if (op == post) {
      c.name = "post";
      // Six four-byte values, then the stack depth and the page count in two bytes each; check
      // reads those as args[6] and args[7].
      for (int k = 0; k < 6; ++k) c.args.push_back(r.signed_(4));
      const int64_t s = r.unsigned_(2);
      c.args.push_back(s);
      c.args.push_back(r.unsigned_(2));
    } else if (op == post_post) {
      c.name = "post_post";
      const int64_t q = r.signed_(4);
      c.args = {q, r.unsigned_(1)};
      // Tested here because this branch returns before the common test after the chain.
      if (!r.ok) {
        *error = at(c.offset) + "the file ends inside post_post";
        return false;
      }
      out->push_back(c);
      // Stopping here keeps the trailing 223s from being taken for opcodes, and makes post_post
      // the last command, which check relies on.
      return true;  // only padding follows
    } else {
      *error = at(c.offset) + "undefined opcode " + std::to_string(op);
      return false;
    }
    if (!r.ok) {
      *error = at(c.offset) + "the file ends inside " + c.name;
      return false;
    }
    out->push_back(c);
  }
  return true;
}

namespace {
// Expects a font definition from parse, with six args and a text of at least args[4] bytes; substr
// throws if the start lies past the end.
font_def def_of(const command& c) {
  font_def f;
  f.number = c.args[0];
  f.checksum = static_cast<uint32_t>(c.args[1]);
  f.size = static_cast<int32_t>(c.args[2]);
  f.dsize = static_cast<int32_t>(c.args[3]);
  f.area = c.text.substr(0, static_cast<size_t>(c.args[4]));
  f.name = c.text.substr(static_cast<size_t>(c.args[4]));
  return f;
}
// The number is left out because check compares definitions found under the same number.
bool same_def(const font_def& a, const font_def& b) {
  return a.checksum == b.checksum && a.size == b.size && a.dsize == b.dsize && a.area == b.area &&
         a.name == b.name;
}
}  // namespace

// Prints the position first and then executes the command, so a line shows where the command
// starts; bop alone resets before it prints. *out is assigned after the last command, so a failure
// leaves it as it was.
bool dump(const std::vector<command>& cmds, const width_lookup& widths, std::string* out,
          std::string* error) {
  // What push saves and pop restores. The current font is not among these, so a selection made
  // after push survives the pop.
  struct regs { int64_t h, v, w, x, y, z; };
  regs s{0, 0, 0, 0, 0, 0};
  std::vector<regs> stack;
  // Kept across pages, so a font defined on one page can be selected on a later one. cur points
  // into this map, which is sound because std::map does not move its elements when others are
  // inserted.
  std::map<int64_t, font_def> fonts;
  const font_def* cur = nullptr;
  std::ostringstream o;
  for (const command& c : cmds) {
    if (c.op == bop) {  // every page starts at the origin with no font
      s = {0, 0, 0, 0, 0, 0};
      stack.clear();
      cur = nullptr;
    }
    o << s.h << ' ' << s.v << ' ' << c.name;
    if (c.name == "xxx1" || c.name == "xxx2" || c.name == "xxx3" || c.name == "xxx4") {
      o << ' ' << quoted(c.text);
    } else if (c.name.rfind("fnt_def", 0) == 0) {
      const font_def f = def_of(c);
      o << ' ' << f.number << ' ' << f.checksum << ' ' << f.size << ' ' << f.dsize << ' '
        << quoted(f.area) << ' ' << quoted(f.name);
      fonts[f.number] = f;
    } else if (c.name == "pre") {
      // Stops before args[4], the length of the comment, which the quoted text makes redundant.
      for (size_t k = 0; k < 4; ++k) o << ' ' << c.args[k];
      o << ' ' << quoted(c.text);
    } else {
      for (int64_t a : c.args) o << ' ' << a;
    }
    o << '\n';
    const int op = c.op;
    auto move_char = [&](int64_t code) -> bool {
      if (cur == nullptr) {
        *error = at(c.offset) + "a character before any font is selected";
        return false;
      }
      const auto w = widths(*cur, static_cast<int>(code));
      if (!w) {
        *error = at(c.offset) + "no width for character " + std::to_string(code) + " of font " +
                 cur->name;
        return false;
      }
      s.h += *w;
      return true;
    };
    // The put forms and put_rule have no branch in this chain, so they are printed but leave h
    // where it was.
    if (op < set1 || (op >= set1 && op < set_rule)) {
      if (!move_char(c.args[0])) return false;
    } else if (op == set_rule) {
      // args[1] is the width: set_rule 3 7 moves h by 7, and the height 3 does not affect the
      // position.
      s.h += c.args[1];
    } else if (op == eop) {  // what follows a page is not placed anywhere
      s = {0, 0, 0, 0, 0, 0};
      stack.clear();
      cur = nullptr;
    } else if (op == push) {
      stack.push_back(s);
    } else if (op == pop) {
      if (stack.empty()) {
        *error = at(c.offset) + "pop without push";
        return false;
      }
      s = stack.back();
      stack.pop_back();
    } else if (op >= right1 && op < w0) {
      s.h += c.args[0];
    } else if (op >= w0 && op < x0) {
      // The longer forms load the register before moving; w0 moves by the value already there.
      // From h = 1310, w1 -5 gives 1305 and w0 then gives 1300. x works the same way, and y and z
      // do so on v.
      if (op > w0) s.w = c.args[0];
      s.h += s.w;
    } else if (op >= x0 && op < down1) {
      if (op > x0) s.x = c.args[0];
      s.h += s.x;
    } else if (op >= down1 && op < y0) {
      s.v += c.args[0];
    } else if (op >= y0 && op < z0) {
      if (op > y0) s.y = c.args[0];
      s.v += s.y;
    } else if (op >= z0 && op < fnt_num_0) {
      if (op > z0) s.z = c.args[0];
      s.v += s.z;
    } else if (op >= fnt_num_0 && op < xxx1) {
      const auto f = fonts.find(c.args[0]);
      // An unknown number clears the selection instead of failing here; the error comes when a
      // character needs the font.
      cur = f == fonts.end() ? nullptr : &f->second;
    }
  }
  *out = o.str();
  return true;
}

// A state machine over the commands: between pages, inside a page, inside the postamble. It stops
// at the first broken rule. *pages counts the eops accepted so far, so it can be nonzero after a
// failure.
bool check(const std::vector<uint8_t>& bytes, const std::vector<command>& cmds, std::string* error,
           int64_t* pages) {
  *pages = 0;
  if (cmds.empty() || cmds[0].op != pre) {
    *error = "offset 0: the file does not start with the preamble";
    return false;
  }
  const command& pr = cmds[0];
  if (pr.args[0] != id_byte) {
    *error = at(0) + "the preamble's identification is not 2";
    return false;
  }
  if (pr.args[1] <= 0 || pr.args[2] <= 0 || pr.args[3] <= 0) {
    *error = at(0) + "the preamble's numerator, denominator and magnification must be positive";
    return false;
  }
  std::map<int64_t, font_def> fonts;
  // lastbop starts at -1 because the first bop has to carry -1 as its back pointer. maxdepth runs
  // over the whole file, while depth restarts with each page.
  int64_t lastbop = -1, depth = 0, maxdepth = 0, postoffset = -1;
  bool inpage = false, selected = false, inpost = false, done = false;
  for (size_t k = 1; k < cmds.size(); ++k) {
    const command& c = cmds[k];
    const int op = c.op;
    const std::string here = at(c.offset);
    // Handled before the state tests, so a definition is accepted inside a page, between pages and
    // in the postamble.
    if (op >= fnt_def1 && op < pre) {
      const font_def f = def_of(c);
      const auto old = fonts.find(f.number);
      // An identical repeat must pass, since the postamble lists fonts that the pages have already
      // defined.
      if (old != fonts.end() && !same_def(old->second, f)) {
        *error = here + "font " + std::to_string(f.number) + " is defined twice, differently";
        return false;
      }
      if (inpost && old == fonts.end()) {
        *error = here + "the postamble defines font " + std::to_string(f.number) +
                 ", which no page defined";
        return false;
      }
      fonts[f.number] = f;
      continue;
    }
    if (op == nop) continue;
    if (inpost) {
      if (op != post_post) {
        *error = here + c.name + " in the postamble";
        return false;
      }
      if (c.args[0] != postoffset) {
        *error = here + "post_post does not point back to post";
        return false;
      }
      if (c.args[1] != id_byte) {
        *error = here + "post_post's identification is not 2";
        return false;
      }
      done = true;
      break;
    }
    if (!inpage) {
      if (op == bop) {
        // args[10] is the last of bop's eleven parameters. With pages at offsets 17 and 111 the
        // pointers must be -1 and 17, and post must then hold 111.
        if (c.args[10] != lastbop) {
          *error = here + "bop points back to " + std::to_string(c.args[10]) + ", not to " +
                   std::to_string(lastbop);
          return false;
        }
        lastbop = c.offset;
        inpage = true;
        // A font chosen on one page does not carry over to the next, matching dump, which clears
        // cur at bop.
        selected = false;
        depth = 0;
        continue;
      }
      if (op == post) {
        postoffset = c.offset;
        if (c.args[0] != lastbop) {
          *error = here + "post does not point to the last bop";
          return false;
        }
        if (c.args[1] != pr.args[1] || c.args[2] != pr.args[2] || c.args[3] != pr.args[3]) {
          *error = here + "post's numerator, denominator or magnification differ from the preamble's";
          return false;
        }
        // The stated depth may exceed what the pages reach, but not fall short of it.
        if (c.args[6] < maxdepth) {
          *error = here + "post's stack depth " + std::to_string(c.args[6]) + " is below the " +
                   std::to_string(maxdepth) + " the pages reach";
          return false;
        }
        if (c.args[7] != *pages) {
          *error = here + "post counts " + std::to_string(c.args[7]) + " pages, the file has " +
                   std::to_string(*pages);
          return false;
        }
        inpost = true;
        continue;
      }
      *error = here + c.name + " outside a page";
      return false;
    }
    if (op == bop || op == pre || op == post || op == post_post) {
      *error = here + c.name + " inside a page";
      return false;
    }
    if (op == eop) {
      if (depth != 0) {
        *error = here + "eop with " + std::to_string(depth) + " pushes not popped";
        return false;
      }
      inpage = false;
      ++*pages;
    } else if (op == push) {
      if (++depth > maxdepth) maxdepth = depth;
    } else if (op == pop) {
      if (--depth < 0) {
        *error = here + "pop without push";
        return false;
      }
    } else if (op >= fnt_num_0 && op < xxx1) {
      if (fonts.find(c.args[0]) == fonts.end()) {
        *error = here + "font " + std::to_string(c.args[0]) + " is used before it is defined";
        return false;
      }
      selected = true;
    } else if (op < set_rule || (op >= put1 && op < put_rule)) {
      // Rules stay outside this test, as they need no font.
      if (!selected) {
        *error = here + "a character before any font is selected on the page";
        return false;
      }
    }
  }
  if (!done) {
    *error = inpost ? "the file ends before post_post" : "the file has no postamble";
    return false;
  }
  // post_post takes 6 bytes: opcode, four-byte pointer, identification. Reaching this point means
  // it is the last command and parse has read it whole, so end cannot pass bytes.size() and pad
  // cannot wrap.
  const size_t end = static_cast<size_t>(cmds.back().offset) + 6;
  const size_t pad = bytes.size() - end;
  for (size_t k = end; k < bytes.size(); ++k) {
    if (bytes[k] != padding) {
      *error = at(static_cast<int64_t>(k)) + "padding must be 223";
      return false;
    }
  }
  // If post_post ends at 212, four padding bytes reach 216 and pass. If it ends at 213, four would
  // give 217, so seven are needed to reach 220.
  if (pad < 4 || bytes.size() % 4 != 0) {
    *error = "the file ends with " + std::to_string(pad) +
             " padding bytes; at least 4 are needed and the length must be a multiple of 4";
    return false;
  }
  return true;
}

namespace {
// The widths of one TFM file scaled to size z (the loader's fix-word scaling).
struct tfm {
  int bc = 1, ec = 0;
  std::vector<int32_t> width;  // per code bc..ec; the width 0 of a missing character
  std::vector<bool> exists;
};
// Returns nullopt when the file cannot be opened, is too short for its own counts, covers no codes
// or has a width index outside its table.
std::optional<tfm> read_tfm(const std::string& path, int32_t z) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 24) return std::nullopt;
  auto half = [&](size_t k) { return static_cast<int>(b[2 * k] * 256 + b[2 * k + 1]); };
  const int lh = half(1), bc = half(2), ec = half(3), nw = half(4);
  // The file counts in four-byte words: six words of sizes, lh header words, one word per
  // character, then the width table.
  const size_t ci = 4 * (6 + static_cast<size_t>(lh));
  const size_t wd = ci + 4 * static_cast<size_t>(ec - bc + 1);
  if (ec < bc || b.size() < wd + 4 * static_cast<size_t>(nw)) return std::nullopt;
  int64_t alpha = 16;
  int64_t zz = z;
  // Halving zz while doubling alpha keeps their product near 16 times z, and beta shrinks to
  // match. For z = 655360 the loop does not run, so alpha and beta are both 16 before alpha
  // becomes 10485760.
  while (zz >= 8388608) {
    zz /= 2;
    alpha *= 2;
  }
  const int64_t beta = 256 / alpha;
  alpha *= zz;
  tfm t;
  t.bc = bc;
  t.ec = ec;
  for (int c = bc; c <= ec; ++c) {
    const int wi = b[ci + 4 * static_cast<size_t>(c - bc)];
    t.exists.push_back(wi > 0);
    if (wi >= nw) return std::nullopt;
    const size_t w = wd + 4 * static_cast<size_t>(wi);
    // Truncates after each partial product, as the standard scaling does; a single multiplication
    // could round differently. With z = 655360, the width bytes 0, 8, 0, 0 (one half) give 8 *
    // 655360 / 16 = 327680. A nonzero top byte marks a negative width: 255, 248, 0, 0 give
    // 10158080 - 10485760 = -327680.
    const int64_t sw = ((((b[w + 3] * zz) / 256 + b[w + 2] * zz) / 256) + b[w + 1] * zz) / beta;
    t.width.push_back(static_cast<int32_t>(b[w] == 0 ? sw : sw - alpha));
  }
  return t;
}
}  // namespace

width_lookup tfm_widths(const std::vector<std::string>& folders) {
  // Held by shared_ptr so that copies of the returned function use one cache.
  auto cache = std::make_shared<std::map<std::string, std::optional<tfm>>>();
  return [folders, cache](const font_def& f, int c) -> std::optional<int32_t> {
    // The size belongs to the key because the stored widths are already scaled to it.
    const std::string key = f.area + f.name + "@" + std::to_string(f.size);
    auto it = cache->find(key);
    if (it == cache->end()) {
      std::optional<tfm> t;
      std::vector<std::string> tries;
      // A font's own area is tried before the folders, and a file that read_tfm refuses lets the
      // search go on to the next.
      if (!f.area.empty()) tries.push_back(f.area + f.name + ".tfm");
      for (const std::string& d : folders) tries.push_back(d + "/" + f.name + ".tfm");
      for (const std::string& p : tries)
        if ((t = read_tfm(p, f.size))) break;
      // A failed search is stored as well, so a missing font does not hit the disk again for each
      // character.
      it = cache->emplace(key, t).first;
    }
    if (!it->second || c < it->second->bc || c > it->second->ec) return std::nullopt;
    return it->second->width[static_cast<size_t>(c - it->second->bc)];
  };
}

}  // namespace vykdvi
