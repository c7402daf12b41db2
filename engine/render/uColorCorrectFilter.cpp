/*
 * Turns the list of correctors into a single colour matrix and redraws the frame through it. move
 * multiplies the matrices of the active correctors in array order, and draw uses the result of the
 * last move, so a changed factor shows only after the next one. draw first copies the scene into
 * the work buffer, then sends the matrix through setShaderParam and draws the copy over the frame
 * buffer of layer 9. It leaves the work alone when the renderer has a scene combine filter.
 */
#include "engine/render/uColorCorrectFilter.h"

#include <bit>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uColorCorrectFilter, uFilter, 0);
KX_DEFINE_DTI_NAMED(uColorCorrectFilter::Corrector, "uColorCorrectFilter::Corrector", KxObject, 0);

namespace {
struct ColorCorrectSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<ColorCorrectSites, Site>::get(name);
}

constexpr KxMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The weights add up to 1, so a grey keeps its level. They equal the first column of kToLuma and
// must change together with it.
constexpr f32 kLuma[3] = {0.29891f, 0.58661f, 0.11448f};
// RGB to Y, Cb, Cr (columns) and back; Cb and Cr are centred on 0.
constexpr KxMatrix kToLuma{0.29891f, -0.16874f, 0.5f,      0,  //
                           0.58661f, -0.33126f, -0.41869f, 0,  //
                           0.11448f, 0.5f,      -0.08131f, 0,  //
                           0,        0,         0,         1};
// Undoes kToLuma up to rounding. White (1, 1, 1) becomes Y 1 with Cb and Cr 0, and comes back as
// (1, 1, 1).
constexpr KxMatrix kFromLuma{1,      1,         1,      0,  //
                             0,      -0.34414f, 1.772f, 0,  //
                             1.402f, -0.71414f, 0,      0,  //
                             0,      0,         0,      1};

// Y' = a * Y + b; the chroma passes unchanged.
KxMatrix lumaKind(f32 a, f32 b) {
  KxMatrix m = kIdentity;
  m.m[0][0] = a;
  m.m[3][0] = b;
  // Colours stand on the left, so the product reads in the order of the work: to luma, change Y,
  // back to RGB.
  return kToLuma * m * kFromLuma;
}

// The scale and offset that brighten towards white above 0.5 and darken
// towards black below.
void brightness(f32 f, f32* scale, f32* offset) {
  // 0.5 changes nothing. 0.75 gives scale 0.5 and offset 0.5, so black rises to 0.5 and white
  // stays; 0.25 gives scale 0.5 and offset 0, so white falls to 0.5.
  if (f > 0.5f) {
    *scale = 1.0f - 2.0f * (f - 0.5f);
    *offset = 2.0f * (f - 0.5f);
  } else {
    *scale = 2.0f * f;
    *offset = 0.0f;
  }
}

// Maps [lo, hi] to [0, 1]; meeting points keep the channel as it is rather
// than dividing by zero.
bool inputLevels(f32 lo, f32 hi, f32* scale, f32* offset) {
  const f32 span = hi - lo;
  // The second test catches a span so small that its reciprocal overflows. On false the outputs
  // are not written, so callers must not read them. For 0.2 to 0.7 the span is 0.5, the scale 2
  // and the offset -0.4. With lo above hi the scale is negative and the ramp runs backwards.
  if (span == 0.0f || !std::isfinite(1.0f / span)) return false;
  *scale = 1.0f / span;
  *offset = -lo / span;
  return true;
}

f32 at(const KxVector3& v, u32 c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
}  // namespace

void uColorCorrectFilter::Corrector::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_U32>("mType", this, &mType);
  list->addField<KX_PROP_VECTOR3>("mFactor", this, &mFactor);
  list->addField<KX_PROP_VECTOR3>("mFactor2", this, &mFactor2);
  list->addField<KX_PROP_VECTOR3>("mFactor3", this, &mFactor3);
}

