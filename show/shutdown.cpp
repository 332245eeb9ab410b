// The way out after the finale: text mode, the credits box faded in, exit 0.
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "show/show.h"

namespace tar::show {

namespace {

constexpr char kLineEnd[] = "\x0A\x0D";
constexpr int kContentWidth = 26;
constexpr int kNameColumn = 12;  // content position 13, counted from 0

std::string BoxLine(char left, char fill, char right) {
  return left + std::string(kContentWidth, fill) + right + kLineEnd;
}

std::string CreditLine(const std::string& label, const std::string& name) {
  std::string content = " " + label;
  content.resize(kNameColumn, ' ');
  content += name;
  content.resize(kContentWidth, ' ');
  return '\xBA' + content + '\xBA' + kLineEnd;
}

}  // namespace

std::string CreditsText() {
  return BoxLine('\xC9', '\xCD', '\xBB') + CreditLine("Code:", "Veska/Kiln") +
         CreditLine("Logo:", "Orven/Kiln") + CreditLine("Moozak:", "Luma/Kiln") +
         BoxLine('\xC8', '\xCD', '\xBC') + kLineEnd + "$";
}

void Show::Shutdown() {
  machine_.markChapter(kCreditsChapter);
  display_.FadeToBlack();
  scroller_.RemoveTextScroller();
  music_.StopAtShutdown();
  display_.LeaveGraphicsMode();
  display_.ReadTextColours();
  display_.BlackPalette();
  const std::string credits = CreditsText();
  machine_.dos().printString(credits.c_str());
  display_.FadeIn();
  machine_.dos().exit(0);
  // Dos::exit never returns; this keeps the promise if a stand-in does.
  throw platform::ProcessExit{0};
}

}  // namespace tar::show
