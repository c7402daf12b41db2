// Screen filters: the camera's copy of the scene, the techniques the render
// scene picks for its combined post-filter pass, and the combined pass. Each
// filter's part is a function of the colour so far and the texture
// coordinate; its single-filter technique applies it alone, the combined
// technique applies every part whose flag the render scene raised.
//
// Until a filter writes its buffer, the buffer's defaults leave the picture
// as it is. The shading of a filter follows the constants it hands over;
// where those do not fix it, the plain form is written: a mix by the
// filter's ratio or alpha, an addition for bloom.

// The filters' full-screen quad: position, the source coordinate and a
// second coordinate over the screen.
InputLayout IAFilter { float2 Position; float2 TexCoord; float2 TexCoord1; };

SamplerState SSFilter { Filter = MIN_MAG_MIP_POINT; AddressU = CLAMP; AddressV = CLAMP; };

// Which filters the combined pass applies.
cbuffer CBCombinedFilter {
  bool bFxaa;
  bool bColorCorrect;
  bool bImagePlane;
  bool bBlurFilter;
  bool bRadialBlur;
  bool bBloom;
  bool bBokeh;  // bokeh and depth of field composite themselves
  bool bDOF;
  bool bProjection;
  bool bHaze;
};

// The size of one texel of the scene. While it is 0 the anti-aliasing's taps
// coincide and it leaves the picture as it is.
cbuffer CBScreen {
  float2 fScreenInverseSize;
};

// Colour correction: output channel c is dot((r, g, b, 1), fColorCorrectMatrix[c]).
cbuffer CBColorCorrectFilter {
  float4 fColorCorrectMatrix[3] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0)};
};

// The image plane: tBlendMap tinted by fImagePlaneColor at the coordinate
// (dot((u, v, 0, 1), row 0), dot((u, v, 0, 1), row 1)), blended by its type:
// 1 alpha, 2 additive, 3 subtractive, 4 multiply, any other replaces.
cbuffer CBImagePlane {
  float4 fImagePlaneColor = float4(1, 1, 1, 0);
  float4 fImagePlaneUVTransform[2] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0)};
  int iImagePlaneBlendType = 1;
};
Texture2D tBlendMap;

// The colour filter: corners in clip space turned by the device orientation
// (x' = x * row 0 + y * row 1), each with its own colour.
cbuffer CBColorFilter {
  float4 fColorFilterDeviceRotateMatrix[2] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0)};
};
InputLayout IAColorFilter { float2 Position; color Color; };

// Blur: nine weighted taps, each clamped to the source's texel centres,
// into the work texture (stored top row first); the blurred picture is then
// mixed in by its ratio.
cbuffer CBBlurFilter {
  float fBlurMixingRatio;
  float2 fBlurUVMin;
  float2 fBlurUVMax;
  float4 fBlurUVOffsets[9];
  float4 fBlurWeights[9];
};
Texture2D tBlurFilterMap;
InputLayout IABlurFilter { float2 Position; float2 TexCoord; };

// Radial blur: the blurred picture (stored top row first), tinted by
// fRBFixColor's colour, mixed in by fRBFixColor's alpha times fRBBlendAlpha
// times its own alpha, which is 0 where the chain drew nothing. Each pass of
// the chain mixes a pixel's first tap towards its other three by
// fRBBlendColor.
cbuffer CBRadialBlur {
  float4 fRBBlendColor;
  float4 fRBFixColor;
  float fRBBlendAlpha;
};
Texture2D tRadialBlurMap;
Texture2D tRadialBlurAlphaMask;
// The chain's quad: position, four taps on the line to the centre, and the
// mask's coordinate.
InputLayout IARBFilter {
  float2 Position;
  float2 TexCoord;
  float2 TexCoord1;
  float2 TexCoord2;
  float2 TexCoord3;
  float2 TexCoord4;
};

// Bloom: the parts above fBloomThreshold, scaled by fBloomScale, are
// extracted, scaled down, blurred at four sizes and gathered (stored top row
// first); the gathered glow, tinted, is added.
cbuffer CBBloom {
  float4 fBloomColor;
  float fBloomThreshold;
  float fBloomScale;
};
Texture2D tBloomGatherMap;
// Sizes 1 to 3 of the gather, each clamped to its square of the atlas.
cbuffer CBBloomGather {
  float4 fBloomGatherUVRange[3];
};
// Position and four coordinates: four taps of the scale-down, or the four
// sizes of the gather.
InputLayout IABloomFilter {
  float2 Position;
  float2 TexCoord;
  float2 TexCoord1;
  float2 TexCoord2;
  float2 TexCoord3;
};

// The separable seven-tap Gaussian: weights (w3, w2, w1, w0), the seven
// offsets two to a row, and the clamp range of the clamping pass.
cbuffer CBGaussianBlur {
  float4 fGaussianBlurWeight;
  float4 fGaussianBlurOffset[4];
};
cbuffer CBFilter {
  float2 fFilterUVMin;
  float2 fFilterUVMax;
};

