/*
 * Checks how OutputFile puts bytes in place. They go to writtenPath(), and the destination's name
 * gets them only at commit() or commitAs(); an object destroyed without either leaves the folder
 * as it was. Devices are the exception and take the bytes directly. Failures come out as
 * HostFailure, with the path at the front of the message.
 */
#include "host/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/host_failure.h"
#include "process.h"
#include "temp_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

// The span points into text and owns nothing, so with a literal it is good only until the end of
// the full expression, here the write call.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// What is in place after a file is written, and what is left when it is
// not put in place: the earlier file, a link and its file, no temporary.
TEST(OutputFile, PutsTheFileInPlaceOnlyWhenComplete) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> before;  // in the folder
    const char* name;                             // written
    const char* read;                             // where the new bytes are to be found
    std::size_t entries[2];  // in the folder afterwards: put in place, not put in place
  };
  const Case cases[] = {
      {"a new file", [](const fs::path&) {}, "a.bin", "a.bin", {1, 0}},
      {"over an earlier file",
       [](const fs::path& d) { std::ofstream(d / "a.bin") << "earlier"; },
       "a.bin",
       "a.bin",
       {1, 1}},
      {"through a link to a file, which stays a link",
       [](const fs::path& d) {
         std::ofstream(d / "t.bin") << "earlier";
         fs::create_symlink("t.bin", d / "a.bin");
       },
       "a.bin",
       "t.bin",
       {2, 2}},
      {"over a dangling link, nothing made through it",
       [](const fs::path& d) { fs::create_symlink("missing.bin", d / "a.bin"); },
       "a.bin",
       "a.bin",
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool complete : {true, false}) {
      TempDir dir;
      c.before(dir.path());
      // exists() follows links, so for a dangling link, as for no file at all, the earlier content
      // is taken as empty.
      const std::string earlier =
          fs::exists(dir.path() / c.read) ? readFile(dir.path() / c.read) : "";
      {
        // The inner block ends the object's life before the folder is looked at, so its cleanup
        // has already run.
        OutputFile file(dir.path() / c.name);
        EXPECT_EQ(fs::canonical(file.writtenPath().parent_path()), fs::canonical(dir.path()));
        EXPECT_EQ(file.writtenPath().extension(), ".bin");
        file.write(bytesOf("new "));
        file.write(bytesOf("bytes"));
        // Overwrites the first three of the nine bytes written and leaves the other six.
        file.writeAt(0, bytesOf("NEW"));
        if (complete) file.commit();
      }
      EXPECT_EQ(readFile(dir.path() / c.read), complete ? "NEW bytes" : earlier);
      EXPECT_FALSE(fs::exists(dir.path() / "missing.bin"));
      // A leftover temporary file would show as one entry too many. The case of a link to a file
      // counts two either way, the link and its target.
      EXPECT_EQ(entriesIn(dir.path()), c.entries[complete ? 0 : 1]);
    }
  }
}

// A false result means the name is taken, even by a dangling link, and the object keeps its bytes
// for a try under another name.
TEST(OutputFile, ANameTakenIsLeftAloneByCommitAs) {
  TempDir dir;
  std::ofstream(dir.path() / "1.png") << "earlier";
  fs::create_symlink("missing.png", dir.path() / "2.png");
  OutputFile file(dir.path() / "1.png");
  file.write(bytesOf("picture"));
  EXPECT_FALSE(file.commitAs(dir.path() / "1.png"));
  EXPECT_FALSE(file.commitAs(dir.path() / "2.png"));
  EXPECT_TRUE(file.commitAs(dir.path() / "3.png"));
  EXPECT_EQ(readFile(dir.path() / "1.png"), "earlier");
  EXPECT_FALSE(fs::exists(dir.path() / "missing.png"));
  EXPECT_EQ(readFile(dir.path() / "3.png"), "picture");
  EXPECT_EQ(entriesIn(dir.path()), 3u);
}

TEST(OutputFile, DevicesAreWrittenStraightAndAFullDiskIsSaidSo) {
  {
    OutputFile sink("/dev/null");
    EXPECT_TRUE(sink.write(bytesOf("gone")));
    sink.commit();
  }
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  OutputFile full("/dev/full");
  // Whether this write already reports failure is left open; the error has to come out at
  // commit().
  full.write(bytesOf("more than fits"));
  try {
    full.commit();
    FAIL() << "no error";
  } catch (const HostFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "/dev/full: write failed (the disk is full)");
  }
}

TEST(OutputFile, AFolderThatCannotTakeTheFileIsNamed) {
  for (const char* path : {"/nonexistent-folder/out.wav", "/"}) {
    try {
      // The constructor itself must throw, before any byte is written.
      OutputFile file(path);
      FAIL() << "no error for " << path;
    } catch (const HostFailure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind(path, 0), 0u) << failure.what();
    }
  }
}

}  // namespace
}  // namespace tar::host
