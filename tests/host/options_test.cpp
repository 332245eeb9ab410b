/*
 * Runs command lines through parseCommandLine and checks what comes out: the status to end with,
 * the filled Options, and the text for standard output and standard error. parse() gathers these
 * into one Parsed for the tests to look into. Accepted lines leave the status empty, refused ones
 * give 2 with one line of explanation, and --help gives 0. The tables of refused and accepted
 * lines share some limits, so a changed limit may touch both.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tar::host {
namespace {

// What one parse left behind. An empty exit means that the run may go on; a value is the status to
// end with, so a held 0 and an empty exit are different answers.
struct Parsed {
  std::optional<int> exit;
  Options options;
  std::string out, err;
};

// Takes the arguments as a user would type them, without the program's name. The name is put in
// first, as in argv, and the streams are local, so text from one call can't show up in another's
// result.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tarmelin");
  Parsed p;
  std::ostringstream out, err;
  p.exit = parseCommandLine(args, p.options, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(Options, NoFlagsMeansTheWindowWithDefaults) {
  const auto p = parse({});
  EXPECT_FALSE(p.exit);
  EXPECT_FALSE(p.options.windowless());
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(p.options.recordSize, (hostkit::Size{1280, 960}));
  EXPECT_EQ(p.options.windowSize, (hostkit::Size{960, 720}));
  EXPECT_EQ(p.options.lpt1, 0x378);
  EXPECT_EQ(p.options.lpt2, 0);
}

// A flag given twice adds up: --screenshot appends an entry each time, in the order given. --keys
// splits its value at the comma, so 0:1,40:esc makes two keys, the second at flip 40.
TEST(Options, FlagsReachTheirFields) {
  const auto p = parse({"--headless",   "--stop-after-flips",
                        "12",           "--keys",
                        "0:1,40:esc",   "--dump-flips",
                        "d.bin",        "--free-memory",
                        "400000",       "--poll-ns",
                        "250",          "--lpt1",
                        "0x278",        "--lpt2",
                        "3BC",          "--no-soundblaster",
                        "--screenshot", "7:a.png",
                        "--screenshot", "9:b/c.png",
                        "--png-dir",    "p",
                        "--png-every",  "35",
                        "--png-scale",  "640x480"});
  // Stops the test on a refused line, with the parser's own message, since the checks below index
  // into vectors that might then be empty.
  ASSERT_FALSE(p.exit) << p.err;
  const Options& o = p.options;
  EXPECT_TRUE(o.windowless());
  EXPECT_EQ(o.stopAfterFlips, 12u);
  ASSERT_EQ(o.keys.size(), 2u);
  EXPECT_EQ(o.keys[1].flip, 40u);
  EXPECT_EQ(o.dumpFlips, "d.bin");
  EXPECT_EQ(o.freeMemory, 400000u);
  EXPECT_EQ(o.pollNs, 250);
  EXPECT_EQ(o.lpt1, 0x278);
  // Port numbers are read as hexadecimal with or without 0x, so a bare 3BC gives 0x3BC.
  EXPECT_EQ(o.lpt2, 0x3BC);
  EXPECT_TRUE(o.noSoundBlaster);
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[1].flip, 9u);
  EXPECT_EQ(o.screenshots[1].file, "b/c.png");
  EXPECT_EQ(o.pngEvery, 35u);
  EXPECT_EQ(o.pngScale, (hostkit::Size{640, 480}));
}

TEST(Options, MomentsReachTheirFields) {
  const auto p = parse({"--headless", "--start-at", "1:05", "--keys", "r7020:esc,9:n",
                        "--screenshot", "r7020:a.png", "--stop-after-flips", "9999"});
  ASSERT_FALSE(p.exit) << p.err;
  // A time is turned into a refresh: 1:05 is 60 + 5 = 65 seconds, or 65,000,000,000 ns, and
  // refreshAtNs gives the refresh for that.
  EXPECT_EQ(p.options.startAt, hostkit::Moment::refresh(hostkit::refreshAtNs(65'000'000'000)));
  ASSERT_EQ(p.options.keys.size(), 2u);
  EXPECT_EQ(p.options.keys[0].refresh, 7020u);
  // A key without the r counts flips: for 9:n refresh stays empty and flip carries the 9, so an
  // empty refresh is what tells the two kinds apart.
  EXPECT_EQ(p.options.keys[1].refresh, std::nullopt);
  EXPECT_EQ(p.options.keys[1].flip, 9u);
  ASSERT_EQ(p.options.screenshots.size(), 1u);
  EXPECT_EQ(p.options.screenshots[0].refresh, 7020u);
  EXPECT_EQ(parse({"--start-at", "r12"}).options.startAt, hostkit::Moment::refresh(12));
  EXPECT_EQ(parse({"--start-at", "900"}).options.startAt, hostkit::Moment::flip(900));
  EXPECT_EQ(parse({}).options.startAt, std::nullopt);
}

// The host rate is accepted here together with gpu; the table of bad arguments below has the same
// rate refused with cpu.
TEST(Options, PresentationChoices) {
  EXPECT_EQ(parse({}).options.present, PresentPath::Auto);
  EXPECT_EQ(parse({}).options.presentRate, PresentRate::Show);
  const auto p = parse({"--present", "gpu", "--present-rate", "host", "--stats", "--verbose"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.options.present, PresentPath::Gpu);
  EXPECT_EQ(p.options.presentRate, PresentRate::Host);
  EXPECT_TRUE(p.options.stats);
  EXPECT_TRUE(p.options.verbose);
  EXPECT_EQ(parse({"--present", "cpu"}).options.present, PresentPath::Cpu);
}

// No --headless is given, yet the run counts as windowless because of --record alone. Each line
// also has --duration, since a recording with no end is refused.
TEST(Options, RecordingIsWindowless) {
  const auto p = parse({"--record", "x.webm", "--record-size", "640x480", "--duration", "2.5"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_TRUE(p.options.windowless());
  EXPECT_EQ(p.options.durationSeconds, 2.5);
  // The kind is named in any case, and the largest frames ffmpeg takes are taken.
  for (const char* name : {"x.Mp4", "x.WebM", "x.mKv"}) {
    EXPECT_FALSE(parse({"--record", name, "--duration", "1"}).exit) << name;
  }
  // Width and height are limited together, not only one by one: 16384x16128, with 264,241,152
  // pixels, passes, while the table of bad arguments refuses 16256x16256, with 264,257,536, though
  // both its sides are below 16384.
  for (const char* size : {"16254x16254", "16384x16128", "16384x2"}) {
    EXPECT_FALSE(parse({"--record", "x.mkv", "--record-size", size, "--duration", "1"}).exit)
        << size;
  }
}

// Several rows lie just past a limit. --lpt2 10000 is hexadecimal, 65536, one more than 16 bits
// hold. An end counts only within 10000000 flips of the start: from --start-at 500 the last is 500
// + 10000000 = 10000500, so 10000501 is refused. Times are compared as refreshes: a start at 0:10
// is r700, so a screenshot at r699 comes too early.
TEST(Options, BadArgumentsEndWithStatus2AndOneMessage) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--keys", "0:escc"}, "unknown key"},
      {{"--keys", "0esc"}, "--keys"},
      {{"--stop-after-flips", "many"}, "stop-after-flips"},
      {{"--lpt1", "37G"}, "\"37G\" is not a port number"},
      {{"--lpt2", "10000"}, "not a port number"},
      {{"--record", "x.avi"}, ".mp4, .webm, .mkv, .apng or .gif"},
      {{"--export-palette", "9:p.act"}, "p.act: give the name an ending of .gpl (GIMP) or .pal"},
      {{"--export-palette", "p.gpl"}, "is not F:FILE.gpl"},
      {{"--export-pages", "x:pages"}, "is not F:NAME"},
      {{"--record", "x.mp4", "--lossless", "--duration", "1"}, "holds no lossless video"},
      {{"--lossless"}, "--lossless goes with --record FILE.mkv"},
      {{"--record", "x.mp4", "--record-size", "641x480"}, "even"},
      {{"--record-size", "big"}, "not a size"},
      {{"--record", "x.mp4", "--record-size", "16256x16256"}, "more than ffmpeg takes"},
      {{"--record", "x.mp4", "--record-size", "16384x16130"}, "16384x16128 at most"},
      {{"--record", ""}, "--record: the name of the video file is empty"},
      {{"--dump-flips", "", "--stop-after-flips", "3"}, "--dump-flips: the name is empty"},
      {{"--wav", "", "--stop-after-flips", "3"}, "--wav: the name is empty"},
      {{"--png-dir", "", "--png-every", "2"}, "--png-dir: the name is empty"},
      {{"--screenshot", "a.png"}, "F:FILE.png"},
      {{"--screenshot", "3:"}, "F:FILE.png"},
      {{"--png-dir", "p"}, "go together"},
      {{"--scale", "blurry"}, "crisp nor nearest"},
      {{"--present", "opengl"}, "none of auto, cpu and gpu"},
      {{"--present-rate", "60"}, "neither show nor host"},
      {{"--present", "cpu", "--present-rate", "host"}, "needs the GPU path"},
      {{"--poll-ns", "0"}, "poll-ns"},
      // Ranges in plain numbers.
      {{"--png-dir", "p", "--png-every", "0"},
       "--png-every: \"0\" is not a whole number from 1 to 1000000"},
      {{"--poll-ns", "-5"}, "from 1 to 1000000000"},
      {{"--latency-ms", "3"}, "from 5 to 2000"},
      {{"--free-memory", "99999999999"}, "from 0 to 655360"},
      {{"--duration", "0"}, "above 0 and up to 1000000"},
      {{"--duration", "nan"}, "above 0 and up to 1000000"},
      {{"--window-size", "1x1"}, "from 2 to 16384"},
      {{"--screenshot", "3:x.jpg"}, "x.jpg: screenshots are PNG files"},
      {{"--screenshot", "3:shots/.PNG"}, "shots/.PNG: the name is only an ending"},
      {{"--export-palette", "3:.gpl"}, ".gpl: the name is only an ending"},
      // A headless run writing for every flip or refresh needs an end.
      {{"--headless", "--dump-flips", "d.bin"},
       "--dump-flips in a run without a window needs an end"},
      {{"--headless", "--png-dir", "p", "--png-every", "9"}, "--png-dir in a run"},
      {{"--record", "x.mp4", "--wav", "a.wav", "--keys", "9:enter"}, "--wav in a run"},
      {{"--record", "x.mp4", "--keys", "9:enter"}, "--record needs an end"},
      // An end beyond any run's reach is none.
      {{"--headless", "--wav", "a.wav", "--keys", "10000001:esc"},
       "esc in --keys, by flip 10000000"},
      {{"--headless", "--png-dir", "p", "--png-every", "9", "--stop-after-flips", "10000001"},
       "--png-dir in a run"},
      {{"--headless", "--wav", "a.wav", "--keys", "r10000001:esc"},
       "esc in --keys, by flip 10000000"},
      // From --start-at the reach counts from the start.
      {{"--headless", "--wav", "a.wav", "--start-at", "500", "--stop-after-flips", "10000501"},
       "by flip 10000500"},
      {{"--no-such-flag"}, "no-such-flag"},
      // Moments: a refresh, a flip or a time, and nothing before the start.
      {{"--start-at", ""},
       "--start-at: \"\" is no moment: give a refresh r1234, a flip 1234 or a time"},
      {{"--start-at", "x9"}, "--start-at: \"x9\" is no moment"},
      {{"--start-at", "r"}, "is no moment"},
      {{"--start-at", "-5"}, "is no moment"},
      {{"--start-at", "1:5"}, "seconds are two digits after the ':'"},
      {{"--start-at", "1:75"}, "seconds go from 00 to 59"},
      {{"--start-at", "1:05.1234"}, "1 to 3 digits of a second"},
      {{"--start-at", ":05"}, "minutes are 1 to 6 digits"},
      // Four hours in at the most: further is a replay of minutes or days.
      {{"--start-at", "r1000001"}, "\"r1000001\" lies beyond the furthest moment, r1000000"},
      {{"--start-at", "18446744073709551615"}, "lies beyond the furthest moment"},
      {{"--start-at", "999999:59"}, "lies beyond the furthest moment"},
      {{"--start-at", "237:49"}, "lies beyond the furthest moment"},
      {{"--start-at", "900", "--screenshot", "899:a.png"},
       "--screenshot 899:a.png: 899 comes before --start-at 900"},
      {{"--start-at", "0:10", "--screenshot", "r699:a.png"}, "r699 comes before --start-at r700"},
      {{"--screenshot", "x9:a.png"}, "is not F:FILE.png nor rN:FILE.png"},
      {{"--start-at", "900", "--export-palette", "899:p.gpl"},
       "--export-palette 899:p.gpl: 899 comes before --start-at 900"},
      {{"--start-at", "900", "--export-pages", "10:pg"},
       "--export-pages 10:pg: 10 comes before --start-at 900"},
      {{"--start-at", "900", "--stop-after-flips", "500"},
       "--stop-after-flips 500 comes before --start-at 900 (flip numbers count from power-on)"},
      {{"--keys", "rx:esc"}, "nor a refresh"},
  };
  for (const auto& c : cases) {
    // Some rows hold a lone flag, such as --lossless, so the second argument is only read when
    // there is one.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const auto p = parse(c.args);
    EXPECT_EQ(p.exit, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    // Exactly one newline means one message, ended as a line; a parser that went on complaining
    // after the first mistake would give more.
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
}

// The counterpart of the table above, with values right on the limits: flip 10000000 still counts
// as an end, and so does 10000500 from a start at 500 or r500. Without --headless or --record,
// writing pictures needs no end.
TEST(Options, RunsThatWriteAndEndOrHaveAWindowAreTaken) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--headless", "--dump-flips", "d.bin", "--stop-after-flips", "10"},
           {"--headless", "--wav", "a.wav", "--duration", "5"},
           {"--record", "x.mp4", "--png-dir", "p", "--png-every", "9", "--keys", "0:1,900:esc"},
           {"--png-dir", "p", "--png-every", "9"},  // the window: closing it ends the run
           {"--headless", "--screenshot", "3:Shot.PNG", "--stop-after-flips", "3"},
           {"--headless", "--wav", "a.wav", "--keys", "10000000:esc"},
           {"--record", "x.mkv", "--stop-after-flips", "10000000"},
           {"--headless", "--wav", "a.wav", "--keys", "r10000000:esc"},
           {"--headless", "--wav", "a.wav", "--start-at", "r500", "--keys", "10000500:esc"},
           {"--record", "x.mkv", "--start-at", "500", "--stop-after-flips", "10000500"}}) {
    // The second argument labels the row, as the first is often the same; a row of only one
    // argument would read past its end.
    SCOPED_TRACE(args[1]);
    const auto p = parse(args);
    EXPECT_FALSE(p.exit) << p.err;
  }
}

// Asking for help ends the run with status 0, a held value, and the text goes to standard output,
// where a refusal goes to standard error.
TEST(Options, HelpListsEveryFlag) {
  const auto p = parse({"--help"});
  EXPECT_EQ(p.exit, 0);
  // The list is kept by hand, apart from the parser: a new flag is checked only once its name is
  // added here.
  for (const char* flag : {"--headless",
                           "--stop-after-flips",
                           "--keys",
                           "--dump-flips",
                           "--free-memory",
                           "--poll-ns",
                           "--lpt1",
                           "--lpt2",
                           "--no-soundblaster",
                           "--wav",
                           "--record",
                           "--record-size",
                           "--duration",
                           "--screenshot",
                           "--png-dir",
                           "--png-every",
                           "--png-scale",
                           "--scale",
                           "--square-pixels",
                           "--latency-ms",
                           "--present",
                           "--present-rate",
                           "--stats",
                           "--verbose"}) {
    EXPECT_NE(p.out.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace tar::host
