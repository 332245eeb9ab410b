/*
 * Swaps the buffer of std::cerr for a string, then checks that messages are kept only between
 * keep() and the object's end, line by finished line, while all text still reaches the string.
 */
#include "host/menu_messages.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace tar::host {
namespace {

TEST(MenuMessages, KeepsStderrsLinesAndStillWritesThem) {
  std::ostringstream terminal;
  std::streambuf* original = std::cerr.rdbuf(terminal.rdbuf());
  {
    MenuMessages messages;
    std::cerr << "before keeping\n";
    EXPECT_EQ(messages.count(), 0u);
    messages.keep();
    std::cerr << "tarmelin: saved the picture to /p/tarmelin-0001.png\n";
    EXPECT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.latest(), "saved the picture to /p/tarmelin-0001.png");
    std::cerr << "tarmelin: one" << ' ' << 2;
    EXPECT_EQ(messages.count(), 1u) << "a line counts once it is finished";
    std::cerr << "\n";
    EXPECT_EQ(messages.latest(), "one 2");
    EXPECT_EQ(messages.all(),
              "tarmelin: saved the picture to /p/tarmelin-0001.png\ntarmelin: one 2\n");
  }
  // Gone with the object: std::cerr writes where it wrote before.
  std::cerr << "after\n";
  // std::cerr outlives terminal, so its own buffer goes back before terminal is destroyed;
  // otherwise later writes to it would use a dead buffer.
  std::cerr.rdbuf(original);
  EXPECT_EQ(terminal.str(),
            "before keeping\ntarmelin: saved the picture to /p/tarmelin-0001.png\ntarmelin: one "
            "2\nafter\n");
}

}  // namespace
}  // namespace tar::host
