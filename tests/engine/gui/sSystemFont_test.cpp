// The system font: labels turned into native records and pushed once per
// change, and listed bitmaps turned into the textures of their data entries.
#include "engine/gui/sSystemFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/framework/sMain.h"
#include "engine/gui/cSystemFontLabel.h"
#include "engine/gui/cSystemFontView.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeSystemFontView.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace nsf = native::systemFont;

namespace {

// Owns the label and the data entries, while the service gets only their addresses. The main and
// render systems stay null unless a test needs textures or a scene, so the other tests run without
// a GL context.
class SystemFontTest : public ::testing::Test {
 protected:
  // The order matters: the service lets go of the label and entries before they are freed, and the
  // textures go while the render system exists. The main queue is run after the service is
  // destroyed, and the ring is drained before the render system is deleted.
  void TearDown() override {
    unregister();
    data.clear();  // each entry releases its texture while the render system exists
    sSystemFont::destroyInstance();
    native::runMainQueue();
    if (render) render->getRing().drain();
    delete render;
    delete main;
    // The default view size outlives a test, so a test that changed it must not pass its size on
    // to the next.
    native::setDefaultViewSize(320, 480);
  }
  // Creates the service and its view on first use. A test that wants another default view size
  // sets it before the first call.
  sSystemFont* font() {
    sSystemFont* f = sSystemFont::getInstance();
    if (!f->getView()) f->createView();
    return f;
  }
  void unregister() {
    // Unlike getInstance, get does not create the service, so a test that has already destroyed it
    // gets no new one here.
    if (sSystemFont* f = sSystemFont::get()) {
      f->unregisterLabel(&label);
      for (auto& d : data) f->removeData(d.get());
    }
  }
  // The label's record after one update of a changed label.
  const nsf::Label* push() {
    // Marking by hand forces a push even when no setter was called, as when only the device kind
    // changes.
    label.setChanged(true);
    font()->update();
    return font()->getView()->findRecord(&label);
  }

  sMain* main = nullptr;
  sRender* render = nullptr;
  cSystemFontLabel label;
  std::vector<std::unique_ptr<sSystemFont::SystemFontData>> data;
};

TEST_F(SystemFontTest, IsOneServiceWithAVirtual320By480View) {
  sSystemFont* f = sSystemFont::getInstance();
  EXPECT_EQ(sSystemFont::getInstance(), f);
  EXPECT_EQ(f->getDTI(), &sSystemFont::DTI);
  f->createView();
  ASSERT_NE(f->getView(), nullptr);
  EXPECT_EQ(f->getView()->getVirtualSize(), (KxSize{320, 480}));
  EXPECT_FLOAT_EQ(f->getView()->getDisplayScale(), 0.5f);  // 320 points / 320 x 0.5
  f->setFlag(1);
  f->update();  // nothing to do but clear the flag
  EXPECT_EQ(f->getFlag(), 0u);
  // A reset drops the view but keeps the service.
  f->reset();
  EXPECT_EQ(f->getView(), nullptr);
  sSystemFont::destroyInstance();
  sSystemFont::destroyInstance();
  EXPECT_EQ(sSystemFont::get(), nullptr);
}

TEST_F(SystemFontTest, ALabelGetsAFreshTagAndIsPushedOncePerChange) {
  cSystemFontLabel other;
  font()->registerLabel(&label);
  font()->registerLabel(&other);
  const nsf::Label* a = font()->getView()->findRecord(&label);
  const nsf::Label* b = font()->getView()->findRecord(&other);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->labelTag, 0);
  EXPECT_NE(b->labelTag, 0);
  EXPECT_NE(a->labelTag, b->labelTag);
  font()->unregisterLabel(&other);
  EXPECT_EQ(font()->getView()->findRecord(&other), nullptr);

  label.setText("hello");
  push();
  EXPECT_FALSE(label.isChanged());
  font()->update();  // unchanged: not pushed again
  // The label reaches the platform view through the main queue, so the queue has to run before the
  // lookup.
  native::runMainQueue();
  std::shared_ptr<NativeSystemFontView> platform = font()->getView()->getNativeView()->getPlatformView();
  ASSERT_TRUE(platform);
  const nsf::LabelStyle* s = platform->findLabel(a->labelTag);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text, "hello");
  // Still 1 after two updates, so the second one sent nothing.
  EXPECT_EQ(s->styled, 1u);
  // A label that is not registered is ignored by the view.
  cSystemFontLabel stranger;
  EXPECT_FALSE(font()->getView()->updateLabel(&stranger));
}

