#include "candidates/CandidateLoader.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "candidates/CandidateNames.h"
#include "platform/Failure.h"
#include "platform/X87.h"

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw EFailure(path + ": " + why); }

// What an ELF file is, in words, for the message that says why it is refused.
std::string MachineName(uint16_t machine) {
  switch (machine) {
    case EM_386: return "32-bit x86";
    case EM_X86_64: return "x86-64";
    case EM_AARCH64: return "ARM64";
    case EM_ARM: return "ARM";
    case EM_RISCV: return "RISC-V";
    default: return "machine " + std::to_string(machine);
  }
}

std::string TypeName(uint16_t type) {
  switch (type) {
    case ET_REL: return "an object file (.o), not linked as a shared object";
    case ET_EXEC: return "an executable";
    case ET_CORE: return "a core dump";
    default: return "an ELF file of type " + std::to_string(type);
  }
}

// The compiler's default on an x86-64 machine is 64-bit code: say the flag.
constexpr const char* Rebuild32 = "; rebuild it with -m32 (gcc -m32 -shared -fPIC -o libmine.so mine.c)";

// Reads the file's bytes at known offsets; every range is checked against the
// file size, so a truncated or corrupt file gives a message, not a wild read.
class ElfReader {
 public:
  ElfReader(const std::string& path, std::ifstream& in, uint64_t size) : path_(path), in_(in), size_(size) {}

  std::string Bytes(uint64_t offset, uint64_t count, const char* what) {
    if (offset > size_ || count > size_ - offset)
      Refuse(path_, std::string("is damaged: its ") + what + " lies beyond the end of the file");
    std::string data(count, '\0');
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(data.data(), static_cast<std::streamsize>(count)))
      Refuse(path_, std::string("cannot be read (") + what + ")");
    return data;
  }

 private:
  const std::string& path_;
  std::ifstream& in_;
  uint64_t size_;
};

}  // namespace