// Projection: the screen point (u, v down, z/w from the depth buffer's
// (z/w + 1) / 2, 1) through the four rows of fProjectionMatrix is the
// projector's homogeneous texture coordinate, through the two rows of
// fProjectionViewMatrix the fade (their quotient; none while fProjectionAttn
// is 0). Inside the projector's square the texture, tinted and faded, is
// mixed in by its alpha (mode 0), added (1), multiplied in (2) or taken away
// (3); with no mode raised nothing is projected.
cbuffer CBProjectionFilter {
  float4 fProjectionMatrix[4];
  float4 fProjectionViewMatrix[2] = {float4(0, 0, 0, 0), float4(0, 0, 0, 1)};
  float4 fProjectionAttn;
  int4 bProjectionMode = int4(1, 0, 0, 0);
  float4 fProjectionColor;
};
Texture2D tProjectionMap;
Texture2D tDepthMap;

// Bokeh: a blur pass averages two taps, one from each map, offset by the
// two halves of fBokehPixelOffset; the composite tints the blurred picture
// by fBokehColor times fBokehBias, its alpha the colour's times the mask's.
cbuffer CBBokehFilter {
  float4 fBokehPixelOffset;
  float4 fBokehColor = float4(1, 1, 1, 1);
  float fBokehBias = 1;
};
Texture2D tBokeTempMap;

// TV noise: the picture shifted by the sync shock (what leaves the
// 1 + blank width period shows the blank colour), luminance and chroma
// noise from the noise map at its offset, scanlines from the tiled mask,
// and the shock's loss of detail; the band is drawn in its own colour.
cbuffer CBTVNoiseFilter {
  float4 fTVNoiseUVOffset;
  float4 fTVNoiseScanline;
  float4 fTVNoisePower;
  float4 fTVNoiseHVSync;
  float4 fTVNoiseBlankWidth;
  float4 fTVNoiseBlankColor;
  int fVNoiseEnableBlankScan;
};
Texture2D tTVNoiseMap;
Texture2D tTVNoiseMaskMap;
InputLayout IATVNoiseFilter { float2 Position; float2 TexCoord; float2 TexCoord1; color Color; };
InputLayout IATVScanFilter { float2 Position; color Color; };

// Depth of field: the density from the depth buffer (which holds
// (z/w + 1) / 2): towards the near depth up to the near limit, towards the
// far depth up to the far limit, into the mask's red; the composite lays the
// blurred picture, tinted, over the layer at the mask's density.
cbuffer CBDOFFilter {
  float4 fDOFDistance;  // near depth, far depth, near limit, far limit
  float fDOFFocal;
  float4 fDOFColor = float4(1, 1, 1, 1);
};
Texture2D tDOFMaskMap;

// The circle-of-confusion depth of field: the half-size copy keeps the
// depth in its alpha; five weighted taps along one axis, clamped; the light
// composites lay the copy over the layer by the distance from the focus
// (Light2 with the square of it), the Poisson one gathers eight taps over
// the circle of confusion.
cbuffer CBDOFFilter2 {
  float fDOF2Focus;
  float fDOF2Near;
  float fDOF2Far;
  float fDOF2NearLimit;
  float fDOF2FarLimit;
  float3 fDOF2GradateColor = float3(1, 1, 1);
  float fDOF2CorrectParamNear;
  float fDOF2CorrectParamFar;
  float fDOF2CoCScale;
  float fDOF2CoCBias;
  float fDOF2RadiusScale;
  float4 fDOF2PixelSizeLow;
  float4 fDOF2PixelSizeHigh;
  float4 fDOF2PoissonOffsets[8];
  float4 fDOF2PoissonUVMin;
  float4 fDOF2PoissonUVMax;
};
cbuffer CBDOF2Blur {
  float4 fDOF2BlurUVOffsets[5];
  float4 fDOF2BlurWeights[5];
  float4 fDOF2BlurUVMin;
  float4 fDOF2BlurUVMax;
};
Texture2D tDOFMap;

// Haze: the haze filter's own picture, mixed in by its alpha.
Texture2D tHazeMap;
// The haze grid: each vertex (x, y times 32767 over the viewport) takes the
// noise entry (dx, dy, value) under its noise-map coordinate and shifts its
// source coordinate by (dx + bias, dy + bias) times fHazeScale; the picture
// is tinted by fHazeColor, its alpha the colour's times the mask's. The
// first four rotation values turn the grid on the screen.
cbuffer CBHaze {
  float2 fHazeMapScale = float2(1, 1);
  float2 fHazeMapOffset;
  float2 fHazeScale;
  float fHazeBias;
  float4 fHazeColor = float4(1, 1, 1, 1);
  float2 fHazeUVScale = float2(1, -1);
  float2 fHazeUVOffset = float2(0, 1);
  float2 fAlphaMapOffset;
  float2 fAlphaMapScale = float2(1, 1);
  float4 fHazeRotParam[10];
};
cbuffer CBHazeMap {
  float4 fHazeNoise[64];
};
Texture2D tHazeTempMap;
InputLayout IAHaze { float2 Position; };

