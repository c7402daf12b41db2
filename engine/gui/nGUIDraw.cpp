/*
 * Turns GUI drawing requests into state on the frame's draw context: techniques, blending,
 * constants, textures, scissor rectangles and stencil masks. The constructor puts the context into
 * a known state, and the setters then change it piece by piece. Technique kind, texture and depth
 * are cached, so repeated requests cost little. Colour pushes and masks form stacks whose current
 * level is packed into two words, mState and mMask, so pushes and pops must pair up in reverse
 * order. A mask runs as beginMask, its shape, applyMask, its content, then endMask, and
 * setBlendState looks at the mask mode in between.
 */
#include "engine/gui/nGUIDraw.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/framework/sMain.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI_NAMED(nGUI::Draw, "nGUI::Draw", KxObject, 0);

namespace nGUI {

namespace {

// Tag type that keys this file's handle holders. A site number stands for one name: sites 3, 15,
// 16 and 18 appear more than once, each time with the same string, and a new name needs an unused
// number.
struct Sites {};
#define KX_GUI_OBJECT(site, name) SHADER_HANDLE_HOLDER<Sites, site>::get(name)
#define KX_GUI_MEMBER(site, name) SHADER_HANDLE_HOLDER<Sites, site>::getMember(name)

// Answers 0 when the name does not resolve; callers test for that before they look up a technique.
u32 techniqueSet() { return KX_GUI_OBJECT(1, "TGUI"); }

// Kinds 0, 1, 2, 5, 6 by (2D, 2D CS, 3D, 3D CS); the development pair last.
constexpr const char* kTechniques[] = {
    "Polygon2D",           "Polygon2DCS",           "Polygon3D",           "Polygon3DCS",
    "Texture2D",           "Texture2DCS",           "Texture3D",           "Texture3DCS",
    "Blend2D",             "Blend2DCS",             "Blend3D",             "Blend3DCS",
    "Texture2DChanneling", "Texture2DCSChanneling", "Texture3DChanneling", "Texture3DCSChanneling",
    "Blend2DChanneling",   "Blend2DCSChanneling",   "Blend3DChanneling",   "Blend3DCSChanneling",
    "Develop2D",           "Develop3D",
};
constexpr u32 kTechniqueCount = sizeof kTechniques / sizeof kTechniques[0];
// Indices into kTechniques, so they must move with the last two entries if rows are added.
constexpr u32 kDevelop2D = 20, kDevelop3D = 21;

// Each known kind owns a row of four names: +2 selects 3D and +1 the colour-scaled form. Kind 5 in
// 3D with a colour pushed gives 3 * 4 + 2 + 1 = 15, "Texture3DCSChanneling". Any other kind falls
// back to the development pair, which has no colour-scaled form.
u32 techniqueSlot(u32 kind, bool is3D, bool colourScaled) {
  u32 row;
  switch (kind) {
    case 0: row = 0; break;
    case 1: row = 1; break;
    case 2: row = 2; break;
    case 5: row = 3; break;
    case 6: row = 4; break;
    default: return is3D ? kDevelop3D : kDevelop2D;
  }
  return row * 4 + (is3D ? 2 : 0) + (colourScaled ? 1 : 0);
}

// Each name resolves once through a holder of its own.
template <u32 I>
s32 lookUpTechnique(u32 set) {
  // The third template argument separates these holders from one another, so they can share site
  // 100.
  return SHADER_HANDLE_HOLDER<Sites, 100, int(I)>::get(set, kTechniques[I]);
}
template <size_t... I>
constexpr auto makeLookUps(std::index_sequence<I...>) {
  // The slot is known only at run time while the holder needs a compile-time index, so one
  // function is instantiated per name and its address stored in the same order as kTechniques.
  return std::array<s32 (*)(u32), sizeof...(I)>{&lookUpTechnique<u32(I)>...};
}
constexpr auto kLookUps = makeLookUps(std::make_index_sequence<kTechniqueCount>{});

// Blend states: on, source, destination, equation (0 add, 1 reverse
// subtract), alpha written. Factors are the draw context's codes.
struct Blend {
  bool on;
  u8 src, dst, equation;
  bool alpha;
};
enum : u8 { ZERO = 0, ONE = 1, SRC_A = 2, INV_SRC_A = 3, SRC_C = 4, CONST_C = 6, INV_CONST_C = 7, INV_SRC_C = 8 };
// Indexed by setBlendState's argument, so the order is fixed. Entry 1 is ordinary alpha blending
// and entry 12 subtracts the source, scaled by its alpha, from the destination. Entries 19 and 21
// leave destination alpha untouched. Where `on` is false the factors are not read.
constexpr Blend kBlends[22] = {
    {false, 0, 0, 0, true},           {true, SRC_A, INV_SRC_A, 0, true}, {true, INV_SRC_A, SRC_A, 0, true},
    {true, ONE, ONE, 0, true},        {true, ZERO, SRC_C, 0, true},      {true, SRC_A, ONE, 0, true},
    {true, INV_SRC_A, ONE, 0, true},  {true, CONST_C, ZERO, 0, true},    {true, CONST_C, INV_CONST_C, 0, true},
    {false, 0, 0, 0, true},           {true, SRC_C, ONE, 0, true},       {true, SRC_C, INV_SRC_A, 0, true},
    {true, SRC_A, ONE, 1, true},      {true, INV_SRC_A, ONE, 1, true},   {true, SRC_A, INV_SRC_A, 1, true},
    {true, SRC_C, ONE, 1, true},      {true, SRC_C, INV_SRC_A, 1, true}, {true, ONE, ONE, 1, true},
    {true, SRC_A, INV_SRC_A, 0, true}, {true, ONE, ONE, 0, false},       {true, INV_SRC_C, ONE, 0, true},
    {true, ONE, ZERO, 0, false},
};

// Half away from zero.
s32 roundPixel(f32 v) { return s32(v < 0.0f ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

// Without a main system this answers 1, which setScissor treats as unrotated.
u32 deviceOrientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}

}  // namespace

// Rows are depth states and columns are mask modes: depth state 4 with MASK_INSIDE (2) gives 11.
// Out-of-range input gives preset 0.
u32 Draw::getDepthStencilPreset(u32 depthState, u32 maskMode) {
  static const u8 kPresets[5][5] = {
      {0, 0, 0, 0, 0}, {0, 4, 8, 12, 16}, {2, 5, 9, 13, 17}, {3, 6, 10, 14, 18}, {1, 7, 11, 15, 19}};
  return depthState < 5 && maskMode < 5 ? kPresets[depthState][maskMode] : 0;
}

const char* Draw::getTechniqueName(u32 kind, bool is3D, bool colourScaled) {
  return kTechniques[techniqueSlot(kind, is3D, colourScaled)];
}

Draw::Draw(cDraw* draw, bool is3D) : mpDraw(draw) {
  // Colour depth 0, pass 4, no technique chosen, depth state 1 and mask mode MASK_NONE.
  // TECHNIQUE_NONE makes the first setTechnique call take effect.
  mState = 0 | (4u << 8) | (TECHNIQUE_NONE << 12) | (1u << 16);
  mMask = 0;
  mObjectDepth = -1.0f;
  // Without a draw context only the bookkeeping works: the setters return early, while the colour
  // and mask stacks still count their levels.
  if (!draw) {
    mFlags = is3D ? u32(FLAG_3D) : 0u;
    return;
  }
  draw->setCullMode(0);
  draw->setAlphaTest(true, 1);
  mOffset[0] = mOffset[1] = 0.0f;
  mScale[0] = mScale[1] = 1.0f;
  mFlags &= ~FLAG_SCISSOR;
  draw->setCullMode(0);
  mScissor = KxRect(0, 0, 0, 0);
  draw->setPrimitiveType(4);
  draw->setInputLayout(KX_GUI_OBJECT(2, "IAGUI"));
  if (is3D) {
    if (getPass() != 3) {
      mLayer = 5;
      draw->setLayer(5);
      if (mpRenderTarget) draw->setFrameBuffer(mpRenderTarget);
      setBits(8, 3);
    }
    setBits(16, 4);
  } else {
    if (getPass() != 2) {
      mLayer = 10;
      draw->setLayer(10);
      if (mpRenderTarget) draw->setFrameBuffer(mpRenderTarget);
      setBits(8, 2);
    }
    setBits(16, 1);
  }
  // Reads the depth state set just above: 4 in 3D gives preset 1, and 1 in 2D gives preset 0.
  draw->setDepthStencilMode(getDepthStencilPreset(getDepthState(), MASK_NONE), 0);
  mFlags = is3D ? u32(FLAG_3D) : 0u;
  // A copy taken once; setMatrix derives screen depth from it, so a later change of the context's
  // projection is not seen here.
  mProjection = draw->getProjMatrix();
  setStaticColor(KxColor(255, 255, 255, 255), false);
  // Set last because the assignment to mFlags above drops every other flag. With no colour pushed,
  // nothing scales alpha to zero.
  mFlags |= FLAG_COLOR_VISIBLE;
}

// ------------------------------------------------------------------ techniques and blending

void Draw::setTechnique(u32 kind) {
  // The colour depth is not compared here, so pushColor and popColor reset the kind to
  // TECHNIQUE_NONE whenever the choice between plain and colour-scaled forms changes.
  if (kind == getTechniqueKind() || !mpDraw) return;
  const u32 slot = techniqueSlot(kind, mFlags & FLAG_3D, getColorDepth() > 0);
  const u32 set = techniqueSet();
  const s32 index = set ? kLookUps[slot](set) : -1;
  if (index >= 0) mpDraw->setTechnique(set, u32(index));
  setBits(12, kind);
}

// Must be called again after beginMask or applyMask, since those change the mask mode but leave
// the blend state as it was.
void Draw::setBlendState(u32 index) {
  if (!mpDraw) return;
  const u32 mode = getMaskMode();
  mpDraw->setAlphaTest(true, 1);
  if ((mode == MASK_WRITE || mode == MASK_WRITE_INSIDE) && !(mFlags & FLAG_3D)) {
    // The mask's shape changes the stencil only.
    mpDraw->setBlendMode(5, KxColor(0, 0, 0, 0));
    return;
  }
  // An index past the table uses entry 0, which turns blending off.
  const Blend& b = kBlends[index < 22 ? index : 0];
  if (!b.on) {
    mpDraw->disableBlend();
    return;
  }
  mpDraw->enableBlend();
  mpDraw->setBlendFunc(b.src, b.dst, b.equation, KxColor(255, 255, 255, 255));
  mpDraw->setColorWriteMask(true, true, true, b.alpha);
}

void Draw::setSamplerState(u32 state) {
  const sShader* shader = sShader::get();
  if (!mpDraw || !shader) return;
  u32 sampler;
  switch (state) {
    case 1: sampler = KX_GUI_OBJECT(10, "SSClampLinear"); break;
    case 2: sampler = KX_GUI_OBJECT(11, "SSWrapPoint"); break;
    case 3: sampler = KX_GUI_OBJECT(12, "SSClampPoint"); break;
    default: sampler = KX_GUI_OBJECT(13, "SSWrapLinear"); break;
  }
  // The sampler is bound only if both its own name and the "SSGUI" slot resolve; otherwise the
  // earlier binding stays.
  const sShader::Entry* e = sampler ? shader->getObject(sampler) : nullptr;
  const u32 slot = KX_GUI_OBJECT(14, "SSGUI");
  if (slot && e) mpDraw->setSamplerState(slot, e->value);
}

// ------------------------------------------------------------------ constants

void Draw::setMatrix(const KxMatrix& m) {
  if (!mpDraw) return;
  // Row 3 holds the translation, so this is the object's depth plus the GUI's offset. The
  // projection below is redone only when that sum changes.
  const f32 z = m.m[3][2] + mDepthOffset;
  if (z != mObjectDepth) {
    mObjectDepth = z;
    // At or before the near plane there is no usable projected depth, so 0 is used.
    if (z <= mpDraw->getCameraNearClip()) {
      mScreenDepth = 0.0f;
    } else {
      const f32* p = &mProjection.m[0][0];
      // Projects the view-space point (0, 0, -z, 1). With p[10], p[11] and p[14] all -1 and z = 2,
      // w is 2 and the depth is (-1 + 2) / 2 = 0.5. A w within 2^-23 of zero is treated as depth 0
      // rather than divided by.
      const f32 w = p[11] * -z;
      constexpr f32 tiny = 1.0f / 8388608.0f;
      if (w > -tiny && w < tiny) {
        mScreenDepth = 0.0f;
      } else {
        const f32 d = (p[14] - z * p[10]) / w;
        mScreenDepth = !(d >= 0.0f) ? 0.0f : d > 1.0f ? 1.0f : d;  // NaN counts as 0
      }
    }
  }
  const f32 info[4] = {0.0f, 0.0f, mScreenDepth, 0.0f};
  sScene::writeConstants(mpDraw, KX_GUI_OBJECT(3, "CBGUIMatrix"),
                         {{KX_GUI_MEMBER(4, "fGUIMatrix"), &m.m[0][0], 4}, {KX_GUI_MEMBER(5, "fGUIScreenInfo"), info, 1}});
}

void Draw::setStaticColor(const KxColor& c, bool use) {
  if (!mpDraw) return;
  const f32 colour[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
  const f32 flag[4] = {use ? 1.0f : 0.0f, 0, 0, 0};
  sScene::writeConstants(mpDraw, KX_GUI_OBJECT(6, "CBGUIStaticColor"),
                         {{KX_GUI_MEMBER(7, "fGUIStaticColor"), colour, 1},
                          {KX_GUI_MEMBER(8, "bGUIUseStaticColor"), flag, 1}});
}

void Draw::setTexture(nDraw::Texture* texture, u32 channel) {
  if (!mpDraw || (texture == mpFontTexture && channel == mFontChannel)) return;
  // A missing texture or a zero size gives 0 instead of a division by zero.
  const f32 inverse[4] = {texture && texture->getWidth() ? 1.0f / f32(texture->getWidth()) : 0.0f,
                          texture && texture->getHeight() ? 1.0f / f32(texture->getHeight()) : 0.0f, 0, 0};
  const u32 buffer = KX_GUI_OBJECT(15, "CBGUICoord");
  const u32 inverseMember = KX_GUI_MEMBER(16, "fGUIInvTextureSize");
  // Channels 0 to 3 become a one-hot mask, so channel 2 gives (0, 0, 1, 0). Higher values,
  // CHANNEL_NONE among them, write the inverse size alone.
  if (channel < 4) {
    f32 mask[4] = {0, 0, 0, 0};
    mask[channel] = 1.0f;
    sScene::writeConstants(mpDraw, buffer, {{KX_GUI_MEMBER(17, "fGUITextureChannel"), mask, 1}, {inverseMember, inverse, 1}});
  } else {
    sScene::writeConstants(mpDraw, buffer, {{inverseMember, inverse, 1}}, true);
  }
  mpDraw->setTexture(KX_GUI_OBJECT(18, "tGUIBaseMap"), texture);
  mpFontTexture = texture;
  mFontChannel = channel;
  // This setter and setTextureEntry bind the same slot, so each clears the other's cached pointer;
  // a stale one would make a later call skip a bind it needs.
  mpTextureEntry = nullptr;
}

void Draw::setTextureEntry(const TextureInfo* entry) {
  if (!mpDraw || entry == mpTextureEntry) return;
  const f32 inverse[4] = {entry ? entry->mInvWidth : 0.0f, entry ? entry->mInvHeight : 0.0f, 0, 0};
  sScene::writeConstants(mpDraw, KX_GUI_OBJECT(15, "CBGUICoord"), {{KX_GUI_MEMBER(16, "fGUIInvTextureSize"), inverse, 1}},
                         true);
  nDraw::Texture* texture = nullptr;
  // The texture resource takes precedence over the entry's own texture.
  if (entry) texture = entry->mpTexture ? entry->mpTexture->getTexture() : entry->mpDrawTexture;
  mpDraw->setTexture(KX_GUI_OBJECT(18, "tGUIBaseMap"), texture);
  mpTextureEntry = entry;
  mpFontTexture = nullptr;
}

// ------------------------------------------------------------------ colour stack

void Draw::writeColor(u32 level) {
  // An accumulated alpha scale of 0 or less clears the visible flag, which getFlags exposes.
  mFlags = mColorScale[level][3] > 0.0f ? mFlags | FLAG_COLOR_VISIBLE : mFlags & ~FLAG_COLOR_VISIBLE;
  sScene::writeConstants(mpDraw, KX_GUI_OBJECT(9, "CBGUIColor"),
                         {{KX_GUI_MEMBER(19, "fGUIColorScale"), mColorScale[level], 1},
                          {KX_GUI_MEMBER(20, "fGUIAmbientColor"), mAmbientColor[level], 1}});
}

void Draw::pushColor(const f32 scale[4], const f32 ambient[4]) {
  const u32 d = getColorDepth();
  if (d >= STACK_DEPTH) {
    ++mIgnoredColorPushes;
    return;
  }
  // The outermost level has no parent and is stored as given.
  if (d == 0) {
    for (u32 i = 0; i < 4; ++i) {
      mColorScale[0][i] = scale[i];
      mAmbientColor[0][i] = ambient[i];
    }
    setBits(12, TECHNIQUE_NONE);  // the "CS" variants from now on
  } else {
    for (u32 i = 0; i < 4; ++i) {
      // Composes the new adjustment inside its parent's. With parent scale 0.5 and ambient 0.1,
      // pushing scale 0.5 and ambient 0.2 stores scale 0.25 and ambient 0.2 * 0.5 + 0.1 = 0.2.
      // Pops can then return to the stored parent without dividing.
      mColorScale[d][i] = mColorScale[d - 1][i] * scale[i];
      mAmbientColor[d][i] = ambient[i] * mColorScale[d - 1][i] + mAmbientColor[d - 1][i];
    }
  }
  if (mpDraw) writeColor(d);
  else mFlags = mColorScale[d][3] > 0.0f ? mFlags | FLAG_COLOR_VISIBLE : mFlags & ~FLAG_COLOR_VISIBLE;
  mState = (mState & ~0xffu) | (d + 1);
}

void Draw::popColor() {
  if (mIgnoredColorPushes) {
    --mIgnoredColorPushes;
    return;
  }
  const u32 d = getColorDepth();
  if (d == 0) return;
  mState = (mState & ~0xffu) | (d - 1);
  // Back at depth 0 the next setTechnique picks a plain form, so no colour constants are written.
  if (d - 1 == 0) {
    setBits(12, TECHNIQUE_NONE);
    mFlags |= FLAG_COLOR_VISIBLE;
    return;
  }
  // Depth is now d - 1, and the innermost level sits one below that, at index d - 2.
  if (mpDraw) writeColor(d - 2);
  else mFlags = mColorScale[d - 2][3] > 0.0f ? mFlags | FLAG_COLOR_VISIBLE : mFlags & ~FLAG_COLOR_VISIBLE;
}

// ------------------------------------------------------------------ scissor

bool Draw::beginScissorMask(const KxRect& rect, KxRect* saved) {
  const bool wasOn = isScissorEnable();
  setScissorEnable(true);
  if (mpDraw) mpDraw->setCullMode(6);
  *saved = mScissor;
  // The intersection is taken in GUI units, the units mScissor keeps, before any scaling or
  // rotation.
  KxRect r = rect;
  if (wasOn) {
    r.left = r.left > saved->left ? r.left : saved->left;
    r.top = r.top > saved->top ? r.top : saved->top;
    r.right = r.right < saved->right ? r.right : saved->right;
    r.bottom = r.bottom < saved->bottom ? r.bottom : saved->bottom;
    // Disjoint spans collapse to zero width: 0 to 100 against 150 to 200 yields left 150 and right
    // 100, stored as 0 and 0. A deeper mask cut against that stays empty too.
    if (r.left > r.right) r.left = r.right = 0;
    if (r.top > r.bottom) r.top = r.bottom = 0;
  }
  setScissor(r);
  return wasOn;
}

// Takes the answer and rectangle of the matching beginScissorMask; nested masks must end innermost
// first.
void Draw::endScissorMask(bool wasOn, const KxRect& saved) {
  setScissorEnable(wasOn);
  if (mpDraw) mpDraw->setCullMode(wasOn ? 6 : 0);
  setScissor(saved);
}

void Draw::setScissor(const KxRect& r) {
  mScissor = r;
  if (!mpDraw) return;
  // GUI units become viewport pixels by scale, then offset, then rounding.
  const s32 l = roundPixel(f32(r.left) * mScale[0] + mOffset[0]);
  const s32 t = roundPixel(f32(r.top) * mScale[1] + mOffset[1]);
  const s32 rr = roundPixel(f32(r.right) * mScale[0] + mOffset[0]);
  const s32 b = roundPixel(f32(r.bottom) * mScale[1] + mOffset[1]);
  const KxRect v = mpDraw->getViewport();
  const s32 w = v.right - v.left, h = v.bottom - v.top;
  s32 out[4];
  // Rotates the rectangle to match the device. Case 2 maps (x, y) to (w - y, x), so with w = 100
  // the edges 10, 20, 30, 40 become 60, 10, 80, 30. Edges trade places so that left stays below
  // right.
  switch (deviceOrientation()) {
    case 2: out[0] = w - b, out[1] = l, out[2] = w - t, out[3] = rr; break;
    case 3: out[0] = w - rr, out[1] = h - b, out[2] = w - l, out[3] = h - t; break;
    case 4: out[0] = t, out[1] = h - rr, out[2] = b, out[3] = h - l; break;
    default: out[0] = l, out[1] = t, out[2] = rr, out[3] = b; break;
  }
  // The low edges are clamped while still relative to the viewport, the high ones after its origin
  // is added. A rectangle wholly outside ends up with crossed edges and is reduced to an empty
  // one.
  out[0] = (out[0] < 0 ? 0 : out[0]) + v.left;
  out[1] = (out[1] < 0 ? 0 : out[1]) + v.top;
  out[2] += v.left;
  out[3] += v.top;
  if (out[2] > v.right) out[2] = v.right;
  if (out[3] > v.bottom) out[3] = v.bottom;
  if (out[2] < out[0]) out[0] = out[2] = 0;
  if (out[3] < out[1]) out[1] = out[3] = 0;
  mpDraw->setScissor(KxRect(out[0], out[1], out[2], out[3]));
}

// ------------------------------------------------------------------ stencil masks

void Draw::applyDepthStencil(u32 reference) {
  if (mpDraw) mpDraw->setDepthStencilMode(getDepthStencilPreset(getDepthState(), getMaskMode()), reference & 0xff);
}

// Draws one quad over the viewport at stencil reference 0. The state push and the two saved
// constant slots put the caller's setup back afterwards, also when the quad or technique is
// unavailable and nothing is drawn.
void Draw::resetStencil() {
  const sShader* shader = sShader::get();
  sGUI* gui = sGUI::get();
  if (!mpDraw || !shader) return;
  const u32 matrixBuffer = KX_GUI_OBJECT(3, "CBGUIMatrix");
  const u32 viewportBuffer = KX_GUI_OBJECT(21, "CBGUIViewport");
  mpDraw->pushState(0);
  const cDraw::Slot matrixSlot = mpDraw->getSlot(matrixBuffer);
  const cDraw::Slot viewportSlot = mpDraw->getSlot(viewportBuffer);
  // The quad is the unit square in the GUI system's vertex arena; the mapping
  // (2, -2, -1, 1) spreads it over the viewport as the pixel mapping
  // (2 / W, -2 / H, -1, 1) spreads a quad of the viewport's size.
  KxMatrix mapping = KxMatrix::IDENTITY;
  mapping.m[0][0] = 2.0f;
  mapping.m[1][0] = -2.0f;
  mapping.m[2][0] = -1.0f;
  mapping.m[3][0] = 1.0f;
  const f32 stereo[4] = {0, 0, 0, 0};
  sScene::writeConstants(mpDraw, viewportBuffer,
                         {{KX_GUI_MEMBER(22, "fGUIViewProjL"), &mapping.m[0][0], 4},
                          {KX_GUI_MEMBER(23, "bGUIDrawStereo"), stereo, 1}});
  setMatrix(KxMatrix::IDENTITY);
  const u32 set = techniqueSet();
  const s32 index = set ? kLookUps[(mFlags & FLAG_3D) ? kDevelop3D : kDevelop2D](set) : -1;
  // Goes straight to the context, so the recorded technique kind does not change.
  if (index >= 0) mpDraw->setTechnique(set, u32(index));
  mpDraw->setAlphaTest(false, 0);
  mpDraw->setDepthStencilMode(4, 0);
  mpDraw->setBlendMode(5, KxColor(0, 0, 0, 0));
  mpDraw->setPrimitiveType(4);
  mpDraw->setInputLayout(KX_GUI_OBJECT(2, "IAGUI"));
  const sGUI::BufferBlock* quad = gui ? gui->getUnitQuad() : nullptr;
  if (index >= 0 && quad && quad->isAllocated() && gui->getVertexBuffer()) {
    mpDraw->setVertexBuffer(gui->getVertexBuffer(), quad->mOffset);
    if (mpDraw->beginDraw()) mpDraw->draw(4, 0);
    mpDraw->endDraw();
  }
  mpDraw->setConstantBuffer(matrixBuffer, matrixSlot);
  mpDraw->setConstantBuffer(viewportBuffer, viewportSlot);
  mpDraw->popState(0);
}

// Starts writing a mask's shape. Types 1 and 4 later keep what lies inside it, types 2 and 5 what
// lies outside. Nested types 1 and 2 open a new stencil level; nested 4 and 5 draw into the
// current one, and outermost they act as 1 and 2.
void Draw::beginMask(u32 type) {
  const u32 n = getMaskDepth();
  if (n >= STACK_DEPTH) {
    ++mIgnoredMaskPushes;
    return;
  }
  u32 r = getMaskReference();
  const u32 c = getMaskCounter();
  if (n == 0) {
    if (type == 4) type = 1;
    if (type == 5) type = 2;
    // Each outermost mask starts above the values used before it, which saves a clear. If one mask
    // and one nested in it used 1 and 2, the counter is 2 and the next outermost mask writes 3.
    // The stencil is cleared only when the 8-bit counter reads 0.
    setBase(c);
    if (c == 0) resetStencil();
    r = 1;
    setReference(r);
    setCounter(c + 1);
    setMaskMode(MASK_WRITE);
    applyDepthStencil(getMaskBase() + 1);
  } else if (type == 1 || type == 2) {
    setMaskMode(r == 0 ? MASK_WRITE : MASK_WRITE_INSIDE);
    // The reference passed is the enclosing level's, before it is raised: inside a first mask 1 is
    // passed and 2 is then stored for the content.
    applyDepthStencil(r + getMaskBase());
    ++r;
    setReference(r);
    setCounter(c + 1);
  } else if (type == 4 || type == 5) {
    setMaskMode(MASK_WRITE);
    applyDepthStencil(r + getMaskBase());
  }
  // Type in the low byte and reference in the high byte, so type 1 at reference 2 is 0x0201.
  // endMask needs both to return to this level.
  mMaskStack[n] = u16((type & 0xff) | ((r & 0xff) << 8));
  setMaskDepth(n + 1);
}

// Called once the shape is drawn, to switch from writing the stencil to testing it. While an
// ignored push is open, the enclosing mask's test is left alone.
void Draw::applyMask() {
  const u32 n = getMaskDepth();
  if (n == 0 || mIgnoredMaskPushes) return;
  switch (mMaskStack[n - 1] & 0xff) {
    case 1:
    case 4: setMaskMode(MASK_INSIDE); break;
    case 2:
    case 5: setMaskMode(MASK_OUTSIDE); break;
    default: break;
  }
  applyDepthStencil(getStencilReference());
}

void Draw::endMask() {
  if (mIgnoredMaskPushes) {
    --mIgnoredMaskPushes;
    return;
  }
  const u32 n = getMaskDepth();
  if (n == 0) return;
  // The depth drops before applyMask runs, because applyMask reads the type from the new top of
  // the stack.
  setMaskDepth(n - 1);
  if (n - 1 > 0) {
    setReference(mMaskStack[n - 2] >> 8);
    applyMask();
  } else {
    // The counter is left standing, so the next outermost mask takes a fresh base instead of
    // meeting this one's stencil values.
    setMaskMode(MASK_NONE);
    setReference(0);
    applyDepthStencil(getMaskBase());
  }
}

}  // namespace nGUI
