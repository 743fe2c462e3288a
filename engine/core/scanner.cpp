// The lexical scanner. (First version: interfaces only; the routines stop
// loudly until built.)
#include "engine/core/scanner.h"

#include "engine/core/errors.h"

// Defines the scanner's shared state, zero or false at the start, and a table of hooks for the
// operations it takes from elsewhere. Both the scanning routines and the default hooks end in
// not_yet_built, so a hook must be replaced in scannerhooks before its operation can be used.
quarterword curcmd = 0;
halfword curchr = 0;
pointer curcs = 0;
halfword curtok = 0;
bool forceeof = false;
integer skipline = 0;

void getnext() { not_yet_built("getnext"); }
void gettoken() { not_yet_built("gettoken"); }
void checkoutervalidity() { not_yet_built("checkoutervalidity"); }
void firmuptheline() { not_yet_built("firmuptheline"); }

namespace {
// The text passed on is not always the hook's own name: stop_abandonmatching, for example, reports
// "longstate".
[[noreturn]] void stop_runaway() { not_yet_built("runaway"); }
[[noreturn]] void stop_printcmdchr(quarterword, halfword) { not_yet_built("zprintcmdchr"); }
[[noreturn]] void stop_tokenshow(pointer) { not_yet_built("ztokenshow"); }
[[noreturn]] void stop_begindiagnostic() { not_yet_built("begindiagnostic"); }
[[noreturn]] void stop_enddiagnostic(bool) { not_yet_built("zenddiagnostic"); }
// The halfword result is there for the signature alone, as no value is ever produced.
[[noreturn]] halfword stop_curif() { not_yet_built("curif"); }
[[noreturn]] void stop_abandonmatching() { not_yet_built("longstate"); }
[[noreturn]] void stop_insertvtemplate() { not_yet_built("alignment templates"); }
[[noreturn]] bool stop_pseudoinput() { not_yet_built("pseudoinput"); }
[[noreturn]] void stop_pseudoclose() { not_yet_built("pseudoclose"); }
[[noreturn]] void stop_filewarning() { not_yet_built("filewarning"); }
}  // namespace

scanner_hooks default_scanner_hooks() {
  // There are no braces here, so a member without an initialiser of its own is indeterminate until
  // assigned; a new hook needs a line below.
  scanner_hooks h;
  h.runaway = stop_runaway;
  h.printcmdchr = stop_printcmdchr;
  h.tokenshow = stop_tokenshow;
  h.begindiagnostic = stop_begindiagnostic;
  h.enddiagnostic = stop_enddiagnostic;
  h.curif = stop_curif;
  h.abandonmatching = stop_abandonmatching;
  h.insertvtemplate = stop_insertvtemplate;
  h.pseudoinput = stop_pseudoinput;
  h.pseudoclose = stop_pseudoclose;
  h.filewarning = stop_filewarning;
  return h;
}

// Set during static initialisation, so initialisers in other source files cannot count on it being
// filled.
scanner_hooks scannerhooks = default_scanner_hooks();
