// Checking a metric file: the rules the engine's loader applies, in the
// order it applies them, each named, and one more that only a checker can
// afford: no pair of characters may send the lig/kern program round in a
// circle without consuming a character.
#include <set>

#include "tools/vykfont/tfm.h"

namespace vykfont {

namespace {

// A view on the caller's bytes, which must outlive it. The accessors do no range checks: they rely
// on check_counts having set the section starts and found the file long enough.
struct tfm_file {
  const std::vector<uint8_t>& b;
  int lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np;
  // Word indices of the sections.
  size_t chars, widths, heights, depths, italics, ligkern, kerns, extens, params;

  uint32_t word(size_t k) const {
    return (static_cast<uint32_t>(b[4 * k]) << 24) | (static_cast<uint32_t>(b[4 * k + 1]) << 16) |
           (static_cast<uint32_t>(b[4 * k + 2]) << 8) | b[4 * k + 3];
  }
  int byte(size_t k, int i) const { return b[4 * k + static_cast<size_t>(i)]; }
  int width_index(int c) const { return byte(chars + static_cast<size_t>(c - bc), 0); }
  // The range test must come first, as width_index would otherwise read outside the character
  // words. A width index of 0 means the code has no character.
  bool exists(int c) const { return c >= bc && c <= ec && width_index(c) > 0; }
  int tag(int c) const { return byte(chars + static_cast<size_t>(c - bc), 2) % 4; }
  int rem(int c) const { return byte(chars + static_cast<size_t>(c - bc), 3); }
};

// Reads the twelve counts into t and derives the section starts from them. All other checks index
// through these, so nothing may run before this one has passed.
std::string check_counts(const std::vector<uint8_t>& b, tfm_file& t) {
  if (b.size() < 24) return "the file is shorter than its twelve counts";
  int* order[] = {&t.lf, &t.lh, &t.bc, &t.ec, &t.nw, &t.nh, &t.nd, &t.ni, &t.nl, &t.nk, &t.ne, &t.np};
  for (int k = 0; k < 12; ++k) {
    if (b[2 * k] > 127) return std::string("the first byte of count ") + count_names[k] + " is above 127";
    *order[k] = b[2 * k] * 256 + b[2 * k + 1];
  }
  // bc may be one more than ec, which is how an empty range is written.
  if (t.bc > t.ec + 1 || t.ec > 255) return "the character range bc..ec is impossible";
  // An empty range written as 256..255 is turned into 1..0, which has the same length of 0 and
  // keeps bc within a byte.
  if (t.bc > 255) t.bc = 1, t.ec = 0;
  if (t.lf != 6 + t.lh + (t.ec - t.bc + 1) + t.nw + t.nh + t.nd + t.ni + t.nl + t.nk + t.ne + t.np)
    return "lf does not equal the sum of the counts";
  if (t.nw == 0 || t.nh == 0 || t.nd == 0 || t.ni == 0)
    return "a width, height, depth or italic table is empty (it needs its zero entry)";
  // Only a shorter file is refused; bytes after the lf words are let through.
  if (b.size() < 4 * static_cast<size_t>(t.lf)) return "the file is shorter than lf words";
  if (t.lh < 2) return "the header has fewer than two words";
  t.chars = 6 + static_cast<size_t>(t.lh);
  t.widths = t.chars + static_cast<size_t>(t.ec - t.bc + 1);
  t.heights = t.widths + static_cast<size_t>(t.nw);
  t.depths = t.heights + static_cast<size_t>(t.nh);
  t.italics = t.depths + static_cast<size_t>(t.nd);
  t.ligkern = t.italics + static_cast<size_t>(t.ni);
  t.kerns = t.ligkern + static_cast<size_t>(t.nl);
  t.extens = t.kerns + static_cast<size_t>(t.nk);
  t.params = t.extens + static_cast<size_t>(t.ne);
  return "";
}

std::string check_header(const tfm_file& t) {
  // The counts fill words 0 to 5 and the checksum word 6, so the design size is word 7.
  const uint32_t z = t.word(7);
  if (z >> 31) return "the design size is negative";
  // A fixword has 20 fraction bits; dropping 4 leaves 16, in which 1pt is 65536. A 10pt font gives
  // 655360.
  if ((z >> 4) < 65536) return "the design size is below 1pt";
  return "";
}

// Bounds every index a character word holds. Codes without a character are checked too; their zero
// indices pass because no table is empty.
std::string check_chars(const tfm_file& t) {
  for (int c = t.bc; c <= t.ec; ++c) {
    const size_t k = t.chars + static_cast<size_t>(c - t.bc);
    const std::string at = " (character " + std::to_string(c) + ")";
    if (t.byte(k, 0) >= t.nw) return "a width index lies beyond the widths" + at;
    if (t.byte(k, 1) / 16 >= t.nh) return "a height index lies beyond the heights" + at;
    if (t.byte(k, 1) % 16 >= t.nd) return "a depth index lies beyond the depths" + at;
    if (t.byte(k, 2) / 4 >= t.ni) return "an italic index lies beyond the italic corrections" + at;
    const int r = t.rem(c);
    switch (t.tag(c)) {
      case 1:
        if (r >= t.nl) return "a lig/kern program starts beyond the program" + at;
        break;
      case 3:
        if (r >= t.ne) return "an extensible recipe index lies beyond the recipes" + at;
        break;
      case 2: {
        if (r < t.bc || r > t.ec) return "a next larger character lies outside bc..ec" + at;
        // The chain is followed only through codes below c, whose links have been checked already,
        // so the walk ends. A circle is found at its largest member: with 65 to 66 and back, 65
        // passes and 66 is reported.
        int d = r;
        while (d < c && t.tag(d) == 2) d = t.rem(d);
        if (d == c) return "a chain of next larger characters comes back to its start" + at;
        break;
      }
      default: break;
    }
  }
  return "";
}

// The top byte is 0 for values from 0 up to 16 and 255 for those from -16 up to 0; any other lies
// outside that range.
std::string check_fixwords(const tfm_file& t, size_t from, size_t n, const char* what) {
  for (size_t k = from; k < from + n; ++k) {
    const int a = t.byte(k, 0);
    if (a != 0 && a != 255) return std::string("a ") + what + " is 16 design sizes or more";
  }
  return "";
}

std::string check_dimensions(const tfm_file& t) {
  // The four tables lie one after another, so a single run covers them.
  std::string e = check_fixwords(t, t.widths, static_cast<size_t>(t.nw + t.nh + t.nd + t.ni), "dimension");
  if (!e.empty()) return e;
  if (t.word(t.widths) != 0 || t.word(t.heights) != 0 || t.word(t.depths) != 0 || t.word(t.italics) != 0)
    return "the first width, height, depth or italic correction is not zero";
  return "";
}

// Checks each word of the section and hands back the right boundary character, or 256 if there is
// none, for check_loops.
std::string check_ligkern(const tfm_file& t, int& bchar) {
  bchar = 256;
  for (int k = 0; k < t.nl; ++k) {
    const size_t w = t.ligkern + static_cast<size_t>(k);
    const int a = t.byte(w, 0), b = t.byte(w, 1), c = t.byte(w, 2), d = t.byte(w, 3);
    const std::string at = " (instruction " + std::to_string(k) + ")";
    // Such a word is never run as an instruction; its last two bytes are an address. Only the
    // first word can name the boundary character.
    if (a > 128) {
      if (256 * c + d >= t.nl) return "a lig/kern indirection points beyond the program" + at;
      if (a == 255 && k == 0) bchar = b;
      continue;
    }
    // The boundary character may be a code without a glyph, so it is let through here.
    if (b != bchar && !t.exists(b)) return "a lig/kern instruction names a character the font lacks" + at;
    if (c < 128) {
      if (!t.exists(d)) return "a ligature makes a character the font lacks" + at;
    } else if (256 * (c - 128) + d >= t.nk) {
      return "a kern instruction names a kern beyond the kerns" + at;
    }
    // The next instruction is at k + a + 1: from 10 with a skip of 2 it is 13. A skip byte of 128
    // stops, so it needs no target.
    if (a < 128 && k + a + 1 >= t.nl) return "a lig/kern instruction skips past the end of the program" + at;
  }
  return check_fixwords(t, t.kerns, static_cast<size_t>(t.nk), "kern");
}

std::string check_recipes(const tfm_file& t) {
  for (int k = 0; k < t.ne; ++k) {
    const size_t w = t.extens + static_cast<size_t>(k);
    // The first three pieces may be absent, written as 0; the repeated one, tested below, may not.
    for (int i = 0; i < 3; ++i)
      if (t.byte(w, i) != 0 && !t.exists(t.byte(w, i)))
        return "an extensible recipe names a piece the font lacks (recipe " + std::to_string(k) + ")";
    if (!t.exists(t.byte(w, 3)))
      return "an extensible recipe's repeated piece is missing (recipe " + std::to_string(k) + ")";
  }
  return "";
}

// ---------------------------------------------------------------------------
// Ligature loops. A pair (left, right) steps to another pair without
// consuming the right character for the operations =:| and |=:|> (the
// ligature replaces the left one) and |=: and |=:| (it replaces or precedes
// the right one). Every other operation, and every kern, moves on.

constexpr int left_boundary = 256;

// The instruction of left's program for right, or -1.
int find_instruction(const tfm_file& t, int left, int right, int label) {
  int k;
  if (left == left_boundary) {
    if (label < 0) return -1;
    k = label;
  } else {
    if (!t.exists(left) || t.tag(left) != 1) return -1;
    k = t.rem(left);
    // The start may be an indirection, which is followed once; the address was bounded by
    // check_ligkern.
    if (t.byte(t.ligkern + static_cast<size_t>(k), 0) > 128)
      k = 256 * t.byte(t.ligkern + static_cast<size_t>(k), 2) + t.byte(t.ligkern + static_cast<size_t>(k), 3);
  }
  for (;;) {
    const size_t w = t.ligkern + static_cast<size_t>(k);
    const int a = t.byte(w, 0);
    // The first match wins, so later instructions for the same character are hidden. The match is
    // tested before the stop, since the last instruction still counts.
    if (a <= 128 && t.byte(w, 1) == right) return k;
    if (a >= 128) return -1;
    k += a + 1;
  }
}

// Plays out each pair of a left character, or the left boundary, with a right character. It reads
// program addresses without testing them, so check_chars and check_ligkern must have passed.
std::string check_loops(const tfm_file& t, int bchar) {
  int label = -1;
  if (t.nl > 0) {
    const size_t last = t.ligkern + static_cast<size_t>(t.nl - 1);
    // Only a last word with skip byte 255 holds a label; otherwise the left boundary has no
    // program.
    if (t.byte(last, 0) == 255) label = 256 * t.byte(last, 2) + t.byte(last, 3);
  }
  std::vector<int> rights;
  for (int c = t.bc; c <= t.ec; ++c)
    if (t.exists(c)) rights.push_back(c);
  // Text can meet the boundary character on the right even when the font has no glyph for it, so
  // it is tried as well.
  if (bchar < 256 && !t.exists(bchar)) rights.push_back(bchar);
  std::vector<int> lefts = rights;
  lefts.push_back(left_boundary);
  for (int x0 : lefts)
    for (int y0 : rights) {
      std::set<std::pair<int, int>> seen;
      int x = x0, y = y0;
      for (;;) {
        const int k = find_instruction(t, x, y, label);
        if (k < 0) break;
        const size_t w = t.ligkern + static_cast<size_t>(k);
        const int op = t.byte(w, 2), result = t.byte(w, 3);
        if (op >= 128) break;
        if (op == 1 || op == 7) x = result;
        else if (op == 2 || op == 3) y = result;
        else break;
        // There are finitely many pairs, so the walk either ends or meets one again. If the pair a
        // b yields a b, the first step records it and the second finds it recorded.
        if (!seen.insert({x, y}).second)
          return "the lig/kern program loops on the pair " + std::to_string(x0) + " " + std::to_string(y0);
      }
    }
  return "";
}

}  // namespace

// Returns the first broken rule, or an empty string when all hold. Each check runs only if the
// ones before it passed, because the later ones index by values the earlier ones have bounded.
std::string check_file(const std::vector<uint8_t>& bytes) {
  tfm_file t{bytes, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string e = check_counts(bytes, t);
  if (e.empty()) e = check_header(t);
  if (e.empty()) e = check_chars(t);
  if (e.empty()) e = check_dimensions(t);
  int bchar = 256;
  if (e.empty()) e = check_ligkern(t, bchar);
  if (e.empty()) e = check_recipes(t);
  // The first parameter, the slant, is a ratio and not a dimension, so it is exempt from the size
  // limit.
  if (e.empty()) e = check_fixwords(t, t.params + 1, t.np > 1 ? static_cast<size_t>(t.np - 1) : 0, "parameter");
  if (e.empty()) e = check_loops(t, bchar);
  return e;
}

}  // namespace vykfont
