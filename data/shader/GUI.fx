// The GUI draw back end's techniques, "TGUI": flat and textured quads of
// GUI vertices (position, colour, texture coordinate), with the colour
// level's scale and ambient term in the "CS" forms.
//
// 2D programs take fGUIViewProjL's first column as the pixel mapping: clip
// x = x * m00 + m20 and clip y = y * m10 + m30 (x scale, y scale, x offset,
// y offset), over positions from fGUIMatrix. 3D programs take it as the
// view-projection matrix. Texture coordinates come in texels and are scaled
// by the bound texture's inverse size.

cbuffer CBGUIColor {
  float4 fGUIColorScale = float4(1, 1, 1, 1);
  float4 fGUIAmbientColor;
};

// The object's world matrix and (0, 0, screen depth, 0).
cbuffer CBGUIMatrix {
  float4x4 fGUIMatrix = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4 fGUIScreenInfo;
};

cbuffer CBGUIViewport {
  float4x4 fGUIViewProjL = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float bGUIDrawStereo;
};

// With bGUIUseStaticColor 1 the static colour stands for the vertices' own.
cbuffer CBGUIStaticColor {
  float4 fGUIStaticColor = float4(1, 1, 1, 1);
  float bGUIUseStaticColor;
};

// The texture channel a font page keeps its glyphs in, and 1 / its size.
cbuffer CBGUICoord {
  float4 fGUITextureChannel = float4(0, 0, 0, 1);
  float2 fGUIInvTextureSize;
};

// Per-line values of the texture font filters, by fGUIFF0.x:
//   0 gradation: (0, 0, line y, 1 / line height); the map's v runs from the
//     line's top to its bottom, u stays at its middle.
//   1 tiled: (1, 1, 1 / map width, 1 / map height); the map repeats at its
//     own size from the text's origin.
//   2 line-tiled: (2, 2, 1 / map width, 1 / map height) and fGUIFF1 = (0,
//     line height); the map is scaled to the line height, keeping its aspect.
// In 3D y is negated and so are the y terms, so the map stays upright.
cbuffer CBGUIFontFilter {
  float4 fGUIFF0 = float4(1, 1, 0, 0);
  float4 fGUIFF1;
};

Texture2D tGUIBaseMap;
Texture2D tGUIBlendMap;
SamplerState SSGUI { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
// Clamped, so a gradation's ends do not bleed into each other; the tiled
// forms repeat through frac instead.
SamplerState SSGUIBlendMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };

// The 24-byte GUI vertex.
InputLayout IAGUI { float3 Position; color Color; float2 TexCoord; };

struct VSGUIOut {
  float4 pos : SV_Position;
  float4 color : COLOR0;
  float2 uv : TEXCOORD0;
};

struct VSGUIFFOut {
  float4 pos : SV_Position;
  float4 color : COLOR0;
  float2 uv : TEXCOORD0;
  float2 blendUV : TEXCOORD1;
};

float4 guiVertexColor(float4 color) {
  return lerp(color, fGUIStaticColor, bGUIUseStaticColor);
}

VSGUIOut VSGUI2D(float3 position : Position, float4 color : Color, float2 uv : TexCoord) {
  VSGUIOut o;
  float4 p = mul(float4(position, 1), fGUIMatrix);
  // Row vectors through the matrix pick its first column's terms.
  float x = mul(float4(p.x, 0, 1, 0), fGUIViewProjL).x;
  float y = mul(float4(0, p.y, 0, 1), fGUIViewProjL).x;
  o.pos = float4(x, y, fGUIScreenInfo.z * 2 - 1, 1);
  o.color = guiVertexColor(color);
  o.uv = uv * fGUIInvTextureSize;
  return o;
}

VSGUIOut VSGUI3D(float3 position : Position, float4 color : Color, float2 uv : TexCoord) {
  VSGUIOut o;
  o.pos = mul(mul(float4(position, 1), fGUIMatrix), fGUIViewProjL);
  o.color = guiVertexColor(color);
  o.uv = uv * fGUIInvTextureSize;
  return o;
}

// The blend map's coordinate of a vertex of the text's own frame.
float2 guiBlendCoord(float3 position) {
  float2 p = float2(position.x, position.y);
  if (fGUIFF0.x < 0.5) return float2(0.5, (p.y - fGUIFF0.z) * fGUIFF0.w);
  float2 uv = p * float2(fGUIFF0.z, fGUIFF0.w);
  if (fGUIFF0.x < 1.5) return uv;
  // Map heights per line height; a line without height keeps the map's size.
  float k = fGUIFF1.y * fGUIFF0.w;
  if (abs(k) < 0.0000001) return uv;
  return uv / k;
}

VSGUIFFOut VSGUI2DFF(float3 position : Position, float4 color : Color, float2 uv : TexCoord) {
  VSGUIOut b = VSGUI2D(position, color, uv);
  VSGUIFFOut o;
  o.pos = b.pos;
  o.color = b.color;
  o.uv = b.uv;
  o.blendUV = guiBlendCoord(position);
  return o;
}

VSGUIFFOut VSGUI3DFF(float3 position : Position, float4 color : Color, float2 uv : TexCoord) {
  VSGUIOut b = VSGUI3D(position, color, uv);
  VSGUIFFOut o;
  o.pos = b.pos;
  o.color = b.color;
  o.uv = b.uv;
  o.blendUV = guiBlendCoord(position);
  return o;
}

