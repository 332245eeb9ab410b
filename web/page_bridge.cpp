#include "web/page_bridge.h"

#include <emscripten.h>

#include "web/page_view.h"

// clang-format off
EM_JS(void, jsDraw, (const std::uint8_t* rgba, int width, int height, double heightFactor), {
  Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, heightFactor);
});
EM_JS(int, jsTakeKey, (char* name, int size), {
  const key = Module.page.takeKey();
  if (key === null) return 0;
  stringToUTF8(key, name, size);
  return 1;
});
EM_JS(void, jsAudio, (const std::int16_t* samples, int count), {
  Module.page.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, jsProgress, (double flips, double refreshes), {
  Module.page.progress(flips, refreshes);
});
EM_ASYNC_JS(double, jsSleep, (double ms), {
  return await Module.page.sleep(ms);
});
EM_ASYNC_JS(void, jsNextFrame, (), {
  await new Promise(resolve => requestAnimationFrame(resolve));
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
void pageAudio(const std::int16_t* samples, int count) { jsAudio(samples, count); }
void pageProgress(double flips, double refreshes) { jsProgress(flips, refreshes); }
double pageNowMs() { return emscripten_get_now(); }
double pageSleep(double ms) { return jsSleep(ms); }
void pageNextFrame() { jsNextFrame(); }
void pageWaitForStart() { jsWaitForStart(); }
int pageStoredDevice() { return jsStoredDevice(); }
void pageStoreDevice(int device) { jsStoreDevice(device); }
bool pagePanelsOpen() { return jsPanelsOpen() != 0; }
void pagePanels(const PageView& view) {
  jsPanels(view.json().c_str(), view.dac().data(), view.videoWindow().data(),
           static_cast<int>(view.videoWindow().size()), view.textAttributes().data(),
           static_cast<int>(view.textAttributes().size()), view.trace().data(),
           static_cast<int>(view.trace().size()));
}

}  // namespace tar::web