namespace {

// Every exported, defined function of an ELF shared object with its value,
// sorted by name, after the checks that it is a readable 32-bit x86 shared
// object.
// A function the file has but does not export as a candidate, for the
// refusal that says how to export it.
struct UnexportedSymbol {
  std::string Name;
};

std::vector<CandidateSymbol> ExportedFunctionTableOfFile(const std::string& path,
                                                         std::vector<UnexportedSymbol>* unexported = nullptr) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) Refuse(path, "is a folder, not a shared object");
  if (!S_ISREG(status.st_mode)) Refuse(path, "is not a regular file");

  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
  const uint64_t size = static_cast<uint64_t>(status.st_size);

  unsigned char ident[EI_NIDENT] = {};
  in.read(reinterpret_cast<char*>(ident), EI_NIDENT);
  const bool elf = in.gcount() == EI_NIDENT && std::memcmp(ident, ELFMAG, SELFMAG) == 0;
  if (!elf) Refuse(path, "is not a 32-bit x86 shared object (it is not an ELF file)");
  if (ident[EI_CLASS] == ELFCLASS64) {
    // Only the machine field is needed for the message; it sits at the same
    // place in both classes.
    Elf64_Half machine = 0;
    in.seekg(offsetof(Elf64_Ehdr, e_machine));
    in.read(reinterpret_cast<char*>(&machine), sizeof machine);
    Refuse(path, "is not a 32-bit x86 shared object (it is a 64-bit " + MachineName(machine) + " file)" +
                     (machine == EM_X86_64 ? Rebuild32 : ""));
  }
  if (ident[EI_CLASS] != ELFCLASS32)
    Refuse(path, "is not a 32-bit x86 shared object (unknown ELF class " + std::to_string(ident[EI_CLASS]) + ")");
  if (ident[EI_DATA] != ELFDATA2LSB) Refuse(path, "is not a 32-bit x86 shared object (it is big-endian)");

  ElfReader reader(path, in, size);
  Elf32_Ehdr header;
  std::memcpy(&header, reader.Bytes(0, sizeof header, "file header").data(), sizeof header);
  if (header.e_machine != EM_386)
    Refuse(path, "is not a 32-bit x86 shared object (it is a 32-bit " + MachineName(header.e_machine) + " file)");
  if (header.e_type != ET_DYN) Refuse(path, "is not a 32-bit x86 shared object (it is " + TypeName(header.e_type) + ")");
  if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize < sizeof(Elf32_Shdr))
    Refuse(path, "is damaged: it has no section table");

  const std::string sectionTable =
      reader.Bytes(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, "section table");
  auto section = [&](uint32_t index) {
    Elf32_Shdr s;
    std::memcpy(&s, sectionTable.data() + uint64_t{index} * header.e_shentsize, sizeof s);
    return s;
  };

  std::vector<CandidateSymbol> names;
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    const Elf32_Shdr symbols = section(i);
    // The full symbol table (absent from a stripped file) also lists the
    // hidden and local functions a refusal names.
    const bool full = symbols.sh_type == SHT_SYMTAB && unexported;
    if (symbols.sh_type != SHT_DYNSYM && !full) continue;
    if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize < sizeof(Elf32_Sym))
      Refuse(path, "is damaged: its dynamic symbol table is malformed");
    const Elf32_Shdr strings = section(symbols.sh_link);
    const std::string symbolData = reader.Bytes(symbols.sh_offset, symbols.sh_size, "dynamic symbol table");
    const std::string stringData = reader.Bytes(strings.sh_offset, strings.sh_size, "symbol names");
    for (uint64_t at = 0; at + sizeof(Elf32_Sym) <= symbolData.size(); at += symbols.sh_entsize) {
      Elf32_Sym symbol;
      std::memcpy(&symbol, symbolData.data() + at, sizeof symbol);
      const unsigned type = ELF32_ST_TYPE(symbol.st_info);
      const unsigned bind = ELF32_ST_BIND(symbol.st_info);
      const unsigned visibility = ELF32_ST_VISIBILITY(symbol.st_other);
      const bool exported = (bind == STB_GLOBAL || bind == STB_WEAK) &&
                            (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
      if (type != STT_FUNC || symbol.st_shndx == SHN_UNDEF || (!exported && !full)) continue;
      if (symbol.st_name >= stringData.size()) Refuse(path, "is damaged: a symbol name lies outside its table");
      const char* name = stringData.data() + symbol.st_name;
      const size_t length = strnlen(name, stringData.size() - symbol.st_name);
      if (full) {
        if (!exported) unexported->push_back({std::string(name, length)});
        continue;
      }
      names.push_back({std::string(name, length), symbol.st_value});
    }
  }
  const auto byName = [](const CandidateSymbol& a, const CandidateSymbol& b) { return a.Name < b.Name; };
  const auto sameName = [](const CandidateSymbol& a, const CandidateSymbol& b) { return a.Name == b.Name; };
  std::sort(names.begin(), names.end(), byName);
  names.erase(std::unique(names.begin(), names.end(), sameName), names.end());
  return names;
}

std::vector<std::string> ExportedFunctionsOfFile(const std::string& path) {
  std::vector<std::string> names;
  for (CandidateSymbol& symbol : ExportedFunctionTableOfFile(path)) names.push_back(std::move(symbol.Name));
  return names;
}

bool IsCandidateName(const std::string& name) { return name.rfind(LoadedCandidatePrefix, 0) == 0; }

// A C++ function whose declaration lacks extern "C": the compiler exports it
// under a mangled name (_Z14CharPos_Mine_1jPKc) that merely contains the one
// the user wrote.
bool IsMangledCandidateName(const std::string& name) {
  return name.rfind("_Z", 0) == 0 && name.find(LoadedCandidatePrefix) != std::string::npos;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string();
}

[[noreturn]] void RefuseMangledNames(const std::string& path, const std::vector<std::string>& mangled) {
  std::string list;
  for (const std::string& name : mangled) {
    if (!list.empty()) list += ", ";
    list += name;
    const std::string readable = Demangled(name);
    if (!readable.empty()) list += " (" + readable + ")";
  }
  Refuse(path, std::string("exports no function whose name begins with ") + LoadedCandidatePrefix +
                   ", only C++ names that contain it: " + list + "; declare " +
                   (mangled.size() == 1 ? "it extern \"C\" to export it under its plain name"
                                        : "them extern \"C\" to export them under their plain names"));
}

