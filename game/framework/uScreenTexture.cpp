/*
 * Draws one rectangle in screen coordinates, textured or plain white, by recording a quad into the
 * screen primitive whenever draw() runs. The unit holds one counted reference to its texture, and
 * the property setter and the destructor both go through setTexture(), so the count changes in one
 * place. Rectangle, priority and texture are read at each draw, so a change shows from the next
 * one.
 */
#include "game/framework/uScreenTexture.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/nPrimShape.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(uScreenTexture, uModel, 0);

namespace {
constexpr u32 PRIM_SCREEN = 2;
const KxColor kWhite(255, 255, 255, 255);
}  // namespace

uScreenTexture::uScreenTexture() { setDrawMode(1); }

uScreenTexture::~uScreenTexture() { setTexture(nullptr); }

void uScreenTexture::setTexture(rTexture* texture) {
  if (texture == mpTexture) return;
  // The new reference is taken before the old one is dropped. Setting null just releases.
  if (texture) texture->addRef();
  if (mpTexture) mpTexture->release();
  mpTexture = texture;
}

cResource* uScreenTexture::getTextureProp() const { return mpTexture; }
void uScreenTexture::setTextureProp(cResource* resource) { setTexture(kxCast<rTexture>(resource)); }

// The model's own properties are left out: none of them means anything here.
void uScreenTexture::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_RECTF>("mRect", this, &mRect);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpTexture", this, "resource", &uScreenTexture::getTextureProp, nullptr,
                    &uScreenTexture::setTextureProp, nullptr, 0);
  list->addField<KX_PROP_S32>("mPri", this, &mPri);
  cUnit::registerProperties(list);
}

void uScreenTexture::draw(cDraw* draw) {
  sPrimitive* primitives = sPrimitive::get();
  cPrim* prim = draw && primitives ? primitives->getPrimByType(draw, PRIM_SCREEN, 0) : nullptr;
  if (!prim) return;
  u32 index = 0;
  if (mpTexture) {
    // Index 0 stands for no texture, so a texture that gets 0 is left out rather than drawn as a
    // white box.
    index = nPrim::getTextureIndex(prim, mpTexture);
    if (!index) return;  // the texture table is full this frame
  }
  const KxRectF& r = mRect;
  // With the default rectangle the first corner is (100, 100) with texture coordinates 0, 0 and
  // the last is (700, 700) with 1, 1.
  const nPrim::QuadCorner corners[4] = {{{r.left, r.top, 0}, 0, 0},
                                        {{r.right, r.top, 0}, 1, 0},
                                        {{r.left, r.bottom, 0}, 0, 1},
                                        {{r.right, r.bottom, 0}, 1, 1}};
  nPrim::addScreenQuad(prim, corners, kWhite, index, mPri);
}
