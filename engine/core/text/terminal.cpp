// The terminal: the answers typed at the prompts and the first line of the
// run. Answers are echoed to the transcript only (the terminal shows them
// already), by lowering the selector by one while they are printed.
//
// Owns termin. Reads and writes buffer, first and last (line buffer);
// sets the current level's loc through errhooks when the first line is
// found. The "**" prompt and its two messages are written to standard
// output directly: they come before the printing routines are set up.
#include "engine/core/text/terminal.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/text/print.h"
#include "frame/fileio.h"
#include "pool_strings.h"

FILE* termin = stdin;

void terminput() {
  updateterminal();
  if (!input_line(termin)) zfatalerror(txt::eof_on_terminal);
  termoffset = 0;  // the user's line ended with a return
  --selector;
  for (int32_t k = first; k < last; ++k) zprint(buffer[k]);
  println();
  ++selector;
}

void zpromptinput(strnumber s) {
  wakeupterminal();
  zprint(s);
  terminput();
}

namespace {
// The first non-blank position of buffer[first..last-1], or last.
int32_t skip_blanks() {
  int32_t k = first;
  while (k < last && buffer[k] == ' ') ++k;
  return k;
}
}  // namespace

bool initterminal() {
  topenin();
  if (last > first) {
    const int32_t k = skip_blanks();
    if (k < last) {
      errhooks.setloc(k);
      return true;
    }
  }
  for (;;) {
    wakeupterminal();
    std::fputs("**", stdout);
    updateterminal();
    if (!input_line(termin)) {
      std::fputc('\n', stdout);
      std::printf("%s\n", "! End of file on the terminal... why?");
      return false;
    }
    const int32_t k = skip_blanks();
    if (k < last) {
      errhooks.setloc(k);
      return true;
    }
    std::printf("%s\n", "Please type the name of your input file.");
  }
}
