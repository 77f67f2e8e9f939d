#include "candidates/CandidateLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Failure.h"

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

std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path) {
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
    Refuse(path, "is not a 32-bit x86 shared object (it is a 64-bit " + MachineName(machine) + " file)");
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
    if (symbols.sh_type != SHT_DYNSYM) continue;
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
      if (type != STT_FUNC || (bind != STB_GLOBAL && bind != STB_WEAK) || symbol.st_shndx == SHN_UNDEF ||
          (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
        continue;
      if (symbol.st_name >= stringData.size()) Refuse(path, "is damaged: a symbol name lies outside its table");
      const char* name = stringData.data() + symbol.st_name;
      const size_t length = strnlen(name, stringData.size() - symbol.st_name);
      std::string text(name, length);
      if (text.rfind(LoadedCandidatePrefix, 0) == 0) names.push_back({std::move(text), symbol.st_value});
    }
  }
  const auto byName = [](const CandidateSymbol& a, const CandidateSymbol& b) { return a.Name < b.Name; };
  const auto sameName = [](const CandidateSymbol& a, const CandidateSymbol& b) { return a.Name == b.Name; };
  std::sort(names.begin(), names.end(), byName);
  names.erase(std::unique(names.begin(), names.end(), sameName), names.end());
  return names;
}

std::vector<std::string> CandidateSymbolsOfFile(const std::string& path) {
  std::vector<std::string> names;
  for (CandidateSymbol& symbol : CandidateSymbolTableOfFile(path)) names.push_back(std::move(symbol.Name));
  return names;
}

std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path) {
  const std::vector<std::string> names = CandidateSymbolsOfFile(path);
  if (names.empty()) Refuse(path, std::string("exports no function whose name begins with ") + LoadedCandidatePrefix);

  // dlopen searches the library path for a name without a slash; the user
  // means the file they named, so hand it over as a path.
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  dlerror();
  void* handle = dlopen(error ? path.c_str() : absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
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