KxMatrix uColorCorrectFilter::Corrector::getMatrix() const {
  // Starting from the identity lets each kind write only the cells it changes, and leaves unknown
  // kinds without effect.
  KxMatrix m = kIdentity;
  if (!mEnable) return m;
  const KxVector3& f = mFactor;
  const KxVector3& g = mFactor2;
  const KxVector3& h = mFactor3;
  switch (mType) {
    case 1: {  // hue rotation about the grey axis
      // Half the rotation angle: f.x from 0 to 1 covers one full turn from -180 to 180 degrees,
      // with no change at 0.5. Each row p, q, s adds up to 1, so greys stay put. At f.x = 0, d is
      // -0.577 and e is 0, giving p = -1/3 and q = s = 2/3.
      const f32 theta = (2.0f * 3.14159265f * f.x - 3.14159265f) * 0.5f;
      const f32 d = std::sin(theta) * 0.57735026f, e = std::cos(theta);
      const f32 p = 1.0f - 4.0f * d * d, q = 2.0f * (d * d + e * d), s = 2.0f * (d * d - e * d);
      const f32 rows[3][3] = {{p, q, s}, {s, p, q}, {q, s, p}};
      for (u32 i = 0; i < 3; ++i)
        for (u32 k = 0; k < 3; ++k) m.m[i][k] = rows[i][k];
      break;
    }
    case 2:  // contrast per channel: (in - 0.5) * 2f + 0.5
      // The default factor 0.5 is neutral. A factor of 1 gives scale 2 and offset -0.5, so 0.5
      // stays in place and 0.75 becomes 1.
      for (u32 c = 0; c < 3; ++c) {
        m.m[c][c] = 2.0f * at(f, c);
        m.m[3][c] = 0.5f - at(f, c);
      }
      break;
    // The same contrast on Y alone, so the colour differences survive.
    case 3: {
      KxMatrix b = kIdentity;
      b.m[0][0] = 2.0f * f.x;
      b.m[3][0] = 0.5f - f.x;
      m = kToLuma * b * kFromLuma;
      break;
    }
    case 4:  // saturation towards the plain mean
      // 0.5 is neutral, 0 leaves only the mean, and 1 overshoots with about 1.67 on the diagonal
      // and -0.33 elsewhere. This loop writes the diagonal as well, so the addition has to come
      // after it.
      for (u32 i = 0; i < 3; ++i)
        for (u32 k = 0; k < 3; ++k) m.m[i][k] = (1.0f - 2.0f * at(f, i)) * 0.33333f;
      for (u32 c = 0; c < 3; ++c) m.m[c][c] += 2.0f * at(f, c);
      break;
    case 5:
    case 15:  // saturation towards luma; sepia adds its tint after
      for (u32 i = 0; i < 3; ++i)
        for (u32 k = 0; k < 3; ++k) m.m[i][k] = (1.0f - 2.0f * f.x) * kLuma[i];
      for (u32 c = 0; c < 3; ++c) m.m[c][c] += 2.0f * f.x;
      // The tint has the same weight as the grey, 1 - 2 * f.x: full at 0, gone at 0.5, reversed
      // above.
      if (mType == 15) {
        m.m[3][0] += (1.0f - 2.0f * f.x) * 0.15686275f;
        m.m[3][2] += (1.0f - 2.0f * f.x) * -0.078431375f;
      }
      break;
    case 6:
      for (u32 c = 0; c < 3; ++c) brightness(at(f, c), &m.m[c][c], &m.m[3][c]);
      break;
    case 7: {
      f32 a, b;
      brightness(f.x, &a, &b);
      m = lumaKind(a, b);
      break;
    }
    // A plain gain, so here 1 is neutral and the default factor 0.5 halves the channel.
    case 8:
      for (u32 c = 0; c < 3; ++c) m.m[c][c] = at(f, c);
      break;
    case 9: m = lumaKind(f.x, 0.0f); break;
    case 10:
      for (u32 c = 0; c < 3; ++c) {
        f32 a, b;
        // A channel whose levels cannot be mapped keeps its identity cells while the others are
        // still changed.
        if (inputLevels(at(f, c), at(g, c), &a, &b)) {
          m.m[c][c] = a;
          m.m[3][c] = b;
        }
      }
      break;
    case 11: {
      f32 a, b;
      if (inputLevels(f.x, g.x, &a, &b)) m = lumaKind(a, b);
      break;
    }
    // Output levels: black goes to mFactor and white to mFactor2. With 0.1 and 0.9 the scale is
    // 0.8 and the offset 0.1.
    case 12:
      for (u32 c = 0; c < 3; ++c) {
        m.m[c][c] = at(g, c) - at(f, c);
        m.m[3][c] = at(f, c);
      }
      break;
    case 13: m = lumaKind(g.x - f.x, f.x); break;
    case 14: {  // tinted monochrome
      const f32 t[3] = {h.x * 0.94117647f, h.y * 0.78431374f, h.z * 0.5686275f};
      // Each input is weighed by luma, then tinted per output channel. With f.x = 0 and mFactor3
      // at 1, white becomes about (0.94, 0.78, 0.57).
      for (u32 i = 0; i < 3; ++i)
        for (u32 k = 0; k < 3; ++k) m.m[i][k] = (1.0f - 2.0f * f.x) * kLuma[i] * t[k];
      for (u32 c = 0; c < 3; ++c) m.m[c][c] += 2.0f * f.x;
      break;
    }
    case 16:
      for (u32 c = 0; c < 3; ++c) {
        m.m[c][c] = -1.0f;
        m.m[3][c] = 1.0f;
      }
      break;
    // Turns the brightness over but keeps the colour differences, unlike kind 16, which inverts
    // each channel.
    case 17: m = lumaKind(-1.0f, 1.0f); break;
    case 18: {  // grey by weights; a sum of 0 or less leaves them undivided
      const f32 n = f.x + f.y + f.z;
      const f32 scale = n > 0.0f ? 1.0f / n : 1.0f;
      // All three outputs get the same weights, which is what makes the result grey: factors (1,
      // 1, 2) become 0.25, 0.25 and 0.5.
      for (u32 k = 0; k < 3; ++k) {
        m.m[0][k] = f.x * scale;
        m.m[1][k] = f.y * scale;
        m.m[2][k] = f.z * scale;
      }
      break;
    }
    case 19:
    case 20:
    case 21: {
      // Kinds 19, 20 and 21 replace the red, green or blue output by a mix of all inputs; the
      // other two outputs keep their identity columns.
      const u32 c = mType - 19;
      m.m[0][c] = f.x;
      m.m[1][c] = f.y;
      m.m[2][c] = f.z;
      break;
    }
    case 22:
    case 23: {
      const f32 sign = mType == 22 ? 1.0f : -1.0f;
      m.m[3][0] = sign * f.x;
      m.m[3][1] = sign * f.y;
      m.m[3][2] = sign * f.z;
      break;
    }
    default: break;  // 0 and unknown kinds
  }
  return m;
}

