// The page's URL options: ?device=0..4, ?keys=F:KEY,..., ?at=MOMENT,
// ?freeze=F, ?fast=N, and ?embed=0|1, which only the page's script acts on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/key_names.h"
#include "hostkit/moment.h"

namespace tar::web {

struct PageOptions {
  // The sound output, as the device prompt's answer would give it; when set,
  // the prompt is not shown and nothing is kept in the browser's storage.
  std::optional<std::uint8_t> device;
  // Keys entering the keyboard buffer when flip F has returned (0: power-on).
  std::vector<hostkit::ScheduledKey> keys;
  // Where the run opens: a refresh rN, a flip F or a time m:ss[.mmm], reached
  // by replay (power-on when not set).
  std::optional<hostkit::Moment> at;
  // Stop on the refresh that shows flip F, with its picture on the page.
  std::optional<std::uint64_t> freezeFlip;
  // Refreshes run for every browser frame, without pacing and without sound;
  // 0: paced by the wall clock, with sound.
  std::uint32_t fastRefreshes = 0;
};

struct PageOptionsResult {
  PageOptions options;
  std::string error;  // empty when every known option was good
};

// Parses a URL's query ("a=1&b=2", with or without the leading "?"), names
// and values percent-decoded, "+" as a blank. A name other than the six (?device=, ?keys=,
// ?at=, ?freeze=, ?fast=, ?embed=) is an error, as is a broken %-escape.
PageOptionsResult parsePageOptions(std::string_view query);

// `text` made fit for a buffer of `capacity` bytes with its terminating zero
// that the page reads as UTF-8: each control byte and each byte that is no
// part of a UTF-8 character written as \xNN, and, when it is too long, cut
// between whole characters with "..." at the end.
std::string pageErrorText(std::string_view text, std::size_t capacity);

}  // namespace tar::web
