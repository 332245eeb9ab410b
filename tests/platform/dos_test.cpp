// DOS memory blocks and files.
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/bios.h"
#include "platform/memory_folder.h"
#include "platform/text_screen.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

namespace fs = std::filesystem;
using testing::quietSettings;

TEST(DosMemory, TrimAllocateAndFail) {
  // The program's block spans free memory; trimmed, the rest can be handed out.
  struct Case {
    std::uint32_t freeBytes;
    bool lastFits;
  };
  // The program's sizes: 4000 + 4000 + 1500 + 2000 + 14000 paragraphs = 408,000 bytes.
  const Case cases[] = {{580 * 1024, true}, {408'000, true}, {407'999, false}, {300'000, false}};
  for (const Case& c : cases) {
    MachineSettings s = quietSettings();
    s.freeMemoryBytes = c.freeBytes;
    Machine m(s);
    Dos& dos = m.dos();
    const std::uint16_t psp = dos.programSegment();
    EXPECT_TRUE(dos.resizeBlock(psp, 4000));
    std::vector<std::uint16_t> blocks;
    for (std::uint16_t paragraphs : {4000, 1500, 2000}) {
      if (auto b = dos.allocate(paragraphs)) blocks.push_back(*b);
    }
    const auto last = dos.allocate(14000);
    EXPECT_EQ(last.has_value(), c.lastFits) << c.freeBytes;
    if (!last) {
      EXPECT_EQ(dos.extendedError(), Dos::kInsufficientMemory);
      continue;
    }
    // Blocks are real, disjoint memory below the video window.
    blocks.push_back(*last);
    std::uint32_t expected = psp + 4000u;
    const std::uint16_t sizes[] = {4000, 1500, 2000, 14000};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i], expected);
      expected += sizes[i];
    }
    EXPECT_LE(expected, 0xA000u);
    EXPECT_EQ(m.at(blocks[3]), m.memory().data() + std::size_t{blocks[3]} * 16);
  }
}

TEST(DosMemory, ResizeRules) {
  MachineSettings s = quietSettings();
  s.freeMemoryBytes = 100'000;  // 6250 paragraphs
  Machine m(s);
  Dos& dos = m.dos();
  const std::uint16_t psp = dos.programSegment();
  EXPECT_FALSE(dos.resizeBlock(psp, 6251));  // beyond free memory
  EXPECT_EQ(dos.extendedError(), Dos::kInsufficientMemory);
  EXPECT_TRUE(dos.resizeBlock(psp, 1000));
  const auto block = dos.allocate(100);
  ASSERT_TRUE(block);
  EXPECT_FALSE(dos.resizeBlock(psp, 1001));  // the next block is in the way
  EXPECT_TRUE(dos.resizeBlock(*block, 5250));
  EXPECT_FALSE(dos.allocate(1));
  EXPECT_FALSE(dos.resizeBlock(0x1234, 10));  // no block there
}

// The current directory's files on each backend: a host folder and a folder
// in memory. Every file rule holds on both.
enum class Backend { Host, Memory };

