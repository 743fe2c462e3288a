// Format files: the whole state of an INI run written at its end (the
// string pool, main memory, the table of equivalents, the hash, the fonts,
// the hyphenation exceptions and the packed trie), and read back by every
// normal run at start-up instead of building the tables again.
//
// Owns: fmtfile (the format file being read or written) and the stand-in
// tables of the sections whose modules do not exist yet (fmt_pending).
// The format identification itself is `formatident` (startup.h).
// Writes, on loading, the tables and counters of memory, strpool, eqtb,
// primitives (parloc, partoken, writeloc, quilbenabledp), startup
// (Ozramode, maxregnum, maxreghelpline, formatident), sparse (the roots of
// the register trees), errors (interaction)
// and the size variables that a format may widen (hashextra, poolsize,
// maxstrings, fontmemsize, fontmax, memory bounds). On dumping it sorts
// the free ring (sortavail), recomputes varused and dynused, and closes the
// pseudo files.
// The file is big-endian items without framing; the writer and the reader
// walk one description of the items, so they cannot disagree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern FILE* fmtfile;  // the format file while it is open, else null

// Writes the format file named after the job (INI runs, at the end).
void storefmtfile();
// Opens the format named after "&" at the reading position, else the
// default one; false (after the messages) when neither is found.
bool openfmtfile();
// Reads the opened format file; false after a failed check (the caller
// closes the file and ends the run). Short reads and entries out of range
// end the program at once with status 1.
bool loadfmtfile();

// n items of `size` bytes (1, 2, 4, 8 or 16) between the array at p and f,
// big-endian in the file; a short write or read ends the program (status 1).
void do_dump(const void* p, int size, int32_t n, FILE* f);
void do_undump(void* p, int size, int32_t n, FILE* f);

// The items of the format after the file is open (steps 4 to 9 of the dump:
// everything except the identification and the opening). For tests.
void writefmtitems(FILE* f);


// ---------------------------------------------------------------------------
// Stand-ins for the tables of the modules built later: the fonts, the
// hyphenation exceptions and the packed trie. The dump writes what they
// hold (after reset: the null font only, no exceptions, the packed empty
// trie); the load fills
// them, sized as the real tables will be. When a module arrives, its own
// arrays take the place of the matching member here.
namespace fmt_pending {

// The per-font arrays, fontptr + 1 fonts (index 0 is the null font).
struct font_tables {
  int32_t fmemptr = 0;              // words of fontinfo in use
  std::vector<int32_t> fontinfo;    // the font words
  int32_t fontptr = 0;              // the last font number
  std::vector<int32_t> fontcheck, fontsize, fontdsize, fontparams, hyphenchar, skewchar;
  std::vector<uint16_t> fontname, fontarea;  // string numbers
  std::vector<uint8_t> fontbc, fontec;
  std::vector<int32_t> charbase, widthbase, heightbase, depthbase, italicbase;
  std::vector<int32_t> ligkernbase, kernbase, extenbase, parambase;
  std::vector<int32_t> fontglue, bcharlabel;
  std::vector<uint16_t> fontbchar, fontfalsebchar;
};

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
  int32_t trieused[256] = {};       // operations per language
  int32_t opstart[256] = {};        // first operation of each language
  bool trienotready = true;         // the trie is not packed yet
};

extern font_tables fonts;
extern hyph_tables hyph;
extern trie_tables trie;

// The state of an INI run that has defined no font, exception or pattern.
void reset();

}  // namespace fmt_pending
