// File names, input files and the transcript (see filenames.h).
#include "engine/core/filenames.h"

#include "engine/core/errors.h"
#include "engine/core/strpool.h"

// Keeps the state of file-name scanning and the job name, with the functions that reset it, and
// reaches the error code through two function pointers in errhooks.
strnumber curarea = 0;
strnumber curname = 0;
strnumber curext = 0;
int32_t areadelimiter = 0;
int32_t extdelimiter = 0;
bool stopatspace = true;
bool nameinprogress = false;
strnumber jobname = 0;
strnumber vykdologname = 0;

void beginname() { not_yet_built("beginname"); }
bool zmorename(int) { not_yet_built("zmorename"); }
void endname() { not_yet_built("endname"); }
void zpackfilename(strnumber, strnumber, strnumber) { not_yet_built("zpackfilename"); }
void zpackbufferedname(int32_t, int32_t, int32_t) { not_yet_built("zpackbufferedname"); }
strnumber makenamestring() { not_yet_built("makenamestring"); }
// The file argument is ignored in all three variants, so the result cannot depend on which file is
// passed.
strnumber zamakenamestring(FILE*) { return makenamestring(); }
strnumber zbmakenamestring(FILE*) { return makenamestring(); }
strnumber zwmakenamestring(FILE*) { return makenamestring(); }
void scanfilename() { not_yet_built("scanfilename"); }
void zpackjobname(strnumber) { not_yet_built("zpackjobname"); }
void zpromptfilename(strnumber, strnumber) { not_yet_built("zpromptfilename"); }
void startinput() { not_yet_built("startinput"); }
void openlogfile() { not_yet_built("openlogfile"); }

void initialize_filenames() { stopatspace = true; }
// Makes job_name_known false again; vykdologname and stopatspace keep their values.
void reset_job_name() {
  jobname = 0;
  nameinprogress = false;
}
namespace {
// String number 0 means no job name, so a name stored under 0 would count as unset.
bool job_name_known() { return jobname != 0; }
}  // namespace
// Must run before errhooks is used to reach these two functions.
void connect_filenames_hooks() {
  errhooks.jobnameknown = job_name_known;
  errhooks.openlogfile = openlogfile;
}
