// Options, invocation names, first-line directives, help and version output.
#include "frame/options.h"

#include "engine/core/errors.h"

int32_t argc = 0;
char** argv = nullptr;
uint8_t interactionoption = interaction_not_given;
bool iniversion = false;
bool quilbp = false;
bool shellenabledp = false;
bool debugformatfile = false;
char* outputcomment = nullptr;
char* translate_filename = nullptr;
char* default_translate_filename = nullptr;
char* user_progname = nullptr;
char* dump_name = nullptr;
bool dumpoption = false;
bool dumpline = false;
char* VYKformatdefault = nullptr;
int32_t formatdefaultlength = 0;

const char* const vyk_engine_version = "0.9";
const char* const vyk_pdf_version = "0.9.1";
const char* const vyk_extended_version = "0.9";
const char* const versionstring = " (Fenwo 0.9)";

const char* vyk_banner() { not_yet_built("vyk_banner"); }
void maininit(int, char**) { not_yet_built("maininit"); }
void scan_options(int, char**) { not_yet_built("scan_options"); }
void read_first_line_directives() { not_yet_built("read_first_line_directives"); }
void apply_invocation_name(const char*) { not_yet_built("apply_invocation_name"); }
void set_format_default() { not_yet_built("set_format_default"); }
void usage(int, const char*) { not_yet_built("usage"); }
void printversionandexit(const char*, const char*, const char*) { not_yet_built("printversionandexit"); }
void uexit(int) { not_yet_built("uexit"); }
char* help_text() { not_yet_built("help_text"); }
void reset_options() { not_yet_built("reset_options"); }
int32_t saturating_atoi(const char*) { not_yet_built("saturating_atoi"); }
const char* vyk_product_banner() { not_yet_built("vyk_product_banner"); }