class DosFiles : public ::testing::TestWithParam<Backend> {
 protected:
  DosFiles() : dir(fs::temp_directory_path() / ("platform-dos-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    settings = quietSettings();
    settings.currentDirectory = dir;
    settings.programDirectory = dir / "bin";
    if (GetParam() == Backend::Memory) {
      memory = std::make_shared<MemoryFolder>();
      settings.files = memory;
    }
  }
  ~DosFiles() override { fs::remove_all(dir); }

  // ---- the current directory, on the backend under test ----
  void put(const std::string& name, const std::string& bytes) {
    if (memory) {
      memory->put(name, {bytes.begin(), bytes.end()});
    } else {
      putHost(dir / name, bytes);
    }
  }
  void link(const std::string& name, const std::string& target) {
    if (memory) {
      memory->makeLink(name, target);
    } else {
      fs::create_symlink(target, dir / name);
    }
  }
  void folder(const std::string& name) {
    if (memory) {
      memory->makeFolder(name);
    } else {
      fs::create_directory(dir / name);
    }
  }
  void fifo(const std::string& name) {
    if (memory) {
      memory->makeFifo(name);
    } else {
      ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    }
  }
  // A plain file's bytes, or nothing when there is no plain file of that name.
  std::optional<std::string> contents(const std::string& name) {
    if (memory) {
      const auto bytes = memory->contents(name);
      if (!bytes) return std::nullopt;
      return std::string(bytes->begin(), bytes->end());
    }
    if (!fs::is_regular_file(fs::symlink_status(dir / name))) return std::nullopt;
    return hostContents(dir / name);
  }
  // What a file of the current directory is called in messages.
  std::string pathOf(const std::string& name) {
    return memory ? name : fs::canonical(dir / name).string();
  }

  static void putHost(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string hostContents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  MachineSettings settings;
  std::shared_ptr<MemoryFolder> memory;
};

INSTANTIATE_TEST_SUITE_P(Backends, DosFiles, ::testing::Values(Backend::Host, Backend::Memory),
                         [](const auto& test) {
                           return test.param == Backend::Host ? "HostFolder" : "MemoryFolder";
                         });

TEST_P(DosFiles, CreateNewFailsWithFileExists) {
  put("intro.cfg", "\x02");
  link("link.cfg", "nowhere");  // dangling
  link("live.cfg", "target");
  put("target", "keep");
  put("UPPER.CFG", "x");
  Machine m(settings);
  for (const char* name : {"intro.cfg", "link.cfg", "live.cfg", "upper.cfg"}) {
    EXPECT_FALSE(m.dos().createNew(name, 0x20)) << name;
    EXPECT_EQ(m.dos().extendedError(), Dos::kFileExists) << name;
  }
  // Nothing was truncated or created through a link.
  EXPECT_EQ(contents("intro.cfg"), "\x02");
  EXPECT_EQ(contents("target"), "keep");
  EXPECT_EQ(contents("nowhere"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_P(DosFiles, CreateWriteReopenRead) {
  Machine m(settings);
  Dos& dos = m.dos();
  const auto h = dos.createNew("intro.cfg", 0x20);
  ASSERT_TRUE(h);
  EXPECT_EQ(dos.hostPath(*h), pathOf("intro.cfg"));
  const std::uint8_t device = 3;
  EXPECT_EQ(dos.write(*h, &device, 1), 1);
  EXPECT_TRUE(dos.close(*h));
  EXPECT_FALSE(dos.close(*h));
  EXPECT_EQ(contents("intro.cfg"), "\x03");
  const auto r = dos.open("INTRO.CFG", 0);
  ASSERT_TRUE(r);
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(dos.read(*r, buffer, 4), 1);  // short at the end of the file
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(dos.read(*r, buffer, 4), 0);
  EXPECT_EQ(dos.write(*r, buffer, 1), 0);  // opened for reading only
  EXPECT_FALSE(dos.open("intro.cfg", 3));  // no such access mode
  EXPECT_EQ(dos.extendedError(), 12);
}

TEST_P(DosFiles, NamesWithPathsAreRefused) {
  putHost(dir / "bin" / "secret", "x");
  Machine m(settings);
  struct Case {
    const char* name;
    std::uint16_t error;
  };
  const Case cases[] = {{"bin/secret", 3}, {"bin\\secret", 3}, {"../x", 3}, {"..", 3}, {"C:X", 3},
                        {"", 2},           {"absent.dat", 2}};
  for (const Case& c : cases) {
    EXPECT_FALSE(m.dos().open(c.name, 0)) << c.name;
    EXPECT_EQ(m.dos().extendedError(), c.error) << c.name;
    if (std::string(c.name) != "absent.dat") {
      EXPECT_FALSE(m.dos().createNew(c.name, 0)) << c.name;
    }
  }
  EXPECT_EQ(hostContents(dir / "bin" / "secret"), "x");
}

TEST_P(DosFiles, OnlyPlainFilesOpen) {
  fifo("pipe.dat");
  folder("sub.dir");
  link("dangling.dat", "nowhere");
  Machine m(settings);
  struct Case {
    const char* name;
    std::uint16_t error;
  };
  // Refused at once, not waited on.
  const Case cases[] = {{"pipe.dat", Dos::kAccessDenied},
                        {"sub.dir", Dos::kAccessDenied},
                        {"dangling.dat", Dos::kFileNotFound}};
  for (const Case& c : cases) {
    EXPECT_FALSE(m.dos().open(c.name, 0)) << c.name;
    EXPECT_EQ(m.dos().extendedError(), c.error) << c.name;
  }
}

TEST_P(DosFiles, ProgramFileFoundBesideTheExecutable) {
  putHost(dir / "bin" / "tarmelin.exe", "MZ");
  putHost(dir / "bin" / "other.dat", "x");
  Machine m(settings);
  const auto h = m.dos().open("TARMELIN.EXE", 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(m.dos().hostPath(*h), fs::canonical(dir / "bin" / "tarmelin.exe").string());
  EXPECT_FALSE(m.dos().open("other.dat", 0));  // only the program file is looked for there
  // One in the current directory comes first.
  put("tarmelin.exe", "MZ here");
  const auto here = m.dos().open("tarmelin.exe", 0);
  ASSERT_TRUE(here);
  EXPECT_EQ(m.dos().hostPath(*here), pathOf("tarmelin.exe"));
}

TEST_P(DosFiles, NotFoundNamesTheFoldersSearchedAsAbsolutePaths) {
  // Relative folders, with "." and "..", as a host may hand them over.
  settings.currentDirectory = fs::relative(dir, fs::current_path()) / "." / "bin" / "..";
  settings.programDirectory = fs::relative(dir, fs::current_path()) / "bin" / "";
  Machine m(settings);
  const std::string here = memory ? "the folder in memory" : fs::canonical(dir).string();
  const std::string bin = (fs::canonical(dir) / "bin").string();
  EXPECT_FALSE(m.dos().open("Tarmelin.Exe", 0));
  EXPECT_EQ(m.dos().describeNotFound("Tarmelin.Exe"), "not found in " + here + " nor in " + bin);
  // Only the program file is looked for beside the executable.
  EXPECT_EQ(m.dos().describeNotFound("absent.dat"), "not found in " + here);
  // What is found is named by its absolute path too.
  putHost(dir / "bin" / "tarmelin.exe", "MZ");
  const auto h = m.dos().open("TARMELIN.EXE", 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(m.dos().hostPath(*h), bin + "/tarmelin.exe");
}

TEST_P(DosFiles, AnAbandonedFileGoesOnlyWhenCreatedUnwrittenAndStillEmpty) {
  const std::uint8_t one = 1;
  struct Case {
    const char* name;
    // What happens after the process created "intro.cfg" (handle h) and
    // before it is abandoned.
    std::function<void(Dos&, Dos::Handle)> meanwhile;
    std::optional<std::string> left;  // the file afterwards; nothing: removed
  };
  const Case cases[] = {
      {"created and left waiting", [](Dos&, Dos::Handle) {}, std::nullopt},
      {"the answer written", [&](Dos& dos, Dos::Handle h) { dos.write(h, &one, 1); }, "\x01"},
      {"a byte put in through another handle",
       [&](Dos& dos, Dos::Handle) {
         const auto other = dos.open("intro.cfg", 1);
         ASSERT_TRUE(other);
         dos.write(*other, &one, 1);
         dos.close(*other);
       },
       "\x01"},
      {"replaced by another empty file",
       [this](Dos&, Dos::Handle) {
         if (!memory) fs::remove(dir / "intro.cfg");
         put("intro.cfg", "");
       },
       ""},
      {"closed before the end", [](Dos& dos, Dos::Handle h) { dos.close(h); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (memory) memory->clear();
    fs::remove(dir / "intro.cfg");
    put("empty.cfg", "");
    Machine m(settings);
    Dos& dos = m.dos();
    const auto opened = dos.open("empty.cfg", 2);  // opened, not created: never removed
    ASSERT_TRUE(opened);
    const auto h = dos.createNew("intro.cfg", 0x20);
    ASSERT_TRUE(h);
    c.meanwhile(dos, *h);
    dos.abandonUnwrittenFiles();
    EXPECT_EQ(contents("intro.cfg"), c.left);
    EXPECT_EQ(contents("empty.cfg"), "");
    std::uint8_t byte = 0;
    EXPECT_EQ(dos.read(*opened, &byte, 1), 0);  // every handle is closed
    EXPECT_EQ(dos.extendedError(), 6);
  }
}

TEST_P(DosFiles, OnlyAnEmptyPlainFileIsRemovedBeforeTheProgramRuns) {
  put("empty.cfg", "");
  put("one.cfg", "\x01");
  put("target", "");
  link("link.cfg", "target");
  folder("sub.cfg");
  Machine m(settings);
  EXPECT_TRUE(m.dos().removeEmptyFile("EMPTY.CFG"));
  EXPECT_EQ(contents("empty.cfg"), std::nullopt);
  for (const char* name : {"one.cfg", "link.cfg", "sub.cfg", "absent.cfg", "../x"}) {
    EXPECT_FALSE(m.dos().removeEmptyFile(name)) << name;
  }
  EXPECT_EQ(contents("one.cfg"), "\x01");
  EXPECT_EQ(contents("target"), "");
}

// Two runs in one folder: the file one of them created and holds open while
// its prompt waits is never taken by the other for an abandoned one.
TEST_P(DosFiles, AFileItsCreatorHoldsIsNotTakenAsAbandoned) {
  struct Case {
    const char* name;
    std::function<void(Dos&, Dos::Handle)> then;  // what the creator does next
    bool removedAfter;                            // by the other run, once it has
    std::optional<std::string> left;
  };
  const Case cases[] = {
      {"answers", [](Dos& dos, Dos::Handle h) { dos.write(h, "\x01", 1), dos.close(h); }, false,
       "\x01"},
      {"closes it unwritten", [](Dos& dos, Dos::Handle h) { dos.close(h); }, true, std::nullopt},
      {"ends at the prompt", [](Dos& dos, Dos::Handle) { dos.abandonUnwrittenFiles(); }, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (memory) memory->clear();
    fs::remove(dir / "intro.cfg");
    Machine first(settings);
    Machine second(settings);
    const auto h = first.dos().createNew("intro.cfg", 0x20);
    ASSERT_TRUE(h);
    EXPECT_FALSE(first.dos().heldByAnotherRun("INTRO.CFG"));  // its own
    EXPECT_TRUE(second.dos().heldByAnotherRun("INTRO.CFG"));
    EXPECT_FALSE(second.dos().removeEmptyFile("intro.cfg"));
    EXPECT_EQ(contents("intro.cfg"), "");
    c.then(first.dos(), *h);
    EXPECT_FALSE(second.dos().heldByAnotherRun("intro.cfg"));
    EXPECT_EQ(second.dos().removeEmptyFile("intro.cfg"), c.removedAfter);
    EXPECT_EQ(contents("intro.cfg"), c.left);
  }
}

TEST(DosExit, ThrowsTheStatusAndTheShellPromptComesBack) {
  Machine m(quietSettings());
  m.bios().setVideoMode(0x03);
  m.dos().printString("Bye\n\r$");
  try {
    m.dos().exit(36);
    FAIL();
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 36);
  }
  EXPECT_EQ(m.textScreen().rowText(0), "Bye");
  EXPECT_EQ(m.textScreen().rowText(1), "");
  EXPECT_EQ(m.textScreen().rowText(2), "C:\\>");
}

TEST(DosExit, NoPromptOnAGraphicsScreen) {
  Machine m(quietSettings());
  m.bios().setVideoMode(0x13);
  EXPECT_THROW(m.dos().exit(0), ProcessExit);
  EXPECT_EQ(m.textScreen().cursorColumn(), 0);
}

}  // namespace
}  // namespace tar::platform