float3 sceneColour(float2 uv) {
  return tBaseMap.Sample(SSFilter, uv).rgb;
}

float luma(float3 c) {
  return dot(c, float3(0.299, 0.587, 0.114));
}

// Anti-aliasing across edges (FXAA in its compact form): the edge direction
// from the luma of the four diagonal neighbours, then two or four taps along it.
float3 fxaa(float2 uv) {
  float2 texel = fScreenInverseSize;
  float3 nw = sceneColour(uv + float2(-1, -1) * texel);
  float3 ne = sceneColour(uv + float2(1, -1) * texel);
  float3 sw = sceneColour(uv + float2(-1, 1) * texel);
  float3 se = sceneColour(uv + float2(1, 1) * texel);
  float3 m = sceneColour(uv);
  float lumaNW = luma(nw);
  float lumaNE = luma(ne);
  float lumaSW = luma(sw);
  float lumaSE = luma(se);
  float lumaM = luma(m);
  float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
  float2 dir = float2(lumaSW + lumaSE - lumaNW - lumaNE, lumaNW + lumaSW - lumaNE - lumaSE);
  float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.03125, 0.0078125);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, float2(-8, -8), float2(8, 8)) * texel;
  float3 a = (sceneColour(uv - dir * 0.1666667) + sceneColour(uv + dir * 0.1666667)) * 0.5;
  float3 b = a * 0.5 + (sceneColour(uv - dir * 0.5) + sceneColour(uv + dir * 0.5)) * 0.25;
  float lumaB = luma(b);
  if (lumaB < lumaMin || lumaB > lumaMax) return a;
  return b;
}

float3 colourCorrect(float3 c) {
  float4 c1 = float4(c, 1);
  return float3(dot(c1, fColorCorrectMatrix[0]), dot(c1, fColorCorrectMatrix[1]), dot(c1, fColorCorrectMatrix[2]));
}

// The tinted image at a screen coordinate (v up).
float4 imagePlaneTexel(float2 uv) {
  float4 t = float4(uv, 0, 1);
  float2 at = float2(dot(t, fImagePlaneUVTransform[0]), dot(t, fImagePlaneUVTransform[1]));
  return tBlendMap.Sample(SSFilter, at) * fImagePlaneColor;
}

float3 imagePlane(float3 c, float2 uv) {
  float4 p = imagePlaneTexel(uv);
  if (iImagePlaneBlendType == 1) return lerp(c, p.rgb, p.a);
  if (iImagePlaneBlendType == 2) return c + p.rgb * p.a;
  if (iImagePlaneBlendType == 3) return c - p.rgb * p.a;
  if (iImagePlaneBlendType == 4) return c * p.rgb;
  return p.rgb;
}

float3 blur(float3 c, float2 uv) {
  return lerp(c, tBlurFilterMap.Sample(SSFilter, float2(uv.x, 1 - uv.y)).rgb, fBlurMixingRatio);
}

float3 blurTap(float2 uv, float4 offset, float4 weight) {
  return tBaseMap.Sample(SSFilter, clamp(uv + offset.xy, fBlurUVMin, fBlurUVMax)).rgb * weight.x;
}

float3 radialBlur(float3 c, float2 uv) {
  float4 r = tRadialBlurMap.Sample(SSFilter, float2(uv.x, 1 - uv.y));
  return lerp(c, r.rgb * fRBFixColor.rgb, fRBFixColor.a * fRBBlendAlpha * r.a);
}

float3 bloom(float3 c, float2 uv) {
  return c + tBloomGatherMap.Sample(SSFilter, float2(uv.x, 1 - uv.y)).rgb * fBloomColor.rgb;
}

float4 gaussianTaps(float2 uv, float2 uvMin, float2 uvMax) {
  float4 c = tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[0].xy, uvMin, uvMax)) * fGaussianBlurWeight.x;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[0].zw, uvMin, uvMax)) * fGaussianBlurWeight.y;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[1].xy, uvMin, uvMax)) * fGaussianBlurWeight.z;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[1].zw, uvMin, uvMax)) * fGaussianBlurWeight.w;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[2].xy, uvMin, uvMax)) * fGaussianBlurWeight.z;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[2].zw, uvMin, uvMax)) * fGaussianBlurWeight.y;
  c += tBaseMap.Sample(SSFilter, clamp(uv + fGaussianBlurOffset[3].xy, uvMin, uvMax)) * fGaussianBlurWeight.x;
  return c;
}

