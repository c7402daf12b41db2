// The border quads follow the camera system's band corners each frame in
// opaque black, and stay undrawn: nothing sets their show flag. The big-face
// GUI plays its face sequence out and then stops moving and drawing.
#include <gtest/gtest.h>

#include "game/framework/uBigFaceGUI.h"
#include "game/framework/uScreenFrame.h"
#include "tests/game/framework/CommonGUITestSupport.h"

namespace {

using namespace commongui;

class BorderTest : public CommonGUITest {
 protected:
  void SetUp() override {
    CommonGUITest::SetUp();
    if (HasFatalFailure()) return;
    for (u32 q = 0; q < 2; ++q)
      for (u32 c = 0; c < 4; ++c) mpCamera->mBorderCorner[q][c] = KxVector2(f32(q * 100 + c), f32(q * 10 + c) + 0.5f);
  }
};

TEST_F(BorderTest, QuadsTakeTheBandCornersAndStayHidden) {
  auto* frame = new uScreenFrame;
  ASSERT_TRUE(mpUnits->addUnit(sAppUnit::LINE_FADE, frame, sAppUnit::MASK_STATIC));
  CommonGUITest::frame();
  EXPECT_EQ(frame->getDrawView(), 8u);
  EXPECT_EQ(frame->getDrawMode(), 1u);
  for (u32 q = 0; q < 2; ++q)
    for (u32 c = 0; c < 4; ++c) {
      const cPrimSpriteVertex& v = frame->getVertex(q, c);
      EXPECT_EQ(v.x, f32(q * 100 + c));
      EXPECT_EQ(v.y, f32(q * 10 + c) + 0.5f);
      EXPECT_EQ(v.z, 0.0f);
      const u8* colour = reinterpret_cast<const u8*>(&v.value);
      EXPECT_EQ(colour[0] | colour[1] | colour[2], 0);
      EXPECT_EQ(colour[3], 255);
    }
  EXPECT_FALSE(frame->isShow());
}

TEST_F(BorderTest, TheBigFaceStopsWhenItsFaceSequenceEnds) {
  ASSERT_TRUE(write("UI\\test\\face.gui", backButtonLayout(4).build()));
  auto* face = new uBigFaceGUI;
  ASSERT_TRUE(mpUnits->addUnit(sAppUnit::LINE_GUI, face, sAppUnit::MASK_GUI));
  CommonGUITest::frame();
  EXPECT_EQ(face->mRno, 2u);
  EXPECT_EQ(face->getDrawView(), 4u);
  EXPECT_EQ(face->mpInstFace, nullptr);
  // A face the screen gave it, playing a sequence of 4 GUI frames.
  face->loadGUI("UI\\test\\face", true);
  face->mpInstFace = kxCast<cGUIInstAnimation>(face->getInstance(21u));
  ASSERT_NE(face->mpInstFace, nullptr);
  face->mpInstFace->setSequenceId(10006);
  face->mRno = 1;
  CommonGUITest::frame();
  EXPECT_TRUE(face->isMove());
  for (int i = 0; i < 10 && face->mRno == 1; ++i) CommonGUITest::frame();
  EXPECT_EQ(face->mRno, 2u);
  EXPECT_FALSE(face->isMove());
  EXPECT_FALSE(face->getTrans());
}

}  // namespace
