/*
 * Finds the C compiler and the runtime for a target and runs commands. FindToolchain takes the
 * compiler from CC or the target, then tries the kzrt.pc files beside the executable, and after
 * them the build tree when one was compiled in. ReadPkgConfig reads such a file and SplitWords
 * cuts its flags at blanks, without regard to quotes. RunCommand starts a program, collects what
 * it writes on standard error and waits for it to end.
 */
#include "driver/toolchain.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "driver/compilation.h"

extern char** environ;

namespace kzc {

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string SelfDirectory(const std::string& argv0) {
  char buffer[4096];
  // readlink does not end the text with a null character, so the string is built from the returned
  // length. Where /proc gives nothing, the name kzc was started by is used.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string self = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : argv0;
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

// Programs with position records are linked at a fixed address: the module
// record among the code holds a pointer that a position-independent image
// would have to relocate in its read-only text.
std::vector<std::string> FixedAddress(const std::vector<std::string>& flags) {
  std::vector<std::string> out;
  bool linkedStatic = false;
  for (const std::string& f : flags) {
    if (f == "-static-pie") {
      out.push_back("-static");
      linkedStatic = true;
    } else {
      if (f == "-static") linkedStatic = true;
      out.push_back(f);
    }
  }
  // Compilers may link position-independent programs by default, so a dynamic link has to ask for
  // the fixed address. A static one does not need the option.
  if (!linkedStatic) out.push_back("-no-pie");
  return out;
}

// The fields of a .pc file that kzc needs, ${var} expanded: the flags and
// the target its runtime was built for (the variable `arch`).
struct PkgConfig {
  std::string cflags, libs, arch;
};

bool ReadPkgConfig(const std::string& path, PkgConfig* pc) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::vector<std::pair<std::string, std::string>> vars;
  size_t slash = path.rfind('/');
  vars.push_back({"pcfiledir", slash == std::string::npos ? "." : path.substr(0, slash)});
  // Replaces ${name} from the left, at most 8 times, so a value that refers to itself cannot loop
  // for ever. With prefix=/opt, the line libdir=${prefix}/lib gives /opt/lib. An unknown name
  // becomes nothing, and of several definitions the last one counts.
  auto expand = [&vars](std::string s) {
    for (int round = 0; round < 8; ++round) {
      size_t at = s.find("${");
      if (at == std::string::npos) break;
      size_t end = s.find('}', at);
      if (end == std::string::npos) break;
      std::string name = s.substr(at + 2, end - at - 2), value;
      for (auto& [n, v] : vars)
        if (n == name) value = v;
      s.replace(at, end - at + 1, value);
    }
    return s;
  };
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Whichever sign comes first decides the kind of line: "Libs: -Da=b" is a field although it
    // holds an equals sign, and "prefix=/a:b" is a variable although it holds a colon.
    size_t eq = line.find('='), colon = line.find(':');
    if (colon != std::string::npos && (eq == std::string::npos || colon < eq)) {
      std::string key = line.substr(0, colon), value = expand(line.substr(colon + 1));
      if (key == "Cflags") pc->cflags = value;
      if (key == "Libs") pc->libs = value;
    } else if (eq != std::string::npos) {
      // Values are expanded as they are read, so a variable can use those defined above it.
      vars.push_back({line.substr(0, eq), expand(line.substr(eq + 1))});
      if (vars.back().first == "arch") pc->arch = vars.back().second;
    }
  }
  return true;
}

const Target kTargets[] = {
    {"x86_64", "x86_64-linux-gnu-gcc", "x86_64-linux-gnu"},
    {"i386", "i686-linux-gnu-gcc", "i386-linux-gnu"},
    {"aarch64", "aarch64-linux-gnu-gcc", "aarch64-linux-gnu"},
};

#if defined(__x86_64__)
const char kHostTarget[] = "x86_64";
#elif defined(__i386__)
const char kHostTarget[] = "i386";
#elif defined(__aarch64__)
const char kHostTarget[] = "aarch64";
#else
const char kHostTarget[] = "";
#endif

