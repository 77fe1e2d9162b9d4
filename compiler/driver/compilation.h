// One run of the front end over a set of source files: reading, parsing,
// finding imported modules (among the sources, as interface files in the
// search path, or as sources beside the importer) and checking them in
// import order.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "source/diagnostics.h"
#include "source/source_file.h"

namespace kzc {

class Compilation {
 public:
  Compilation() : diagnostics(sources) {}

  // Adds a source file's text; parses it.  False when its module name repeats another's.
  bool AddSource(const std::string& path, const std::string& text);
  // Checks every added source and what they import.
  void CheckAll();

  // The modules compiled from source, in the order they were checked (imports first).
  std::vector<Module*> SourceModules() const;
  // The program's module (null when there is none) and all it imports, transitively.
  Module* ProgramModule() const;
  std::vector<const Module*> ProgramModules() const;

  SourceSet sources;
  Diagnostics diagnostics;
  TypePool types;
  std::vector<std::string> includeDirs;
  // Reads a file; false when it cannot be read.  Replaceable (the fuzz target reads none).
  bool (*readFile)(const std::string& path, std::string* text) = nullptr;

 private:
  Module* Load(const std::string& name, const Position& at);
  void CheckModule(Module* module);

  struct Entry {
    std::unique_ptr<Module> module;
    bool checked = false;
    bool checking = false;
    bool fromSource = true;
    int order = -1;
  };
  std::map<std::string, Entry> modules_;
  std::vector<std::string> sourceDirs_;
  int checkedCount_ = 0;
};

// Reads a whole file with the C library.
bool ReadWholeFile(const std::string& path, std::string* text);
// The directory part of a path: "." for a bare name, "/" for one in the root.
std::string DirectoryOf(const std::string& path);

}  // namespace kzc
