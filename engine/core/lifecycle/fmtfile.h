// Format files: the whole state of an INI run written at its end (the
// string pool, main memory, the table of equivalents, the hash, the fonts,
// the hyphenation exceptions and the packed trie), and read back by every
// normal run at start-up instead of building the tables again.
//
// Owns: fmtfile (the format file being read or written), the header items
// and the trailer, and the order of the sections. Each table's owner walks
// its own section (fmtio.h): strpool, memory, sparse, eqtb (with the hash),
// the fonts and hyphenation (stand-in tables until their modules exist).
// The format identification itself is `formatident` (startup.h).
// Writes, on loading, the hash and table sizes, the memory bounds,
// quilbenabledp, startup (Ozramode, maxregnum, maxreghelpline,
// formatident) and errors (interaction). On dumping it closes the pseudo
// files.
// The file is big-endian items without framing; the writer and the reader
// walk one description of the items, so they cannot disagree.
#pragma once

#include <cstdint>
#include <cstdio>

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


// The stand-in tables of the exceptions and the trie (see hyph_format.h)
// as an INI run that has defined no exception or pattern leaves them.
namespace fmt_pending {
void reset();
}  // namespace fmt_pending
