/*
 * Draws one rectangle per frame, textured or plain, on the screen or in the scene. draw picks the
 * path: mSprite3D leads to draw3D, a missing texture to a plain coloured quad, the rest to a
 * screen sprite. The sprite holds a reference on its texture, and both the property setter and the
 * destructor go through setTexture to keep that count balanced.
 */
#include "game/framework/uIdSprite.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/nPrimShape.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(uIdSprite, cUnit, 0);

namespace {
constexpr u32 PRIM_SCREEN = 2;
}  // namespace

uIdSprite::uIdSprite() { setDrawMode(1); }

uIdSprite::~uIdSprite() { setTexture(nullptr); }

void uIdSprite::setTexture(rTexture* texture) {
  if (texture == mpTexture) return;
  // The new texture gains its reference before the old one loses its own, and an unchanged pointer
  // has already returned, so the count never drops for a texture that is being kept.
  if (texture) texture->addRef();
  if (mpTexture) mpTexture->release();
  mpTexture = texture;
}

cResource* uIdSprite::getTextureProp() const { return mpTexture; }
void uIdSprite::setTextureProp(cResource* resource) { setTexture(kxCast<rTexture>(resource)); }

void uIdSprite::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpTexture", this, "resource", &uIdSprite::getTextureProp, nullptr, &uIdSprite::setTextureProp,
                    nullptr, 0);
  list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  list->addField<KX_PROP_F32>("mDestX", this, &mDestX);
  list->addField<KX_PROP_F32>("mDestY", this, &mDestY);
  list->addField<KX_PROP_F32>("mDestW", this, &mDestW);
  list->addField<KX_PROP_F32>("mDestH", this, &mDestH);
  list->addField<KX_PROP_S32>("mSrcX", this, &mSrcX);
  list->addField<KX_PROP_S32>("mSrcY", this, &mSrcY);
  list->addField<KX_PROP_S32>("mSrcW", this, &mSrcW);
  list->addField<KX_PROP_S32>("mSrcH", this, &mSrcH);
  list->addField<KX_PROP_BOOL>("mSprite3D", this, &mSprite3D);
  list->addField<KX_PROP_VECTOR3>("mWorldPos", this, &mWorldPos);
}

void uIdSprite::draw(cDraw* draw) {
  sPrimitive* primitives = sPrimitive::get();
  // A fully transparent sprite is left out before a primitive is requested.
  if (!draw || !primitives || mColor.a == 0) return;
  cPrim* prim = primitives->getPrimByType(draw, PRIM_SCREEN, 0);
  if (!prim) return;
  if (mSprite3D) {
    draw3D(prim);
    return;
  }
  if (!mpTexture) {
    const f32 x0 = mDestX, y0 = mDestY, x1 = mDestX + mDestW, y1 = mDestY + mDestH;
    const nPrim::QuadCorner corners[4] = {{{x0, y0, 0}}, {{x1, y0, 0}}, {{x0, y1, 0}}, {{x1, y1, 0}}};
    nPrim::addScreenQuad(prim, corners, mColor, 0, cPrim::SORT_KEY_COMPUTE);
    return;
  }
  const u32 index = nPrim::getTextureIndex(prim, mpTexture);
  if (!index) return;  // the texture table is full this frame
  // The texel rectangle goes to the recorder as four 16-bit values.
  const f32 dest[4] = {mDestX, mDestY, mDestW, mDestH};
  const u16 texel[4] = {u16(mSrcX), u16(mSrcY), u16(mSrcW), u16(mSrcH)};
  nPrim::addScreenSprite(prim, dest, texel, mpTexture->getWidth(), mpTexture->getHeight(), mColor, index,
                         cPrim::SORT_KEY_COMPUTE);
}

void uIdSprite::draw3D(cPrim* prim) {
  // Unlike the screen path, there is no plain quad here: without a texture nothing is drawn.
  if (!mpTexture) return;
  // Texture coordinates come from the texture's own size; one without texels draws nothing.
  const u32 w = mpTexture->getWidth(), h = mpTexture->getHeight();
  if (w == 0 || h == 0) return;
  const u32 index = nPrim::getTextureIndex(prim, mpTexture);
  if (!index) return;
  const f32 x0 = mWorldPos.x + mDestX, y0 = mWorldPos.y + mDestY, z = mWorldPos.z;
  // Height is subtracted because y points up in the world, so y0 is the top edge and pairs with
  // v0.
  const f32 x1 = x0 + mDestW, y1 = y0 - mDestH;
  // Source texels become fractions of the texture: x 64 and width 32 on a 256 wide texture give u
  // from 0.25 to 0.375. The sum is made in 64 bits because two large 32-bit values could overflow.
  const f32 u0 = f32(mSrcX) / f32(w), u1 = f32(s64(mSrcX) + mSrcW) / f32(w);
  const f32 v0 = f32(mSrcY) / f32(h), v1 = f32(s64(mSrcY) + mSrcH) / f32(h);
  const nPrim::QuadCorner corners[4] = {
      {{x0, y0, z}, u0, v0}, {{x1, y0, z}, u1, v0}, {{x0, y1, z}, u0, v1}, {{x1, y1, z}, u1, v1}};
  nPrim::addSceneQuad(prim, corners, mColor, index, cPrim::SORT_KEY_COMPUTE);
}
