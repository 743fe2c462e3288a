// The memory word: the 8-byte cell of main memory, of the table of
// equivalents, of the save stack and of the semantic nest's auxiliary field.
//
// A word has two 32-bit halves. The info half is also read as two 16-bit
// quarters: the subtype quarter is its low part, the type quarter its high
// part. The link half is also the word's integer or scaled value, or four
// byte quarters b0..b3 with b0 the most significant byte. Both halves
// together hold a double-precision glue ratio (info half in the low 32 bits).
//
// Fields are fixed-width integers reached through shift and mask accessors;
// the double goes through std::bit_cast, so no union punning is involved.
// The format file writes each word big-endian as link half, then info half:
// `to_format_bits` and `from_format_bits` are that conversion.
#pragma once

#include <bit>
#include <cstdint>

using integer = int32_t;
using halfword = int32_t;
using quarterword = int32_t;  // a 16-bit field, handled as int in code
using scaled = int32_t;
using strnumber = int32_t;    // 16-bit string number, held as int in code
using pointer = int32_t;      // index into main memory
using glueratio = double;

struct memword {
  uint32_t infohalf = 0;
  uint32_t linkhalf = 0;

  // info half, whole (signed) and by quarters
  integer info() const { return static_cast<integer>(infohalf); }
  void setinfo(integer v) { infohalf = static_cast<uint32_t>(v); }
  quarterword subtype() const { return static_cast<int16_t>(infohalf & 0xFFFFu); }
  quarterword type() const { return static_cast<int16_t>(infohalf >> 16); }
  void setsubtype(quarterword v) {
    infohalf = (infohalf & 0xFFFF0000u) | (static_cast<uint32_t>(v) & 0xFFFFu);
  }
  void settype(quarterword v) {
    infohalf = (infohalf & 0x0000FFFFu) | (static_cast<uint32_t>(v) << 16);
  }

  // link half: pointer, integer or scaled value
  integer link() const { return static_cast<integer>(linkhalf); }
  void setlink(integer v) { linkhalf = static_cast<uint32_t>(v); }
  integer intval() const { return static_cast<integer>(linkhalf); }
  void setint(integer v) { linkhalf = static_cast<uint32_t>(v); }

  // byte quarters of the link half; b0 is the most significant byte
  int b(int k) const { return static_cast<int>((linkhalf >> (24 - 8 * k)) & 0xFFu); }
  void setb(int k, int v) {
    const int shift = 24 - 8 * k;
    linkhalf = (linkhalf & ~(0xFFu << shift)) | ((static_cast<uint32_t>(v) & 0xFFu) << shift);
  }

  // glue ratio across both halves
  glueratio gr() const {
    return std::bit_cast<double>((static_cast<uint64_t>(linkhalf) << 32) | infohalf);
  }
  void setgr(glueratio g) {
    const uint64_t bits = std::bit_cast<uint64_t>(g);
    infohalf = static_cast<uint32_t>(bits);
    linkhalf = static_cast<uint32_t>(bits >> 32);
  }

  // 8 bytes as they stand in a format file: link half first, big-endian
  uint64_t to_format_bits() const { return (static_cast<uint64_t>(linkhalf) << 32) | infohalf; }
  static memword from_format_bits(uint64_t v) {
    memword w;
    w.linkhalf = static_cast<uint32_t>(v >> 32);
    w.infohalf = static_cast<uint32_t>(v);
    return w;
  }
};
static_assert(sizeof(memword) == 8, "a memory word is 8 bytes");

// Half-word range: null pointer and the empty flag of free blocks.
constexpr halfword minhalfword = -268435455;  // -(2^28 - 1)
constexpr halfword maxhalfword = 268435455;   // 2^28 - 1
constexpr pointer null = minhalfword;  // the null pointer of main memory
constexpr halfword emptyflag = maxhalfword;