float3 projection(float3 c, float2 uv) {
  float4 s = float4(uv.x, 1 - uv.y, tDepthMap.Sample(SSFilter, uv).r * 2 - 1, 1);
  float4 p = float4(dot(s, fProjectionMatrix[0]), dot(s, fProjectionMatrix[1]), dot(s, fProjectionMatrix[2]),
                    dot(s, fProjectionMatrix[3]));
  if (p.w <= 0.0) return c;  // behind the projector
  float2 at = p.xy / p.w;
  if (at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1) return c;  // outside its square
  float fade = 1;
  if (fProjectionAttn.z > 0) {
    float w = dot(s, fProjectionViewMatrix[1]);
    fade = w != 0 ? saturate(dot(s, fProjectionViewMatrix[0]) / w) : 0;
  }
  // The matrix gives v down from the projector's top; textures here keep
  // their top row at v 1.
  float4 t = tProjectionMap.Sample(SSFilter, float2(at.x, 1 - at.y)) * fProjectionColor;
  float a = t.a * fade;
  if (bProjectionMode.x != 0) return lerp(c, t.rgb, a);
  if (bProjectionMode.y != 0) return c + t.rgb * a;
  if (bProjectionMode.z != 0) return lerp(c, c * t.rgb, a);
  if (bProjectionMode.w != 0) return c - t.rgb * a;
  return c;
}

float3 haze(float3 c, float2 uv) {
  float4 h = tHazeMap.Sample(SSFilter, uv);
  return lerp(c, h.rgb, h.a);
}

// The scene's alpha is kept; the colour stays within 0 and 1.
float4 filtered(float3 c, float2 uv) {
  return float4(saturate(c), tBaseMap.Sample(SSFilter, uv).a);
}

// A filter's own quad: the source coordinate and the screen coordinate,
// which arrives with v down and leaves with v up.
struct VSFilterOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float2 screen : TEXCOORD1;
};
VSFilterOut VSFilter(float2 position : Position, float2 uv : TexCoord, float2 screen : TexCoord1) {
  VSFilterOut o;
  o.pos = float4(position, 0, 1);
  o.uv = uv;
  o.screen = float2(screen.x, 1 - screen.y);
  return o;
}

struct VSRadialBlurOut {
  float4 pos : SV_Position;
  float2 tap0 : TEXCOORD0;
  float2 tap1 : TEXCOORD1;
  float2 tap2 : TEXCOORD2;
  float2 tap3 : TEXCOORD3;
  float2 mask : TEXCOORD4;
};
VSRadialBlurOut VSRadialBlur(float2 position : Position, float2 tap0 : TexCoord, float2 tap1 : TexCoord1,
                             float2 tap2 : TexCoord2, float2 tap3 : TexCoord3, float2 mask : TexCoord4) {
  VSRadialBlurOut o;
  o.pos = float4(position, 0, 1);
  o.tap0 = tap0;
  o.tap1 = tap1;
  o.tap2 = tap2;
  o.tap3 = tap3;
  o.mask = mask;
  return o;
}

struct VSBloomOut {
  float4 pos : SV_Position;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 uv2 : TEXCOORD2;
  float2 uv3 : TEXCOORD3;
};
VSBloomOut VSBloom(float2 position : Position, float2 uv0 : TexCoord, float2 uv1 : TexCoord1, float2 uv2 : TexCoord2,
                   float2 uv3 : TexCoord3) {
  VSBloomOut o;
  o.pos = float4(position, 0, 1);
  o.uv0 = uv0;
  o.uv1 = uv1;
  o.uv2 = uv2;
  o.uv3 = uv3;
  return o;
}

struct VSTVNoiseOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float2 mask : TEXCOORD1;
  float4 color : COLOR0;
};
VSTVNoiseOut VSTVNoise(float2 position : Position, float2 uv : TexCoord, float2 mask : TexCoord1, float4 color : Color) {
  VSTVNoiseOut o;
  o.pos = float4(position, 0, 1);
  o.uv = uv;
  o.mask = mask;
  o.color = color;
  return o;
}
struct VSTVScanOut {
  float4 pos : SV_Position;
  float4 color : COLOR0;
};
VSTVScanOut VSTVScan(float2 position : Position, float4 color : Color) {
  VSTVScanOut o;
  o.pos = float4(position, 0, 1);
  o.color = color;
  return o;
}

struct VSHazeOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float2 mask : TEXCOORD1;
};
VSHazeOut VSHaze(float2 position : Position) {
  VSHazeOut o;
  float2 p = position * (1.0 / 32767.0);
  float2 turned = float2(p.x * fHazeRotParam[0].x + p.y * fHazeRotParam[1].x,
                         p.x * fHazeRotParam[2].x + p.y * fHazeRotParam[3].x);
  o.pos = float4(turned, 0, 1);
  float2 screen = float2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);  // v down over the viewport
  float2 cell = floor(frac(screen * fHazeMapScale + fHazeMapOffset) * 8);
  float4 noise = fHazeNoise[int(cell.y * 8 + cell.x)];
  o.uv = screen * fHazeUVScale + fHazeUVOffset + (noise.xy + fHazeBias) * fHazeScale;
  o.mask = (screen + fAlphaMapOffset) * fAlphaMapScale;
  return o;
}

