#pragma once
// The movie view of layer mode: a black view over the game's picture with a
// content layer that holds the picture and, above it, the subtitle layer
// with one text layer per subtitle (a shadow layer first where asked). The
// content layer is centred on the GL view, scaled and turned by the movie
// player's fit, and clips what it holds to its bounds. Nothing is on screen
// of its own: after each frame's list the view is drawn over the back
// buffer, the picture by a small GLSL ES program, the texts rasterised by
// FreeType in the font fontconfig matches (DejaVu Sans when none).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "platform/ios/CVPixelBuffer.h"

class MovieView {
 public:
  static constexpr f64 SUBTITLE_LAYER_SIDE = 2048.0;

  // A text layer: its frame in the subtitle layer, font, size, text and colour.
  struct TextLayer {
    std::string text;
    std::string fontName;
    s32 fontSize = 0;
    f32 red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    f64 left = 0.0, top = 0.0, width = 0.0, height = 0.0;
  };

  // The view's frame (portrait, at the screen's origin); the tap stops the
  // movie while the player's tap stop is set.
  MovieView(s32 frameWidth, s32 frameHeight);
  ~MovieView();
  MovieView(const MovieView&) = delete;
  MovieView& operator=(const MovieView&) = delete;

  void setHidden(bool hidden) { mHidden = hidden; }
  bool isHidden() const { return mHidden; }
  s32 getFrameWidth() const { return mFrameWidth; }
  s32 getFrameHeight() const { return mFrameHeight; }

  // The content layer's bounds (the picture size) and its centre in the GL view.
  void setContent(f64 centreX, f64 centreY, s32 width, s32 height);
  void setContentTransform(f64 scale, f64 angle);
  f64 getContentScale() const { return mScale; }
  f64 getContentAngle() const { return mAngle; }

  void removeSubtitleLayers() { mText.clear(); }
  void addSubtitleLayer(const TextLayer& layer);
  const std::vector<TextLayer>& getSubtitleLayers() const { return mText; }

  // The picture the view shows from now on.
  void setPicture(std::shared_ptr<CVPixelBuffer> picture);
  const CVPixelBuffer* getPicture() const { return mpPicture.get(); }

  // The single tap on the view.
  void handleSingleTapFrom();
  // The GL view's touches and recognised gestures while a movie view is
  // shown: true when the movie view took them (a single touch that begins
  // and ends, or a single tap, is its tap). Main thread.
  static bool takeTouches(bool began, bool ended, u32 count);
  static bool takeGesture(bool singleTap);

  // Draws the shown view over the bound framebuffer of width x height
  // pixels; the GL state it changes is restored.
  void compose(s32 width, s32 height);

  // The text's size in a font of that name and size (a name fontconfig
  // does not know falls back): width, the sum of the advances; height, the
  // line height. False when no font can be had.
  static bool measureText(const char* fontName, s32 fontSize, const char* text, f64* width, f64* height);

 private:
  struct Texture {
    u32 id = 0;
    s32 width = 0, height = 0;
  };
  bool ensureProgram();
  void releaseGL();
  void drawQuad(f64 left, f64 top, f64 w, f64 h, s32 mode, const f32 colour[4], s32 width, s32 height);

  bool mHidden = true;
  s32 mFrameWidth, mFrameHeight;
  f64 mCentreX = 0.0, mCentreY = 0.0;
  s32 mWidth = 0, mHeight = 0;
  f64 mScale = 1.0, mAngle = 0.0;
  std::vector<TextLayer> mText;
  std::shared_ptr<CVPixelBuffer> mpPicture;
  bool mPictureDirty = false;

  u32 mProgram = 0, mBuffer = 0;
  s32 mPosition = -1, mCoord = -1, mModeUniform = -1, mColourUniform = -1;
  Texture mLuma, mChroma;
  std::vector<Texture> mTextTextures;
  bool mTextDirty = true;
};
