// The skinned draw: each skin group's palette of joint matrices for the
// frame, bound with each primitive's weight switches, and the draw priority
// of a jointed model's primitives.
#include "engine/model/uModel.h"

#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

void uModel::draw(cDraw* draw) {
  draw->pushState(0);
  uBaseModel::draw(draw);
  draw->popState(0);
}

namespace {

struct SkinSites {};
#define KX_SKIN_HANDLE(site, name) SHADER_HANDLE_HOLDER<SkinSites, site>::get(name)
#define KX_SKIN_MEMBER(site, name) SHADER_HANDLE_HOLDER<SkinSites, site>::getMember(name)

KxVector3 transformPoint(const KxMatrix& m, f32 x, f32 y, f32 z) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

u32 clampDepth(f32 v) {
  if (!(v > 0.0f)) return 0;
  return v >= f32(0x3fff) ? 0x3fff : u32(v);
}

// Binds each primitive's palette and skin-weight switches; a primitive of a
// group without a palette this frame is left out rather than drawn with the
// previous group's matrices.
struct SkinBinder final : uBaseModel::PrimitiveHook {
  const uModel* unit;
  const rModel* model;
  s32 group = -1;
  u32 weights = 0;

  // False only for a group of the model that has no palette this frame; a
  // model without groups (rigid primitives on joints) binds nothing.
  bool bindGroup(cDraw* draw, u32 g) {
    if (g >= model->getSkinGroupNum()) return true;
    const f32* palette = unit->getSkinPalette(g);
    if (!palette) return false;
    const u32 joints = model->getSkinGroups()[g].count;
    // The upload reads the limit when the frame executes: it lives in frame memory.
    auto* limit = static_cast<nDraw::UploadLimit*>(draw->allocBlock(sizeof(nDraw::UploadLimit)));
    if (!limit) return false;
    static const u32 kCrc = cGLProgram::uniformCrc("fSkinMatrix");
    *limit = nDraw::UploadLimit{kCrc, joints * 12};
    draw->setMemberSizes(limit, 1);
    sScene::writeConstants(draw, KX_SKIN_HANDLE(0, "CBMaterialSkinMatrix"), {{KX_SKIN_MEMBER(1, "fSkinMatrix"), palette, joints * 3}});
    group = s32(g);
    return true;
  }

  bool bind(cDraw* draw, const void* primitive) override {
    const auto& p = *static_cast<const rModel::Primitive*>(primitive);
    if (s32(p.skinGroup) != group) {
      group = -1;
      if (!bindGroup(draw, p.skinGroup)) return false;
      group = p.skinGroup;
    }
    const u32 count = p.getWeightCount();
    if (count != weights) {
      const f32 one = sScene::intConstant(1), zero = sScene::intConstant(0);
      const f32 w0[4] = {count == 1 ? one : zero, 0, 0, 0};
      const f32 w1[4] = {count == 2 ? one : zero, 0, 0, 0};
      const f32 w2[4] = {count == 3 ? one : zero, 0, 0, 0};
      sScene::writeConstants(draw, KX_SKIN_HANDLE(2, "CBMaterialSkinWeight"),
                             {{KX_SKIN_MEMBER(3, "bSkinWeight0"), w0, 1},
                              {KX_SKIN_MEMBER(4, "bSkinWeight1"), w1, 1},
                              {KX_SKIN_MEMBER(5, "bSkinWeight2"), w2, 1}});
      weights = count;
    }
    return true;
  }
};

}  // namespace

const f32* uModel::computeSkinPalette(cDraw* draw, const rModel* model, u32 group, const Joint* joints) {
  if (!model || group >= model->getSkinGroupNum() || !joints) return nullptr;
  const rModel::SkinGroup& g = model->getSkinGroups()[group];
  auto* out = static_cast<f32*>(draw->allocBlock(g.count * 48));
  if (!out || !g.count) return out;
  const KxMatrix* inverse = model->getInverseBindMatrices();
  f32* o = out;
  for (u32 k = 0; k < g.count; ++k, o += 12) {
    const u32 j = g.joints[k];
    const KxMatrix& a = inverse[j];
    const KxMatrix& b = joints[j].mWorldMatrix;
    // Row r of a x b, four wide, then its first three values into column r
    // of the three output rows.
    for (u32 r = 0; r < 4; ++r) {
      f32 row[4];
      for (u32 c = 0; c < 4; ++c)
        row[c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
      o[r] = row[0], o[4 + r] = row[1], o[8 + r] = row[2];
    }
  }
  return out;
}

void uModel::setupDrawConstants(cDraw* draw) {
  uBaseModel::setupDrawConstants(draw);
  if (!mJointNum || !mpModel) return;
  for (u32 i = 0; i < mSkinPaletteNum; ++i) mpSkinPalettes[i] = computeSkinPalette(draw, mpModel, i, mpJoints);
}

void uModel::drawPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                            s32 mask) {
  if (!mJointNum || !model) {
    uBaseModel::drawPrimitives(draw, model, materials, position, mask);
    return;
  }
  SkinBinder binder;
  binder.unit = this;
  binder.model = model;
  if (mSkinPaletteNum) binder.bindGroup(draw, 0);
  recordPrimitives(draw, model, materials, position, &binder);
}

void uModel::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  if (!mJointNum) {
    uBaseModel::setupDrawPriority(draw, primitive, opaqueKey, transparentBase);
    return;
  }
  const auto& p = *static_cast<const rModel::Primitive*>(primitive);
  const u32 layer = draw->getLayer();
  u32 priority = opaqueKey;
  if (!isFlatTransparency() && (layer == 4 || layer == 5)) {
    if (p.isDepthSorted() && p.pBoxes) {
      const rModel::Box& box = p.pBoxes[0];
      const KxMatrix& m = box.joint < mJointNum ? mpJoints[box.joint].mWorldMatrix : mWorldMatrix;
      const KxVector3 c = transformPoint(m, box.centre[0], box.centre[1], box.centre[2]);
      const f32 v = transformPoint(draw->getViewMatrix(), c.x, c.y, c.z).z;
      priority = p.getPriority() + 0x3fff000 - clampDepth(f32(mDepthOffset) - v) * 4096;
    } else {
      priority = transparentBase + p.getPriority();
    }
  }
  draw->setPriority(priority);
}