// What every GUI pixel goes through: the alpha test, then the colour level.
float4 guiPixel(float4 c) {
  if (c.a < fAlphaTestRef) discard;
  return c;
}
float4 guiScaled(float4 c) {
  return guiPixel(c * fGUIColorScale + fGUIAmbientColor);
}

float4 guiTexel(VSGUIOut i) {
  return tGUIBaseMap.Sample(SSGUI, i.uv);
}
float guiChannel(VSGUIOut i) {
  return dot(tGUIBaseMap.Sample(SSGUI, i.uv), fGUITextureChannel);
}

// The font filters' blend: the vertex colour times the blend map, through
// the glyph's coverage.
float4 guiBlended(VSGUIFFOut i, float coverage) {
  float2 uv = i.blendUV;
  if (fGUIFF0.x > 0.5) uv = frac(uv);
  float4 m = tGUIBlendMap.Sample(SSGUIBlendMap, uv);
  return float4(i.color.rgb * m.rgb, i.color.a * m.a * coverage);
}
float guiChannelFF(VSGUIFFOut i) {
  return dot(tGUIBaseMap.Sample(SSGUI, i.uv), fGUITextureChannel);
}

// Polygon: the vertex colour. Texture: the texture tinted by it. Blend: the
// vertex colour and the blend map through the texture's alpha. Channeling:
// one channel of a font page for the texture's value.
float4 PSGUIPolygon(VSGUIOut i) : SV_Target { return guiPixel(i.color); }
float4 PSGUIPolygonCS(VSGUIOut i) : SV_Target { return guiScaled(i.color); }
float4 PSGUITexture(VSGUIOut i) : SV_Target { return guiPixel(i.color * guiTexel(i)); }
float4 PSGUITextureCS(VSGUIOut i) : SV_Target { return guiScaled(i.color * guiTexel(i)); }
float4 PSGUIBlend(VSGUIFFOut i) : SV_Target { return guiPixel(guiBlended(i, tGUIBaseMap.Sample(SSGUI, i.uv).a)); }
float4 PSGUIBlendCS(VSGUIFFOut i) : SV_Target { return guiScaled(guiBlended(i, tGUIBaseMap.Sample(SSGUI, i.uv).a)); }
float4 PSGUITextureChanneling(VSGUIOut i) : SV_Target { return guiPixel(i.color * guiChannel(i)); }
float4 PSGUITextureCSChanneling(VSGUIOut i) : SV_Target { return guiScaled(i.color * guiChannel(i)); }
float4 PSGUIBlendChanneling(VSGUIFFOut i) : SV_Target { return guiPixel(guiBlended(i, guiChannelFF(i))); }
float4 PSGUIBlendCSChanneling(VSGUIFFOut i) : SV_Target { return guiScaled(guiBlended(i, guiChannelFF(i))); }
// The development form: the plain colour, no alpha test (the stencil reset draws with it).
float4 PSGUIDevelop(VSGUIOut i) : SV_Target { return i.color; }

technique TGUI {
  pass Polygon2D { VertexShader = VSGUI2D; PixelShader = PSGUIPolygon; }
  pass Polygon2DCS { VertexShader = VSGUI2D; PixelShader = PSGUIPolygonCS; }
  pass Polygon3D { VertexShader = VSGUI3D; PixelShader = PSGUIPolygon; }
  pass Polygon3DCS { VertexShader = VSGUI3D; PixelShader = PSGUIPolygonCS; }
  pass Texture2D { VertexShader = VSGUI2D; PixelShader = PSGUITexture; }
  pass Texture2DCS { VertexShader = VSGUI2D; PixelShader = PSGUITextureCS; }
  pass Texture3D { VertexShader = VSGUI3D; PixelShader = PSGUITexture; }
  pass Texture3DCS { VertexShader = VSGUI3D; PixelShader = PSGUITextureCS; }
  pass Blend2D { VertexShader = VSGUI2DFF; PixelShader = PSGUIBlend; }
  pass Blend2DCS { VertexShader = VSGUI2DFF; PixelShader = PSGUIBlendCS; }
  pass Blend3D { VertexShader = VSGUI3DFF; PixelShader = PSGUIBlend; }
  pass Blend3DCS { VertexShader = VSGUI3DFF; PixelShader = PSGUIBlendCS; }
  pass Texture2DChanneling { VertexShader = VSGUI2D; PixelShader = PSGUITextureChanneling; }
  pass Texture2DCSChanneling { VertexShader = VSGUI2D; PixelShader = PSGUITextureCSChanneling; }
  pass Texture3DChanneling { VertexShader = VSGUI3D; PixelShader = PSGUITextureChanneling; }
  pass Texture3DCSChanneling { VertexShader = VSGUI3D; PixelShader = PSGUITextureCSChanneling; }
  pass Blend2DChanneling { VertexShader = VSGUI2DFF; PixelShader = PSGUIBlendChanneling; }
  pass Blend2DCSChanneling { VertexShader = VSGUI2DFF; PixelShader = PSGUIBlendCSChanneling; }
  pass Blend3DChanneling { VertexShader = VSGUI3DFF; PixelShader = PSGUIBlendChanneling; }
  pass Blend3DCSChanneling { VertexShader = VSGUI3DFF; PixelShader = PSGUIBlendCSChanneling; }
  pass Develop2D { VertexShader = VSGUI2D; PixelShader = PSGUIDevelop; }
  pass Develop3D { VertexShader = VSGUI3D; PixelShader = PSGUIDevelop; }
}
