/*
 * Joins the C++ side of the page to the script object Module.page: JavaScript bodies are declared
 * first, and thin functions in tar::web convert arguments and call them. Only numbers cross
 * between the two, so text and buffers go as addresses in the WebAssembly heap, flags as 0 or 1,
 * and large counts as doubles. The bodies declared with EM_ASYNC_JS suspend the C++ caller until
 * their promise settles, which lets the browser handle events; the others return at once.
 */
#include "web/page_bridge.h"

#include <emscripten.h>
#include <malloc.h>

#include "web/page_view.h"

// clang-format off
EM_JS(void, jsDraw, (const std::uint8_t* rgba, int width, int height, double heightFactor), {
  Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, heightFactor);
});
// An empty string still counts as a key; only null means that none waits. stringToUTF8 writes at
// most `size` bytes with the terminating zero, so a longer name is cut instead of overrunning the
// buffer.
EM_JS(int, jsTakeKey, (char* name, int size), {
  const key = Module.page.takeKey();
  if (key === null) return 0;
  stringToUTF8(key, name, size);
  return 1;
});
EM_JS(int, jsTakeCommand, (char* text, int size), {
  const command = Module.page.takeCommand();
  if (command === null) return 0;
  stringToUTF8(command, text, size);
  return 1;
});
// The C++ stack is kept while the promise is pending, so the caller's loop resumes right behind
// this call.
EM_ASYNC_JS(void, jsWaitForCommand, (), {
  await Module.page.waitForCommand();
});
EM_JS(void, jsSoundBreak, (), {
  Module.page.soundBreak();
});
// The counts are doubles, which hold whole numbers exactly up to 2^53; `!== 0` turns the int back
// into a JavaScript boolean.
EM_JS(void, jsLive, (double refresh, double flips, double firstSample, int afterSeek), {
  Module.page.live(refresh, flips, firstSample, afterSeek !== 0);
});
EM_JS(void, jsPlayback, (int paused, double speed), {
  Module.page.playback(paused !== 0, speed);
});
// HEAP8.length is the whole WebAssembly memory at this moment, used or not, beside the part in
// use.
EM_JS(void, jsMemory, (double heapInUse, double ringBytes), {
  Module.page.memory(HEAP8.length, heapInUse, ringBytes);
});
EM_JS(void, jsChapters, (const char* lines), {
  Module.page.chapters(UTF8ToString(lines));
});
EM_JS(void, jsChapter, (const char* name), {
  Module.page.chapter(UTF8ToString(name));
});
EM_JS(void, jsHistory, (const char* keys, int device), {
  Module.page.history(UTF8ToString(keys), device);
});
// HEAP16 is indexed in samples, not bytes, hence the shift: address 4096 is index 2048. The
// subarray is a view of the C++ buffer, not a copy, and PageSession clears that buffer right after
// the call, so samples needed later have to be copied during it.
EM_JS(void, jsAudio, (const std::int16_t* samples, int count), {
  Module.page.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, jsProgress, (double flips, double refreshes, double emulatedMs), {
  Module.page.progress(flips, refreshes, emulatedMs);
});
EM_ASYNC_JS(double, jsSleep, (double ms), {
  return await Module.page.sleep(ms);
});
// Browsers hold back animation frames for a hidden page, so a run waiting here stands still until
// the page is shown again.
EM_ASYNC_JS(void, jsNextFrame, (), {
  await new Promise(resolve => requestAnimationFrame(resolve));
});
EM_JS(void, jsOfferStart, (), {
  Module.page.offerStart();
});
EM_ASYNC_JS(void, jsWaitForStart, (), {
  await Module.page.waitForStart();
});
EM_JS(int, jsStoredDevice, (), {
  return Module.page.storedDevice();
});
EM_JS(void, jsStoreDevice, (int device), {
  Module.page.storeDevice(device);
});
EM_JS(int, jsPanelsOpen, (), {
  return Module.page.panelsOpen() ? 1 : 0;
});
// `dac` comes without a count: 768 bytes are read from it, so the buffer must hold at least that
// many. The arrays are views of C++ memory, good for the length of the call, while `view` is
// parsed into an object of its own.
EM_JS(void, jsPanels, (const char* json, const std::uint8_t* dac, const std::uint8_t* window,
                       int windowSize, const std::uint8_t* attributes, int attributeCount,
                       const std::int16_t* trace, int traceCount), {
  Module.page.panels({
    view: JSON.parse(UTF8ToString(json)),
    dac: HEAPU8.subarray(dac, dac + 768),
    window: HEAPU8.subarray(window, window + windowSize),
    attributes: HEAPU8.subarray(attributes, attributes + attributeCount),
    trace: HEAP16.subarray(trace >> 1, (trace >> 1) + traceCount),
  });
});
// clang-format on

namespace tar::web {

void pageDraw(const std::uint8_t* rgba, int width, int height, double heightFactor) {
  jsDraw(rgba, width, height, heightFactor);
}
bool pageTakeKey(char* name, int size) { return jsTakeKey(name, size) != 0; }
bool pageTakeCommand(char* text, int size) { return jsTakeCommand(text, size) != 0; }
void pageWaitForCommand() { jsWaitForCommand(); }
void pageAudio(const std::int16_t* samples, int count) { jsAudio(samples, count); }
void pageSoundBreak() { jsSoundBreak(); }
void pageLive(double refresh, double flips, double firstSample, bool afterSeek) {
  jsLive(refresh, flips, firstSample, afterSeek ? 1 : 0);
}
void pagePlayback(bool paused, double speed) { jsPlayback(paused ? 1 : 0, speed); }
// uordblks is the number of bytes in allocated blocks, as the allocator counts them.
void pageMemory(double ringBytes) { jsMemory(static_cast<double>(mallinfo().uordblks), ringBytes); }
void pageChapters(const char* lines) { jsChapters(lines); }
void pageChapter(const char* name) { jsChapter(name); }
void pageHistory(const char* keys, int device) { jsHistory(keys, device); }
void pageProgress(double flips, double refreshes, double emulatedMs) {
  jsProgress(flips, refreshes, emulatedMs);
}
double pageNowMs() { return emscripten_get_now(); }
double pageSleep(double ms) { return jsSleep(ms); }
void pageNextFrame() { jsNextFrame(); }
void pageOfferStart() { jsOfferStart(); }
void pageWaitForStart() { jsWaitForStart(); }
int pageStoredDevice() { return jsStoredDevice(); }
void pageStoreDevice(int device) { jsStoreDevice(device); }
bool pagePanelsOpen() { return jsPanelsOpen() != 0; }
// The pointers need to last only for this call: jsPanels does not suspend, and a temporary string
// from json() would live until the full expression ends.
void pagePanels(const PageView& view) {
  jsPanels(view.json().c_str(), view.dac().data(), view.videoWindow().data(),
           static_cast<int>(view.videoWindow().size()), view.textAttributes().data(),
           static_cast<int>(view.textAttributes().size()), view.trace().data(),
           static_cast<int>(view.trace().size()));
}

}  // namespace tar::web
