/*
 * Empty bodies let the line breaker call its hyphenation hooks without effect.
 */
#include "engine/typesetter/hyphenation/stubs.h"

void start_hyphenation_pass() {}
void language_changed_in_paragraph() {}
void hyphenate_following_word() {}
