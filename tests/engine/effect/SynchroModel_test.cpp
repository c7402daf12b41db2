// The synchronised model unit on its own: it is registered by name, its
// draw takes the transparency of the viewport being drawn, and without an
// owner its later pass kills it.
#include <gtest/gtest.h>

#include "engine/effect/uSynchroModel.h"
#include "engine/render/cDraw.h"

namespace {

TEST(SynchroModel, IsRegisteredAsAModelUnit) {
  const KxDTI* dti = KxDTI::findByName("uSynchroModel");
  ASSERT_NE(dti, nullptr);
  EXPECT_TRUE(dti->isKindOf(&uBaseModel::DTI));
}

TEST(SynchroModel, TheDrawTakesTheTransparencyOfTheViewportIndexOfItsDrawContext) {
  uSynchroModel m(nullptr);
  for (u32 v = 0; v < uSynchroModel::TRANSPARENCY_NUM; ++v) EXPECT_FLOAT_EQ(m.getTransparencyValue(v), 1.0f);
  const f32 values[uSynchroModel::TRANSPARENCY_NUM] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  m.setDrawState(5, 0x203, values);
  EXPECT_EQ(m.getStoredDrawMode(), 5u);
  EXPECT_EQ(m.getStoredDrawView(), 0x203u);
  cDraw draw;
  for (u32 v = 0; v < 4; ++v) {
    draw.setViewportIndex(v);
    m.draw(&draw);
    EXPECT_FLOAT_EQ(m.mTransparency, values[v]) << v;
  }
}

TEST(SynchroModel, WithoutAnOwnerItsLaterPassKillsIt) {
  uSynchroModel m(nullptr);
  m.setBeFlag(cUnit::STATE_ACTIVE);
  m.moveThird();
  EXPECT_EQ(m.getBeFlag(), u32(cUnit::STATE_KILL));
}

}  // namespace
