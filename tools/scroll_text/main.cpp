// tarmelin_textgen TEXT OUTPUT: encodes the scroller's text file into a C++
// source; any line the scroller cannot show stops the build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/scroll_text/text_encoder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tarmelin_textgen TEXT_FILE OUTPUT_CPP\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot open the text file\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const auto encoded = tar::tools::EncodeScrollText(text.str(), argv[1]);
  if (!encoded.errors.empty()) {
    for (const auto& e : encoded.errors) std::cerr << e << "\n";
    return 1;
  }
  const std::string source = tar::tools::ScrollTextSource(encoded.bytes);
  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << source;
    if (!out) {
      std::cerr << tmp << ": cannot write\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
