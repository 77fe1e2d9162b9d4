// The probe's subcommands and the helpers they share.
#pragma once

#include <cstdint>

namespace probe {

bool Equal(const char* a, const char* b);
// A signed 32-bit decimal number: an optional minus sign and digits; false
// for anything else, a number out of range included.
bool ParseNumber(const char* text, int32_t* value);
// ParseNumber, or an `error:` line naming the text and the exit code 2.
bool NumberArgument(const char* text, int32_t* value);
int32_t Length(const char* text);
// Prints a usage line and sets the exit code 2.
void Usage(const char* text);

void RunSplit(int argc, char** argv);
void RunHalt(int argc, char** argv);
void RunFault(int argc, char** argv);
void RunInt(int argc, char** argv);
void RunHeap(int argc, char** argv);
void RunReal(int argc, char** argv);
void RunRead(int argc, char** argv);

}  // namespace probe
