// The end of the run: the write streams are closed, the memory statistics
// go to the transcript when asked for, the output file is finished (or the
// run says that it wrote no pages), the transcript is closed, and the
// editor is started when the user asked for it at an error prompt.
//
// Owns: endrunhooks.
// Reads: the usage counters of the string pool, main memory, the hash and
// the stacks (for the statistics), integer parameter 31, history,
// interaction, the edit request (errors.h), logopened, vykdologname.
// Writes: logfile and logopened (the transcript is closed), selector.
// Runs once, at the normal end and from jumpout; it prints pool strings
// only when the pool holds them, so that a stop early in the start-up
// still closes what is open. The transcript is also closed at process
// exit when a stop inside this routine cut it short.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// Everything above; returns to its caller, which exits.
void closefilesandterminate();

// ---------------------------------------------------------------------------
// The end-of-run seams (see engine/core/lifecycle/seams.h): the counts of
// the fonts and hyphenation modules for the statistics, and the editor.
// Start-up connects them (connect_seams); unit tests put their own in. The
// defaults (default_endrun_hooks) describe a run without fonts and
// exceptions.
struct endrun_counts {
  integer fmemptr;    // words of font memory in use (7: the null font's)
  integer fontptr;    // the last font loaded (0: only the null font)
  integer hyphcount;  // hyphenation exceptions stored
};
struct endrun_hooks {
  // Font and hyphenation counts for the statistics. Default: the values
  // of a run without fonts and exceptions.
  endrun_counts (*counts)();
  // Starts the editor on the file and line the user asked for; ends the
  // program. Default: stops loudly.
  void (*calledit)();
};
extern endrun_hooks endrunhooks;
endrun_hooks default_endrun_hooks();

// The counts of the statistics as the font and hyphenation modules give them.
endrun_counts run_counts();
// At process exit, a transcript that a stop left open is closed (registered once).
void close_transcript_at_exit_once();
