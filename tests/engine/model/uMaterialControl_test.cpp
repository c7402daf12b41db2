// The material control on the unit passes: its move fills the model's
// material slots before the model's third pass plays them.
#include "engine/model/uMaterialControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "tests/engine/render/MaterialTestSupport.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using kxtest::ModBuilder;

// Clips of every material: "walk" 60 frames, "still" of no frames, "idle"
// 30 frames and played by default.
enum Clip : s16 { WALK = 0, STILL = 1, IDLE = 2 };

class MaterialControlTest : public kxtest::MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    manager = new sResource();
    units = new sUnit;
    kxtest::MrlClip walk, still, idle;
    walk.name = "walk", walk.length = 60, walk.loop = true;
    still.name = "still", still.length = 0;
    idle.name = "idle", idle.length = 30, idle.loop = true, idle.isDefault = true;
    const std::vector<u8> block = kxtest::buildAnimationBlock({walk, still, idle});
    animation = new nDraw::Animation(block.data(), block.size());
    ASSERT_EQ(animation->getClipCount(), 3u);
  }
  void TearDown() override {
    delete units;
    if (model) model->release();
    if (animation) animation->release();
    delete manager;
    MaterialFixture::TearDown();
  }

  // A model unit of one material per control id, each with the clips, on
  // line 0; the control unit after it.
  uBaseModel* target(const std::vector<s32>& ids) {
    auto* u = new uBaseModel;
    units->addUnit(0, u, 0);
    if (ids.empty()) return u;  // no model, so no material table
    std::vector<std::string> names;
    for (size_t i = 0; i < ids.size(); ++i) names.push_back("m" + std::to_string(i));
    ModBuilder m = ModBuilder::triangle(names);
    std::vector<u8> bytes = m.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    if (model) model->release();
    // A path of its own: the manager answers a loaded path with the model it holds.
    const std::string path = "model\\control" + std::to_string(loads++);
    model = static_cast<rModel*>(manager->loadFromStream(&stream, &rModel::DTI, path.c_str(), 2));
    EXPECT_NE(model, nullptr);
    u->setModel(model);
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* material = new nDraw::Material;
      load(*material, entryBlock(materialData()), 1);
      material->setFileValue(u32(ids[i]));
      material->setAnimation(animation);
      material->setAnimationSpeed(0.0f);  // the frame a controller set stays readable
      u->setMaterial(material, u32(i));
      material->release();
    }
    return u;
  }
  uMaterialControl* control(uBaseModel* model) {
    auto* c = new uMaterialControl;
    c->setTarget(model);
    units->addUnit(1, c, 0);
    return c;
  }
  void frame() {
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  static void set(uMaterialControl* c, u32 i, s32 id, const char* clip, u32 slot, f32 frame) {
    uMaterialControl::Controller* k = c->getController(i);
    k->mControlID = id;
    k->mAnimation = clip;
    k->setSlot(slot);
    k->setFrame(frame);
  }

  sResource* manager = nullptr;
  sUnit* units = nullptr;
  nDraw::Animation* animation = nullptr;
  rModel* model = nullptr;
  u32 loads = 0;
};

TEST_F(MaterialControlTest, AControllerPlaysItsClipAtItsFrameModuloTheClipLength) {
  struct Case {
    const char* clip;
    f32 frame;
    s16 clipIndex;
    f32 playedFrame;
  } cases[] = {
      {"walk", 75, WALK, 15},   // past the end: wrapped
      {"walk", 30, WALK, 30},
      {"idle", 45.5f, IDLE, 15.5f},
      {"still", 5, STILL, 0},   // a clip of no frames stays at frame 0
      {"absent", 5, -1, 0},     // a name the set lacks empties the slot
  };
  uBaseModel* model = target({0});
  uMaterialControl* c = control(model);
  nDraw::Material* m = model->getMaterial(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.clip);
    set(c, 0, -1, k.clip, 1, k.frame);
    frame();
    EXPECT_EQ(m->getAnimationSlot(1), k.clipIndex);
    EXPECT_FLOAT_EQ(m->getAnimationFrame(1), k.playedFrame);
  }
}

TEST_F(MaterialControlTest, TheLaterControllerOnASlotWinsAndOthersKeepTheirSlots) {
  uBaseModel* model = target({0});
  uMaterialControl* c = control(model);
  set(c, 0, -1, "walk", 1, 10);
  set(c, 5, -1, "idle", 1, 20);
  set(c, 6, -1, "walk", 2, 7);
  frame();
  nDraw::Material* m = model->getMaterial(0);
  EXPECT_EQ(m->getAnimationSlot(1), IDLE);
  EXPECT_FLOAT_EQ(m->getAnimationFrame(1), 20);
  EXPECT_EQ(m->getAnimationSlot(2), WALK);
  EXPECT_FLOAT_EQ(m->getAnimationFrame(2), 7);
}

