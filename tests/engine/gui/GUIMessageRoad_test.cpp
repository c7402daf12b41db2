// A typed message object on the whole frame road: a layout from the layout
// builder with a font from the font builder and a shadow filter, the
// object's tree built by a unit that types the text over frames, glyph
// quads and the shadow's copies drawn from the GUI system's shared buffers
// on Mesa and read back; the typing reports reach the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/cGUIObjText.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGfdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace kxtest;
using V = KxGuiBuilder::Value;

// Types one animation's text: advanced in the third pass, drawn in the draw pass.
class uGUITypedText : public uGUI {
  KX_DECLARE_DTI(uGUITypedText)
 public:
  ~uGUITypedText() override {
    delete mpRoot;
    cGUIObjRoot::freeTable(mppTable);
  }
  void moveThird() override {
    if (!mpRoot) return;
    mpRoot->updateObjects(1.0f);
    mpRoot->updateMatrices(KxMatrix::IDENTITY, false);
  }
  void draw(cDraw* d) override {
    sShader* s = sShader::get();
    if (!mpRoot || !s) return;
    const KxRect v = d->getViewport();
    const f32 W = f32(v.right - v.left), H = f32(v.bottom - v.top);
    KxMatrix mapping = KxMatrix::IDENTITY;
    if (m3D) {
      // A view-projection with y up: pixels from the bottom-left corner.
      mapping.m[0][0] = 2.0f / W;
      mapping.m[1][1] = 2.0f / H;
      mapping.m[2][2] = 0.001f;
      mapping.m[3][0] = -1.0f;
      mapping.m[3][1] = -1.0f;
      mapping.m[3][2] = 0.5f;
    } else {
      mapping.m[0][0] = 2.0f / W;
      mapping.m[1][0] = -2.0f / H;
      mapping.m[2][0] = -1.0f;
      mapping.m[3][0] = 1.0f;
    }
    const f32 stereo[4] = {0, 0, 0, 0};
    if (auto* cb = static_cast<f32*>(d->mapConstantBuffer(s->getHandle("CBGUIViewport"), true))) {
      const u32 floats = s->getConstantBufferSize(s->getHandle("CBGUIViewport"));
      cDraw::writeMember(cb, floats, s->getMemberHandle("fGUIViewProjL"), &mapping.m[0][0], 4);
      cDraw::writeMember(cb, floats, s->getMemberHandle("bGUIDrawStereo"), stereo, 1);
      d->unmapConstantBuffer(0);
    }
    nGUI::Draw g(d, m3D);
    if (m3D) {
      d->setLayer(10);  // the test reads the last layers' target
      g.setDepthState(1);
      d->setDepthStencilMode(nGUI::Draw::getDepthStencilPreset(1, nGUI::Draw::MASK_NONE), 0);
      g.setWorldMatrix(mUnitMatrix);
    }
    mpRoot->drawObjects(&g);
    ++mDrawn;
  }
  void onTypingStateChanged(cGUIObjText*, u32 state, u32) override { mLastState = state; }
  void onTypingCharacters(cGUIObjText*, s32 count) override { mTyped += count; }

  cGUIObjRoot* mpRoot = nullptr;
  cGUIObject** mppTable = nullptr;
  bool m3D = false;
  KxMatrix mUnitMatrix = KxMatrix::IDENTITY;
  std::atomic<u32> mDrawn{0};
  std::atomic<s32> mTyped{0};
  std::atomic<u32> mLastState{0};
};
KX_DEFINE_DTI(uGUITypedText, uGUI, 0);

// 'A' a solid 8 x 12 block of page 0; 'B' blank.
KxGfdBuilder solidFont() {
  KxGfdBuilder b;
  b.name = "gui\\font\\solid";
  b.fontSize = 16;
  b.maxAscent = 12.0f;
  b.maxDescent = 4.0f;
  KxGfdGlyph a;
  a.code = 'A';
  a.width = 8;
  a.height = 12;
  a.advanceX = 10;
  a.advanceY = 16;
  KxGfdGlyph blank = a;
  blank.code = 'B';
  blank.blank = true;
  b.glyphs = {a, blank};
  b.pages = {KxGfdPage::blank(16, 16)};
  for (u32 y = 0; y < 12; ++y)
    for (u32 x = 0; x < 8; ++x) b.pages[0].plot(x, y, 255);
  return b;
}

