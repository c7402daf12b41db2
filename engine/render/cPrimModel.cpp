// The model drawing of the primitive recorder: particle generators that show
// a model draw its parts straight into the draw context, one particle at a
// time, with the world matrix, colour and texture offsets of the particle.
#include <algorithm>
#include <cmath>

#include "engine/core/KxShape.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

namespace {

// An empty tag type. Together with the site number it selects a separate template instantiation,
// so each name used below has its own number.
struct PrimModelSites {};
#define KX_HANDLE(site, name) SHADER_HANDLE_HOLDER<PrimModelSites, site>::get(name)
#define KX_MEMBER(site, name) SHADER_HANDLE_HOLDER<PrimModelSites, site>::getMember(name)

// Flags of the render word that keep the colour from the intensity, and
// those that make a part see-through.
constexpr u64 kNoIntensity = 0x3200001, kTransparent = 0x1200001 | 0x62000000ull;

void blendOf(cDraw* draw, u64 word) {
  const KxColor none(0, 0, 0, 0);
  // The selector is bits 5-15 of the render word: 0xA0 gives 5 and so blend mode 3. Values without
  // a case of their own fall back to mode 0.
  switch (u32(word >> 5) & 0x7ff) {
    case 0: draw->setBlendMode(2, none); break;
    case 1: draw->setBlendMode(1, none); break;
    case 5: draw->setBlendMode(3, none); break;
    case 6:
      draw->enableBlend();
      draw->setBlendFunc(2, 3, 1, none);
      draw->setColorWriteMask(true, true, true, true);
      break;
    default: draw->setBlendMode(0, none); break;
  }
}

u32 depthModeOf(const cDraw* draw, u64 word) {
  // From layer 10 up the two render word bits are ignored.
  if ((draw->getLayer() & ~1u) >= 10) return 0;
  const bool b35 = word & (1ull << 35), b36 = word & (1ull << 36);
  return b35 && b36 ? 3 : b35 ? 0 : b36 ? 1 : 2;
}

}  // namespace

void cPrim::setupModel(cDraw* draw, const void* model, nDraw::Material* const* materials, const KxVector3& position,
                       u32 drawValue, u32 lightGroup, u32 mode, s32 drawOrder, u32 fadeKind, f32 fadeNear,
                       f32 fadeFar) {
  // The pointers are stored, not what they point at, so the model and the material array must stay
  // alive until the last drawModelPart call that uses them.
  mModelSetup.model = model;
  mModelSetup.materials = materials;
  mModelSetup.position = position;
  mModelSetup.drawValue = drawValue;
  mModelSetup.lightGroup = lightGroup;
  mModelSetup.mode = mode & 0xf;
  mModelSetup.fadeKind = fadeKind;
  mModelSetup.fadeNear = fadeNear;
  mModelSetup.fadeFar = fadeFar;
  const auto* m = static_cast<const rModel*>(model);
  const f32 radius = m ? m->getBoundingSphere().w : 0.0f;
  // The lighting sphere is centred on the given position and takes only its radius from the model.
  // A null model gives radius 0 and no index buffer, and drawModelPart then draws nothing.
  beginModel(draw, lightGroup, KxSphere{position.x, position.y, position.z, radius}, model,
             m ? m->getIndexBuffer() : nullptr, drawOrder);
}