// "charpos_mine" and "CHARPOS_Mine": the prefix in another case.
bool HasPrefixInOtherCase(const std::string& name) {
  const std::string prefix = LoadedCandidatePrefix;
  if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) == 0) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// What the file has instead of an exported CharPos_ function, and how to
// export it; empty when it has nothing of the kind.
std::string NearMisses(const std::vector<std::string>& exported, const std::vector<UnexportedSymbol>& unexported) {
  std::string text;
  const auto say = [&](const std::string& part) { text += "; " + part; };
  for (const UnexportedSymbol& symbol : unexported) {
    if (!IsCandidateName(symbol.Name) && !HasPrefixInOtherCase(symbol.Name)) continue;
    // The linker turns a hidden function into a local one, so the two
    // mistakes look alike in the file: name both mends.
    say(symbol.Name +
        " is in it but not exported (hidden by -fvisibility=hidden or .hidden, or local: static in C, no .globl in "
        "assembly): declare it __attribute__((visibility(\"default\"))) and not static; in assembly, .globl " +
        symbol.Name + " without .hidden");
  }
  for (const std::string& name : exported)
    if (HasPrefixInOtherCase(name))
      say(name + " is exported, but candidate names begin with " + LoadedCandidatePrefix +
          " exactly, in that case: rename it " + LoadedCandidatePrefix + name.substr(std::strlen(LoadedCandidatePrefix)));
  return text;
}

// --- the file's initialisation code ------------------------------------------
// dlopen runs the file's constructors. A fault there would end the tool
// without a word about the file, so while dlopen runs, the fault signals (and
// SIGABRT, from a failed assertion, or from an exception thrown by a
// constructor, which cannot unwind through the dynamic loader) jump back to the
// load, which then refuses the file. The jump leaves the dynamic loader's
// state of that one load unfinished (its lock is held by this thread), which
// is why the program ends after such a refusal instead of loading on.

constexpr int InitialisationSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t InitialisationSignalCount = sizeof InitialisationSignals / sizeof InitialisationSignals[0];

thread_local sigjmp_buf* initialisationJump = nullptr;
thread_local volatile sig_atomic_t initialisationSignal = 0;
struct sigaction previousActions[InitialisationSignalCount];

const struct sigaction* PreviousAction(int signal) {
  for (size_t i = 0; i < InitialisationSignalCount; ++i)
    if (InitialisationSignals[i] == signal) return &previousActions[i];
  return nullptr;
}

void HandleInitialisationFault(int signal, siginfo_t* info, void* context) {
  if (initialisationJump != nullptr) {
    initialisationSignal = signal;
    siglongjmp(*initialisationJump, 1);
  }
  // Another thread's signal: what was installed before deals with it.
  const struct sigaction* before = PreviousAction(signal);
  if (before != nullptr && (before->sa_flags & SA_SIGINFO) != 0) {
    before->sa_sigaction(signal, info, context);
  } else if (before != nullptr && before->sa_handler != SIG_DFL && before->sa_handler != SIG_IGN) {
    before->sa_handler(signal);
  } else if (before == nullptr || before->sa_handler == SIG_DFL) {
    // The faulting instruction runs again and ends the process as it would
    // have; abort raises again itself.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
  }
}

