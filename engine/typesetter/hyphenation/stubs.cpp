#include "engine/typesetter/hyphenation/stubs.h"

integer hyphexceptioncount() { return 0; }

void start_hyphenation_pass() {}
void language_changed_in_paragraph() {}
void hyphenate_following_word() {}
