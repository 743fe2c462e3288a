// Character sets: xord, xchr and isprintable, and the translation-file reader.
#include "frame/charset.h"

#include "engine/core/errors.h"

uint8_t xord[256];
uint8_t xchr[256];
bool isprintable[256];

void initialize_charset() { not_yet_built("initialize_charset"); }
void setupcharset() { not_yet_built("setupcharset"); }
void load_translation_file() { not_yet_built("load_translation_file"); }
int translation_number(const char*, int, const char*, const char**) { not_yet_built("translation_number"); }
void apply_translation_line(const char*, int, char*) { not_yet_built("apply_translation_line"); }
