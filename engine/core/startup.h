// The start-up sequence and the end of the run (being written).
#pragma once

// Runs the whole engine: start-up, the main loop, the end of the run. Does not return.
[[noreturn]] void mainbody();
