/*
 * Runs the show on an emulated machine inside the test process and turns the way it stops into
 * plain data, with helpers for whole-file reads and writes, a throwaway folder and a comparable
 * picture of a folder. RunIn lends its hooks the caller's plan and its own result. On a flip the
 * hooks record the count, then either throw to stop a run past its limit or type the keys planned
 * for that flip. RunIn maps three kinds of exception to a status.
 */
#include "program_run.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/bios.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "show/program.h"
#include "sound/module_player.h"

namespace tar::robust {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> BuiltProgramFile() {
  return ReadBytes(fs::path(TAR_BUILD_DIR) / "tarmelin.exe");
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tarmelin-robust-XXXXXX").string();
  // mkdtemp fills in the X's in place, so it needs the writable string. If it fails, path_ stays
  // empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (path_.empty() || std::getenv("TARMELIN_KEEP_TEMP")) return;
  // Entries can't be deleted from a folder without write and search rights, so a test that took
  // them away gets them put back first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const fs::path& p = entry.path();
    // The link itself is looked at, not its target, so a dangling link still shows up as a link.
    const auto status = fs::symlink_status(p, ec);
    std::string& what = entries[p.filename().string()];
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(p, ec).string();
    } else if (fs::is_regular_file(status)) {
      const auto bytes = ReadBytes(p);
      what = "file " + std::string(bytes.begin(), bytes.end());
    } else {
      what = "kind " + std::to_string(static_cast<int>(status.type()));
    }
  }
  return entries;
}

namespace {

struct FlipLimitReached {};

class Hooks : public platform::HostHooks {
 public:
  Hooks(const RunPlan& plan, RunResult& result) : plan_(plan), result_(result) {}

  void onFlip(platform::Machine& machine, std::uint32_t) override {
    result_.flips = machine.flipCount();
    // The count is stored before the check: with a limit of 20000, flip 20001 stops the run and
    // the result says 20001.
    if (result_.flips > plan_.flipLimit) throw FlipLimitReached{};
    push(machine, result_.flips);
  }
  bool onKeyWait(platform::Machine&) override { return false; }
  void onConsoleOutput(std::string_view utf8) override { result_.console += utf8; }
  void onErrorOutput(std::string_view utf8) override { result_.errors += utf8; }

  void push(platform::Machine& machine, std::uint64_t flip) {
    if (const auto it = plan_.keys.find(flip); it != plan_.keys.end()) {
      for (const std::uint16_t key : it->second) machine.bios().pushKey(key);
    }
  }

 private:
  const RunPlan& plan_;
  RunResult& result_;
};

}  // namespace

RunResult RunIn(const fs::path& dir, const RunPlan& plan) {
  RunResult result;
  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  // Declared before the machine, the hooks outlive it even when an exception not caught below
  // leaves this function.
  Hooks hooks(plan, result);
  platform::Machine machine(settings);
  machine.setHostHooks(&hooks);
  sound::ModulePlayer player(machine,
                             [&](std::string_view text) { result.warnings.emplace_back(text); });
  hooks.push(machine, 0);
  try {
    show::RunProgram(machine, &player);
  } catch (const platform::ProcessExit& exit) {
    result.status = exit.status;
  } catch (const FlipLimitReached&) {
    result.status = kFlipLimit;
  } catch (const platform::NoMoreInput&) {
    result.status = kNoKey;
  }
  result.musicLoaded = player.moduleLoaded();
  machine.setHostHooks(nullptr);
  return result;
}

}  // namespace tar::robust
