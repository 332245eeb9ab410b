// A machine with a program file in its current directory, the memory blocks
// the reader fills, and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "program_file_writer.h"
#include "resources/logo_picture.h"
#include "resources/read_resources.h"

namespace tar::resources::testing {

class ConsoleCapture : public platform::HostHooks {
 public:
  void onConsoleOutput(std::string_view utf8) override { text.append(utf8); }
  void onErrorOutput(std::string_view utf8) override { errors.append(utf8); }
  std::string text;    // standard output
  std::string errors;  // standard error
};

class ReaderTest : public ::testing::Test {
 protected:
  void Start(const ProgramFile& file) { StartWith(file.FileBytes()); }

  void StartWith(const Bytes& bytes, bool writeFile = true) {
    if (writeFile) dir_.Write("tarmelin.exe", bytes);
    platform::MachineSettings settings;
    settings.currentDirectory = dir_.path();
    // Console output reaches the capture instead of standard output.
    settings.mirrorConsole = true;
    machine_ = std::make_unique<platform::Machine>(settings);
    machine_->setHostHooks(&console_);
    data_ = std::make_unique<ResourceData>();
    stashA_.assign(kBitmapStashASize, 0xA5);
    stashB_.assign(kBitmapStashBSize, 0xB5);
    player_.assign(kPlayerBlockSize, 0x77);
    background_.assign(64000, 0x33);
    data_->BitmapStashA = stashA_.data();
    data_->BitmapStashB = stashB_.data();
    data_->PlayerBlock = player_.data();
  }

  // Runs `step`; returns the failure message when the program stopped.
  template <typename F>
  std::optional<std::string> Stopped(F step) {
    try {
      step();
    } catch (const platform::ProcessExit& exit) {
      EXPECT_EQ(exit.status, 1);
      // The failure is told on standard error only.
      EXPECT_EQ(console_.text, "");
      return console_.errors;
    }
    return std::nullopt;
  }

  platform::Machine& machine() { return *machine_; }

  // The picture's targets and the PlayerBlock's module area, as start-up hands them over.
  PictureTargets Targets() { return {palette_, std::span<std::uint8_t, 64000>(background_)}; }
  std::span<std::uint8_t> ModuleArea() {
    return std::span(player_).subspan(kModuleOffset, kModuleAreaSize);
  }
  // Enters graphics mode as start-up does before the picture is read, so that
  // the mode set does not clear the picture's scratch.
  void EnterGraphics() {
    display::DisplayState state;
    display::Display(machine(), state).EnterGraphicsMode();
  }

  TempDir dir_;
  ConsoleCapture console_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<ResourceData> data_;
  Bytes stashA_, stashB_, player_, background_;
  std::array<std::uint8_t, 768> palette_{};
};

}  // namespace tar::resources::testing
