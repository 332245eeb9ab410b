// Draws the emulated display's pictures with an SDL renderer: letterboxed
// in the 4:3 shape of a period monitor (or with square pixels), crisp
// (whole-pixel enlargement, then the renderer's smooth scale) or nearest.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/geometry.h"
#include "host/image.h"
#include "host/options.h"
#include "platform/vga.h"

namespace tar::host {

// Where a picture of this size goes in an output of `output` pixels: the
// 4:3 (or square-pixel) rectangle that fits, with its height then changed by
// the monitor's response to the sync polarities in `miscOutput`, centred.
Rect pictureRect(Size output, Size picture, bool squarePixels, std::uint8_t miscOutput);

class Presenter {
 public:
  Presenter(SDL_Renderer* renderer, ScaleMode mode, bool squarePixels);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Clears the output, draws the picture and presents it. False with
  // SDL_GetError() when the renderer failed.
  bool draw(const platform::Picture& picture);

 private:
  bool ensureTexture(int width, int height);

  SDL_Renderer* renderer_;
  ScaleMode mode_;
  bool squarePixels_;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  Image enlarged_;
};

}  // namespace tar::host
