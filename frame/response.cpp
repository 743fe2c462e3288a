// Response files.
#include "frame/response.h"

#include "engine/core/errors.h"

char** expand_response_files(int*, char**) { not_yet_built("expand_response_files"); }
