/*
 * Checks the GUI draw layer by the state it leaves in a recording context, with no pixels
 * compared. The fixture builds the main object, the render side, the GUI system and the shader
 * package in that order, starts recording and sets a viewport of 100 by 200. Each test then puts
 * its own nGUI::Draw over the shared context, calls it, and reads back the technique index, the
 * raster and blend words, a constant buffer, the scissor or the number of tags. Colour and mask
 * levels are stacks, so the tests also check that pushes and pops, or begins and ends, stay paired
 * when the depth limit is passed.
 */
#include "engine/gui/nGUIDraw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/framework/sMain.h"
#include "engine/gui/sGUI.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using kxtest::RecordingFixture;

// The back end over a context recording with the engine's shader package.
class GUIDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    main = new sMain;
    RecordingFixture::SetUp();
    // Without a renderer gui stays null and nothing is recorded; TearDown has to cope with that
    // state as well.
    if (!render) return;
    gui = new sGUI;
    std::string error;
    // A fatal failure here leaves SetUp before the recording starts. GoogleTest then skips the
    // test body but still runs TearDown.
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    startRecording();
    draw.setViewport(KxRect(0, 0, 100, 200));
  }
  // Undoes SetUp in reverse: the GUI system goes before the render side, and main, made first,
  // goes last.
  void TearDown() override {
    delete gui;
    if (render) render->getRing().drain();
    RecordingFixture::TearDown();
    delete main;
  }
  s32 techniqueIndex(const char* name) const { return shader->getTechniqueIndex(shader->getHandle("TGUI"), name); }
  // Gives the pointer the slot holds at this moment. The tests fetch it again after a push or pop
  // and do not keep an older one.
  const f32* buffer(const char* name) const {
    return static_cast<const f32*>(draw.getSlot(shader->getHandle(name)).value);
  }
  // The stencil reference is the eight bits from bit 16 of the raster word.
  u32 stencilReference() const { return u32(draw.getRasterWord() >> 16) & 0xff; }

  sMain* main = nullptr;
  sGUI* gui = nullptr;
};

TEST_F(GUIDrawTest, TechniquesFollowKindGUIKindAndColourDepth) {
  nGUI::Draw d(&draw, false);
  EXPECT_EQ(d.getTechniqueKind(), nGUI::Draw::TECHNIQUE_NONE);
  struct Case {
    u32 kind;
    const char* name;
  };
  // Kinds 5 and 6 are the channeling forms of 1 and 2, so the kinds do not follow the order of the
  // names.
  for (const Case& c : {Case{0, "Polygon2D"}, Case{1, "Texture2D"}, Case{2, "Blend2D"}, Case{5, "Texture2DChanneling"},
                        Case{6, "Blend2DChanneling"}, Case{3, "Develop2D"}}) {
    d.setTechnique(c.kind);
    EXPECT_EQ(s32(draw.getTechniqueIndex()), techniqueIndex(c.name)) << c.name;
  }
  // The first push asks for the "CS" variant even for the same kind, and the last pop for the plain one.
  d.setTechnique(0);
  const f32 one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  // The push forgets the current kind, which is why it reads TECHNIQUE_NONE next. Were it kept,
  // asking for kind 0 again could pass for a repeat and leave the technique without "CS" in use.
  d.pushColor(one, zero);
  EXPECT_EQ(d.getTechniqueKind(), nGUI::Draw::TECHNIQUE_NONE);
  d.setTechnique(0);
  EXPECT_EQ(s32(draw.getTechniqueIndex()), techniqueIndex("Polygon2DCS"));
  d.popColor();
  d.setTechnique(0);
  EXPECT_EQ(s32(draw.getTechniqueIndex()), techniqueIndex("Polygon2D"));
  nGUI::Draw d3(&draw, true);
  d3.setTechnique(6);
  EXPECT_EQ(s32(draw.getTechniqueIndex()), techniqueIndex("Blend3DChanneling"));
  EXPECT_EQ(d3.getLayer(), 5u);
  EXPECT_EQ(d3.getDepthState(), 4u);
  // With both switches on, the parts of the name come in a fixed order: base, 3D, CS, Channeling.
  EXPECT_STREQ(nGUI::Draw::getTechniqueName(5, true, true), "Texture3DCSChanneling");
}