struct VSColorFilterOut {
  float4 pos : SV_Position;
  float4 color : COLOR0;
};
VSColorFilterOut VSColorFilter(float2 position : Position, float4 color : Color) {
  VSColorFilterOut o;
  float2 p = position.x * fColorFilterDeviceRotateMatrix[0].xy + position.y * fColorFilterDeviceRotateMatrix[1].xy;
  o.pos = float4(p, 0, 1);
  o.color = color;
  return o;
}

// The image plane drawn over the frame: the blending does the mixing.
float4 PSImagePlaneDirect(VSFilterOut i) : SV_Target {
  return imagePlaneTexel(i.screen);
}
float4 PSBokehBlur(VSFilterOut i) : SV_Target {
  float4 a = tBaseMap.Sample(SSFilter, i.uv + fBokehPixelOffset.xy);
  float4 b = tBokeTempMap.Sample(SSFilter, i.uv + fBokehPixelOffset.zw);
  return (a + b) * 0.5;
}
float4 PSBokehComposite(VSFilterOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv).rgb * fBokehColor.rgb * fBokehBias;
  float mask = tBokeTempMap.Sample(SSFilter, i.screen + fBokehPixelOffset.zw).a;
  return float4(c, fBokehColor.a * mask);
}
float4 PSBlurClamp(VSScreenOut i) : SV_Target {
  float3 c = blurTap(i.uv, fBlurUVOffsets[0], fBlurWeights[0]);
  c += blurTap(i.uv, fBlurUVOffsets[1], fBlurWeights[1]);
  c += blurTap(i.uv, fBlurUVOffsets[2], fBlurWeights[2]);
  c += blurTap(i.uv, fBlurUVOffsets[3], fBlurWeights[3]);
  c += blurTap(i.uv, fBlurUVOffsets[4], fBlurWeights[4]);
  c += blurTap(i.uv, fBlurUVOffsets[5], fBlurWeights[5]);
  c += blurTap(i.uv, fBlurUVOffsets[6], fBlurWeights[6]);
  c += blurTap(i.uv, fBlurUVOffsets[7], fBlurWeights[7]);
  c += blurTap(i.uv, fBlurUVOffsets[8], fBlurWeights[8]);
  return float4(c, 1);
}
// The work texture over the frame at the screen coordinate; the blending
// mixes it in by the ratio.
float4 PSBlurDirect(VSFilterOut i) : SV_Target {
  return float4(tBlurFilterMap.Sample(SSFilter, float2(i.screen.x, 1 - i.screen.y)).rgb, fBlurMixingRatio);
}
float4 PSBloomExtraction(VSFilterOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv).rgb;
  return float4(max(c - fBloomThreshold, float3(0, 0, 0)) * fBloomScale, 1);
}
float4 PSBloomScaleDown(VSBloomOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv0).rgb + tBaseMap.Sample(SSFilter, i.uv1).rgb +
             tBaseMap.Sample(SSFilter, i.uv2).rgb + tBaseMap.Sample(SSFilter, i.uv3).rgb;
  return float4(c * 0.25, 1);
}
float4 PSBloomGather(VSBloomOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv0).rgb + tBaseMap.Sample(SSFilter, i.uv1).rgb +
             tBaseMap.Sample(SSFilter, i.uv2).rgb + tBaseMap.Sample(SSFilter, i.uv3).rgb;
  return float4(c, 1);
}
float4 PSBloomGatherClamp(VSBloomOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv0).rgb;
  c += tBaseMap.Sample(SSFilter, clamp(i.uv1, fBloomGatherUVRange[0].xy, fBloomGatherUVRange[0].zw)).rgb;
  c += tBaseMap.Sample(SSFilter, clamp(i.uv2, fBloomGatherUVRange[1].xy, fBloomGatherUVRange[1].zw)).rgb;
  c += tBaseMap.Sample(SSFilter, clamp(i.uv3, fBloomGatherUVRange[2].xy, fBloomGatherUVRange[2].zw)).rgb;
  return float4(c, 1);
}
// The gathered glow over the frame, tinted; the blending adds it.
float4 PSBloomDirect(VSFilterOut i) : SV_Target {
  return float4(tBloomGatherMap.Sample(SSFilter, float2(i.screen.x, 1 - i.screen.y)).rgb * fBloomColor.rgb, 1);
}
float4 PSGaussianBlur(VSFilterOut i) : SV_Target {
  return gaussianTaps(i.uv, float2(-1, -1), float2(2, 2));
}
float4 PSGaussianBlurClamp(VSFilterOut i) : SV_Target {
  return gaussianTaps(i.uv, fFilterUVMin, fFilterUVMax);
}
float4 PSTVNoise(VSTVNoiseOut i) : SV_Target {
  float2 shifted = i.uv + fTVNoiseHVSync.xy;
  float2 period = max(fTVNoiseBlankWidth.xy, float2(1, 1));
  float2 wrapped = shifted - floor(shifted / period) * period;
  float2 lo = float2(fFilterUVMin.x, 1 - fFilterUVMax.y);
  float2 hi = float2(fFilterUVMax.x, 1 - fFilterUVMin.y);
  float3 c = tBaseMap.Sample(SSFilter, clamp(wrapped, lo, hi)).rgb;
  float3 n = tTVNoiseMap.Sample(SSFilter, frac(i.uv + fTVNoiseUVOffset.xy)).rgb - 0.5;
  float y = luma(c);
  float3 chroma = c - y;
  y = y + n.x * fTVNoisePower.x * fTVNoisePower.z;
  chroma = chroma + (n - n.x) * fTVNoisePower.y * fTVNoisePower.w;
  c = lerp(y + chroma, float3(y, y, y), saturate(fTVNoiseHVSync.z * fTVNoiseHVSync.w));
  float lines = max(fTVNoiseScanline.x, 1);
  float m = tTVNoiseMaskMap.Sample(SSFilter, frac(i.mask / lines)).r;
  c = c * lerp(1, m, fTVNoiseScanline.y);
  if (wrapped.x > 1 || wrapped.y > 1) c = fTVNoiseBlankColor.rgb;
  return float4(saturate(c), 1) * i.color;
}
float4 PSTVScan(VSTVScanOut i) : SV_Target {
  return i.color;
}
float4 PSHazeGrid(VSHazeOut i) : SV_Target {
  float4 c = tBaseMap.Sample(SSFilter, i.uv) * fHazeColor;
  return float4(c.rgb, fHazeColor.a * tHazeTempMap.Sample(SSFilter, i.mask).a);
}
// The mask's red limits the haze, as an intensity map.
float4 PSHazeGridAM(VSHazeOut i) : SV_Target {
  float4 c = tBaseMap.Sample(SSFilter, i.uv) * fHazeColor;
  return float4(c.rgb, fHazeColor.a * tHazeTempMap.Sample(SSFilter, i.mask).r);
}
float sceneDepth(float2 uv) {
  return tDepthMap.Sample(SSFilter, uv).r * 2 - 1;
}
float nearDensity(float z) {
  float span = max(fDOFFocal - fDOFDistance.x, 0.000001);
  return z < fDOFFocal ? saturate((fDOFFocal - z) / span) * fDOFDistance.z : 0;
}
float farDensity(float z) {
  float span = max(fDOFDistance.y - fDOFFocal, 0.000001);
  return z > fDOFFocal ? saturate((z - fDOFFocal) / span) * fDOFDistance.w : 0;
}
float4 PSDOFDensityNear(VSFilterOut i) : SV_Target {
  float d = nearDensity(sceneDepth(i.uv));
  return float4(d, d, d, 1);
}
float4 PSDOFDensityFar(VSFilterOut i) : SV_Target {
  float d = farDensity(sceneDepth(i.uv));
  return float4(d, d, d, 1);
}
float4 PSDOFDensity(VSFilterOut i) : SV_Target {
  float z = sceneDepth(i.uv);
  float d = max(nearDensity(z), farDensity(z));
  return float4(d, d, d, 1);
}
float4 PSDOFMaskedComposite(VSFilterOut i) : SV_Target {
  float3 c = tBaseMap.Sample(SSFilter, i.uv).rgb * fDOFColor.rgb;
  return float4(c, tDOFMaskMap.Sample(SSFilter, i.uv).r * fDOFColor.a);
}
float4 PSDOF2DownScale(VSFilterOut i) : SV_Target {
  return float4(tBaseMap.Sample(SSFilter, i.uv).rgb, tDepthMap.Sample(SSFilter, i.uv).r);
}
float4 dof2Tap(float2 uv, float2 step, float4 weight) {
  return tBaseMap.Sample(SSFilter, clamp(uv + step, fDOF2BlurUVMin.xy, fDOF2BlurUVMax.xy)) * weight.x;
}
float4 PSDOF2GaussianH(VSFilterOut i) : SV_Target {
  float4 c = dof2Tap(i.uv, float2(fDOF2BlurUVOffsets[0].x, 0), fDOF2BlurWeights[0]);
  c += dof2Tap(i.uv, float2(fDOF2BlurUVOffsets[1].x, 0), fDOF2BlurWeights[1]);
  c += dof2Tap(i.uv, float2(fDOF2BlurUVOffsets[2].x, 0), fDOF2BlurWeights[2]);
  c += dof2Tap(i.uv, float2(fDOF2BlurUVOffsets[3].x, 0), fDOF2BlurWeights[3]);
  c += dof2Tap(i.uv, float2(fDOF2BlurUVOffsets[4].x, 0), fDOF2BlurWeights[4]);
  return c;
}
float4 PSDOF2GaussianV(VSFilterOut i) : SV_Target {
  float4 c = dof2Tap(i.uv, float2(0, fDOF2BlurUVOffsets[0].x), fDOF2BlurWeights[0]);
  c += dof2Tap(i.uv, float2(0, fDOF2BlurUVOffsets[1].x), fDOF2BlurWeights[1]);
  c += dof2Tap(i.uv, float2(0, fDOF2BlurUVOffsets[2].x), fDOF2BlurWeights[2]);
  c += dof2Tap(i.uv, float2(0, fDOF2BlurUVOffsets[3].x), fDOF2BlurWeights[3]);
  c += dof2Tap(i.uv, float2(0, fDOF2BlurUVOffsets[4].x), fDOF2BlurWeights[4]);
  return c;
}
// The depth buffer holds (z/w + 1) / 2; the second coordinate reads the
// layer itself (the vertex program turned it over).
float dof2Amount(float2 screen) {
  float z = tDepthMap.Sample(SSFilter, float2(screen.x, 1 - screen.y)).r * 2 - 1;
  if (z < fDOF2Focus) return saturate((fDOF2Focus - z) * fDOF2CorrectParamNear) * fDOF2NearLimit;
  return saturate((z - fDOF2Focus) * fDOF2CorrectParamFar) * fDOF2FarLimit;
}
float4 PSDOF2Light(VSFilterOut i) : SV_Target {
  return float4(tDOFMap.Sample(SSFilter, i.uv).rgb * fDOF2GradateColor, dof2Amount(i.screen));
}
float4 PSDOF2Light2(VSFilterOut i) : SV_Target {
  float a = dof2Amount(i.screen);
  return float4(tDOFMap.Sample(SSFilter, i.uv).rgb * fDOF2GradateColor, a * a);
}
float4 dof2Poisson(float2 uv, float radius, float4 offset) {
  return tDOFMap.Sample(SSFilter, clamp(uv + offset.xy * radius, fDOF2PoissonUVMin.xy, fDOF2PoissonUVMax.xy));
}
float4 PSDOF2Poisson(VSFilterOut i) : SV_Target {
  float z = tDepthMap.Sample(SSFilter, float2(i.screen.x, 1 - i.screen.y)).r * 2 - 1;
  float radius = abs(z * fDOF2CoCScale + fDOF2CoCBias) * fDOF2RadiusScale;
  float3 c = dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[0]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[1]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[2]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[3]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[4]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[5]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[6]).rgb;
  c += dof2Poisson(i.uv, radius, fDOF2PoissonOffsets[7]).rgb;
  return float4(c * 0.125 * fDOF2GradateColor, saturate(radius));
}
float4 PSColorFilter(VSColorFilterOut i) : SV_Target {
  return i.color;
}
float4 PSFilterCopy(VSScreenOut i) : SV_Target {
  return tBaseMap.Sample(SSFilter, i.uv);
}
float4 PSImagePlane(VSScreenOut i) : SV_Target {
  return filtered(imagePlane(sceneColour(i.uv), i.uv), i.uv);
}
float4 PSColorCorrect(VSScreenOut i) : SV_Target {
  return filtered(colourCorrect(sceneColour(i.uv)), i.uv);
}
float4 PSRadialBlurChain(VSRadialBlurOut i) : SV_Target {
  float3 first = tBaseMap.Sample(SSFilter, i.tap0).rgb;
  float3 along = (tBaseMap.Sample(SSFilter, i.tap1).rgb + tBaseMap.Sample(SSFilter, i.tap2).rgb +
                  tBaseMap.Sample(SSFilter, i.tap3).rgb) * 0.3333333;
  return float4(lerp(first, along, fRBBlendColor.rgb), 1);
}
// The mask's alpha, or for an intensity map its red, limits the blur.
float4 PSRadialBlurMask(VSRadialBlurOut i) : SV_Target {
  float4 c = tBaseMap.Sample(SSFilter, i.tap0);
  return float4(c.rgb, c.a * tRadialBlurAlphaMask.Sample(SSFilter, i.mask).a);
}
float4 PSRadialBlurMaskAM(VSRadialBlurOut i) : SV_Target {
  float4 c = tBaseMap.Sample(SSFilter, i.tap0);
  return float4(c.rgb, c.a * tRadialBlurAlphaMask.Sample(SSFilter, i.mask).r);
}
float4 PSBloom(VSScreenOut i) : SV_Target {
  return filtered(bloom(sceneColour(i.uv), i.uv), i.uv);
}
float4 PSProjection(VSScreenOut i) : SV_Target {
  return filtered(projection(sceneColour(i.uv), i.uv), i.uv);
}
float4 PSBlur(VSScreenOut i) : SV_Target {
  return filtered(blur(sceneColour(i.uv), i.uv), i.uv);
}
float4 PSHaze(VSScreenOut i) : SV_Target {
  return filtered(haze(sceneColour(i.uv), i.uv), i.uv);
}