#if defined(KZC_BUILD_ARCH)
const char kBuildTarget[] = KZC_BUILD_ARCH;
#else
const char kBuildTarget[] = "";
#endif

}  // namespace

const Target* FindTarget(const std::string& name) {
  for (const Target& t : kTargets)
    if (name == t.name) return &t;
  return nullptr;
}

const Target& DefaultTarget() {
  // The build's target comes first, then the machine's own, then the first entry of the table, so
  // there is a result in each case.
  if (const Target* t = FindTarget(kBuildTarget)) return *t;
  if (const Target* t = FindTarget(kHostTarget)) return *t;
  return kTargets[0];
}

std::string TargetNames() {
  std::string names;
  for (const Target& t : kTargets) names += std::string(names.empty() ? "" : ", ") + t.name;
  return names;
}

bool FindToolchain(const std::string& argv0, const Target& target, Toolchain* t, std::string* error) {
  const char* cc = std::getenv("CC");
  std::string ownCompiler = std::string(target.name) == kHostTarget ? "cc" : target.compiler;
  t->cc = SplitWords(cc && *cc ? cc : ownCompiler);
  // A CC of nothing but blanks splits into no words; the target's own compiler then stands in, so
  // cc[0] exists for the callers.
  if (t->cc.empty()) t->cc = {ownCompiler};
  // An installed kzc takes the runtime installed with it, even when the
  // build tree it came from is still there.  A prefix may hold the runtimes
  // of several targets: the others' in lib/MULTIARCH.
  std::string dir = SelfDirectory(argv0);
  std::vector<std::string> candidates = {dir + "/../lib/" + target.multiarch + "/pkgconfig/kzrt.pc",
                                         dir + "/../lib/pkgconfig/kzrt.pc", dir + "/../lib64/pkgconfig/kzrt.pc"};
  for (const std::string& pc : candidates) {
    PkgConfig found;
    // A package for another architecture may sit in one of the shared directories, so the file's
    // `arch` must name this target before its flags are taken.
    if (!ReadPkgConfig(pc, &found) || found.arch != target.name) continue;
    t->compileFlags = SplitWords(found.cflags);
    t->linkFlags = FixedAddress(SplitWords(found.libs));
    t->where = "package (" + pc + ")";
    return true;
  }
#if defined(KZC_BUILD_LIBRARY)
  if (std::string(target.name) == kBuildTarget && Exists(KZC_BUILD_LIBRARY)) {
    t->compileFlags = {};
    for (const std::string& d : SplitWords(KZC_BUILD_INCLUDE)) t->compileFlags.push_back("-I" + d);
    for (const std::string& f : SplitWords(KZC_BUILD_COMPILE_OPTIONS)) t->compileFlags.push_back(f);
    t->linkFlags = {KZC_BUILD_LIBRARY};
    for (const std::string& f : FixedAddress(SplitWords(KZC_BUILD_LINK_OPTIONS))) t->linkFlags.push_back(f);
    t->where = std::string("build tree (") + KZC_BUILD_LIBRARY + ")";
    return true;
  }
#endif
  *error = std::string("cannot find the runtime for ") + target.name + ": no kzrt.pc of " + target.name +
           " installed beside kzc (" + dir + "/../lib/pkgconfig or " + dir + "/../lib/" + target.multiarch +
           "/pkgconfig)" + (*kBuildTarget ? std::string(", and kzc was built with the runtime for ") + kBuildTarget : "");
  return false;
}

int RunCommand(const std::vector<std::string>& argv, std::string* errorOutput) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the pipe's write end becomes standard error. Both original descriptors are then
  // closed there, so that just descriptor 2 keeps the pipe open.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent has to give up its copy of the write end before reading, or the read loop would
  // never see the end of the pipe.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    *errorOutput = "cannot run " + argv[0];
    return -1;
  }
  // The output is read to its end before waiting. A child with more to say than the pipe holds
  // would otherwise block, while the parent waited for it to exit.
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) errorOutput->append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  // A signal can interrupt the wait, which is then begun again; another error gives -1.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kzc