TEST_F(MaterialControlTest, AControlIdReachesItsMaterialsAndANegativeOneReachesAll) {
  struct Case {
    s32 id;
    bool reached[3];
  } cases[] = {{-1, {true, true, true}}, {3, {true, false, true}}, {0, {false, true, false}}, {7, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    uBaseModel* model = target({3, 0, 3});
    uMaterialControl* c = control(model);
    set(c, 0, k.id, "walk", 0, 12);
    frame();
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(model->getMaterial(i)->getAnimationSlot(0), k.reached[i] ? WALK : -1) << i;
    units->removeUnit(c);
    units->removeUnit(model);
    delete c;
    delete model;
  }
}

TEST_F(MaterialControlTest, ASlotAboveTheFourSlotsChangesNothing) {
  uBaseModel* model = target({0});
  uMaterialControl* c = control(model);
  c->setControlAllSlot(false);
  nDraw::Material* m = model->getMaterial(0);
  for (u32 slot : {4u, 5u, 0x7fffffffu, 0xffffffffu}) {
    SCOPED_TRACE(slot);
    set(c, 0, -1, "walk", slot, 12);
    frame();
    EXPECT_EQ(m->getAnimationSlot(0), IDLE);  // the default animation plays on
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(m->getAnimationSlot(s), -1);
  }
}

TEST_F(MaterialControlTest, OwningAllSlotsEmptiesUnfilledSlotsUntilTheDefaultsComeBack) {
  uBaseModel* model = target({0});
  uMaterialControl* c = control(model);
  nDraw::Material* m = model->getMaterial(0);
  ASSERT_EQ(m->getAnimationSlot(0), IDLE);  // the default clip
  set(c, 0, -1, "walk", 2, 3);
  frame();
  EXPECT_EQ(m->getAnimationSlot(0), -1);
  EXPECT_EQ(m->getAnimationSlot(2), WALK);
  // Whatever fills a slot between frames is emptied again.
  m->setAnimationSlot(3, IDLE);
  frame();
  EXPECT_EQ(m->getAnimationSlot(3), -1);

  c->setControlAllSlot(false);
  EXPECT_EQ(m->getAnimationSlot(0), IDLE);
  frame();
  EXPECT_EQ(m->getAnimationSlot(0), IDLE);
  EXPECT_EQ(m->getAnimationSlot(2), WALK);
  c->setControlAllSlot(false);  // unchanged: the slots are left alone
  EXPECT_EQ(m->getAnimationSlot(2), WALK);
}

TEST_F(MaterialControlTest, ThePropertiesReadTheFirstMatchAndWriteEveryMatch) {
  uBaseModel* model = target({3, 0, 3});
  uMaterialControl* c = control(model);
  uMaterialControl::Controller* k = c->getController(0);
  k->mControlID = 3;
  k->setBaseUVOffset(KxVector2(0.25f, 0.5f));
  k->setBaseUVScale(KxVector2(2, 3));
  k->setBaseMapFactor(KxVector4(0.5f, 0.25f, 1, 1));
  for (u32 i : {0u, 2u}) {
    EXPECT_EQ(model->getMaterial(i)->getBaseUVOffset().x, 0.25f);
    EXPECT_EQ(model->getMaterial(i)->getBaseUVScale().y, 3.0f);
    EXPECT_EQ(model->getMaterial(i)->getDiffuseColor().y, 0.25f);
  }
  EXPECT_EQ(model->getMaterial(1)->getBaseUVOffset().x, 0.0f);
  EXPECT_EQ(model->getMaterial(1)->getBaseUVScale().y, 1.0f);
  EXPECT_EQ(k->getBaseUVOffset().y, 0.5f);
  EXPECT_EQ(k->getBaseUVScale().x, 2.0f);
  EXPECT_EQ(k->getBaseMapFactor().x, 0.5f);

  // The answers without a match, without materials and without a target.
  struct Case {
    const char* name;
    std::vector<s32> ids;
    bool withTarget;
    KxVector4 factor;
    KxVector2 offset, scale;
  } cases[] = {
      {"no match", {0, 1}, true, {1, 1, 1, 1}, {0, 0}, {1, 1}},
      {"no materials", {}, true, {1, 1, 1, 1}, {0, 0}, {0, 0}},
      {"no target", {3}, false, {1, 1, 1, 1}, {0, 0}, {0, 0}},
  };
  for (const Case& e : cases) {
    SCOPED_TRACE(e.name);
    uBaseModel* other = target(e.ids);
    uMaterialControl* d = control(e.withTarget ? other : nullptr);
    uMaterialControl::Controller* q = d->getController(0);
    q->mControlID = 3;
    q->setBaseUVOffset(KxVector2(9, 9));  // reaches nothing
    EXPECT_EQ(q->getBaseMapFactor(), e.factor);
    EXPECT_EQ(q->getBaseUVOffset(), e.offset);
    EXPECT_EQ(q->getBaseUVScale(), e.scale);
  }
}

TEST_F(MaterialControlTest, OnlyALiveModelUnitIsATarget) {
  uBaseModel* model = target({0});
  uMaterialControl* c = control(model);
  auto* other = new uMaterialControl;  // a unit, not a model
  c->setTarget(other);
  EXPECT_EQ(c->getTarget(), nullptr);
  delete other;

  c->setTarget(model);
  set(c, 0, -1, "walk", 1, 4);
  model->kill();
  frame();  // a dying target is dropped before it is touched
  EXPECT_EQ(c->getTarget(), nullptr);
  EXPECT_EQ(model->getMaterial(0)->getAnimationSlot(1), -1);

  // A target deleted without a kill leaves null, not a dangling pointer.
  uBaseModel* second = target({0});
  c->setTarget(second);
  units->removeUnit(second);
  delete second;
  EXPECT_EQ(c->getTarget(), nullptr);
  frame();
}

}  // namespace