u32 cPrim::drawModelPart(cDraw* draw, u32 first, const KxMatrix& world, u32 colour, u32 shaderParam, u64 renderWord,
                         u32 drawGroup, f32 drawParam, const f32 (*uvOffsets)[2], u32 uvOffsetNum, u32 mode) {
  (void)drawGroup, (void)drawParam, (void)mode;
  // The model's own materials are templates: the caller draws with instances of them.
  const auto* model = static_cast<const rModel*>(mModelSetup.model);
  // The last-model test ties this call to a set-up in the same context: after reset or bindDraw
  // nothing is drawn until setupModel has run again.
  if (!draw || !model || model != mpLastModel || first >= model->mPrimitiveNum) return 0;
  const sPrimitive* system = sPrimitive::get();
  if (system && !system->mDrawPrimitive) return 0;
  // The world rows of the matrix, transposed.
  f32 rows[12];
  // The translation in m[3] ends up as the fourth value of each row, at rows[3], rows[7] and
  // rows[11].
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) rows[r * 4 + c] = world.m[c][r];
  if (!sScene::writeConstants(draw, KX_HANDLE(0, "CBWorld"), {{KX_MEMBER(1, "fWorld"), rows, 3}})) return 0;

  const u32 alpha = colour >> 24;
  // Red is the lowest byte: 0x800000ff is full red with alpha 128.
  f32 rgb[3] = {f32(colour & 0xff) / 255.0f, f32(colour >> 8 & 0xff) / 255.0f, f32(colour >> 16 & 0xff) / 255.0f};
  if (!(renderWord & kNoIntensity))
    for (f32& c : rgb) c *= f32(shaderParam) / 256.0f;
  // The alpha here stays 1; the particle's own alpha is applied through setTransparency for each
  // primitive.
  const f32 diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
  // Only the first layer's offset is used, and uvOffsets is not read when uvOffsetNum is 0.
  const f32 uvOffset[4] = {uvOffsetNum ? uvOffsets[0][0] : 0.0f, uvOffsetNum ? uvOffsets[0][1] : 0.0f, 0, 0};
  const f32 uvScale[4] = {1, 1, 0, 0}, uvRotate[4] = {0, 0, 0, 0};
  // One decision for the whole part; it selects both the priority and the depth mode below.
  const bool transparent = alpha < 0xff || (renderWord & kTransparent) || draw->getLayer() == 5 || mAlwaysTransparent;
  // Measured at the matrix's translation, so all primitives of the part share one depth and keep
  // the same see-through priority. It relies on the view taken by bindDraw.
  const f32 depth = getViewDepth(KxVector3(world.m[3][0], world.m[3][1], world.m[3][2]));
  const u32 opaquePriority = mPriorityBase & 0xfff;

  const rModel::Primitive* primitives = model->getPrimitives();
  const u32 group = primitives[first].getPartsNo();
  u32 drawn = 0;
  // A part is a contiguous run: the loop stops at the first primitive with another part number,
  // even if the same number occurs again later.
  for (u32 i = first; i < model->mPrimitiveNum && primitives[i].getPartsNo() == group; ++i) {
    const rModel::Primitive& p = primitives[i];
    if (!p.isDrawn()) continue;
    const u32 materialNo = p.getMaterialNo();
    nDraw::Material* material = mModelSetup.materials && materialNo < model->mMaterialNum
                                    ? mModelSetup.materials[materialNo] : nullptr;
    // A material number out of range or a null instance skips just this primitive, and the rest of
    // the part is still drawn.
    if (!material) continue;
    draw->setMaterial(material);
    // After the material's own set-up, so that the particle's values win.
    sScene::writeConstants(draw, KX_HANDLE(2, "CBMaterial"),
                           {{KX_MEMBER(3, "fDiffuseColor"), diffuse, 1},
                            {KX_MEMBER(4, "fBaseUVOffset"), uvOffset, 1},
                            {KX_MEMBER(5, "fBaseUVScale"), uvScale, 1},
                            {KX_MEMBER(6, "fBaseUVRotate"), uvRotate, 1}},
                           true);
    const f32 vertexColour[4] = {sScene::intConstant(p.hasVertexColor() ? 1 : 0), 0, 0, 0};
    sScene::writeConstants(draw, KX_HANDLE(7, "CBMaterialVertexColor"), {{KX_MEMBER(8, "bVertexColor"), vertexColour, 1}});
    // Other draws of the pass may have bound theirs since the set-up.
    draw->setVertexArray(nullptr);
    draw->setIndexBuffer(model->getIndexBuffer());
    draw->setInputLayout(p.vertexFormat);
    draw->setPrimitiveType(p.getTopology());
    draw->setVertexBuffer(model->getVertexBuffer(), p.vertexOffset);
    // Opaque parts on layer 4 (the material's) sort by their own priority byte.
    const u32 priority = transparent              ? getModelPartPriority(depth)
                         : draw->getLayer() == 4 ? (p.word1 << 1) & 0x1fe00
                                                 : opaquePriority;
    // On layer 4 an opaque primitive uses bits 8-15 of word1, moved up by one: 0x1200 gives
    // 0x2400.
    draw->setPriority(priority);
    // The render word's depth bits count only for see-through parts; opaque ones get mode 2 on
    // layer 4 and mode 1 elsewhere.
    draw->setDepthStencilMode(transparent ? depthModeOf(draw, renderWord) : (draw->getLayer() == 4 ? 2 : 1), 0);
    // Bit 12 also lies inside the blend selector, so a word that has it set always ends in
    // blendOf's default case.
    if (sScene* scene = sScene::get()) scene->setupFog(draw, !(renderWord & 0x1000));
    blendOf(draw, renderWord);
    draw->setAlphaTest(draw->getLayer() != 3, 0);
    draw->setTransparency(f32(alpha) / 255.0f);
    // drawIndexed runs only if beginDraw succeeds, and only a successful draw is counted. The two
    // end calls below run either way, so each setMaterial is matched by an endMaterial.
    if (draw->beginDraw() && draw->drawIndexed(p.indexCount, p.firstIndex, p.baseVertex)) ++drawn;
    draw->endDraw();
    draw->endMaterial();
  }
  return drawn;
}
