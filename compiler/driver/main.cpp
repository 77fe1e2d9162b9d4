// kzc: the compiler of the kz language.
//   kzc [options] FILE... -o PROGRAM   builds a program from its modules
//   kzc -c FILE.kz [-o FILE.o]         one module to an object file and its interface file
//   kzc --emit-c FILE.kz [-o FILE.c]   the C of one module
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/compilation.h"
#include "driver/toolchain.h"
#include "emit_c/emitter.h"

namespace {

const char kUsage[] =
    "usage: kzc [options] FILE... -o PROGRAM\n"
    "       kzc -c FILE.kz [-o FILE.o]\n"
    "       kzc --emit-c FILE.kz [-o FILE.c]\n"
    "\n"
    "FILE is a kz source (.kz) or an object file (.o) of a module compiled with -c.\n"
    "options:\n"
    "  -o PATH            the program, object file or C file to write\n"
    "  -c                 compile one module to an object file and its interface file (NAME.kzi beside it)\n"
    "  --emit-c           write the C of one source instead of compiling it\n"
    "  -I DIR             search DIR for the interface files (NAME.kzi) of imported modules\n"
    "  -g                 keep the source lines for the debugger\n"
    "  --target NAME      build for NAME: x86_64, i386 or aarch64 (its cross compiler, unless CC names\n"
    "                     one, and the runtime built for it); the default is the target of kzc's runtime\n"
    "  --check-overflow   a string cut to fit its destination raises StringOverflow\n"
    "  --check-substring  substring bounds outside the string raise Substring\n"
    "  --no-check-range, --no-check-index, --no-check-selector, --no-check-integer\n"
    "                     leave out the checks of subranges, array indices, case selectors, integer overflow\n"
    "                     (on by default; --check-NAME turns one on, --no-check-NAME off)\n"
    "  --version          the version, the target and where its runtime is found\n"
    "  --help             this text\n"
    "Exit code: 0 when everything was built, 1 on errors.\n";

// What the command line asked for. Sources and objects keep their order on the command line, which
// is also the order in which the given objects are linked.
struct Options {
  std::vector<std::string> sources, objects;
  std::string output;
  bool compileOnly = false, emitC = false, debug = false;
  // By kzc::CheckKind: range, index, selector, integer on; overflow, substring off.
  bool checks[kzc::kCheckCount] = {true, true, true, true, false, false};
  std::vector<std::string> includeDirs;
  const kzc::Target* target = &kzc::DefaultTarget();
  bool printVersion = false;
};

// --check-NAME and --no-check-NAME turn a run-time check on or off.
bool CheckOption(const std::string& a, bool* checks) {
  // The two prefixes are 8 and 11 characters long, and what follows must match a name in
  // kCheckNames. An unknown name returns false and leaves `checks` alone, so main goes on to
  // report it as an unknown option. When a check is named twice, the later option wins.
  bool on = a.rfind("--check-", 0) == 0;
  if (!on && a.rfind("--no-check-", 0) != 0) return false;
  std::string name = a.substr(on ? 8 : 11);
  for (int k = 0; k < kzc::kCheckCount; ++k)
    if (name == kzc::kCheckNames[k]) {
      checks[k] = on;
      return true;
    }
  return false;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool WriteFile(const std::string& path, const std::string& text) {
  // The path "-" stands for standard output, which is flushed but not closed, since it is not this
  // function's to close.
  FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may reach the disk only at the close or flush, so a full disk can show up here
  // after a successful fwrite; the result therefore counts.
  if (f != stdout) ok &= std::fclose(f) == 0;
  else ok &= std::fflush(f) == 0;
  return ok;
}

// Returns the exit code 1, so that main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kzc: error: %s\n", message.c_str());
  return 1;
}

// A directory for intermediate files that lasts as long as the object. The destructor removes the
// files named through File and then the directory; rmdir removes just an empty one, so a file
// created there by another way would keep it in place.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kzc-XXXXXX";
    path_ = pattern;
    // mkdtemp replaces the X characters in the string itself. An empty path_ marks failure, which
    // main tests before it asks for a file.
    if (!::mkdtemp(path_.data())) path_.clear();
  }
  ~TempDir() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // The name is noted before the file exists. When a step fails before writing it, the later
  // unlink simply finds nothing.
  std::string File(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Compiles generated C to an object file; false with the compiler's messages printed.
bool CompileC(const kzc::Toolchain& tc, const std::string& cPath, const std::string& objectPath, bool debug) {
  // The command may be several words, so the options are added behind all of them. The toolchain's
  // own flags come after the fixed ones and can override them, and -w keeps the C compiler's
  // warnings about generated code from the user.
  std::vector<std::string> argv = tc.cc;
  argv.insert(argv.end(), {"-c", "-O2", "-std=gnu11", "-w"});
  if (debug) argv.push_back("-g");
  argv.insert(argv.end(), tc.compileFlags.begin(), tc.compileFlags.end());
  argv.insert(argv.end(), {cPath, "-o", objectPath});
  std::string errors;
  int rc = kzc::RunCommand(argv, &errors);
  if (rc == 0) return true;
  std::fprintf(stderr, "kzc: error: the C compiler failed on the code generated from a module (%s)\n%s",
               argv[0].c_str(), errors.c_str());
  return false;
}

// The version is the runtime's: one number for the package, its header and kzc.
int PrintVersion(const char* argv0, const kzc::Target& target) {
  std::printf("kzc %s (the kz language, C back end on <kzrt/kzrt.h>)\n", KZC_VERSION);
  std::printf("target: %s\n", target.name);
  kzc::Toolchain tc;
  std::string error;
  // A runtime that is not found is part of the report here, not an error, so the exit code stays
  // 0.
  if (kzc::FindToolchain(argv0, target, &tc, &error)) {
    std::printf("runtime: %s\n", tc.where.c_str());
  } else {
    std::printf("runtime: not found\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves the loop past it, so that it is not
    // read as an option or a file. At the end of the line it reports and exits.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kzc: error: %s needs a value\n", what);
        std::exit(1);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      o.printVersion = true;
    } else if (a == "--target" || a.rfind("--target=", 0) == 0) {
      std::string name = a == "--target" ? value("--target") : a.substr(9);
      o.target = kzc::FindTarget(name);
      if (!o.target) return Fail("unknown target '" + name + "' (the targets are " + kzc::TargetNames() + ")");
    } else if (a == "-o") {
      o.output = value("-o");
    } else if (a == "-c") {
      o.compileOnly = true;
    } else if (a == "--emit-c") {
      o.emitC = true;
    } else if (a == "-g") {
      o.debug = true;
    } else if (a == "-I") {
      o.includeDirs.push_back(value("-I"));
    } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
      o.includeDirs.push_back(a.substr(2));
    } else if (CheckOption(a, o.checks)) {
    } else if (!a.empty() && a[0] == '-') {
      return Fail("unknown option '" + a + "' (kzc --help lists them)");
    } else if (EndsWith(a, ".o")) {
      o.objects.push_back(a);
    } else {
      o.sources.push_back(a);
    }
  }
  // Handled after the whole line is read, so that a --target standing after --version is still
  // respected.
  if (o.printVersion) return PrintVersion(argv[0], *o.target);
  if (o.sources.empty() && o.objects.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if ((o.compileOnly || o.emitC) && (o.sources.size() != 1 || !o.objects.empty()))
    return Fail(std::string(o.emitC ? "--emit-c" : "-c") + " takes one source file");
  if (o.compileOnly && o.emitC) return Fail("-c and --emit-c do not go together");
  if (!o.compileOnly && !o.emitC && o.output.empty()) return Fail("name the program to build with -o PROGRAM");

  kzc::Compilation c;
  c.includeDirs = o.includeDirs;
  c.readFile = kzc::ReadWholeFile;
  for (const std::string& path : o.sources) {
    std::string text;
    if (!kzc::ReadWholeFile(path, &text)) return Fail("cannot read " + path);
    // The result can be dropped: a repeated module name is also recorded as an error in the
    // diagnostics, and the error count is tested after CheckAll.
    c.AddSource(path, text);
  }
  c.CheckAll();
  // The text is printed whatever the count, so messages that are not errors reach the user of a
  // successful build too.
  std::fputs(c.diagnostics.Text().c_str(), stderr);
  if (c.diagnostics.ErrorCount() > 0) return 1;

  std::vector<kzc::Module*> modules = c.SourceModules();
  std::vector<const kzc::Module*> programModules = c.ProgramModules();
  kzc::EmitOptions emit;
  emit.rangeCheck = o.checks[kzc::kCheckRange];
  emit.indexCheck = o.checks[kzc::kCheckIndex];
  emit.selectorCheck = o.checks[kzc::kCheckSelector];
  emit.integerCheck = o.checks[kzc::kCheckInteger];
  emit.stringOverflowCheck = o.checks[kzc::kCheckOverflow];
  emit.substringCheck = o.checks[kzc::kCheckSubstring];
  emit.debugLines = o.debug;
  emit.diagnostics = &c.diagnostics;
  // The C of a module, written to `path`; false (reported) when it cannot be.
  auto emitTo = [&](const kzc::Module& m, const std::string& path) {
    // Emitting can add diagnostics of its own, such as a full line table. Remembering the length
    // of the text printed so far lets just the new part be shown.
    size_t before = c.diagnostics.Text().size();
    std::string code = kzc::EmitC(m, programModules, emit);
    std::fputs(c.diagnostics.Text().c_str() + before, stderr);
    if (c.diagnostics.ErrorCount() > 0) return false;
    if (WriteFile(path, code)) return true;
    Fail("cannot write " + path);
    return false;
  };

  // --emit-c and -c: the module of the one source.
  kzc::Module* single = nullptr;
  if (o.emitC || o.compileOnly) {
    // The source file may have brought in other sources as imports, so the module wanted is the
    // one whose file has the path given on the command line.
    for (kzc::Module* candidate : modules)
      if (c.sources.File(candidate->unit.file).path == o.sources[0]) single = candidate;
    if (!single) return 1;
    // emitTo holds `emit` by reference, so the path set here is the one that the emitter writes
    // into its output.
    emit.sourcePath = o.sources[0];
  }

  // This comes before the search for a toolchain, so writing C needs neither a C compiler nor an
  // installed runtime.
  if (o.emitC) return emitTo(*single, o.output.empty() ? "-" : o.output) ? 0 : 1;

  kzc::Toolchain tc;
  std::string error;
  if (!kzc::FindToolchain(argv[0], *o.target, &tc, &error)) return Fail(error);
  TempDir temp;
  if (temp.path().empty()) return Fail("cannot create a temporary directory");

  if (o.compileOnly) {
    kzc::Module* m = single;
    std::string object = o.output.empty() ? m->name + ".o" : o.output;
    std::string cPath = temp.File(m->name + ".c");
    if (!emitTo(*m, cPath)) return 1;
    if (!CompileC(tc, cPath, object, o.debug)) return 1;
    // The interface file is written after the object compiled, so a failed compilation leaves an
    // earlier interface as it was. A program cannot be imported and gets none.
    if (m->unit.kind == kzc::Unit::Kind::Module) {
      std::string interface = kzc::DirectoryOf(object) + "/" + m->name + ".kzi";
      if (!WriteFile(interface, m->interfaceText)) return Fail("cannot write " + interface);
    }
    return 0;
  }

  // A program: every module from source, then the given objects, linked with the runtime.
  if (!c.ProgramModule() && !o.sources.empty()) return Fail("no program among the sources: one must begin with 'program'");
  std::vector<std::string> objects;
  // The list includes modules that were found as sources beside the given ones, so these are built
  // and linked without being named. Module names are unique within a compilation, which keeps the
  // temporary names apart.
  for (kzc::Module* m : modules) {
    emit.sourcePath = c.sources.File(m->unit.file).path;
    std::string cPath = temp.File(m->name + ".c");
    std::string object = temp.File(m->name + ".o");
    if (!emitTo(*m, cPath)) return 1;
    if (!CompileC(tc, cPath, object, o.debug)) return 1;
    objects.push_back(object);
  }
  objects.insert(objects.end(), o.objects.begin(), o.objects.end());
  std::vector<std::string> link = tc.cc;
  if (o.debug) link.push_back("-g");
  link.insert(link.end(), tc.compileFlags.begin(), tc.compileFlags.end());
  // The objects stand before the link flags because a linker searches a static library for the
  // symbols that are still wanted when it reaches it.
  link.insert(link.end(), objects.begin(), objects.end());
  link.insert(link.end(), tc.linkFlags.begin(), tc.linkFlags.end());
  link.insert(link.end(), {"-o", o.output});
  std::string errors;
  if (kzc::RunCommand(link, &errors) != 0) {
    std::fprintf(stderr, "kzc: error: linking %s failed (%s)\n%s", o.output.c_str(), link[0].c_str(), errors.c_str());
    return 1;
  }
  return 0;
}
