// What the emulated PC's side of the page asks of the page's script
// (page.js, reached as Module.page); each call is a function there.
#pragma once

#include <cstdint>

namespace tar::web {

class PageView;

// Shows a picture of width x height RGBA pixels; `heightFactor` is how tall
// the monitor shows it (1 for the full 4:3 height).
void pageDraw(const std::uint8_t* rgba, int width, int height, double heightFactor);
// The next key the page's keyboard gave, as a key name ("esc", "a", "f1"),
// written into `name` with its terminating zero; false when none is waiting.
bool pageTakeKey(char* name, int size);
// The next playback command of the page's keys and buttons ("pause",
// "step", "seek r1234", ...), as pageTakeKey gives keys; false when none.
bool pageTakeCommand(char* text, int size);
// While the run is paused: waits until a command (or a key) comes.
void pageWaitForCommand();
// Signed 16-bit mono samples at 48 kHz for the sound output.
void pageAudio(const std::int16_t* samples, int count);
// The sound queued for the output is dropped; it starts again from the next
// samples after its latency (a pause, a seek, a change of speed).
void pageSoundBreak();
// A live stretch of the run begins at `refresh`, after `flips` flips, its
// first sample numbered `firstSample` from power-on; `afterSeek` when a seek
// led there.
void pageLive(double refresh, double flips, double firstSample, bool afterSeek);
// How the run is steered: paused or not, and its speed (1: real time).
void pagePlayback(bool paused, double speed);
// The page's memory at a pause, for its measures: the heap in use is told
// beside `ringBytes`, what the ring of recent pictures holds of it.
void pageMemory(double ringBytes);
// The chapters of the run: a first line with the refresh they were looked
// for up to, then one a line, "REFRESH FLIP NAME".
void pageChapters(const char* lines);
// The chapter being shown.
void pageChapter(const char* name);
// The run's input history as ?keys= gives it, and the device the run found
// chosen at power-on (-1: none; the prompt asked).
void pageHistory(const char* keys, int device);
// How far the run is: flips returned, refreshes begun, and the emulated
// time in milliseconds.
void pageProgress(double flips, double refreshes, double emulatedMs);
// The page's clock in milliseconds.
double pageNowMs();
// Pause points: the browser handles its events, then the run goes on.
// pageSleep gives how many milliseconds later than asked it ended because
// the page was hidden (0 when it was not), for the run's clock to skip.
double pageSleep(double ms);
void pageNextFrame();
// Shows the start overlay, and waits for the click or key that starts the
// picture and the sound (pageWaitForStart also shows it when not shown).
void pageOfferStart();
void pageWaitForStart();
// The device prompt's answer kept in the browser's storage (-1: none).
int pageStoredDevice();
void pageStoreDevice(int device);
// Whether the machine panels are open: the view is gathered only then.
bool pagePanelsOpen();
// The view of a shown refresh, for the panels to draw at once.
void pagePanels(const PageView& view);

}  // namespace tar::web
