// The format sections of hyphenation: the exception table, then the
// packed pattern trie with its operations and each language's count.
//
// The tables below are the ones the hyphenation module reads and fills
// (patterns.h): the dump packs the trie first if patterns are pending.
#pragma once

#include <cstdint>
#include <vector>

class fmt_dumper;
class fmt_undumper;

namespace fmt_pending {

constexpr int32_t hyph_prime = 607;     // chain heads of the exception table
constexpr int32_t trie_op_size = 1501;  // operations of all languages
constexpr int32_t languages = 256;

// The hyphenation exceptions, slots 0 .. hyphsize.
struct hyph_tables {
  int32_t hyphcount = 0;            // words stored
  int32_t hyphnext = 0;             // the next free overflow slot (1-based)
  std::vector<uint16_t> hyphword;   // string numbers; 0 = empty slot
  std::vector<int32_t> hyphlist;    // hyphen position lists
  std::vector<uint16_t> hyphlink;   // chain links, 1-based; 0 = end
};

// The packed pattern trie and its operations.
struct trie_tables {
  int32_t triemax = 0;              // highest position used
  int32_t hyphstart = 0;            // family of the saved hyphenation codes (halvune)
  std::vector<uint16_t> trietrl, trietro;
  std::vector<uint8_t> trietrc;
  int32_t trieopptr = 0;            // operations in use
  std::vector<uint8_t> hyfdistance, hyfnum;  // operations 1 .. trieopptr
  std::vector<uint16_t> hyfnext;
  int32_t trieused[languages] = {}; // operations per language
  int32_t opstart[languages] = {};  // first operation of each language
  bool trienotready = true;         // the trie is not packed yet
};

extern hyph_tables hyph;
extern trie_tables trie;

// No exception and no pattern, the trie not packed yet.
void reset_hyphenation();

}  // namespace fmt_pending

bool exception_format_section(fmt_dumper& io);
bool exception_format_section(fmt_undumper& io);
bool trie_format_section(fmt_dumper& io);
bool trie_format_section(fmt_undumper& io);
// After a load: the hyphen position lists of the exceptions (loadcheck.h).
bool verify_loaded_exceptions();
