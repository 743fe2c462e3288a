// The program's entry: expands response-file arguments, settles the
// options and names (maininit) and runs the engine (mainbody), which
// never returns.
#include "engine/core/startup.h"
#include "frame/options.h"
#include "frame/response.h"
#include "vykpath/vykpath.h"

int main(int ac, char** av) {
  vykp_set_default_data_dirs(VYK_BUILD_DATA_DIR, VYK_INSTALL_DATA_DIR);
  char** args = expand_response_files(&ac, av);
  maininit(ac, args);
  mainbody();
}
