// Stubs of the extensions (whatsits: writes, specials, the PDF commands).
// The extensions module replaces each body here by the real routine (same
// name, same signature) and removes it from this file.
#pragma once

// The extension command (modifier curchr). Stub: stops.
void doextension();