// The handlers, and a signal stack of their own when the thread has none
// (the constructor may have overrun its stack), for as long as it lives.
class InitialisationGuard {
 public:
  InitialisationGuard() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
      stack_ = std::make_unique<char[]>(StackSize);
      stack_t own{};
      own.ss_sp = stack_.get();
      own.ss_size = StackSize;
      if (sigaltstack(&own, nullptr) != 0) stack_.reset();
    }
    struct sigaction action {};
    action.sa_sigaction = HandleInitialisationFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < InitialisationSignalCount; ++i)
      sigaction(InitialisationSignals[i], &action, &previousActions[i]);
  }
  ~InitialisationGuard() {
    for (size_t i = 0; i < InitialisationSignalCount; ++i)
      sigaction(InitialisationSignals[i], &previousActions[i], nullptr);
    if (stack_) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
  }
  InitialisationGuard(const InitialisationGuard&) = delete;
  InitialisationGuard& operator=(const InitialisationGuard&) = delete;

 private:
  static constexpr size_t StackSize = 64 * 1024;
  std::unique_ptr<char[]> stack_;
};

std::string SignalText(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const char* description = strsignal(signal);
  std::string text = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  if (description != nullptr) text += std::string(" (") + description + ")";
  return text;
}

// dlopen with the file's initialisation code guarded; null with dlerror()
// set when the dynamic loader refuses the file.
void* OpenRunningInitialisation(const std::string& path, const char* file) {
  // The actions to restore are kept for the process: one load at a time.
  static std::mutex loading;
  std::lock_guard<std::mutex> lock(loading);
  InitialisationGuard guard;
  sigjmp_buf jump;
  void* volatile handle = nullptr;
  if (sigsetjmp(jump, 1) == 0) {
    initialisationJump = &jump;
    handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    initialisationJump = nullptr;
    return handle;
  }
  initialisationJump = nullptr;
  // The code may have left the x87 unit in any state.
  ResetX87();
  throw ECandidateInitialisationFault(path + ": its initialisation code was killed by " +
                                      SignalText(initialisationSignal) + " while the file was loading");
}

}  // namespace

std::vector<std::string> CandidateSymbolsOfFile(const std::string& path) {
  std::vector<std::string> names = ExportedFunctionsOfFile(path);
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsCandidateName(n); }),
              names.end());
  return names;
}

std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path) {
  std::vector<CandidateSymbol> candidates;
  std::vector<std::string> mangled;
  for (CandidateSymbol& symbol : ExportedFunctionTableOfFile(path)) {
    if (IsMangledCandidateName(symbol.Name)) mangled.push_back(symbol.Name);
    if (IsCandidateName(symbol.Name)) candidates.push_back(std::move(symbol));
  }
  if (candidates.empty() && !mangled.empty()) RefuseMangledNames(path, mangled);
  if (candidates.empty()) {
    std::vector<UnexportedSymbol> unexported;
    std::vector<std::string> exported;
    for (CandidateSymbol& symbol : ExportedFunctionTableOfFile(path, &unexported)) exported.push_back(symbol.Name);
    Refuse(path, std::string("exports no function whose name begins with ") + LoadedCandidatePrefix +
                     NearMisses(exported, unexported));
  }
  std::vector<std::string> names;
  for (const CandidateSymbol& symbol : candidates) names.push_back(symbol.Name);
  RefuseUnfitRowNames(path, names);
  return candidates;
}

std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path) {
  std::vector<std::string> names;
  for (CandidateSymbol& symbol : CandidateSymbolTableOfFile(path)) names.push_back(std::move(symbol.Name));

  // dlopen searches the library path for a name without a slash; the user
  // means the file they named, so hand it over as a path.
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  dlerror();
  void* handle = OpenRunningInitialisation(path, error ? path.c_str() : absolute.c_str());
  if (!handle) {
    const char* reason = dlerror();
    Refuse(path, std::string("cannot be loaded: ") + (reason ? reason : "unknown reason"));
  }
  // The handle is never closed: the entry points stay in use as rows until
  // the process ends.
  std::vector<LoadedCandidate> loaded;
  loaded.reserve(names.size());
  for (const std::string& name : names) {
    dlerror();
    void* entry = dlsym(handle, name.c_str());
    if (!entry) {
      const char* reason = dlerror();
      Refuse(path, "cannot resolve " + name + ": " + (reason ? reason : "no address"));
    }
    loaded.push_back({name, reinterpret_cast<CharPosFunction>(entry), path});
  }
  return loaded;
}
