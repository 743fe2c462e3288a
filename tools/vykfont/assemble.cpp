// Assembling a metric file: the tables of distinct widths, heights, depths,
// italic corrections and kerns (heights and depths reduced to the 15
// non-zero values the format has room for, and so on), the lig/kern
// program with its stops and, where a program starts beyond the reach of a
// character's byte, an indirection; then the words in file order and the
// edits of the description.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "tools/vykfont/tfm.h"

namespace vykfont {

// The numbers are bit sums: 1 keeps the right character, 2 keeps the left one, and each 4 moves on
// by one character afterwards. So the last entry is 8 + 2 + 1 = 11.
const std::vector<lig_op> lig_ops = {
    {"=:", 0}, {"=:|", 1}, {"|=:", 2}, {"|=:|", 3}, {"=:|>", 5}, {"|=:>", 6}, {"|=:|>", 7}, {"|=:|>>", 11},
};

// In file order, two bytes each: apply_edits turns a position here into a byte offset, so nw, at
// position 4, lies at byte 8.
const std::array<const char*, 12> count_names = {"lf", "lh", "bc", "ec", "nw", "nh",
                                                 "nd", "ni", "nl", "nk", "ne", "np"};

// Rounds to the nearest unit; 500 gives half of fix_one.
fixword fix_of_thousandths(double v) { return static_cast<fixword>(std::lround(v * fix_one / 1000.0)); }

namespace {

// The same value in two different bytes: stop_flag belongs to the skip byte of an instruction,
// kern_flag to its operation byte.
constexpr int stop_flag = 128, kern_flag = 128;

// A table of values: entry 0 is 0, the others the distinct values, merged
// (closest neighbours first, into their midpoint) until at most `room`
// remain. `keep_zero` makes 0 an ordinary value too (widths: a character
// with width 0 still needs an entry of its own).
class value_table {
 public:
  // The set sorts the values, so each group is a run of neighbours with its smallest value in
  // front and its largest at the back.
  value_table(const std::vector<fixword>& values, size_t room, bool keep_zero) {
    std::set<fixword> distinct;
    for (fixword v : values)
      if (v != 0 || keep_zero) distinct.insert(v);
    std::vector<fixword> v(distinct.begin(), distinct.end());
    std::vector<std::vector<fixword>> groups;
    for (fixword x : v) groups.push_back({x});
    // Each round joins the two adjacent groups with the narrowest gap, the lower pair on a tie.
    // With room 2, the values 10, 12 and 30 become the groups 10, 12 and 30 alone, stored as 11
    // and 30.
    while (groups.size() > room) {
      size_t best = 0;
      int64_t gap = INT64_MAX;
      for (size_t k = 0; k + 1 < groups.size(); ++k) {
        const int64_t g = static_cast<int64_t>(groups[k + 1].front()) - groups[k].back();
        if (g < gap) gap = g, best = k;
      }
      // Appending the upper group to the lower one keeps the run sorted, which the front and back
      // reads rely on.
      groups[best].insert(groups[best].end(), groups[best + 1].begin(), groups[best + 1].end());
      groups.erase(groups.begin() + static_cast<long>(best) + 1);
    }
    entries_.push_back(0);
    for (const auto& g : groups) {
      // Summed in 64 bits because two large fixwords could overflow 32. A group of one value gives
      // that value back unchanged.
      const fixword mid = static_cast<fixword>((static_cast<int64_t>(g.front()) + g.back()) / 2);
      for (fixword x : g) index_[x] = static_cast<int>(entries_.size());
      entries_.push_back(mid);
    }
  }
  // Looks up the original value, not the merged one. An unlisted value gets entry 0, which is
  // right for a zero height, depth or italic correction; a zero width is listed and so never gets
  // index 0, the mark of a missing character.
  int index(fixword v) const {
    auto it = index_.find(v);
    return it == index_.end() ? 0 : it->second;
  }
  const std::vector<fixword>& entries() const { return entries_; }

