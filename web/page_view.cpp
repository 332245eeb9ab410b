/*
 * Turns one moment of the emulated machine and of the show running on it into a JSON text, and
 * keeps beside it the binary parts a panel draws from. PageView::gather takes the machine's view
 * and the probe's reading, patches the reading where the probe has nothing to tell, and hands both
 * to pageViewJson, which writes the fields in a fixed order through a small append-only writer.
 * The sound trace comes by a separate path: heard collects samples between gatherings, and they do
 * not enter the JSON.
 */
#include "web/page_view.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine.h"
#include "platform/machine_view.h"

namespace tar::web {
namespace {

// A JSON text written field by field; the caller places the commas.
class Json {
 public:
  Json& raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  // Adds the separating comma itself, judging by the last character written: none at the very
  // start or just after an opening brace or bracket, one after a finished value.
  Json& key(std::string_view name) {
    if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_ += ',';
    return string(name).raw(":");
  }
  Json& item() {
    if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_ += ',';
    return *this;
  }
  // A std::uint8_t or std::uint16_t promotes to int, but a std::uint32_t fits no overload better
  // than another and is ambiguous, so callers widen it to std::int64_t first.
  Json& number(std::uint64_t v) { return raw(std::to_string(v)); }
  Json& number(std::int64_t v) { return raw(std::to_string(v)); }
  Json& number(int v) { return raw(std::to_string(v)); }
  // Three decimals, the same text natively and in the browser.
  Json& decimal(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", v);
    return raw(text);
  }
  Json& boolean(bool v) { return raw(v ? "true" : "false"); }
  Json& string(std::string_view s) {
    out_ += '"';
    for (const char c : s) {
      // Where char is signed, a UTF-8 byte of 80h or more is negative and would pass the control
      // character test below; as unsigned it does not.
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (u < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
        out_ += escaped;
      } else {
        out_ += c;  // UTF-8 passes as it is
      }
    }
    out_ += '"';
    return *this;
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// The five values are told apart only by their position, so a reader of the JSON depends on this
// order.
void cell(Json& j, const show::PatternCell& c) {
  j.item().raw("[").number(c.note).raw(",").number(c.instrument).raw(",").number(c.volume);
  j.raw(",").number(c.effect).raw(",").number(c.parameter).raw("]");
}

void module(Json& j, const show::MusicPosition& m, const show::ShowProbe& probe) {
  j.raw("{").key("order").number(m.order).key("pattern").number(m.pattern);
  j.key("row").number(m.row).key("rows").number(m.rows).key("tick").number(m.tick);
  j.key("speed").number(m.speed).key("tempoBpm").number(m.tempoBpm).key("loops").number(m.loops);
  j.key("channels").raw("[");
  for (const auto& c : m.channels) {
    j.item().raw("{").key("note").number(c.note).key("instrument").number(c.instrument);
    j.key("volume").number(c.volume).raw("}");
  }
  j.raw("]").key("lines").raw("[");
  // At row 2 this asks for rows -2 to 6. Rows the probe does not give are left out, so the list
  // may be shorter, and each line carries its own row number.
  for (int row = m.row - PageView::kRowsAround; row <= m.row + PageView::kRowsAround; ++row) {
    const auto cells = probe.PatternRow(m.pattern, row);
    if (!cells) continue;
    j.item().raw("{").key("row").number(row).key("cells").raw("[");
    for (const auto& c : *cells) cell(j, c);
    j.raw("]}");
  }
  j.raw("]}");
}

}  // namespace

std::string syncText(std::uint8_t miscOutput) {
  const platform::SyncPolarity sync = platform::syncPolarity(miscOutput);
  std::string text = std::string("hsync ") + (sync.horizontalNegative ? "-" : "+") + ", vsync " +
                     (sync.verticalNegative ? "-" : "+");
  text += sync.lines != 0 ? " (" + std::to_string(sync.lines) + " lines)" : " (no size named)";
  return text;
}

std::string pageViewJson(const platform::MachineView& m, const show::ShowView& s,
                         const show::ShowProbe& probe) {
  Json j;
  j.raw("{")
      .key("running")
      .boolean(probe.attached())
      .key("refresh")
      .number(m.refresh)
      .key("timeMs")
      .decimal(double(m.nowNs) / 1e6);
  j.key("flips").number(s.flips).key("chapter").string(s.chapter);
  j.key("videoMode").number(int{m.videoMode}).key("textMode").boolean(m.textMode);
  j.key("pages").raw("[").number(std::int64_t{PageView::kPageOffsets[0]}).raw(",");
  j.number(std::int64_t{PageView::kPageOffsets[1]}).raw("]");
  j.key("startAddress")
      .number(int{m.startAddress})
      .key("shownOffset")
      .number(int64_t{m.shownOffset});
  j.key("drawnOffset").number(int64_t{s.drawnOffset}).key("drawPage").number(s.drawPageIndex);
  j.key("textCycle").boolean(s.textCycle).key("timingToggle").number(int{s.timingToggle});
  j.key("misc").number(int{m.miscOutput}).key("sync").string(syncText(m.miscOutput));
  j.key("dacWriteIndex")
      .number(int{m.dacWriteIndex})
      .key("dacReadIndex")
      .number(int{m.dacReadIndex});
  j.key("written").raw("[");
  // Writes the indices of the nonzero entries, not the flags: entries 0 and 5 set give [0,5], and
  // none set gives [].
  for (std::size_t i = 0; i < m.dacWrittenLastRefresh.size(); ++i) {
    if (m.dacWrittenLastRefresh[i] != 0) j.item().number(static_cast<int>(i));
  }
  j.raw("]");
  j.key("pitDivisor").number(std::int64_t{m.pitDivisor}).key("pitMode").number(int{m.pitMode});
  j.key("pitRateHz").decimal(m.pitRateHz).key("irq0").number(m.irq0Count);
  j.key("int1c").number(m.userTickCount).key("biosTicks").number(std::int64_t{m.biosTicks});
  j.key("device");
  if (m.soundDevice) {
    j.string(platform::soundDeviceName(*m.soundDevice));
  } else {
    j.raw("null");
  }
  j.key("mixingRateHz").decimal(m.mixingRateHz);
  j.key("music").raw("{").key("port").number(int{s.outputPort});
  j.key("rateHz").number(int{s.mixingRateHz}).key("available").boolean(s.musicAvailable);
  j.key("playing").boolean(s.musicPlaying).key("volume").number(int{s.musicVolume});
  j.key("module");
  // A module that is there but not started is told as null, like no module at all.
  if (s.module && s.module->started) {
    module(j, *s.module, probe);
  } else {
    j.raw("null");
  }
  j.raw("}");
  if (m.textMode && m.text != nullptr) {
    j.key("text").raw("[");
    for (int row = 0; row < platform::kTextRows; ++row) j.item().string(m.text->rowText(row));
    j.raw("]");
  }
  return j.raw("}").take();
}

void PageView::gather(const platform::Machine& machine) {
  const platform::MachineView m = machine.view();
  show::ShowView s = probe_.read();
  // Both substitutions must come before pageViewJson, which takes its chapter and flip count from
  // s.
  if (s.chapter.empty()) s.chapter = chapter_;
  if (!probe_.attached()) s.flips = machine.flipCount();  // after the program's end
  json_ = pageViewJson(m, s, probe_);
  // These two are spans and copy no bytes, so they are good only while the memory they point to
  // lives, and they show later changes to it. The attributes below are copied.
  dac_ = m.dac;
  window_ = m.videoWindow;
  // Cleared in every mode, so that no attributes of an earlier text screen remain once the machine
  // is in graphics mode.
  attributes_.clear();
  if (m.textMode && m.text != nullptr) {
    for (int row = 0; row < platform::kTextRows; ++row) {
      for (int column = 0; column < platform::kTextColumns; ++column) {
        attributes_.push_back(m.text->cell(row, column).attribute);
      }
    }
  }
}

void PageView::heard(std::span<const std::int16_t> samples) {
  // A block this long replaces the whole trace, and only its tail is copied.
  if (samples.size() >= kTraceSamples) {
    trace_.assign(samples.end() - kTraceSamples, samples.end());
    return;
  }
  trace_.insert(trace_.end(), samples.begin(), samples.end());
  // Drops the oldest samples from the front: 1000 kept and 100 new make 1100, so the first 76 go.
  if (trace_.size() > kTraceSamples) {
    trace_.erase(trace_.begin(), trace_.end() - static_cast<std::ptrdiff_t>(kTraceSamples));
  }
}

}  // namespace tar::web