TEST_F(SystemFontTest, FrameFontSizeAndFitFollowTheLabel) {
  // Twice the virtual 320 x 480 on both axes, so each label unit becomes 2 native units.
  native::setDefaultViewSize(640, 960);
  font()->registerLabel(&label);
  label.setRect(KxRect(0, 0, 320, 480));
  const nsf::Label* r = push();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->top, 0);
  EXPECT_EQ(r->left, 0);
  EXPECT_EQ(r->width, 640);  // the whole native screen
  EXPECT_EQ(r->height, 960);
  label.setRect(KxRect(11, 21, 31, 41));  // cut to integers
  label.setFitMode(3);
  label.setFontSize(15);
  label.setTextColor(KxColor(1, 2, 3, 4));
  label.setFlag(9);
  label.setHidden(true);
  r = push();
  // The rectangle holds edges, not sizes: left is 11 x 2 = 22, top 21 x 2 = 42, width (31 - 11) x
  // 2 = 40.
  EXPECT_EQ(r->left, 22);
  EXPECT_EQ(r->top, 42);
  EXPECT_EQ(r->width, 40);
  EXPECT_EQ(r->height, 40);
  EXPECT_EQ(r->fitMode, 3);
  EXPECT_EQ(r->fontSize, 15);  // a phone
  EXPECT_EQ(r->textColor.b, 3);
  EXPECT_EQ(r->flag, 9);
  EXPECT_TRUE(r->hidden);
  label.setFitMode(4);  // not passed on
  nsf::View* native = font()->getView()->getNativeView();
  struct Kind {
    s32 kind;
    s32 size;
  } kinds[] = {{1, 36}, {2, 36}, {0, 15}};  // 15 x 2.4 cut; another kind keeps the size
  // Kind 0 comes last to show that the size is worked out from the label's 15 each time, not from
  // the 36 left in the record.
  for (const Kind& k : kinds) {
    native->deviceKind = k.kind;
    EXPECT_EQ(push()->fontSize, k.size) << k.kind;
  }
  // The record keeps the 3 of the earlier push, since 4 was never copied.
  EXPECT_EQ(push()->fitMode, 3);
}

TEST_F(SystemFontTest, RenderScenePixelsNeedTheScenesSizeAndOtherModesHaveNoFrame) {
  KX_REQUIRE_GL();
  font()->registerLabel(&label);  // before the primary scene: no render-scene size
  EXPECT_EQ(font()->getView()->getRenderSize(), (KxSize{}));
  label.setRect(KxRect(0, 0, 100, 100));
  label.setCoordinateMode(2);
  label.setChanged(true);
  EXPECT_FALSE(font()->getView()->updateLabel(&label));
  label.setCoordinateMode(1);
  // Mode 1 scales by the render scene's size, which is still zero; the same call succeeds below
  // once the scene exists.
  EXPECT_FALSE(font()->getView()->updateLabel(&label));
  // A refused label loses its mark too, so later updates pass it over until it changes again. That
  // is why the view is called directly below.
  font()->update();  // not pushed, the mark cleared
  EXPECT_FALSE(label.isChanged());
  EXPECT_EQ(font()->getView()->findRecord(&label)->width, 0);

  main = new sMain;
  render = new sRender;
  const nDraw::Scene* scene = render->getPrimaryScene();
  ASSERT_TRUE(scene && scene->getWidth() > 0 && scene->getHeight() > 0);
  EXPECT_TRUE(font()->getView()->updateLabel(&label));  // read again
  EXPECT_EQ(font()->getView()->getRenderSize(), (KxSize{scene->getWidth(), scene->getHeight()}));
  const nsf::Label* r = font()->getView()->findRecord(&label);
  // Scene pixels are scaled to the 320 x 480 view and cut: in a scene 640 wide, 100 x 320 / 640
  // gives 50.
  EXPECT_EQ(r->width, s32(100.0 * 320 / scene->getWidth()));
  EXPECT_EQ(r->height, s32(100.0 * 480 / scene->getHeight()));
}

TEST_F(SystemFontTest, AListedBitmapBecomesTheTextureOfItsEntryAndTheListIsDropped) {
  KX_REQUIRE_GL();
  main = new sMain;
  render = new sRender;
  for (u32 id : {5u, 6u}) {
    data.push_back(std::make_unique<sSystemFont::SystemFontData>());
    data.back()->mId = id;
    font()->addData(data.back().get());
  }
  EXPECT_EQ(font()->findData(6), data[1].get());
  nsf::View* native = font()->getView()->getNativeView();
  // Four bytes per pixel for a 4 x 2 bitmap, 32 in all.
  const std::vector<u8> pixels(4 * 2 * 4, 0x7f);
  nsf::addBitmapForTest(native, 5, 4, 2, pixels.data());
  nsf::addBitmapForTest(native, 99, 4, 2, pixels.data());  // no entry
  nsf::addBitmapForTest(native, 6, 0, 2, nullptr);           // no size
  font()->update();
  // The list is emptied whether or not a bitmap found its entry or had a usable size.
  EXPECT_EQ(nsf::getBitmapCount(native), 0u);
  ASSERT_NE(data[0]->mpTexture, nullptr);
  EXPECT_EQ(data[0]->mpTexture->getWidth(), 4u);
  EXPECT_EQ(data[0]->mpTexture->getHeight(), 2u);
  EXPECT_EQ(data[0]->mWidth, 4u);
  EXPECT_EQ(data[0]->mHeight, 2u);
  EXPECT_EQ(data[1]->mpTexture, nullptr);

  // A new bitmap for the entry replaces its texture; one beyond the device's
  // largest texture is dropped and the entry keeps what it had.
  nsf::addBitmapForTest(native, 5, 8, 8, nullptr);
  font()->update();
  ASSERT_NE(data[0]->mpTexture, nullptr);
  // Null pixels still make a texture, so it was the zero width that kept entry 6 without one.
  EXPECT_EQ(data[0]->mpTexture->getWidth(), 8u);
  const s32 max = render->getDevice().getMaxTextureSize();
  // With a limit of 0 the bitmap below would be 1 x 1 and would not test the limit.
  ASSERT_GT(max, 0);
  nsf::addBitmapForTest(native, 5, max + 1, 1, nullptr);
  font()->update();
  EXPECT_EQ(data[0]->mpTexture->getWidth(), 8u);
  EXPECT_EQ(data[0]->mWidth, 8u);
  EXPECT_EQ(nsf::getBitmapCount(native), 0u);
}

}  // namespace