 private:
  std::vector<fixword> entries_;
  std::map<fixword, int> index_;
};

struct words {
  std::vector<uint32_t> w;
  // Each argument is cut to its low byte, so put_words can pass a whole count as the low half
  // after its shifted high half.
  void add(int a, int b, int c, int d) {
    w.push_back((static_cast<uint32_t>(a & 255) << 24) | (static_cast<uint32_t>(b & 255) << 16) |
                (static_cast<uint32_t>(c & 255) << 8) | static_cast<uint32_t>(d & 255));
  }
  void add(fixword f) { w.push_back(static_cast<uint32_t>(f)); }
};

struct program_layout {
  std::vector<uint32_t> words;  // the lig/kern section
  std::map<int, int> start;     // character -> the index its remainder byte holds
  int boundary_label = -1;      // start of the left boundary's program
};

// The kern number is split between the operation byte and the remainder: kern 300 gives 128 + 1 =
// 129 here and 44 in the remainder.
int op_byte_of_kern(int k) { return kern_flag + k / 256; }

// Appends one program to the section. Skip is 0 up to the last instruction, which carries the stop
// flag, so programs never run into each other. Every kern amount must already be in kern_index, as
// at() throws otherwise; collect_values sees to that.
void put_program(const std::vector<instruction>& p, const std::map<fixword, int>& kern_index,
                 std::vector<uint32_t>& out) {
  for (size_t k = 0; k < p.size(); ++k) {
    const instruction& in = p[k];
    const int skip = k + 1 == p.size() ? stop_flag : 0;
    int op, rem;
    if (in.kern) {
      const int n = kern_index.at(in.amount);
      op = op_byte_of_kern(n);
      rem = n % 256;
    } else {
      op = in.op;
      rem = in.result;
    }
    out.push_back((static_cast<uint32_t>(skip) << 24) | (static_cast<uint32_t>(in.next) << 16) |
                  (static_cast<uint32_t>(op) << 8) | static_cast<uint32_t>(rem));
  }
}

// Lays out the section as boundary word if any, indirections if needed, the characters' programs
// in code order, then the left boundary's program and its label.
bool lay_out_programs(const font_spec& font, const std::map<fixword, int>& kern_index,
                      program_layout& out, std::string& error) {
  std::vector<int> owners;
  size_t total = 0;
  for (int c = 0; c < 256; ++c)
    if (font.chars[c] && !font.chars[c]->program.empty()) {
      owners.push_back(c);
      total += font.chars[c]->program.size();
    }
  const bool has_bchar = font.boundary_char >= 0;
  const size_t first = has_bchar ? 1 : 0;
  // Direct starts when every program begins within reach of a byte.
  size_t last_start = first;
  // The last program's length is left out, for only its start has to fit in a byte. Programs of
  // 100, 160 and 40 instructions start at 0, 100 and 260, so they need indirections.
  for (size_t k = 0; k + 1 < owners.size(); ++k) last_start += font.chars[owners[k]]->program.size();
  const bool indirect = !owners.empty() && last_start > 255;
  // The indirection words are themselves reached through one byte, so they must all lie at indices
  // up to 255.
  if (indirect && first + owners.size() > 256) {
    error = "too many lig/kern programs for the indirections the format can hold";
    return false;
  }
  std::vector<uint32_t>& w = out.words;
  // A skip byte of 255 in the very first word announces the right boundary character, held in the
  // next-character byte.
  if (has_bchar) w.push_back((255u << 24) | (static_cast<uint32_t>(font.boundary_char) << 16));
  const size_t programs_at = first + (indirect ? owners.size() : 0);
  // The indirection slots are reserved first because put_program appends, and a program's address
  // is known only when its turn comes.
  w.resize(programs_at, 0);
  size_t at = programs_at;
  for (size_t k = 0; k < owners.size(); ++k) {
    const int c = owners[k];
    if (indirect) {
      // A skip byte above 128 marks a jump: a program at 260 is stored as 1 and 4. The character
      // then points to this word instead of the program.
      w[first + k] = (static_cast<uint32_t>(stop_flag + 1) << 24) | (static_cast<uint32_t>(at / 256) << 8) |
                     static_cast<uint32_t>(at % 256);
      out.start[c] = static_cast<int>(first + k);
    } else {
      out.start[c] = static_cast<int>(at);
    }
    put_program(font.chars[c]->program, kern_index, w);
    at = w.size();
  }
  if (!font.boundary_program.empty()) {
    // This program needs no indirection, as its label has two bytes for the address.
    out.boundary_label = static_cast<int>(w.size());
    put_program(font.boundary_program, kern_index, w);
  }
  if (out.boundary_label >= 0) {
    // The last word holds the left boundary's label.
    const int label = out.boundary_label;
    w.push_back((255u << 24) | (static_cast<uint32_t>(label / 256) << 8) | static_cast<uint32_t>(label % 256));
  } else if (has_bchar && w.size() == 1) {
    // The boundary word alone would also be read as the last word, the
    // label of a left boundary program: a stop instruction ends the
    // section instead (a kern by zero nothing reaches).
    put_program({instruction{font.boundary_char, true, 0, 0, 0}}, kern_index, w);
  }
  // The length is stored as the count nl, whose top bit must stay clear.
  if (w.size() > 32767) {
    error = "the lig/kern program is longer than 32767 instructions";
    return false;
  }
  return true;
}

void put_half(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>((v >> 8) & 255);
  b[at + 1] = static_cast<uint8_t>(v & 255);
}

// Works on the finished bytes in a fixed order: counts, patches, cut, padding. Offsets come from
// the sections as they were laid out, so an overwritten count does not move a later patch.
bool apply_edits(const font_spec& font, const std::vector<size_t>& section_start, int bc,
                 std::vector<uint8_t>& b, std::string& error) {
  for (const auto& [name, value] : font.counts) {
    const auto it = std::find(count_names.begin(), count_names.end(), name);
    put_half(b, 2 * static_cast<size_t>(it - count_names.begin()), value);
  }
  static const std::vector<std::string> sections = {"word",   "header", "char",    "width", "height", "depth",
                                                    "italic", "ligkern", "kern", "exten", "param"};
  for (const patch& p : font.patches) {
    const auto it = std::find(sections.begin(), sections.end(), p.section);
    const size_t s = static_cast<size_t>(it - sections.begin());
    // Patches name a character by its code and a parameter from 1 up: with bc 32, character 65 is
    // word 33 of its section.
    const int index = p.section == "char" ? p.index - bc : p.section == "param" ? p.index - 1 : p.index;
    const size_t word = section_start[s] + static_cast<size_t>(index);
    if (index < 0 || 4 * word + 3 >= b.size()) {
      error = "patch " + p.section + " " + std::to_string(p.index) + " lies outside the file";
      return false;
    }
    b[4 * word + static_cast<size_t>(p.byte)] = static_cast<uint8_t>(p.value);
  }
  // The cut stops at an empty file, and the zero bytes are added after it, so both together
  // replace the tail.
  b.resize(b.size() - std::min(b.size(), static_cast<size_t>(font.truncate)));
  b.resize(b.size() + static_cast<size_t>(font.extra), 0);
  return true;
}

}  // namespace

namespace {

// Everything the file holds besides the header, in the format's terms.
struct font_tables {
  // These defaults stand for a font without characters: ec - bc + 1 is then 0, and loops from bc
  // to ec do nothing.
  int bc = 1, ec = 0;
  std::optional<value_table> width, height, depth, italic;
  std::vector<fixword> kerns;
  std::map<fixword, int> kern_index;
  program_layout ligkern;
  std::vector<recipe> recipes;
  std::map<int, int> recipe_of;  // character -> its recipe
};

// Gathers every value first, since an index is known only once its whole table is built. All later
// steps read their indices from here.
void collect_values(const font_spec& font, font_tables& t) {
  int bc = 256, ec = -1;
  std::vector<fixword> ws, hs, ds, is, ks;
  for (int c = 0; c < 256; ++c) {
    if (!font.chars[c]) continue;
    const char_spec& ch = *font.chars[c];
    bc = std::min(bc, c);
    ec = std::max(ec, c);
    ws.push_back(ch.width);
    hs.push_back(ch.height);
    ds.push_back(ch.depth);
    is.push_back(ch.italic);
    for (const instruction& in : ch.program)
      if (in.kern) ks.push_back(in.amount);
  }
  for (const instruction& in : font.boundary_program)
    if (in.kern) ks.push_back(in.amount);
  // Without it, the kern by zero in lay_out_programs would have no index to look up.
  if (font.boundary_char >= 0) ks.push_back(0);  // the possible closing stop instruction
  if (ec >= 0) t.bc = bc, t.ec = ec;
  // The room is what the index field holds, less the zero entry: 8 bits for widths, 4 for heights
  // and depths, 6 for italic corrections.
  t.width.emplace(ws, 255, true);
  t.height.emplace(hs, 15, false);
  t.depth.emplace(ds, 15, false);
  t.italic.emplace(is, 63, false);
  // Kerns are never merged, only freed of duplicates; the position in sorted order is the kern's
  // index.
  const std::set<fixword> distinct_kerns(ks.begin(), ks.end());
  t.kerns.assign(distinct_kerns.begin(), distinct_kerns.end());
  for (size_t k = 0; k < t.kerns.size(); ++k) t.kern_index[t.kerns[k]] = static_cast<int>(k);
  for (int c = t.bc; c <= t.ec; ++c)
    if (font.chars[c] && font.chars[c]->ext) {
      t.recipe_of[c] = static_cast<int>(t.recipes.size());
      t.recipes.push_back(*font.chars[c]->ext);
    }
}

void put_char_words(const font_spec& font, const font_tables& t, words& out) {
  for (int c = t.bc; c <= t.ec; ++c) {
    // A code inside the range without a character still takes a word, as words are found by code
    // minus bc. Its width index 0 says it is missing.
    if (!font.chars[c]) {
      out.add(0, 0, 0, 0);
      continue;
    }
    const char_spec& ch = *font.chars[c];
    int tag = 0, rem = 0;
    // The word has a single remainder byte, so only one of the three can be stored: a program wins
    // over a next larger character, and that over a recipe.
    if (!ch.program.empty()) tag = 1, rem = t.ligkern.start.at(c);
    else if (ch.next_larger >= 0) tag = 2, rem = ch.next_larger;
    else if (ch.ext) tag = 3, rem = t.recipe_of.at(c);
    // Height index 3 and depth index 2 pack to 50; italic index 5 with tag 1 packs to 21.
    out.add(t.width->index(ch.width), t.height->index(ch.height) * 16 + t.depth->index(ch.depth),
            t.italic->index(ch.italic) * 4 + tag, rem);
  }
}

// The words of the file; the first word of each section in `start`
// (in the order of the patch sections: word, header, char, width, ...).
bool put_words(const font_spec& font, const font_tables& t, words& out, std::vector<size_t>& start,
               std::string& error) {
  // The checksum and the design size are always written, so the header has two words at least.
  const int lh = std::max(2, font.header_words);
  int counts[12] = {0, lh, t.bc, t.ec, static_cast<int>(t.width->entries().size()),
                    static_cast<int>(t.height->entries().size()), static_cast<int>(t.depth->entries().size()),
                    static_cast<int>(t.italic->entries().size()), static_cast<int>(t.ligkern.words.size()),
                    static_cast<int>(t.kerns.size()), static_cast<int>(t.recipes.size()),
                    static_cast<int>(font.params.size())};
  // Six words hold the twelve counts. The character words follow from the range, so bc and ec are
  // not summed as sizes.
  counts[0] = 6 + lh + t.ec - t.bc + 1;
  for (int k = 4; k < 12; ++k) counts[0] += counts[k];
  if (counts[0] > 32767) {
    error = "the file would be longer than 32767 words";
    return false;
  }
  // The word section starts at 0, so its patches count from the start of the file. Each further
  // start is pushed just before its section is written; the order must match the list in
  // apply_edits.
  start.assign(1, 0);
  for (int k = 0; k < 12; k += 2) out.add(counts[k] >> 8, counts[k], counts[k + 1] >> 8, counts[k + 1]);
  start.push_back(out.w.size());
  out.add(static_cast<fixword>(font.checksum));
  out.add(font.design_size);
  for (int k = 2; k < lh; ++k) out.add(0);
  start.push_back(out.w.size());
  put_char_words(font, t, out);
  for (const value_table* v : {&*t.width, &*t.height, &*t.depth, &*t.italic}) {
    start.push_back(out.w.size());
    for (fixword x : v->entries()) out.add(x);
  }
  start.push_back(out.w.size());
  out.w.insert(out.w.end(), t.ligkern.words.begin(), t.ligkern.words.end());
  start.push_back(out.w.size());
  for (fixword v : t.kerns) out.add(v);
  start.push_back(out.w.size());
  for (const recipe& r : t.recipes) out.add(r.top, r.mid, r.bot, r.rep);
  start.push_back(out.w.size());
  for (fixword v : font.params) out.add(v);
  return true;
}

}  // namespace

// The order matters: kern indices are needed to lay out the programs, and the program starts and
// section length to write the words. Edits come last, on bytes. A failure returns an empty vector
// with the reason in error.
std::vector<uint8_t> assemble(const font_spec& font, std::string& error) {
  font_tables t;
  collect_values(font, t);
  if (!lay_out_programs(font, t.kern_index, t.ligkern, error)) return {};
  words out;
  std::vector<size_t> start;
  if (!put_words(font, t, out, start, error)) return {};
  std::vector<uint8_t> bytes;
  // The format stores words with the high byte first, whatever the machine's own order.
  for (uint32_t w : out.w)
    for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
  if (!apply_edits(font, start, t.bc, bytes, error)) return {};
  return bytes;
}

}  // namespace vykfont
