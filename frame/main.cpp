// The program's entry: expands response-file arguments, settles the
// options and names (maininit) and runs the engine (mainbody), which
// never returns.
//
// The engine runs on a thread of its own with a large fixed stack: macro
// expansion nests (a conditional's test expands, which may start another
// conditional), and its depth bound must be reached before the stack ends,
// also in builds with the sanitizers, whose frames are several times larger.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/lifecycle/startup.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "frame/options.h"
#include "frame/response.h"
#include "vykpath/vykpath.h"

namespace {


struct Arguments {
  int count;
  char** vector;
};

void* run_engine(void* p) {
  auto* args = static_cast<Arguments*>(p);
  maininit(args->count, args->vector);
  mainbody();
}

}  // namespace

int main(int ac, char** av) {
  vykp_set_default_data_dirs(build_data_dir_if_in_build_tree(VYK_BUILD_DATA_DIR), VYK_INSTALL_DATA_DIR);
  Arguments args{ac, nullptr};
  args.vector = expand_response_files(&args.count, av);

  pthread_attr_t attr;
  pthread_t engine;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, engine_stack_bytes) == 0 &&
      pthread_create(&engine, &attr, run_engine, &args) == 0) {
    pthread_join(engine, nullptr);  // the engine ends the process itself
    return 1;
  }
  // No thread could be made: run on the main stack, with its smaller depth.
  std::fputs("warning: running the engine on the main stack.\n", stderr);
  run_engine(&args);
}
