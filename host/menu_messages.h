// Messages for a user who started tarmelin from the desktop's menu and has
// no terminal to read them on: every line written to std::cerr still goes
// there, and is kept too, so that the window can show the latest in its
// title and an error that stops the program comes up in a message box.
#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

namespace tar::host {

class MenuMessages {
 public:
  MenuMessages();
  ~MenuMessages();
  MenuMessages(const MenuMessages&) = delete;
  MenuMessages& operator=(const MenuMessages&) = delete;

  // From now on, std::cerr's lines are kept (until this object goes).
  void keep();
  bool keeping() const { return keeping_; }

  // How many lines have come, and the latest without "tarmelin: ".
  std::uint64_t count() const;
  std::string latest() const;
  // Every line kept, for the message box.
  std::string all() const;

  // When the run stops with a failing status: a message box with what was
  // said (nothing when no display can show one).
  void tellFailure(int status) const;

 private:
  class Tee;
  std::unique_ptr<Tee> tee_;
  std::streambuf* original_ = nullptr;
  bool keeping_ = false;
};

}  // namespace tar::host