u32 word(const KxColor& c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24; }

class GUIMessageRoadTest : public GUIRoadFixture {
 protected:
  void SetUp() override {
    GUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;

    const KxGfdBuilder font = solidFont();
    ASSERT_TRUE(root.write("nativeIOS/gui/font/solid.gfd", font.build()));
    for (const auto& [path, bytes] : font.buildPages()) {
      std::string file = "nativeIOS/" + path + ".tex";
      for (char& c : file)
        if (c == '\\') c = '/';
      ASSERT_TRUE(root.write(file, bytes));
    }
    KxGuiBuilder l = makeLayout();
    ASSERT_TRUE(root.write("nativeIOS/gui/text.gui", l.build()));
    layout = static_cast<rGUI*>(manager->requestResource(&rGUI::DTI, "gui\\text", sResource::REQUEST_NOW));
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->isSetup());

    makeUnit();
  }
  virtual void makeUnit() {
    unit = new uGUITypedText;
    unit->setDrawMode(1);
    unit->setDrawView(1);
    unit->mpRoot = cGUIObjRoot::buildTree(layout, layout->getAnimation(1), unit, &unit->mppTable);
    ASSERT_NE(unit->mpRoot, nullptr);
    unit->mpRoot->setInstanceId(1);
    unit->mpRoot->setResolutionAdjust(1);
    unit->mpRoot->setSequence(0);
    unit->m3D = layout->is3D();
    text = kxCast<cGUIObjText>(unit->mpRoot->getObject("line"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(units->addUnit(0, unit, 0));
  }
  virtual KxGuiBuilder makeLayout() {
    KxGuiBuilder l;
    l.font(0, "gui\\font\\solid");
    l.fontFilter("cGUIFontFilterShadow", 1, {16, 0, word(KxColor(0, 0, 255, 255))});
    auto& a = l.animation(1, "text");
    a.sequence(0, "show", 1);
    a.object(1, "root", "cGUIObjRoot");
    a.object(2, "line", "cGUIObjText", 0)
        .init("PosX", V::f(40))
        .init("PosY", V::f(30))
        .init("Size", V::v4(200, 40, 0, 0))
        .init("FontFilter0", V::i(1))
        .init("TypingSpeed", V::f(3))
        .init("TypingEvent", V::b(true));
    return l;
  }
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 8) const {
    return pixelIs(x, y, want, tolerance);
  }

  uGUITypedText* unit = nullptr;
  cGUIObjText* text = nullptr;
};

const KxColor kWhite(255, 255, 255, 255), kBlue(0, 0, 255, 255);
const KxColor kBack(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);

