#include "candidates/CandidateLoader.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "candidates/CountedString.h"
#include "platform/Failure.h"
#include "tests/report/TempFolder.h"

namespace {

const std::string Objects = OWNCANDIDATES_DIR;

std::vector<std::string> NamesOf(const std::vector<LoadedCandidate>& loaded) {
  std::vector<std::string> names;
  for (const LoadedCandidate& candidate : loaded) names.push_back(candidate.Name);
  return names;
}

std::string Refusal(const std::string& path) {
  try {
    LoadCandidateFile(path);
  } catch (const EFailure& failure) {
    return failure.what();
  }
  return "loaded";
}

// The first bytes of an ELF file of the given class, machine and type, and
// nothing else.
std::string ElfHeader(unsigned char elfClass, uint16_t machine, uint16_t type) {
  Elf64_Ehdr header{};  // the larger one; a 32-bit header is a prefix of the same bytes up to e_machine
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = elfClass;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = type;
  header.e_machine = machine;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

class CandidateLoader : public TempFolderTest {};

// Exported, defined functions named CharPos_*, weak ones included, in name
// order; file-local, hidden, data and other names stay out. The entries are
// the file's code.
TEST_F(CandidateLoader, TakesEveryExportedCharPosFunctionInNameOrder) {
  const std::string path = Objects + "/libseveral.so";
  const std::vector<LoadedCandidate> loaded = LoadCandidateFile(path);
  EXPECT_EQ(NamesOf(loaded), (std::vector<std::string>{"CharPos_Alpha", "CharPos_Beta", "CharPos_Zeta"}));
  const CountedString text(std::string_view("abcW"));
  for (const LoadedCandidate& candidate : loaded) {
    EXPECT_EQ(candidate.File, path);
    EXPECT_EQ(CallCandidate(candidate.Entry, 'W', text.Data()), 4) << candidate.Name;
    EXPECT_EQ(CallCandidate(candidate.Entry, 'x', text.Data()), 0) << candidate.Name;
  }
}

TEST_F(CandidateLoader, LoadsTheExamples) {
  EXPECT_EQ(NamesOf(LoadCandidateFile(Objects + "/examples/libexample_c.so")),
            std::vector<std::string>{"CharPos_Example_C_1"});
  EXPECT_EQ(NamesOf(LoadCandidateFile(Objects + "/examples/libexample_asm.so")),
            std::vector<std::string>{"CharPos_Example_Asm_1"});
  EXPECT_EQ(NamesOf(LoadCandidateFile(Objects + "/examples/libexample_nasm.so")),
            std::vector<std::string>{"CharPos_Example_Nasm_1"});
}

// A bare file name means the file in the working folder, not a library
// somewhere on the search path.
TEST_F(CandidateLoader, ABareNameIsTheFileInTheWorkingFolder) {
  std::filesystem::copy_file(Objects + "/libseveral.so", "libmine.so");
  const std::vector<LoadedCandidate> loaded = LoadCandidateFile("libmine.so");
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].File, "libmine.so");
}

struct RefusalCase {
  const char* Name;
  // Makes the file in the working folder (or names an existing one) and
  // returns its path.
  std::string (*Make)();
  const char* Reason;  // what follows "<path>: "
};

std::string Write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

