// Stubs of alignments. The alignment module replaces each body here by the
// real routine (same name, same signature) and removes it.
#pragma once

// The end of an alignment entry met with alignstate 0 outside a preamble:
// fatal when no alignment is current; otherwise swaps curcmd/curchr with
// the current record's extra information and begins the v part (or the
// omit template) as kind v_template. The scanner then balances alignstate
// and reads on. Stub: stops.
void insertvtemplate();
