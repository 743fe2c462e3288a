// The input stack: pushing and popping levels, starting and ending token
// lists, putting tokens back, and the text levels of files and the terminal.
// (First version: interfaces only; the routines stop loudly until built.)
#include "engine/core/inputstack.h"

#include "engine/core/errors.h"

inputstate* inputstack = nullptr;
int32_t inputptr = 0;
int32_t maxinstack = 0;
inputstate curinput;
int32_t inopen = 0;
int32_t openparens = 0;
FILE** inputfile = nullptr;
integer line = 0;
integer* linestack = nullptr;
int32_t* eofseen = nullptr;
int32_t* grpstack = nullptr;
pointer* ifstack = nullptr;
pointer* paramstack = nullptr;
int32_t paramptr = 0;
int32_t maxparamstack = 0;
integer alignstate = align_balanced;
int32_t baseptr = 0;
pointer defref = null;
pointer warningindex = null;
int32_t scannerstatus = scanstatus::normal;

void pushinput() { not_yet_built("pushinput"); }
void zbegintokenlist(pointer, quarterword) { not_yet_built("zbegintokenlist"); }
void endtokenlist() { not_yet_built("endtokenlist"); }
void backinput() { not_yet_built("backinput"); }
void backerror() { not_yet_built("backerror"); }
void inserror() { not_yet_built("inserror"); }
void beginfilereading() { not_yet_built("beginfilereading"); }
void endfilereading() { not_yet_built("endfilereading"); }
void clearforerrorprompt() { not_yet_built("clearforerrorprompt"); }
void input_stack_overflow() { not_yet_built("input_stack_overflow"); }
void allocate_inputstack() { not_yet_built("allocate_inputstack"); }
void initialize_inputstack() { not_yet_built("initialize_inputstack"); }
void connect_inputstack_hooks() { not_yet_built("connect_inputstack_hooks"); }
bool inputstack_check_invariants() { not_yet_built("inputstack_check_invariants"); }
