#pragma once
// The GUI resource tests: a resource manager over a root of their own, a
// render system on Mesa's headless context (dynamic pages and static page
// textures are GPU objects), and the font and icon builders.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxGfdBuilder.h"

namespace kxtest {

class GUIResourceFixture : public KxResourceFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    KxResourceFixture::SetUp();
    main = new sMain;
    render = new sRender;
  }
  void TearDown() override {
    if (render) render->getRing().drain();
    delete render;
    delete main;
    KxResourceFixture::TearDown();
  }

  // Runs `frames` frames on a game thread (and then until `until` holds, at
  // most `limit` frames), each executed here.
  void runFrames(u32 frames, const std::function<bool()>& until = nullptr, u32 limit = 0,
                 const std::function<void()>& first = nullptr) {
    std::atomic<bool> done{false};
    std::thread game = kxtest::startGameThread([&] {
      if (first) first();
      for (u32 i = 0; i < frames || (until && i < limit && !until()); ++i) {
        render->beginFrame();
        render->update();
        render->waitFrameExecuted();
      }
      done.store(true);
    });
    while (!done.load()) render->executeFrame();
    game.join();
  }

  // A resource read from bytes, as the manager's loader reads a file.
  template <class T>
  static bool loadBytes(T& resource, const std::string& bytes) {
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    return resource.load(&stream);
  }
  template <class T>
  static std::string saveBytes(T& resource, bool* ok = nullptr) {
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    const bool saved = resource.save(&out);
    if (ok) *ok = saved;
    return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }
  // Writes a font's page textures where the manager finds them.
  bool writePages(const KxGfdBuilder& font) {
    for (const auto& [path, bytes] : font.buildPages()) {
      std::string file = path;
      for (char& c : file)
        if (c == '\\') c = '/';
      if (!writeNative(file + ".tex", bytes)) return false;
    }
    return true;
  }

  sMain* main = nullptr;
  sRender* render = nullptr;
};

// A static font of two 16 x 16 pages: a space and three glyphs, the last on page 1.
inline KxGfdBuilder twoPageFont() {
  KxGfdBuilder b;
  b.name = "font\\test";
  b.baselines = {2.0f, 3.5f};
  auto glyph = [](u32 code, u32 page, u32 x, u32 w, u32 h) {
    KxGfdGlyph g;
    g.code = code;
    g.page = page;
    g.x = x;
    g.width = w;
    g.height = h;
    g.advanceX = w + 1;
    g.advanceY = 20;
    return g;
  };
  KxGfdGlyph space = glyph(' ', 0, 0, 0, 0);
  space.blank = true;
  space.advanceX = 6;
  b.glyphs = {space, glyph('A', 0, 0, 8, 12), glyph('B', 0, 8, 8, 12), glyph(0x3042, 1, 0, 15, 17)};
  b.glyphs[3].vertical = rGUIFont::VERTICAL_FORM;
  b.glyphs[3].verticalIndex = 0;
  b.glyphs[3].channel = rGUIFont::CHANNEL_ALPHA;
  b.glyphs[3].baseline = 1;
  b.verticalGlyphs = {glyph(0x3042, 1, 0, 17, 15)};
  b.pages = {KxGfdPage::blank(16, 16), KxGfdPage::blank(16, 16)};
  for (u32 y = 0; y < 12; ++y) b.pages[0].plot(1, y, 255);
  b.pages[1].plot(3, 3, 200);
  return b;
}

// A dynamic font with the metrics and glyph sizes of a known cell.
inline KxGfdBuilder dynamicFont() {
  KxGfdBuilder b;
  b.name = "font\\dyn";
  b.flags = rGUIFont::FLAG_DYNAMIC;
  b.maxAscent = 13.4f;
  b.maxDescent = 3.3f;
  b.dynamicTextureNum = 2;
  b.dynamicTextureSize = 4;
  const u32 sizes[][2] = {{15, 9}, {7, 17}, {12, 12}};
  for (u32 i = 0; i < 3; ++i) {
    KxGfdGlyph g;
    g.code = 0x41 + i;
    g.width = sizes[i][0];
    g.height = sizes[i][1];
    g.resident = i != 1;
    b.glyphs.push_back(g);
  }
  for (u32 i = 0; i < 3; ++i) b.dynamicRecords.push_back({0x11111111u * (i + 1), 0x7777, u16(0xa0 + i), 0, 0});
  return b;
}

}  // namespace kxtest