TEST_F(GUIDrawTest, ColourLevelsMultiplyAndAPushPastSixteenUnwindsInStep) {
  nGUI::Draw d(&draw, false);
  const f32 s0[4] = {0.5f, 1, 1, 1}, a0[4] = {0.1f, 0, 0, 0};
  const f32 s1[4] = {0.5f, 0.5f, 1, 0}, a1[4] = {0.2f, 0.2f, 0, 0};
  d.pushColor(s0, a0);
  d.pushColor(s1, a1);
  const f32* cb = buffer("CBGUIColor");
  ASSERT_NE(cb, nullptr);
  // The first four floats are the scale, multiplied per channel: red 0.5 * 0.5 = 0.25, alpha 1 * 0
  // = 0. The last four are the offset, whose red is 0.2 and not the plain sum 0.1 + 0.2.
  const f32 want[8] = {0.25f, 0.5f, 1, 0, 0.2f, 0.2f, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(cb[i], want[i]) << i;
  EXPECT_FALSE(d.getFlags() & nGUI::Draw::FLAG_COLOR_VISIBLE);  // alpha 0
  d.popColor();
  EXPECT_TRUE(d.getFlags() & nGUI::Draw::FLAG_COLOR_VISIBLE);
  EXPECT_FLOAT_EQ(buffer("CBGUIColor")[0], 0.5f);
  d.popColor();
  EXPECT_EQ(d.getColorDepth(), 0u);
  d.popColor();  // at depth 0: nothing
  EXPECT_EQ(d.getColorDepth(), 0u);

  // Seventeen pushes: the last is ignored, and so is its pop.
  const f32 half[4] = {0.5f, 0.5f, 0.5f, 1}, none[4] = {0, 0, 0, 0};
  for (int i = 0; i < 17; ++i) d.pushColor(half, none);
  EXPECT_EQ(d.getColorDepth(), 16u);
  // This pop belongs to the ignored push. If it took a real level, each enclosing pop would come
  // one level too early.
  d.popColor();
  EXPECT_EQ(d.getColorDepth(), 16u);
  d.popColor();
  EXPECT_EQ(d.getColorDepth(), 15u);
  // Fifteen levels of 0.5 remain, 2 to the power -15, which a float holds exactly.
  EXPECT_FLOAT_EQ(buffer("CBGUIColor")[0], std::ldexp(1.0f, -15));
}

TEST_F(GUIDrawTest, NestedMasksRaiseTheReferenceAndUnwindIt) {
  nGUI::Draw d(&draw, false);
  const u32 tagsBefore = draw.getTagNum();
  d.beginMask(1);
  EXPECT_EQ(draw.getTagNum(), tagsBefore + 1);  // the stencil reset's draw
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_WRITE));
  EXPECT_EQ(stencilReference(), 1u);
  d.applyMask();
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_INSIDE));
  // While the nested shape is written the reference stays at 1, the parent's level; applying it
  // raises the reference to 2.
  d.beginMask(1);
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_WRITE_INSIDE));
  EXPECT_EQ(stencilReference(), 1u);
  d.applyMask();
  EXPECT_EQ(stencilReference(), 2u);
  d.beginMask(4);  // widens at the current reference
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_WRITE));
  EXPECT_EQ(stencilReference(), 2u);
  // The widening mask was never applied, yet its end must still take its level off. The second end
  // then closes the inner mask and brings the reference back to 1.
  d.endMask();
  d.endMask();
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_INSIDE));
  EXPECT_EQ(stencilReference(), 1u);
  d.endMask();
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_NONE));
  // The counter keeps the highest reference the group used, not the current one, so it stays at 2
  // after the last end.
  EXPECT_EQ(d.getMaskCounter(), 2u);
  // The next group starts above the counter, without a reset.
  d.beginMask(5);  // counts as 2 at the outermost level
  EXPECT_EQ(draw.getTagNum(), tagsBefore + 1);
  // Starting at base 2, the new group's first reference is 2 + 1 = 3. Values of 1 or 2 left in the
  // stencil by the first group cannot match it, which is what saves the reset.
  EXPECT_EQ(d.getMaskBase(), 2u);
  EXPECT_EQ(stencilReference(), 3u);
  d.applyMask();
  EXPECT_EQ(d.getMaskMode(), u32(nGUI::Draw::MASK_OUTSIDE));
  d.endMask();
  d.endMask();  // at depth 0: nothing
  EXPECT_EQ(d.getMaskDepth(), 0u);
}

TEST_F(GUIDrawTest, AMaskPastSixteenIsIgnoredWithItsEnd) {
  nGUI::Draw d(&draw, false);
  // The seventeenth begin is ignored, and so must be its apply, or the reference would pass 16.
  for (int i = 0; i < 17; ++i) {
    d.beginMask(1);
    d.applyMask();
  }
  EXPECT_EQ(d.getMaskDepth(), 16u);
  EXPECT_EQ(d.getMaskReference(), 16u);
  d.endMask();  // the ignored one's
  EXPECT_EQ(d.getMaskDepth(), 16u);
  EXPECT_EQ(stencilReference(), 16u);
  d.endMask();
  EXPECT_EQ(d.getMaskDepth(), 15u);
  EXPECT_EQ(stencilReference(), 15u);
}

