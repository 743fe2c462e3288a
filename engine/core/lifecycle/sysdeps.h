// Services of the run-time frame that talk to the platform: the local
// clock read into the date and time parameters, the interrupt signal that
// lets the user stop a run at the terminal, the editor started on the file
// and line of an error when the user asked for it at an error prompt, and
// the rounding of a floating-point value to an integer.
//
// Owns: the editor template (edittemplate) and the handler's installation.
// Writes interrupt (errors.h) from the signal handler, and nothing else
// there. Reads the edit request (errors.h), the string pool, xchr (charset)
// and the open input files (inputstack.h), which the editor call closes.
// The editor is run without a command interpreter: the template is split
// into words first and the file name is substituted inside its word, so a
// name from a document never becomes shell syntax.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/memory/memword.h"

// ---- set at start-up, replaced by "VYKEDIT" at the editor call ----
extern const char* edittemplate;  // "%d" is the line, "%s" the file name

// Fills the four values from the local clock (minutes since midnight, day
// of the month, month 1..12, four-digit year) and installs the interrupt
// handler when the interrupt signal has its default action.
void get_date_and_time(integer* minutes, integer* day, integer* month, integer* year);
// The same four values for the clock reading `now`, in local time; false
// (values untouched) when the platform cannot convert it.
bool date_and_time_at(std::time_t now, integer* minutes, integer* day, integer* month, integer* year);

// The interrupt handler: sets interrupt and stays installed.
void interrupt_handler(int sig);

// The outcome of expanding an editor template.
struct edit_command {
  enum status_kind { ok, line_twice, name_twice } status = ok;
  std::vector<std::string> words;  // the program and its arguments
  std::string text;                // the command as shown in messages
};

// Expands template t for the file name and line: the template is split
// into words at blanks (single quotes, double quotes and backslashes group
// as in a shell, nothing else is interpreted), then "%d" becomes the line
// and "%s" the name inside each word; a "%" before any other character, or
// at the end, stays as it is. A second "%d" or "%s" is an error.
edit_command expand_edit_template(const char* t, const std::string& name, integer line);

// Starts the editor on pool bytes [namestart, namestart + namelength) at
// the given line, after closing every open input file; ends the program
// with status 1 in every case.
[[noreturn]] void calledit(const uint8_t* pool, int32_t namestart, int32_t namelength, integer line);

// Nearest integer, halves away from zero, clamped to +-2147483647.
integer zround(double r);

// Starts the editor on the file and line of the edit request (errors.h);
// ends the program.
void edit_request();
