#pragma once
// A recording context over the primary scene for post-filter tests, with
// counts of what a filter recorded and the vertices and constants of a draw.
#include <cstring>
#include <vector>

#include "engine/render/nDrawScene.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace kxtest {

class FilterFixture : public SceneFixture {
 protected:
  // Builds the package (the scene's objects plus what `add` gives) and binds
  // the primary scene over its whole size.
  template <class Objects>
  void buildFilter(Objects add) {
    MfxBuilder b;
    addSceneObjects(b);
    add(b);
    build(b);
    primary = render->getPrimaryScene();
    ASSERT_NE(primary, nullptr);
    draw.setScene(primary);
    draw.setViewport(KxRect(0, 0, primary->getWidth(), primary->getHeight()));
  }
  // SetUp of a filter test: the scene fixture, then the package with the
  // scene's colour map first and what `add` gives. False when skipped.
  template <class Objects>
  bool setUpFilter(Objects add) {
    SceneFixture::SetUp();
    if (IsSkipped()) return false;
    buildFilter([&](MfxBuilder& b) {
      b.addTexture("tBaseMap");
      add(b);
    });
    return true;
  }
  // The full-screen quad's layout most filter passes draw with.
  static void addFilterLayout(MfxBuilder& b) {
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
  }
  // A new frame with the combine setting, which takes effect then.
  void restartFrame(bool combine) {
    render->setSceneCombineFilter(combine);
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    primary = render->getPrimaryScene();
    draw.setScene(primary);
    draw.setViewport(KxRect(0, 0, primary->getWidth(), primary->getHeight()));
  }
  struct Count {
    u32 clears = 0, draws = 0, tags = 0;
  };
  Count count(u32 from = 0) const {
    Count c;
    for (u32 i = from; i < draw.getTagNum(); ++i) {
      const u32 kind = cDraw::kindOf(draw.getTags()[i].record);
      c.clears += kind == cDraw::KIND_CLEAR;
      c.draws += kind == cDraw::KIND_DRAW || kind == cDraw::KIND_DRAW_INDEXED;
      ++c.tags;
    }
    return c;
  }
  const cDraw::DrawCommand* drawAt(u32 from, u32 nth) const {
    for (u32 i = from; i < draw.getTagNum(); ++i) {
      const u32 kind = cDraw::kindOf(draw.getTags()[i].record);
      if ((kind == cDraw::KIND_DRAW || kind == cDraw::KIND_DRAW_INDEXED) && nth-- == 0)
        return static_cast<const cDraw::DrawCommand*>(draw.getTags()[i].record);
    }
    return nullptr;
  }
  // The floats of a non-indexed draw's vertices, `floats` to a vertex.
  std::vector<f32> vertices(const cDraw::DrawCommand* c, u32 floats) const {
    std::vector<f32> out(size_t(c->count) * floats);
    const u8* base = render->getFrameVertexBase() + (c->input->word >> 1) + size_t(c->first) * floats * 4;
    std::memcpy(out.data(), base, out.size() * 4);
    return out;
  }
  const nDraw::Program* programOf(const cDraw::DrawCommand* c) const {
    return c && c->program ? c->program->program : nullptr;
  }
  void* bound(const char* name) const { return draw.getSlot(shader->getHandle(name)).value; }

  nDraw::Scene* primary = nullptr;
};

}  // namespace kxtest
