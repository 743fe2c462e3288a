// The initial values of the engine tables: one call that gives every
// module's globals their start values, in the order start-up needs them.
#pragma once

// Every run; in INI mode also lays out fixed memory, the table of
// equivalents, the hash and the pattern counters. Runs after the tables
// are allocated; a second call (INI run loading a format) resets them all.
void initialize();
