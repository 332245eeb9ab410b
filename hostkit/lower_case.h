// Letters made small, for names compared regardless of case (key names,
// file endings, GL renderer names).
#pragma once

#include <string>
#include <string_view>

namespace tar::host {

// `text` with A-Z as a-z; every other byte as it is.
std::string lowerCase(std::string_view text);

}  // namespace tar::host