uColorCorrectFilter::uColorCorrectFilter() {
  setPriority(26000);
  setCombineType(COMBINE_COLOR_CORRECT);
}

void uColorCorrectFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addArray<KX_PROP_CLASS>("mCorrector", this, &mCorrector[0], CORRECTOR_MAX);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addAccessor<KX_PROP_F32>("mStartZ", this, &uColorCorrectFilter::getAttenuationStartZ,
                                 &uColorCorrectFilter::setAttenuationStartZ);
  list->addAccessor<KX_PROP_F32>("mEndZ", this, &uColorCorrectFilter::getAttenuationEndZ,
                                 &uColorCorrectFilter::setAttenuationEndZ);
  list->addField<KX_PROP_U32>("mAttenuationEnable", this, &mAttenuationEnable);
}

void uColorCorrectFilter::setAttenuationStartZ(f32 z) {
  mStartZ = z;
  // Tests the bits, not the values: the flag is 0 only when both distances are exactly +0. A
  // distance of -0.0 has its sign bit set and turns the flag on.
  mAttenuationEnable = (std::bit_cast<u32>(mStartZ) | std::bit_cast<u32>(mEndZ)) != 0 ? 1 : 0;
}

void uColorCorrectFilter::setAttenuationEndZ(f32 z) {
  mEndZ = z;
  mAttenuationEnable = (std::bit_cast<u32>(mStartZ) | std::bit_cast<u32>(mEndZ)) != 0 ? 1 : 0;
}

