// A user's candidate file on Windows: a 32-bit DLL whose export table names
// the CharPos_* routines. The table is read from the file itself (every
// offset checked against its size, so a damaged file gives a message), then
// the DLL is loaded with LoadLibrary, in the runner process that serves its
// rows, and each routine found with GetProcAddress.
#include "candidates/CandidateLoader.h"

#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "candidates/CandidateNames.h"
#include "platform/WholeFile.h"

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw EFailure(path + ": " + why); }

bool IsCandidateName(const std::string& name) { return name.rfind(LoadedCandidatePrefix, 0) == 0; }

// The file's bytes at known offsets.
class PeReader {
 public:
  PeReader(const std::string& path, const std::string& bytes) : path_(path), bytes_(bytes) {}
  template <class T>
  T At(uint64_t offset, const char* what) const {
    if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset)
      Refuse(path_, std::string("is damaged: its ") + what + " lies beyond the end of the file");
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  std::string Text(uint64_t offset, const char* what) const {
    if (offset >= bytes_.size()) Refuse(path_, std::string("is damaged: its ") + what + " lies beyond the end of the file");
    const size_t end = bytes_.find('\0', static_cast<size_t>(offset));
    if (end == std::string::npos) Refuse(path_, std::string("is damaged: its ") + what + " has no end");
    return bytes_.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset));
  }

 private:
  const std::string& path_;
  const std::string& bytes_;
};

}  // namespace

std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path) {
  // The same words as the Linux build for a file that is not there or no file.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) Refuse(path, "is a folder, not a DLL");
  if (!S_ISREG(status.st_mode)) Refuse(path, "is not a regular file");
  bool ok = false;
  const std::string bytes = ReadWholeFile(path, ok);
  if (!ok) Refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
  const PeReader file(path, bytes);
  if (bytes.size() < 64 || bytes.compare(0, 2, "MZ") != 0) Refuse(path, "is not a DLL (no MZ header)");
  const uint32_t pe = file.At<uint32_t>(0x3C, "PE header offset");
  if (file.At<uint32_t>(pe, "PE signature") != 0x00004550) Refuse(path, "is not a DLL (no PE header)");
  const IMAGE_FILE_HEADER header = file.At<IMAGE_FILE_HEADER>(pe + 4, "file header");
  if (header.Machine == IMAGE_FILE_MACHINE_AMD64) Refuse(path, "is an x86-64 DLL; charpos needs a 32-bit x86 one");
  if (header.Machine != IMAGE_FILE_MACHINE_I386) Refuse(path, "is not a 32-bit x86 DLL");
  if (!(header.Characteristics & IMAGE_FILE_DLL)) Refuse(path, "is an executable, not a DLL");
  const uint64_t optional = pe + 4 + sizeof(IMAGE_FILE_HEADER);
  const IMAGE_OPTIONAL_HEADER32 image = file.At<IMAGE_OPTIONAL_HEADER32>(optional, "optional header");
  const uint64_t sections = optional + header.SizeOfOptionalHeader;
  // An address in the loaded image, as an offset in the file.
  const auto offsetOf = [&](uint32_t rva, const char* what) -> uint64_t {
    for (unsigned i = 0; i < header.NumberOfSections; ++i) {
      const auto section = file.At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER), "section table");
      const uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size)
        return uint64_t{section.PointerToRawData} + (rva - section.VirtualAddress);
    }
    Refuse(path, std::string("is damaged: its ") + what + " lies in no section");
  };
  std::vector<CandidateSymbol> candidates;
  if (image.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT &&
      image.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress != 0) {
    const auto exports = file.At<IMAGE_EXPORT_DIRECTORY>(
        offsetOf(image.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress, "export table"), "export table");
    const uint64_t names = offsetOf(exports.AddressOfNames, "export names");
    const uint64_t ordinals = offsetOf(exports.AddressOfNameOrdinals, "export ordinals");
    const uint64_t functions = offsetOf(exports.AddressOfFunctions, "export addresses");
    for (uint32_t i = 0; i < exports.NumberOfNames; ++i) {
      const std::string name = file.Text(offsetOf(file.At<uint32_t>(names + 4 * i, "export names"), "export name"),
                                         "export name");
      if (!IsCandidateName(name)) continue;
      const uint16_t ordinal = file.At<uint16_t>(ordinals + 2 * i, "export ordinals");
      candidates.push_back({name, file.At<uint32_t>(functions + 4 * ordinal, "export addresses")});
    }
  }
  if (candidates.empty())
    Refuse(path, std::string("exports no function whose name begins with ") + LoadedCandidatePrefix);
  std::vector<std::string> names;
  for (const CandidateSymbol& symbol : candidates) names.push_back(symbol.Name);
  RefuseUnfitRowNames(path, names);
  return candidates;
}

std::vector<std::string> CandidateSymbolsOfFile(const std::string& path) {
  std::vector<std::string> names;
  for (CandidateSymbol& symbol : CandidateSymbolTableOfFile(path)) names.push_back(std::move(symbol.Name));
  return names;
}

std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path) {
  const std::vector<std::string> names = CandidateSymbolsOfFile(path);
  // LoadLibrary searches the system's folders for a bare name; the user
  // means the file they named.
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  HMODULE module = LoadLibraryA(error ? path.c_str() : absolute.c_str());
  if (!module) Refuse(path, "cannot be loaded (error " + std::to_string(GetLastError()) + ")");
  // Never freed: the entry points stay in use as rows until the process ends.
  std::vector<LoadedCandidate> loaded;
  for (const std::string& name : names) {
    void* entry = reinterpret_cast<void*>(GetProcAddress(module, name.c_str()));
    if (!entry) Refuse(path, "cannot resolve " + name);
    loaded.push_back({name, reinterpret_cast<CharPosFunction>(entry), path});
  }
  return loaded;
}
