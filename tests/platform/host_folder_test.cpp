// The host folder's rules that hold on every system (this file builds for
// Windows too, and runs there under Wine): names matched regardless of case,
// a create that never replaces, plain files only, device names never
// reaching a device, a create's file held until it is closed, and the
// removal of an abandoned empty file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/dos_folder.h"

namespace {

namespace fs = std::filesystem;
using tar::platform::Dos;
using tar::platform::DosFolder;
using tar::platform::makeHostFolder;

class HostFolder : public ::testing::Test {
 protected:
  HostFolder()
      : dir(fs::temp_directory_path() /
            ("host-folder-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(dir);
    folder = makeHostFolder(dir);
  }
  ~HostFolder() override {
    folder.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string contents(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir;
  std::unique_ptr<DosFolder> folder;
};

TEST_F(HostFolder, WritesAndReadsBackByteForByte) {
  const std::string bytes("a\nb\r\n\0\x1a end", 12);
  {
    auto created = folder->createNew("OUT.BIN", false);
    ASSERT_TRUE(created.file) << created.reason;
    EXPECT_EQ(created.file->write(bytes.data(), bytes.size()), 12);
  }
  EXPECT_EQ(contents("OUT.BIN"), bytes);
  auto opened = folder->open("out.bin", 0);
  ASSERT_TRUE(opened.file);
  char back[32] = {};
  EXPECT_EQ(opened.file->read(back, sizeof back), 12);
  EXPECT_EQ(std::string(back, 12), bytes);
  EXPECT_EQ(fs::path(opened.path), fs::absolute(dir / "OUT.BIN").lexically_normal());
}

TEST_F(HostFolder, CreateNeverReplacesANameOfAnyCase) {
  put("Keep.Txt", "kept");
  for (const char* name : {"Keep.Txt", "KEEP.TXT", "keep.txt"}) {
    const auto created = folder->createNew(name, false);
    EXPECT_FALSE(created.file) << name;
    EXPECT_EQ(created.error, Dos::kFileExists) << name;
  }
  EXPECT_EQ(contents("Keep.Txt"), "kept");
}

TEST_F(HostFolder, OnlyPlainFilesOpen) {
  fs::create_directory(dir / "SUB");
  EXPECT_EQ(folder->open("sub", 0).error, Dos::kAccessDenied);
  EXPECT_EQ(folder->open("MISSING.TXT", 0).error, Dos::kFileNotFound);
}

// CON, NUL, AUX, PRN, COM1 and LPT1 are devices on Windows in any folder: a
// DOS name never reaches one. On Windows they are refused; elsewhere they
// are names of the folder like any other.
TEST_F(HostFolder, DeviceNamesNeverReachADevice) {
  for (const char* name : {"CON", "NUL", "AUX.TXT", "prn", "COM1", "LPT1.DAT"}) {
    const auto missing = folder->open(name, 0);
    EXPECT_FALSE(missing.file) << name;
    auto created = folder->createNew(name, false);
    if (!created.file) {
      EXPECT_EQ(created.error, Dos::kAccessDenied) << name;
      EXPECT_EQ(missing.error, Dos::kAccessDenied) << name;
      continue;
    }
    EXPECT_EQ(missing.error, Dos::kFileNotFound) << name;
    EXPECT_EQ(created.file->write("x", 1), 1);
    created.file.reset();
    EXPECT_EQ(contents(name), "x") << name;
  }
}

TEST_F(HostFolder, RemovesOnlyAnEmptyFileStillTheOneOpen) {
  put("FULL.TXT", "x");
  EXPECT_FALSE(folder->removeIfEmpty("full.txt", nullptr));
  EXPECT_TRUE(fs::exists(dir / "FULL.TXT"));

  auto created = folder->createNew("EMPTY.TXT", false);
  ASSERT_TRUE(created.file);
  put("OTHER.TXT", "");
  auto other = folder->open("OTHER.TXT", 0);
  ASSERT_TRUE(other.file);
  EXPECT_FALSE(folder->removeIfEmpty("EMPTY.TXT", other.file.get()));
  EXPECT_TRUE(folder->removeIfEmpty("empty.txt", created.file.get()));
  created.file.reset();  // on Windows an open file goes once it is closed
  EXPECT_FALSE(fs::exists(dir / "EMPTY.TXT"));
}

TEST_F(HostFolder, ACreatedFileIsHeldUntilItsCreatorClosesIt) {
  auto created = folder->createNew("HELD.TXT", false);
  ASSERT_TRUE(created.file);
  EXPECT_TRUE(folder->heldByItsCreator("held.txt"));
  EXPECT_FALSE(folder->removeIfEmpty("held.txt", nullptr));
  EXPECT_TRUE(fs::exists(dir / "HELD.TXT"));
  created.file.reset();
  put("PLAIN.TXT", "");
  for (const char* name : {"HELD.TXT", "plain.txt", "missing.txt"}) {
    EXPECT_FALSE(folder->heldByItsCreator(name)) << name;
  }
  EXPECT_TRUE(folder->removeIfEmpty("held.txt", nullptr));
  EXPECT_FALSE(fs::exists(dir / "HELD.TXT"));
}

}  // namespace