void uColorCorrectFilter::disableAllCorrectors() {
  for (Corrector& c : mCorrector) {
    c.mEnable = false;
    c.mType = 0;
  }
}

void uColorCorrectFilter::move() {
  KxMatrix m = kIdentity;
  // The order of the array matters, since these products do not commute: corrector 0 acts on the
  // colour first.
  for (const Corrector& c : mCorrector)
    if (c.mEnable && c.mType != 0) m = m * c.getMatrix();
  mColorMatrix = m;
}

// The comparison is exact. A luma kind with neutral factors, such as kind 7 at 0.5, still counts
// as a change because its round trip through the rounded constants misses the identity slightly.
bool uColorCorrectFilter::isNeutral() const {
  // The shader reads columns 0-2: three weights and the offset each.
  for (u32 c = 0; c < 3; ++c)
    for (u32 i = 0; i < 4; ++i)
      if (mColorMatrix.m[i][c] != (i == c ? 1.0f : 0.0f)) return false;
  return true;
}

void uColorCorrectFilter::setShaderParam(cDraw* draw) {
  const sShader* shader = sShader::get();
  const u32 cb = handle<0>("CBColorCorrectFilter");
  if (!draw || !shader || !cb) return;
  auto* b = static_cast<f32*>(draw->mapConstantBuffer(cb, true));
  if (b) {
    // Row c is column c of the matrix: the shader dots (r, g, b, 1) with it.
    f32 rows[3][4];
    for (u32 c = 0; c < 3; ++c)
      for (u32 i = 0; i < 4; ++i) rows[c][i] = mColorMatrix.m[i][c];
    // Three rows of four floats are sent; column 3 of the matrix never reaches the shader.
    cDraw::writeMember(b, shader->getConstantBufferSize(cb),
                       SHADER_HANDLE_HOLDER<ColorCorrectSites, 1>::getMember("fColorCorrectMatrix"), rows[0], 3);
  }
  draw->unmapConstantBuffer(cb);
}

void uColorCorrectFilter::draw(cDraw* draw) {
  const sRender* render = sRender::get();
  if (!draw || (render && render->getSceneCombineFilter()) || !draw->getScene()) return;
  draw->pushState(0);  // first: the layer and priority must not reach later units
  draw->setLayer(9);
  draw->setPriority(getPriority());
  // The frame about to be redrawn is also the source, so the quad reads a copy, which has to be
  // made before the target is bound.
  copySceneBuffer(draw, false);
  nDraw::FrameBuffer* work = render ? render->getWorkBuffer() : nullptr;
  if (nDraw::FrameBuffer* target = draw->getScene()->getFrameBuffer(9); target && work && work->getColorTexture()) {
    draw->setFrameBuffer(target);
    setShaderParam(draw);
    const sShader* shader = sShader::get();
    if (const u32 slot = handle<2>("SSFilter"); slot && shader) {
      const sShader::Entry* point = shader->getObject(handle<3>("SSPoint"));
      draw->setSamplerStateFlags(slot, point ? point->value : nullptr, 0);
    }
    draw->setBlendMode(0, KxColor(255, 255, 255, 255));
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    draw->setAlphaTest(false, 0);
    const u32 set = handle<4>("TColorCorrectFilter");
    const s32 pass = set ? SHADER_HANDLE_HOLDER<ColorCorrectSites, 5>::get(set, "Default") : -1;
    // Without the technique nothing is drawn and the frame stays uncorrected; the state is popped
    // either way.
    if (set && pass >= 0) {
      draw->setTechnique(set, u32(pass));
      drawScreen(draw, work->getColorTexture());
    }
  }
  draw->popState(0);
}
