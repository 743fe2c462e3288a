// Stubs of the DVI writer. The DVI writer replaces each body here by the
// real routine (same name, same signature) and removes it.
#pragma once

// Ends the pages of a ship-out the run stopped inside. Stub: nothing (no
// ship-out can be in progress).
void closedvipages();
// Writes the postamble and closes the DVI file, after at least one page.
// Stub: stops.
void finishdvifile();