TEST_F(GUIDrawTest, TheStencilIsResetAgainWhenTheCounterWraps) {
  nGUI::Draw d(&draw, false);
  const u32 before = draw.getTagNum();
  for (int group = 0; group < 257; ++group) {
    d.beginMask(1);
    d.endMask();
  }
  // Groups 1 and 257 begin at counter 0.
  EXPECT_EQ(draw.getTagNum(), before + 2);
  // Each group uses up one value and the counter wraps at 256, so 257 groups leave 257 - 256 = 1.
  EXPECT_EQ(d.getMaskCounter(), 1u);
}

TEST_F(GUIDrawTest, BlendStatesFromTheTable) {
  nGUI::Draw d(&draw, false);
  auto blendOn = [&] { return (draw.getBlendWord() >> 1) & 1; };
  // Three fields are picked out of the blend word: four bits from bit 2, four from bit 6 and three
  // from bit 18. The lambdas read the word anew at each call, so they see the latest state.
  auto factors = [&] { return std::array<u32, 3>{(draw.getBlendWord() >> 2) & 15, (draw.getBlendWord() >> 6) & 15,
                                                 (draw.getBlendWord() >> 18) & 7}; };
  auto alphaWritten = [&] { return (draw.getRasterWord() >> 4) & 1; };
  d.setBlendState(1);
  EXPECT_EQ(blendOn(), 1u);
  EXPECT_EQ(factors(), (std::array<u32, 3>{2, 3, 0}));
  d.setBlendState(14);
  EXPECT_EQ(factors(), (std::array<u32, 3>{2, 3, 1}));
  d.setBlendState(19);
  EXPECT_EQ(alphaWritten(), 0u);
  // State 19 has switched alpha writes off, so a later state has to switch them on again and not
  // merely leave them alone.
  d.setBlendState(3);
  EXPECT_EQ(alphaWritten(), 1u);
  // 1000 must count as blending off and never be used as an index into the table.
  for (u32 off : {0u, 9u, 22u, 1000u}) {
    d.setBlendState(off);
    EXPECT_EQ(blendOn(), 0u) << off;
  }
  // A mask's shape changes only the stencil.
  d.beginMask(1);
  d.setBlendState(0);
  // Outside a mask state 0 has just turned blending off. While a shape is being written the same
  // call leaves it on, with the mask's own factors.
  EXPECT_EQ(blendOn(), 1u);
  EXPECT_EQ(factors(), (std::array<u32, 3>{6, 7, 0}));
}

TEST_F(GUIDrawTest, TheScissorMapsAndTurnsWithTheDevice) {
  struct Case {
    u32 kind;
    KxRect in;
    KxRect want;
  };
  // In a viewport of 100 by 200, kind 2 is a quarter turn: left = 100 - 40 = 60, top = 10, right =
  // 100 - 20 = 80, bottom = 30. Kind 3 is a half turn, with left = 100 - 30 and top = 200 - 40.
  // Kind 4 is the other quarter turn, with left = 20 and top = 200 - 30 = 170. The last row shows
  // that a reversed rectangle ends with no width, not a negative one.
  const Case cases[] = {
      {1, {10, 20, 30, 40}, {10, 20, 30, 40}}, {2, {10, 20, 30, 40}, {60, 10, 80, 30}},
      {3, {10, 20, 30, 40}, {70, 160, 90, 180}}, {4, {10, 20, 30, 40}, {20, 170, 40, 190}},
      {1, {-5, -5, 500, 30}, {0, 0, 100, 30}},  // clamped to the viewport
      {1, {50, 20, 40, 40}, {0, 20, 0, 40}},    // right before left
  };
  for (const Case& c : cases) {
    main->setDeviceOrientation(c.kind);
    nGUI::Draw d(&draw, false);
    d.setScissor(c.in);
    const KxRect r = draw.getScissor();
    EXPECT_EQ(r.left, c.want.left) << c.kind;
    EXPECT_EQ(r.top, c.want.top) << c.kind;
    EXPECT_EQ(r.right, c.want.right) << c.kind;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.kind;
  }
  // GUI coordinates to pixels, rounded half away from zero, and moved by the viewport.
  main->setDeviceOrientation(1);
  draw.setViewport(KxRect(8, 4, 108, 204));
  nGUI::Draw d(&draw, false);
  d.setScale(1.5f, 0.5f);
  d.setOffset(0.25f, -1.0f);
  // Each edge is scaled, then offset, then rounded, and the viewport's corner is added last: left
  // is 10 * 1.5 + 0.25 = 15.25, so 15 + 8, and top is 21 * 0.5 - 1 = 9.5, so 10 + 4.
  d.setScissor(KxRect(10, 21, 21, 41));
  EXPECT_EQ(d.getScissor().left, 10);  // kept in GUI coordinates
  const KxRect r = draw.getScissor();
  EXPECT_EQ(r.left, 8 + 15);    // 15.25
  EXPECT_EQ(r.top, 4 + 10);     // 9.5
  EXPECT_EQ(r.right, 8 + 32);   // 31.75
  EXPECT_EQ(r.bottom, 4 + 20);  // 19.5
}

}  // namespace
