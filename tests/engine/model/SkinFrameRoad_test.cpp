// A skinned model on the real road: a two-joint limb from the model builder,
// bent at its second joint by a motion from the motion-list builder, drawn
// by the unit system's pass on a game thread with a package whose vertex
// program skins with "fSkinMatrix", executed on Mesa and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/engine/model/SkinLimbTestSupport.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using namespace kxtest;
using namespace kxtest::fxop;
using namespace kxtest::mfx;

class SkinFrameRoadTest : public SkinLimbFixture {};

TEST_F(SkinFrameRoadTest, ALimbBentByItsMotionIsDrawnWhereTheMotionPutsIt) {
  ASSERT_NE(loadResource<rMaterial>(materialFile(), "model\\limb"), nullptr);
  rModel* model = loadResource<rModel>(limb().build(), "model\\limb");
  ASSERT_NE(model, nullptr);
  // A quarter turn about z at the elbow: the upper segment points to -x.
  LmtBuilder lmt;
  LmtMotion bend;
  bend.frameCount = 10;
  bend.loopFrame = 0;
  LmtTrack turn;
  turn.format = 1;
  turn.usage = 0;
  turn.jointNo = 1;
  turn.constant = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  bend.tracks = {turn};
  lmt.motions = {bend};
  auto* list = loadResource<rMotionList>(lmt.build(), "motion\\limb");
  ASSERT_NE(list, nullptr);

  auto* unit = new uModel;
  unit->setModel(model);
  unit->setMotionList(list, 0);
  unit->setVFCullLevel(0);
  unit->setDrawMode(1);
  unit->setDrawView(1);
  unit->mPos = {0.5f, -2, -10};
  ASSERT_TRUE(units->addUnit(0, unit, 0));
  runFrames(3);
  s32 w = 0, h = 0;
  std::vector<u8> px = readScene(&w, &h);
  ASSERT_GT(w, 0);
  // Straight: the lower segment red, the upper green, the side clear.
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, -1), kRed[0], kRed[1], kRed[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, 1.5f), kGreen[0], kGreen[1], kGreen[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, -1, 0), kBackground[0], kBackground[1], kBackground[2], 255, 3));

  ASSERT_TRUE(unit->setMainMotion(0x0000, 0, 0, 0, 1));
  runFrames(3);
  px = readScene(&w, &h);
  // Bent: the upper segment lies beside the elbow, where it was is clear.
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, -1), kRed[0], kRed[1], kRed[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, -1, 0), kGreen[0], kGreen[1], kGreen[2], 255, 3));
  EXPECT_TRUE(pixelNear(pixelAt(px, w, h, 0.5f, 1.5f), kBackground[0], kBackground[1], kBackground[2], 255, 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
