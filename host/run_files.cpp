/*
 * Compares where each output leads with each input and with the outputs before it, and throws at
 * the first clash. Every name is resolved once, by file identity and by path, because a file that
 * does not exist yet has only its path to go by.
 */
#include "host/run_files.h"

#include <optional>

#include "host/file_identity.h"
#include "host/host_failure.h"
#include "platform/lower_case.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

// Where a name leads: the file it reaches, when there is one, and the
// absolute path with links followed as far as they go.
struct Place {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> file;
  fs::path resolved;
  bool stream = false;  // a device or a FIFO: nothing in it to overwrite
};

Place placeOf(const fs::path& path) {
  Place place;
  if (const auto identity = fileIdentity(path)) {
    place.file = identity->file;
    place.stream = identity->stream;
  }
  std::error_code ec;
  place.resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  // When links cannot be followed, the path is only tidied as text, so that there is still
  // something to compare.
  if (ec) place.resolved = fs::absolute(path, ec).lexically_normal();
  return place;
}

// Streams are ruled out first, so two outputs may both go to /dev/null. Identity comes before the
// path, as it also catches hard links, whose paths differ.
bool samePlace(const RunFile& a, const Place& pa, const RunFile& b, const Place& pb) {
  if (pa.stream || pb.stream) return false;
  if (pa.file && pb.file && *pa.file == *pb.file) return true;
  if (pa.resolved == pb.resolved) return true;
  // One side with anyCase is enough: Out.wav then clashes with OUT.WAV in the same folder. The
  // folders themselves must still match exactly.
  if (!a.anyCase && !b.anyCase) return false;
  return pa.resolved.parent_path() == pb.resolved.parent_path() &&
         platform::lowerCase(pa.resolved.filename().string()) ==
             platform::lowerCase(pb.resolved.filename().string());
}

}  // namespace

void refuseOverlappingFiles(const std::vector<RunFile>& inputs,
                            const std::vector<RunFile>& outputs) {
  std::vector<Place> inputPlaces, outputPlaces;
  for (const auto& f : inputs) inputPlaces.push_back(placeOf(f.path));
  for (const auto& f : outputs) outputPlaces.push_back(placeOf(f.path));
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    const RunFile& out = outputs[o];
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (samePlace(out, outputPlaces[o], inputs[i], inputPlaces[i])) {
        throw HostFailure(out.path.string() + ": " + out.role + " would write over " +
                          inputs[i].role + ", which this run reads; name another file");
      }
    }
    // Looking only at earlier outputs meets each pair once and never compares an output with
    // itself.
    for (std::size_t other = 0; other < o; ++other) {
      if (samePlace(out, outputPlaces[o], outputs[other], outputPlaces[other])) {
        throw HostFailure(out.path.string() + ": named by " + outputs[other].role + " and by " +
                          out.role + "; each output needs a file of its own");
      }
    }
  }
}

}  // namespace tar::host
