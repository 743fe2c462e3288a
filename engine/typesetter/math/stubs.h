// Stubs of math mode. The math module replaces each body here by the real
// routine (same name, same signature) and removes it.
#pragma once

// Extended mode: the end-of-direction math node at the tail of the current
// list is taken off (true) before the last node is examined, and put back
// afterwards. Stubs: stop.
bool removeenddir();
void restoreenddir();
