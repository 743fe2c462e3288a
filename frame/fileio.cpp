// File access, name policy and line input.
#include "frame/fileio.h"

#include "engine/core/errors.h"

uint8_t* nameoffile = nullptr;
int32_t namelength = 0;
int32_t vykinputtype = 0;
int32_t tfmtemp = 0;

void set_nameoffile(const char*) { not_yet_built("set_nameoffile"); }
bool open_input(FILE**, int, const char*) { not_yet_built("open_input"); }
bool open_output(FILE**, const char*) { not_yet_built("open_output"); }
void aclose(FILE*) { not_yet_built("aclose"); }
bool eof(FILE*) { not_yet_built("eof"); }
bool eoln(FILE*) { not_yet_built("eoln"); }
bool openinnameok(const char*) { not_yet_built("openinnameok"); }
bool openoutnameok(const char*) { not_yet_built("openoutnameok"); }
bool open_name_allowed(const char*, const char*, const char*) { not_yet_built("open_name_allowed"); }
bool input_line(FILE*) { not_yet_built("input_line"); }
void topenin() { not_yet_built("topenin"); }