TEST_F(GUIMessageRoadTest, TypedGlyphsAndTheirShadowsReachTheScreen) {
  text->setMessage("AA", 2);
  const nGUI::MessageElement* first = cGUIMessageAnalyzer::findChar(text->getChain(), 0, true);
  ASSERT_NE(first, nullptr);
  // The first glyph's image in screen pixels: the object's place plus the element's.
  const s32 x = 40 + s32(first->payload.glyph.x), y = 30 + s32(first->payload.glyph.y);
  runFrames(4);  // at 3 frames a character: the first typed, the second not yet
  readBack();
  EXPECT_TRUE(near(x + 4, y + 6, kWhite)) << "the first glyph";
  EXPECT_TRUE(near(x + 1, y + 1, kWhite)) << "its top row: the page is not upside down";
  EXPECT_TRUE(near(x + 16 + 4, y + 6, kBlue)) << "its shadow 16 to the right";
  EXPECT_TRUE(near(x + 10 + 4, y + 2, kBack)) << "the second glyph, not typed yet";
  EXPECT_TRUE(near(x + 4, y + 14, kBack)) << "below the glyph";
  runFrames(6);
  readBack();
  EXPECT_TRUE(near(x + 10 + 4, y + 6, kWhite)) << "the second glyph, over the first one's shadow";
  EXPECT_TRUE(near(x + 26 + 4, y + 6, kBlue)) << "the second shadow";
  EXPECT_EQ(unit->mTyped.load(), 2);
  EXPECT_EQ(unit->mLastState.load(), cGUIObjText::STATE_IDLE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The layout's own GUI unit: a message instance with ruby, a vertical one,
// and an animation instance whose typed text object has a shadow.
class uGUITextUnit : public uGUI {
  KX_DECLARE_DTI(uGUITextUnit)
 public:
  void onTypingStateChanged(cGUIObjText*, u32 state, u32) override { mStates.push_back(state); }
  void onTypingCharacters(cGUIObjText*, s32 count) override { mTyped += count; }
  // One layout frame a frame: the test's clock has no time of its own.
  void moveThird() override {
    updateAnimation(1.0f);
    ++mMoved;
  }
  std::atomic<u32> mMoved{0};
  std::vector<u32> mStates;  // read after the frames ran
  std::atomic<s32> mTyped{0};
};
KX_DEFINE_DTI(uGUITextUnit, uGUI, 0);

class GUIUnitTextTest : public GUIMessageRoadTest {
 protected:
  KxGuiBuilder makeLayout() override {
    KxGuiBuilder l;
    l.setScreen(glView()->getWidth(), glView()->getHeight());
    l.font(0, "gui\\font\\solid");
    l.fontFilter("cGUIFontFilterShadow", 1, {16, 0, word(KxColor(0, 0, 255, 255))});
    auto& a = l.animation(1, "typed");
    a.sequence(0, "show", 1);
    a.object(1, "root", "cGUIObjRoot");
    a.object(2, "line", "cGUIObjText", 0)
        .init("Size", V::v4(200, 40, 0, 0))
        .init("FontFilter0", V::i(1))
        .init("TypingSpeed", V::f(6))
        .init("TypingEvent", V::b(true));
    l.instance(1, "top", "cGUIInstNull");
    l.instance(2, "ruby", "cGUIInstMessage", 0)
        .init("PosX", V::f(40))
        .init("PosY", V::f(120))
        .init("Size", V::v4(200, 60, 0, 0))
        .init("UseRuby", V::b(true));
    l.instance(3, "vertical", "cGUIInstMessage", 0)
        .init("PosX", V::f(260))
        .init("PosY", V::f(20))
        .init("Size", V::v4(40, 200, 0, 0))
        .init("TextDirection", V::i(1));
    l.instance(4, "typed", "cGUIInstAnimation", 0)
        .init("AnimationId", V::i(1))
        .init("SequenceId", V::i(0))
        .init("PosX", V::f(40))
        .init("PosY", V::f(30));
    // The unit's clock runs once the flow has left its start command.
    l.flow(1, "start", nGUI::FLOW_JUMP, 1);
    l.flow(2, "wait", nGUI::FLOW_LIST, l.flowList({}));
    l.setStartFlow(0);
    return l;
  }
  void makeUnit() override {
    textUnit = new uGUITextUnit;
    textUnit->setDrawMode(1);
    textUnit->setDrawView(1);
    textUnit->setResource(layout);
    ASSERT_NE(textUnit->getRootInstance(), nullptr);
    textUnit->setPlay(true);
    // No play names them: every instance runs.
    for (cGUIInstance* i = textUnit->getRootInstance()->getChild(); i;) {
      i->setEnable(true);
      if (i->getChild()) {
        i = i->getChild();
        continue;
      }
      while (i && !i->getNext()) i = i->getParent();
      i = i ? i->getNext() : nullptr;
    }
    ruby = kxCast<cGUIInstMessage>(textUnit->getInstance(2));
    vertical = kxCast<cGUIInstMessage>(textUnit->getInstance(3));
    auto* animation = kxCast<cGUIInstAnimation>(textUnit->getInstance(4));
    ASSERT_NE(ruby, nullptr);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(animation->getAnimationRoot(), nullptr);
    text = kxCast<cGUIObjText>(animation->getAnimationRoot()->getObject("line"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(units->addUnit(0, textUnit, 0));
  }
  // The screen pixel of an element's image centre under its owner's world matrix.
  static KxVector2 centre(const KxMatrix& m, const nGUI::MessageElement* e) {
    const auto& g = e->payload.glyph;
    const KxVector3 p = m.transformCoord({g.x + g.imageWidth / 2, g.y + g.imageHeight / 2, 0.0f});
    return {p.x, p.y};
  }
  bool inkAt(const KxVector2& p, KxColor want = KxColor(255, 255, 255, 255)) const {
    return near(s32(p.x), s32(p.y), want);
  }

  uGUITextUnit* textUnit = nullptr;
  cGUIInstMessage* ruby = nullptr;
  cGUIInstMessage* vertical = nullptr;
};

TEST_F(GUIUnitTextTest, InstancesAndATypedObjectOfTheUnitDrawTheirGlyphs) {
  const std::string rubyText = "<RUBY><RB>AA</RB><RT>A</RT></RUBY>";
  ruby->setMessage(rubyText.c_str(), u32(rubyText.size()));
  vertical->setMessage("AA", 2);
  text->setMessage("AA", 2);
  runFrames(8);  // at 6 frames a character: the first typed, the second not yet
  readBack();
  // The ruby character stands above its base, drawn at half the size.
  const nGUI::MessageElement* base = cGUIMessageAnalyzer::findChar(ruby->getChain(), 0, true);
  const nGUI::MessageElement* top = cGUIMessageAnalyzer::findChar(ruby->getChain(), 2, true);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_LT(top->payload.glyph.y + top->payload.glyph.imageHeight, base->payload.glyph.y + 0.5f);
  EXPECT_FLOAT_EQ(top->payload.glyph.imageHeight, 6.0f);
  EXPECT_TRUE(inkAt(centre(ruby->getWorldMatrix(), base))) << "ruby base";
  EXPECT_TRUE(inkAt(centre(ruby->getWorldMatrix(), top))) << "ruby text";
  // Vertical text: the second character under the first, in one column.
  const nGUI::MessageElement* v0 = cGUIMessageAnalyzer::findChar(vertical->getChain(), 0, true);
  const nGUI::MessageElement* v1 = cGUIMessageAnalyzer::findChar(vertical->getChain(), 1, true);
  ASSERT_NE(v1, nullptr);
  EXPECT_FLOAT_EQ(v0->payload.glyph.x, v1->payload.glyph.x);
  EXPECT_GT(v1->payload.glyph.y, v0->payload.glyph.y + 11.0f);
  EXPECT_TRUE(inkAt(centre(vertical->getWorldMatrix(), v0))) << "vertical, first";
  EXPECT_TRUE(inkAt(centre(vertical->getWorldMatrix(), v1))) << "vertical, second";
  // The typed object has typed its first character by now, with its shadow.
  const nGUI::MessageElement* t0 = cGUIMessageAnalyzer::findChar(text->getChain(), 0, true);
  const KxVector2 c0 = centre(text->getWorldMatrix(), t0);
  EXPECT_TRUE(inkAt(c0)) << "typed, first";
  EXPECT_TRUE(inkAt({c0.x + 16, c0.y}, KxColor(0, 0, 255, 255))) << "its shadow";
  const nGUI::MessageElement* t1 = cGUIMessageAnalyzer::findChar(text->getChain(), 1, true);
  EXPECT_TRUE(inkAt(centre(text->getWorldMatrix(), t1), kBack)) << "typed, second: not yet";
  EXPECT_EQ(textUnit->mTyped.load(), 1);
  runFrames(12);
  readBack();
  EXPECT_TRUE(inkAt(centre(text->getWorldMatrix(), t1))) << "typed, second";
  EXPECT_EQ(textUnit->mTyped.load(), 2);
  EXPECT_EQ(textUnit->mStates, (std::vector<u32>{cGUIObjText::STATE_TYPING, cGUIObjText::STATE_IDLE}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A 3D message box and a 3D polygon at one place: both are drawn through the
// object's world matrix times the unit's, under the unit's view-projection,
// so they cover the same pixels.
class GUIMessage3DTest : public GUIMessageRoadTest {
 protected:
  KxGuiBuilder makeLayout() override {
    KxGuiBuilder l;
    l.setAttr(rGUI::ATTR_3D);
    l.font(0, "gui\\font\\solid");
    auto& a = l.animation(1, "text");
    a.sequence(0, "show", 1);
    a.object(1, "root", "cGUIObjRoot");
    a.object(2, "line", "cGUIObjText", 0)
        .init("PosX", V::f(60))
        .init("PosY", V::f(90))
        .init("Size", V::v4(100, 40, 0, 0))
        .init("TypingSpeed", V::f(0));
    a.object(3, "box", "cGUIObjPolygon", 0).init("Size", V::v4(8, 12, 0, 0));
    return l;
  }
  std::string boxOf(const std::vector<bool>& c) const {
    s32 l = w, t = h, r = -1, b = -1;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x)
        if (c[size_t(y) * size_t(w) + size_t(x)]) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    return std::to_string(l) + "," + std::to_string(t) + "-" + std::to_string(r) + "," + std::to_string(b);
  }
  std::vector<bool> covered() const {
    std::vector<bool> out(size_t(w) * size_t(h));
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
        out[size_t(y) * size_t(w) + size_t(x)] = p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    return out;
  }
};

TEST_F(GUIMessage3DTest, AMessageBoxCoversThePixelsOfAPolygonAtItsPlace) {
  KxMatrix unitMatrix = KxMatrix::IDENTITY;
  unitMatrix.m[0][0] = unitMatrix.m[1][1] = 2.0f;
  unitMatrix.m[3][0] = 10.0f;
  unitMatrix.m[3][1] = 20.0f;
  unit->mUnitMatrix = unitMatrix;
  ASSERT_TRUE(text->is3D());
  text->setMessage("A", 1);
  const nGUI::MessageElement* a = cGUIMessageAnalyzer::findChar(text->getChain(), 0, true);
  ASSERT_NE(a, nullptr);
  auto* box = kxCast<cGUIObjPolygon>(unit->mpRoot->getObject("box"));
  ASSERT_NE(box, nullptr);
  // The glyph's image runs down from its element's place; the polygon's from its position.
  box->setPositionX(60.0f + a->payload.glyph.x);
  box->setPositionY(90.0f - a->payload.glyph.y);
  box->setVisible(false);
  runFrames(3);
  readBack();
  const std::vector<bool> byText = covered();
  text->setVisible(false);
  box->setVisible(true);
  runFrames(3);
  readBack();
  const std::vector<bool> byBox = covered();
  size_t n = 0, differ = 0;
  for (size_t i = 0; i < byBox.size(); ++i) {
    n += byBox[i];
    differ += byBox[i] != byText[i];
  }
  // 8 x 12 scaled by 2.
  EXPECT_NEAR(f64(n), 16.0 * 24.0, 40.0);
  EXPECT_EQ(differ, 0u) << boxOf(byText) << " / " << boxOf(byBox) << " glyph " << a->payload.glyph.x << ","
                        << a->payload.glyph.y << " " << a->payload.glyph.imageWidth << "x" << a->payload.glyph.imageHeight;
}

}  // namespace

namespace {

// A text with a gradation overlay and messages with the two tiled texture
// blends, their maps loaded through the layout's filter records; in a 2D
// layout and a 3D one (y up, every y negated), where the maps must stay upright.
class GUIFontFilterMapTest : public GUIMessageRoadTest {
 protected:
  static constexpr u32 kRamp = 16;  // the gradation's height in texels
  struct Place {
    const char* name;
    f32 x, y;
  };
  // The gradation's text, the map-sized tiles and the line-sized tiles.
  const Place places2D[3] = {{"line", 40, 30}, {"tiled", 40, 100}, {"lined", 40, 170}};
  const Place places3D[3] = {{"line", 40, 300}, {"tiled", 40, 230}, {"lined", 40, 160}};
  const Place* places() const { return threeD ? places3D : places2D; }

  KxGuiBuilder makeLayout() override {
    // The ramp: red rises and green falls from its top row down, linearly,
    // so filtering between rows keeps the value the coordinate gives.
    KxTexBuilder ramp;
    ramp.width = 1;
    ramp.height = kRamp;
    for (u32 r = 0; r < kRamp; ++r)
      for (u8 c : {u8(r * 16 + 8), u8(255 - (r * 16 + 8)), u8(0), u8(255)}) ramp.data.push_back(c);
    // The tile: 8 x 8 texels in four 4 x 4 quarters.
    KxTexBuilder tile;
    tile.width = tile.height = 8;
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; ++x) {
        const KxColor& c = quarter(x, y, 8);
        for (u8 b : {c.r, c.g, c.b, c.a}) tile.data.push_back(b);
      }
    EXPECT_TRUE(root.write("nativeIOS/gui/tex/ramp.tex", ramp.build()));
    EXPECT_TRUE(root.write("nativeIOS/gui/tex/tile.tex", tile.build()));

    KxGuiBuilder l;
    if (threeD) l.setAttr(rGUI::ATTR_3D);
    l.font(0, "gui\\font\\solid");
    l.fontFilter("cGUIFontFilterGradationOverlay", 2, {rTexture::DTI.getId(), l.string("gui\\tex\\ramp")});
    l.fontFilter("cGUIFontFilterTextureBlend", 3, {1, rTexture::DTI.getId(), l.string("gui\\tex\\tile")});
    l.fontFilter("cGUIFontFilterTextureBlend", 4, {0, rTexture::DTI.getId(), l.string("gui\\tex\\tile")});
    auto& a = l.animation(1, "text");
    a.sequence(0, "show", 1);
    a.object(1, "root", "cGUIObjRoot");
    const Place* p = places();
    a.object(2, "line", "cGUIObjText", 0)
        .init("PosX", V::f(p[0].x))
        .init("PosY", V::f(p[0].y))
        .init("Size", V::v4(200, 40, 0, 0))
        .init("FontFilter0", V::i(2))
        .init("TypingSpeed", V::f(0));
    for (u32 i = 1; i < 3; ++i)
      a.object(2 + i, p[i].name, "cGUIObjMessage", 0)
          .init("PosX", V::f(p[i].x))
          .init("PosY", V::f(p[i].y))
          .init("Size", V::v4(200, 40, 0, 0))
          .init("FontFilter0", V::i(2 + i));
    return l;
  }
  // The tile's quarters, each `size` / 2 pixels on a side.
  static const KxColor& quarter(f32 x, f32 y, f32 size) {
    static const KxColor c[4] = {KxColor(255, 0, 0, 255), KxColor(0, 0, 255, 255), KxColor(0, 255, 0, 255),
                                 KxColor(255, 255, 0, 255)};
    const f32 fx = x / size - std::floor(x / size), fy = y / size - std::floor(y / size);
    return c[(fy < 0.5f ? 0 : 2) + (fx < 0.5f ? 0 : 1)];
  }
  static const nGUI::MessageElement* firstOf(const nGUI::MessageElement* chain, u32 kind) {
    for (const nGUI::MessageElement* e = chain; e; e = e->next)
      if (e->getKind() == kind) return e;
    return nullptr;
  }
  // The screen pixel, rows from the top, of a message's pixel (lx, ly) of its own frame.
  void pixelOf(const Place& p, s32 lx, s32 ly, s32* x, s32* y) const {
    *x = s32(p.x) + lx;
    *y = threeD ? h - s32(p.y) + ly : s32(p.y) + ly;
  }

  void checkMaps() {
    text->setMessage("A", 1);
    auto* tiled = kxCast<cGUIObjMessage>(unit->mpRoot->getObject("tiled"));
    auto* lined = kxCast<cGUIObjMessage>(unit->mpRoot->getObject("lined"));
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(lined, nullptr);
    ASSERT_EQ(text->is3D(), threeD);
    tiled->setMessage("AA", 2);
    lined->setMessage("AA", 2);
    ASSERT_TRUE(text->getMessageFlags() & cGUIObjMessage::MESSAGE_NO_MAIN_PASS) << "the ramp was not loaded";
    const nGUI::MessageElement* glyph = cGUIMessageAnalyzer::findChar(text->getChain(), 0, true);
    const nGUI::MessageElement* line = firstOf(text->getChain(), nGUI::ELEMENT_LINE);
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(line, nullptr);
    runFrames(3);
    readBack();

    // Down the glyph the ramp's value follows the pixel's place in its line.
    const s32 gx = s32(glyph->payload.glyph.x), gy = s32(glyph->payload.glyph.y);
    const f32 top = line->payload.line.y, lh = line->payload.line.height;
    ASSERT_GT(lh, 0.0f);
    s32 x = 0, y = 0;
    for (s32 row : {1, 6, 10}) {
      SCOPED_TRACE(row);
      const f32 v = (f32(gy + row) + 0.5f - top) / lh;
      const int red = std::clamp(int(std::lround(v * 256.0f)), 8, 248);
      pixelOf(places()[0], gx + 4, gy + row, &x, &y);
      EXPECT_TRUE(near(x, y, KxColor(u8(red), u8(255 - red), 0, 255), 12));
    }
    pixelOf(places()[0], gx + 4, gy + 14, &x, &y);
    EXPECT_TRUE(near(x, y, kBack)) << "nothing below the glyph";

    // The tiles repeat in the message's own frame, upright: at the map's
    // size, and scaled to the line's height (the map is square).
    struct Tiles {
      cGUIObjMessage* message;
      const Place& place;
      f32 size;
    };
    for (const Tiles& t : {Tiles{tiled, places()[1], 8.0f}, Tiles{lined, places()[2], 0.0f}}) {
      SCOPED_TRACE(t.place.name);
      const nGUI::MessageElement* l = firstOf(t.message->getChain(), nGUI::ELEMENT_LINE);
      ASSERT_NE(l, nullptr);
      const f32 size = t.size > 0 ? t.size : l->payload.line.height;
      const f32 quarterSide = size / 2;
      for (s32 i = 0; i < 2; ++i) {
        const nGUI::MessageElement* g = cGUIMessageAnalyzer::findChar(t.message->getChain(), i, true);
        ASSERT_NE(g, nullptr);
        const s32 x0 = s32(g->payload.glyph.x), y0 = s32(g->payload.glyph.y);
        u32 checked = 0;
        for (s32 dy = 0; dy < 12; ++dy)
          for (s32 dx = 0; dx < 8; ++dx) {
            const f32 cx = f32(x0 + dx) + 0.5f, cy = f32(y0 + dy) + 0.5f;
            // Away from the quarters' edges, where filtering mixes them.
            auto inside = [&](f32 c) {
              const f32 r = c - quarterSide * std::floor(c / quarterSide);
              return r > 1.0f && r < quarterSide - 1.0f;
            };
            if (!inside(cx) || !inside(cy)) continue;
            pixelOf(t.place, x0 + dx, y0 + dy, &x, &y);
            EXPECT_TRUE(near(x, y, quarter(cx, cy, size))) << "local " << x0 + dx << "," << y0 + dy;
            ++checked;
          }
        EXPECT_GT(checked, 0u);
      }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  bool threeD = false;
};

class GUIFontFilterMap3DTest : public GUIFontFilterMapTest {
 protected:
  GUIFontFilterMap3DTest() { threeD = true; }
};

TEST_F(GUIFontFilterMapTest, GlyphsShowTheGradationDownTheLineAndTheTilesAtTheirSize) { checkMaps(); }

TEST_F(GUIFontFilterMap3DTest, GlyphsShowTheMapsUprightIn3D) { checkMaps(); }

}  // namespace
