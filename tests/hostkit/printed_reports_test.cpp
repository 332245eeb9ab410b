#include "hostkit/printed_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace tar::hostkit {
namespace {

// What the machine reports reaches the standard streams only through the
// host: the program's console on standard output, its standard error there
// as it is, and a warning as a message of tarmelin's.
TEST(PrintedReports, TheConsoleOnStdoutTheProgramsErrorsAndWarningsOnStderr) {
  platform::MachineSettings settings;
  settings.fontFile = "/nonexistent/font.psf.gz";
  platform::Machine machine(settings);
  PrintedReports reports;
  machine.setHostHooks(&reports);
  const std::string out = "to the console\x0A\x0D", err = "to stderr\x0A\x0D";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  machine.dos().write(platform::Dos::kStandardOutput, out.data(),
                      static_cast<std::uint16_t>(out.size()));
  machine.dos().write(platform::Dos::kStandardError, err.data(),
                      static_cast<std::uint16_t>(err.size()));
  machine.vga().renderNow();  // the text screen, in the built-in font
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  const std::string stdoutText = ::testing::internal::GetCapturedStdout();
  machine.setHostHooks(nullptr);
  EXPECT_EQ(stdoutText, "to the console\n");
  EXPECT_EQ(stderrText,
            "to stderr\n"
            "tarmelin: the console font /nonexistent/font.psf.gz cannot be opened; the text "
            "screen uses a plain built-in font\n");
}

// Without a host the machine says nothing at all.
TEST(PrintedReports, AMachineWithoutHooksIsSilent) {
  platform::MachineSettings settings;
  settings.fontFile = "/nonexistent/font.psf.gz";
  platform::Machine machine(settings);
  const std::string text = "to the console\x0A\x0D";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  machine.dos().write(platform::Dos::kStandardOutput, text.data(),
                      static_cast<std::uint16_t>(text.size()));
  machine.dos().write(platform::Dos::kStandardError, text.data(),
                      static_cast<std::uint16_t>(text.size()));
  machine.vga().renderNow();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tar::hostkit
