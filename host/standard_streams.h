// Standard input, output and error held open for the whole run.
#pragma once

namespace tar::host {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that was closed when
// the program started (as some launchers leave them), so that no file the
// run opens later takes one of their numbers and receives the console text
// or the messages. Called first thing, before anything opens a file. False
// when one could not be opened (then nothing can be told either).
bool holdStandardStreams();

}  // namespace tar::host
