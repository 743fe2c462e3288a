// Stubs of the write streams. The write-stream module replaces each body
// here by the real routine (same name, same signature) and removes it.
#pragma once

// Closes every open write stream. Stub: nothing (none can be open).
void closewritestreams();