std::string Prefix(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const RefusalCase RefusalCases[] = {
    {"missing", [] { return std::string("nowhere.so"); }, "cannot be opened: No such file or directory"},
    {"folder", [] { return std::filesystem::create_directory("sub"), std::string("sub"); },
     "is a folder, not a shared object"},
    {"text", [] { return Write("notes.txt", "CharPos_Mine is in here somewhere\n"); },
     "is not a 32-bit x86 shared object (it is not an ELF file)"},
    {"empty", [] { return Write("empty.so", ""); }, "is not a 32-bit x86 shared object (it is not an ELF file)"},
    {"64-bit built", [] { return Objects + "/libsixtyfour.so"; },
     "is not a 32-bit x86 shared object (it is a 64-bit x86-64 file); rebuild it with -m32 "
     "(gcc -m32 -shared -fPIC -o libmine.so mine.c)"},
    {"64-bit header", [] { return Write("arm64.so", ElfHeader(ELFCLASS64, EM_AARCH64, ET_DYN)); },
     "is not a 32-bit x86 shared object (it is a 64-bit ARM64 file)"},
    {"32-bit ARM", [] { return Write("arm.so", ElfHeader(ELFCLASS32, EM_ARM, ET_DYN)); },
     "is not a 32-bit x86 shared object (it is a 32-bit ARM file)"},
    {"object file", [] { return Objects + "/relocatable.o"; },
     "is not a 32-bit x86 shared object (it is an object file (.o), not linked as a shared object)"},
    {"executable", [] { return std::string("/proc/self/exe"); },
     "is not a 32-bit x86 shared object (it is an executable)"},
    {"truncated", [] { return Write("cut.so", Prefix(Objects + "/libseveral.so", 1024)); },
     "is damaged: its section table lies beyond the end of the file"},
    {"section table cut short",
     [] {
       const std::string whole = Bytes(Objects + "/libseveral.so");
       Elf32_Ehdr header;
       std::memcpy(&header, whole.data(), sizeof header);
       return Write("cut-table.so", whole.substr(0, header.e_shoff + header.e_shentsize));
     },
     "is damaged: its section table lies beyond the end of the file"},
    {"no candidates, one in lower case", [] { return Objects + "/libnocandidates.so"; },
     "exports no function whose name begins with CharPos_; charpos_lowercase is exported, but candidate names "
     "begin with CharPos_ exactly, in that case: rename it CharPos_lowercase"},
    {"hidden", [] { return Objects + "/libhidden.so"; },
     "exports no function whose name begins with CharPos_; CharPos_Hidden_1 is in it but not exported (hidden by "
     "-fvisibility=hidden or .hidden, or local: static in C, no .globl in assembly): declare it "
     "__attribute__((visibility(\"default\"))) and not static; in assembly, .globl CharPos_Hidden_1 without .hidden"},
    {"C++ without extern \"C\"", [] { return Objects + "/libmangled.so"; },
     "exports no function whose name begins with CharPos_, only C++ names that contain it: "
     "_Z14CharPos_Mine_1jPKc (CharPos_Mine_1(unsigned int, char const*)), "
     "_ZN4mine14CharPos_Mine_2EjPKc (mine::CharPos_Mine_2(unsigned int, char const*)); "
     "declare them extern \"C\" to export them under their plain names"},
};

TEST_F(CandidateLoader, RefusesWithAMessageNamingTheFile) {
  for (const RefusalCase& refusal : RefusalCases) {
    const std::string path = refusal.Make();
    EXPECT_EQ(Refusal(path), path + ": " + refusal.Reason) << refusal.Name;
  }
}

// A file whose symbols look right but that the dynamic loader will not map:
// the loader's own reason follows the file name.
TEST_F(CandidateLoader, PassesOnTheDynamicLoadersReason) {
  std::string bytes = Bytes(Objects + "/libseveral.so");
  Elf32_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.e_phnum = 0;  // no segments to map
  std::memcpy(bytes.data(), &header, sizeof header);
  const std::string path = Write("unmappable.so", bytes);
  const std::string message = Refusal(path);
  EXPECT_EQ(message.rfind(path + ": cannot be loaded: ", 0), 0u) << message;
  EXPECT_GT(message.size(), (path + ": cannot be loaded: ").size()) << message;
}

struct InitialisationFaultCase {
  const char* File;
  const char* Named;
};

// A case shows as its file in test lists and failure messages, not as its
// raw bytes (which hold addresses and change from build to build).
void PrintTo(const InitialisationFaultCase& c, std::ostream* os) { *os << c.File; }

class RefusesAFaultingInitialisation : public ::testing::TestWithParam<InitialisationFaultCase> {};

// A constructor that faults or aborts while the file loads: the file is named
// with the signal, the process goes on, and the signal actions are the ones
// it had before (a handler of the program's own on SIGBUS included).
TEST_P(RefusesAFaultingInitialisation, NamingTheFileAndTheSignal) {
  const InitialisationFaultCase& c = GetParam();
  const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGBUS, &mine, nullptr), 0);  // a handler of the program's own, to be kept
  struct sigaction before[5];
  for (int i = 0; i < 5; ++i) sigaction(signals[i], nullptr, &before[i]);
  const std::string path = Objects + "/" + c.File;
  std::string message = "loaded";
  try {
    LoadCandidateFile(path);
  } catch (const ECandidateInitialisationFault& fault) {
    message = fault.what();
  }
  EXPECT_EQ(message, path + ": its initialisation code was killed by " + c.Named + " while the file was loading");
  for (int i = 0; i < 5; ++i) {
    struct sigaction after {};
    sigaction(signals[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << "signal " << signals[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusesAFaultingInitialisation,
                         ::testing::Values(InitialisationFaultCase{"libinitsegv.so", "SIGSEGV (Segmentation fault)"},
                                           InitialisationFaultCase{"libinitill.so", "SIGILL (Illegal instruction)"},
                                           InitialisationFaultCase{"libinitfpe.so", "SIGFPE (Floating point exception)"},
                                           InitialisationFaultCase{"libinitabort.so", "SIGABRT (Aborted)"}),
                         [](const ::testing::TestParamInfo<InitialisationFaultCase>& info) {
                           const std::string file = info.param.File;  // libinitNAME.so
                           return file.substr(7, file.size() - 10);
                         });

}  // namespace
