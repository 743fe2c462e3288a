// The PDF extension commands (codes 6-31 of the extension command): each
// first checks that the document is written as PDF; \pdfcode appends a
// literal node. The other PDF commands are not built yet and stop loudly.
#pragma once

#include "engine/core/memory/memword.h"

// Stops the run unless PDF output is selected, naming command s.
void zcheckpdfoutput(strnumber s);
// The PDF command with modifier curchr.
void pdfextension();
