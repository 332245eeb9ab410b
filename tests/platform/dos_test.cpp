// DOS memory blocks and files.
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/bios.h"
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

class DosFiles : public ::testing::Test {
 protected:
  DosFiles() : dir(fs::temp_directory_path() / ("platform-dos-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    settings = quietSettings();
    settings.currentDirectory = dir;
    settings.programDirectory = dir / "bin";
  }
  ~DosFiles() override { fs::remove_all(dir); }
  void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
  MachineSettings settings;
};

TEST_F(DosFiles, CreateNewFailsWithFileExists) {
  put(dir / "intro.cfg", "\x02");
  fs::create_symlink(dir / "nowhere", dir / "link.cfg");  // dangling
  fs::create_symlink(dir / "target", dir / "live.cfg");
  put(dir / "target", "keep");
  put(dir / "UPPER.CFG", "x");
  Machine m(settings);
  for (const char* name : {"intro.cfg", "link.cfg", "live.cfg", "upper.cfg"}) {
    EXPECT_FALSE(m.dos().createNew(name, 0x20)) << name;
    EXPECT_EQ(m.dos().extendedError(), Dos::kFileExists) << name;
  }
  // Nothing was truncated or created through a link.
  EXPECT_EQ(contents(dir / "intro.cfg"), "\x02");
  EXPECT_EQ(contents(dir / "target"), "keep");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(DosFiles, CreateWriteReopenRead) {
  Machine m(settings);
  Dos& dos = m.dos();
  const auto h = dos.createNew("intro.cfg", 0x20);
  ASSERT_TRUE(h);
  EXPECT_EQ(dos.hostPath(*h), (dir / "intro.cfg").string());
  const std::uint8_t device = 3;
  EXPECT_EQ(dos.write(*h, &device, 1), 1);
  EXPECT_TRUE(dos.close(*h));
  EXPECT_FALSE(dos.close(*h));
  const auto r = dos.open("INTRO.CFG", 0);
  ASSERT_TRUE(r);
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(dos.read(*r, buffer, 4), 1);  // short at the end of the file
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(dos.read(*r, buffer, 4), 0);
  EXPECT_EQ(dos.write(*r, buffer, 1), 0);  // opened for reading only
}

TEST_F(DosFiles, NamesWithPathsAreRefused) {
  put(dir / "bin" / "secret", "x");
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
}

TEST_F(DosFiles, OnlyPlainFilesOpen) {
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
  fs::create_directory(dir / "sub.dir");
  Machine m(settings);
  for (const char* name : {"pipe.dat", "sub.dir"}) {
    EXPECT_FALSE(m.dos().open(name, 0)) << name;  // refused at once, not waited on
    EXPECT_EQ(m.dos().extendedError(), Dos::kAccessDenied) << name;
  }
}

TEST_F(DosFiles, ProgramFileFoundBesideTheExecutable) {
  put(dir / "bin" / "tarmelin.exe", "MZ");
  put(dir / "bin" / "other.dat", "x");
  Machine m(settings);
  const auto h = m.dos().open("TARMELIN.EXE", 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(m.dos().hostPath(*h), (dir / "bin" / "tarmelin.exe").string());
  EXPECT_FALSE(m.dos().open("other.dat", 0));  // only the program file is looked for there
  // One in the current directory comes first.
  put(dir / "tarmelin.exe", "MZ here");
  const auto here = m.dos().open("tarmelin.exe", 0);
  ASSERT_TRUE(here);
  EXPECT_EQ(m.dos().hostPath(*here), (dir / "tarmelin.exe").string());
}

TEST_F(DosFiles, NotFoundNamesTheFoldersSearchedAsAbsolutePaths) {
  // Relative folders, with "." and "..", as a host may hand them over.
  settings.currentDirectory = fs::relative(dir, fs::current_path()) / "." / "bin" / "..";
  settings.programDirectory = fs::relative(dir, fs::current_path()) / "bin" / "";
  Machine m(settings);
  const std::string here = fs::canonical(dir).string(), bin = (fs::canonical(dir) / "bin").string();
  EXPECT_FALSE(m.dos().open("Tarmelin.Exe", 0));
  EXPECT_EQ(m.dos().describeNotFound("Tarmelin.Exe"), "not found in " + here + " nor in " + bin);
  // Only the program file is looked for beside the executable.
  EXPECT_EQ(m.dos().describeNotFound("absent.dat"), "not found in " + here);
  // What is found is named by its absolute path too.
  put(dir / "bin" / "tarmelin.exe", "MZ");
  const auto h = m.dos().open("TARMELIN.EXE", 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(m.dos().hostPath(*h), bin + "/tarmelin.exe");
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
