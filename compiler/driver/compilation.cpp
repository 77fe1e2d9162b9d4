/*
 * Runs the front end. AddSource tokenizes and parses a text and files the module under its
 * declared name in modules_. CheckAll checks the entries, and the checker calls back into Load for
 * an import, so an imported module is checked before its importer is done. Load looks among the
 * known modules, then for interface files, then for sources beside the given ones. The checking
 * and checked flags of an entry stop cycles and repeated work, and its order number lets
 * SourceModules put imports before importers.
 */
#include "driver/compilation.h"

#include <algorithm>
#include <cstdio>

#include "lexer/lexer.h"
#include "parser/parser.h"

namespace kzc {

bool ReadWholeFile(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool Compilation::AddSource(const std::string& path, const std::string& text) {
  int file = sources.Add(path, text);
  std::vector<Token> tokens = Tokenize(sources, file, diagnostics);
  auto module = std::make_unique<Module>();
  module->unit = Parse(tokens, file, diagnostics);
  std::string name = module->unit.name;
  // The directory is recorded before the name is looked at, so even a source with a syntax error
  // adds a place where Load searches for imports.
  sourceDirs_.push_back(DirectoryOf(path));
  if (name.empty()) return true;  // a syntax error has been reported
  if (modules_.count(name)) {
    diagnostics.Error(module->unit.pos, "a second module named '" + name + "'");
    return false;
  }
  Entry& entry = modules_[name];
  entry.module = std::move(module);
  return true;
}

void Compilation::CheckAll() {
  // Checking may load imports and insert into modules_ during this loop, which std::map allows
  // without invalidating the iterator. A module already checked through an importer is passed
  // over.
  for (auto& [name, entry] : modules_)
    if (entry.fromSource && !entry.checked) CheckModule(entry.module.get());
}

void Compilation::CheckModule(Module* module) {
  Entry& entry = modules_[module->unit.name];
  entry.checking = true;
  ModuleLoader loader = [this](const std::string& name, const Position& at) { return Load(name, at); };
  Check(module, types, diagnostics, loader);
  entry.checking = false;
  entry.checked = true;
  // The number is taken after Check returns, so the imports loaded inside that call have lower
  // numbers than their importer.
  entry.order = checkedCount_++;
}

Module* Compilation::Load(const std::string& name, const Position& at) {
  auto it = modules_.find(name);
  if (it != modules_.end()) {
    Entry& entry = it->second;
    // An entry still being checked lies on the chain of imports that led here, so meeting it again
    // is a cycle, as when A imports B and B imports A.
    if (entry.checking) {
      diagnostics.Error(at, "modules '" + name + "' and its importers import each other");
      return nullptr;
    }
    if (!entry.checked) CheckModule(entry.module.get());
    if (entry.module->unit.kind == Unit::Kind::Program) {
      diagnostics.Error(at, "'" + name + "' is a program; only a module can be imported");
      return nullptr;
    }
    return entry.module.get();
  }
  if (readFile) {
    // An interface file in the search path, then a source beside the sources.
    std::vector<std::string> dirs = includeDirs;
    dirs.insert(dirs.end(), sourceDirs_.begin(), sourceDirs_.end());
    for (const std::string& dir : dirs) {
      std::string path = dir + "/" + name + ".kzi";
      std::string text;
      if (!readFile(path, &text)) continue;
      int file = sources.Add(path, text);
      std::vector<Token> tokens = Tokenize(sources, file, diagnostics);
      Entry& entry = modules_[name];
      entry.module = std::make_unique<Module>();
      entry.module->unit = Parse(tokens, file, diagnostics, true);
      entry.fromSource = false;
      // The names must agree before CheckModule, which finds the entry by the unit's own name. On
      // a mismatch the entry is taken out again.
      if (entry.module->unit.name != name) {
        diagnostics.Error(at, path + " is the interface of '" + entry.module->unit.name + "', not of '" + name + "'");
        modules_.erase(name);
        return nullptr;
      }
      CheckModule(entry.module.get());
      entry.module->interfaceText = text;  // the version is the digest of the file as it stands
      entry.module->version = InterfaceDigest(text);
      return entry.module.get();
    }
    for (const std::string& dir : sourceDirs_) {
      std::string path = dir + "/" + name + ".kz";
      std::string text;
      if (!readFile(path, &text)) continue;
      AddSource(path, text);
      auto found = modules_.find(name);
      if (found == modules_.end() || !found->second.module || found->second.module->unit.name != name) {
        diagnostics.Error(at, path + " does not hold module '" + name + "'");
        return nullptr;
      }
      // The source is in modules_ now, so this second call takes the first branch, which checks
      // the module and refuses a program.
      return Load(name, at);
    }
  }
  diagnostics.Error(at, "cannot find module '" + name + "': give its source, or its interface " + name +
                            ".kzi in a directory named with -I");
  return nullptr;
}

std::vector<Module*> Compilation::SourceModules() const {
  std::vector<Module*> out;
  for (const auto& [name, entry] : modules_)
    if (entry.fromSource && entry.checked) out.push_back(entry.module.get());
  std::sort(out.begin(), out.end(), [this](Module* a, Module* b) {
    return modules_.at(a->unit.name).order < modules_.at(b->unit.name).order;
  });
  return out;
}

Module* Compilation::ProgramModule() const {
  for (const auto& [name, entry] : modules_)
    if (entry.fromSource && entry.module->unit.kind == Unit::Kind::Program) return entry.module.get();
  return nullptr;
}

std::vector<const Module*> Compilation::ProgramModules() const {
  std::vector<const Module*> out;
  Module* program = ProgramModule();
  if (!program) return out;
  // A module imported along several paths is listed once, and the program itself comes first.
  std::set<const Module*> seen;
  std::vector<const Module*> stack = {program};
  while (!stack.empty()) {
    const Module* m = stack.back();
    stack.pop_back();
    if (!seen.insert(m).second) continue;
    out.push_back(m);
    for (const Module* i : m->imports) stack.push_back(i);
  }
  return out;
}

}  // namespace kzc
