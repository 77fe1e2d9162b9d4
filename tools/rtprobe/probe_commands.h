// The probe's subcommands and the helpers they share.
#pragma once

#include <cstdint>

namespace probe {

bool Equal(const char* a, const char* b);
int32_t ParseNumber(const char* text);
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