// Everything the render scene switched on, in one pass: the picture (through
// the anti-aliasing when it is on), what replaces or blurs it, what adds to
// it, then the colour correction and the image plane over all.
float4 PSCombined(VSScreenOut i) : SV_Target {
  float3 c = sceneColour(i.uv);
  [static] if (bFxaa) c = fxaa(i.uv);
  if (bHaze) c = haze(c, i.uv);
  if (bBlurFilter) c = blur(c, i.uv);
  if (bRadialBlur) c = radialBlur(c, i.uv);
  if (bBloom) c = bloom(c, i.uv);
  if (bProjection) c = projection(c, i.uv);
  if (bColorCorrect) c = colourCorrect(c);
  if (bImagePlane) c = imagePlane(c, i.uv);
  return filtered(c, i.uv);
}

technique TFilter {
  pass Copy { VertexShader = VSScreen; PixelShader = PSFilterCopy; }
  pass GaussianBlur { VertexShader = VSFilter; PixelShader = PSGaussianBlur; }
  pass GaussianBlurClamp { VertexShader = VSFilter; PixelShader = PSGaussianBlurClamp; }
}
technique TImagePlaneFilter {
  pass Default { VertexShader = VSScreen; PixelShader = PSImagePlane; }
  pass Direct { VertexShader = VSFilter; PixelShader = PSImagePlaneDirect; }
}
technique TBokehFilter {
  pass Blur { VertexShader = VSFilter; PixelShader = PSBokehBlur; }
  pass Composite { VertexShader = VSFilter; PixelShader = PSBokehComposite; }
}
technique TColorFilter {
  pass Default { VertexShader = VSColorFilter; PixelShader = PSColorFilter; }
}
technique TColorCorrectFilter {
  pass Default { VertexShader = VSScreen; PixelShader = PSColorCorrect; }
}
// The radial blur's own chain; the combined technique lays its result over the frame.
technique TRadialBlurFilter {
  pass Default { VertexShader = VSRadialBlur; PixelShader = PSRadialBlurChain; }
  pass AlphaMap { VertexShader = VSRadialBlur; PixelShader = PSRadialBlurMask; }
  pass AlphaMapAM { VertexShader = VSRadialBlur; PixelShader = PSRadialBlurMaskAM; }
}
technique TBloomFilter {
  pass Final { VertexShader = VSScreen; PixelShader = PSBloom; }
  pass Extraction { VertexShader = VSFilter; PixelShader = PSBloomExtraction; }
  pass ScaleDown { VertexShader = VSBloom; PixelShader = PSBloomScaleDown; }
  pass Gather { VertexShader = VSBloom; PixelShader = PSBloomGather; }
  pass GatherClamp { VertexShader = VSBloom; PixelShader = PSBloomGatherClamp; }
  pass Direct { VertexShader = VSFilter; PixelShader = PSBloomDirect; }
}
technique TProjectionFilter {
  pass Default { VertexShader = VSScreen; PixelShader = PSProjection; }
}
technique TBlurFilter {
  pass Default { VertexShader = VSScreen; PixelShader = PSBlur; }
  pass BlurClamp { VertexShader = VSScreen; PixelShader = PSBlurClamp; }
  pass Direct { VertexShader = VSFilter; PixelShader = PSBlurDirect; }
}
technique THazeFilter {
  pass Final { VertexShader = VSScreen; PixelShader = PSHaze; }
  pass Default { VertexShader = VSHaze; PixelShader = PSHazeGrid; }
  pass AM { VertexShader = VSHaze; PixelShader = PSHazeGridAM; }
}
technique TTVNoiseFilter {
  pass Default { VertexShader = VSTVNoise; PixelShader = PSTVNoise; }
  pass Scan { VertexShader = VSTVScan; PixelShader = PSTVScan; }
}
technique TDOFFilter {
  pass DensityNear { VertexShader = VSFilter; PixelShader = PSDOFDensityNear; }
  pass DensityFar { VertexShader = VSFilter; PixelShader = PSDOFDensityFar; }
  pass Density { VertexShader = VSFilter; PixelShader = PSDOFDensity; }
  pass MaskedComposite { VertexShader = VSFilter; PixelShader = PSDOFMaskedComposite; }
}
technique TDOFFilter2 {
  pass DownScale { VertexShader = VSFilter; PixelShader = PSDOF2DownScale; }
  pass GaussianFilterH { VertexShader = VSFilter; PixelShader = PSDOF2GaussianH; }
  pass GaussianFilterV { VertexShader = VSFilter; PixelShader = PSDOF2GaussianV; }
  pass Poisson { VertexShader = VSFilter; PixelShader = PSDOF2Poisson; }
  pass Light { VertexShader = VSFilter; PixelShader = PSDOF2Light; }
  pass Light2 { VertexShader = VSFilter; PixelShader = PSDOF2Light2; }
}
technique TCombinedFilter {
  pass Default { VertexShader = VSScreen; PixelShader = PSCombined; }
}
