// Write streams: the open, write and close extension nodes carried out at
// ship-out (or at once after the immediate command), the terminal and
// transcript pseudo-streams 16 and 17, and stream 18, which runs its text
// as a shell command when shell escape is on.
//
// Owns: writeopen (which of the streams 0..15 are open; their files are
// print.h's writefile, where the print routines find them).
// Reads: doingleaders and the node's fields, integer parameter 29 (online
// tracing), shellenabledp, xchr, writeloc, the job's file names.
// A shell command is the document's own text: it is handed to /bin/sh as
// one argument, with the shell's start-up variables removed from its
// environment, and the engine's files are closed to it.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern bool writeopen[16];

namespace stream {
constexpr halfword files = 16;             // streams 0..15 have files
constexpr halfword term_and_log = 16;      // any number above 15 other than 18
constexpr halfword log_only = 17;          // a negative number
constexpr halfword shell = 18;             // shell commands
}  // namespace stream

// Every run: no stream open.
void initialize_writes();
// Carries out extension node p of kinds 0..4 (open, write, close, special,
// language); open, write and close do nothing while leaders are output.
void zoutwhat(pointer p);
// Expands the text of write node p and sends it to its destination.
void zwriteout(pointer p);
// The end of the run: every open stream is closed.
void closewritestreams();

// Runs the shell command of len bytes at cmd (no byte 0 in it) and waits
// for it; the result is not examined.
void runshellcommand(const char* cmd, int32_t len);
