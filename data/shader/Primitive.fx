// Immediate primitives: the sprites, particles, lines and polygons the
// primitive system batches. A vertex is 32 bytes: the position; a word that
// hides the vertex when it is 0 (the copies that join batched strips); the
// texture coordinates in 4.12 fixed point; two colour words, the first the
// colour at half scale, the second's last byte the alpha less 128. The
// particles' passes and the sprite strips read these words their own way
// (below).

cbuffer CBPrimitiveView {
  float4 fPrimInvViewportSize = float4(1, -1, -1, 1);
  float fPrimDeviceRotation;
};

cbuffer CBPrimitiveCoord {
  float4 fPrimInvTextureSize = float4(1, 1, 0, 0);
};

SamplerState SSPrimitive { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };

InputLayout IAPrimitivePolygon { float3 Position; ubyte4 Visible; ushort4 TexCoord; color Color; color Color1; };
InputLayout IAPrimitivePolyline { float3 Position; ubyte4 Visible; ushort4 TexCoord; color Color; color Color1; };
InputLayout IAPrimitiveSprite { float3 Position; ubyte4 Visible; ushort4 TexCoord; color Color; color Color1; };
InputLayout IAPrimitiveNT { float3 Position; ubyte4 Visible; ushort4 TexCoord; color Color; color Color1; };

struct VSPrimitiveOut {
  float4 pos : SV_Position;
  float4 col : COLOR0;
  float2 uv : TEXCOORD0;
  float shown : TEXCOORD1;  // 0 on the hidden copies, whatever the blending
};

// The colour and alpha of the colour words.
float4 primitiveColour(float4 colour, float4 colour1) {
  return float4(colour.rgb * 2, saturate(colour1.a * 2.0078));
}

// 1 for a vertex whose visibility word is not 0.
float primitiveShown(float4 visible) {
  return step(0.5, visible.x + visible.y + visible.z + visible.w);
}

// In the world, seen through the view.
VSPrimitiveOut VSPrimitive(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                           float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  o.pos = mul(float4(position, 1), fViewProj);
  o.col = primitiveColour(colour, colour1);
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * 0.000244140625;
  return o;
}

// In pixels of the viewport from its top left, turned with the device.
VSPrimitiveOut VSPrimitive2D(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                             float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  float2 p = position.xy * fPrimInvViewportSize.xy * 2 + float2(-1, 1);
  float c = cos(fPrimDeviceRotation);
  float s = sin(fPrimDeviceRotation);
  o.pos = float4(p.x * c - p.y * s, p.x * s + p.y * c, position.z, 1);
  o.col = primitiveColour(colour, colour1);
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * 0.000244140625;
  return o;
}

// The 2D particles' vertex (sprites, ribbons, strips, lines): the colour in
// the word that hides a vertex when it is 0, whole bytes; the texture
// coordinates in texels of the bound texture (strips: in 1/4096); bytes
// 24-31 read through the colour elements as the billboard's size (8.8),
// angle (1/4096 turn), corner (signed, 4 texels a unit, down positive as the screen's Y) and
// aspect (x 16), or a ribbon's signed width (x 16) and unit tangent.
float primitiveByte(float v) { return floor(v * 255 + 0.5); }
float primitiveSignedByte(float v) {
  float b = primitiveByte(v);
  return b >= 128 ? b - 256 : b;
}
float primitiveWord(float lo, float hi) { return primitiveByte(lo) + primitiveByte(hi) * 256; }

// A point in viewport pixels from the top left, in clip space turned with the device.
float4 primitiveScreen(float2 pixels, float z) {
  float2 p = pixels * fPrimInvViewportSize.xy * 2 + float2(-1, 1);
  float c = cos(fPrimDeviceRotation);
  float s = sin(fPrimDeviceRotation);
  return float4(p.x * c - p.y * s, p.x * s + p.y * c, z, 1);
}

VSPrimitiveOut VSPrimitive2DSprite(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                   float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  float size = primitiveWord(colour.x, colour.y) / 256;
  float angle = primitiveWord(colour.z, colour.w) * 0.00153398078789;
  float2 corner = float2(primitiveSignedByte(colour1.x) * primitiveByte(colour1.z) / 16,
                         primitiveSignedByte(colour1.y)) * 4 * size;
  float c = cos(angle);
  float s = sin(angle);
  float2 at = position.xy + float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
  o.pos = primitiveScreen(at, position.z);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * fPrimInvTextureSize.xy;
  return o;
}

// A ribbon vertex spread across its tangent by its signed width.
VSPrimitiveOut VSPrimitive2DPolyline(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                     float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  float word = primitiveWord(colour.x, colour.y);
  float width = (word >= 32768 ? word - 65536 : word) / 16;
  float2 tangent = float2(primitiveSignedByte(colour1.x), primitiveSignedByte(colour1.y));
  float l = length(tangent);
  float2 across = l > 0 ? float2(-tangent.y, tangent.x) / l : float2(0, 0);
  o.pos = primitiveScreen(position.xy + across * width, position.z);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * fPrimInvTextureSize.xy;
  return o;
}

// Strips (texture coordinates in 1/4096) and untextured lines.
VSPrimitiveOut VSPrimitive2DSimple(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                   float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  o.pos = primitiveScreen(position.xy, position.z);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * 0.000244140625;
  return o;
}

// The camera's right and up rows, along which a billboard's corners spread.
float3 primitiveRight() { return mul(float4(1, 0, 0, 0), fViewI).xyz; }
float3 primitiveUp() { return mul(float4(0, 1, 0, 0), fViewI).xyz; }

// A corner offset turned by an angle in 1/4096 of a turn, in the view plane.
float4 primitiveBillboardPos(float3 position, float2 corner, float units) {
  float angle = units * 0.00153398078789;
  float c = cos(angle);
  float s = sin(angle);
  float2 q = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
  return mul(float4(position + primitiveRight() * q.x + primitiveUp() * q.y, 1), fViewProj);
}

// The 3D billboard's vertex: the colour in whole bytes after the position,
// texels of the bound texture, then its size (8.8), angle (1/4096 turn),
// corner (signed, 4 texels a unit, up positive) and aspect (x 16).
VSPrimitiveOut VSPrimitiveParticle(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                   float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  float size = primitiveWord(colour.x, colour.y) / 256;
  float2 corner = float2(primitiveSignedByte(colour1.x) * primitiveByte(colour1.z) / 16,
                         primitiveSignedByte(colour1.y)) * size;
  o.pos = primitiveBillboardPos(position, corner, primitiveWord(colour.z, colour.w));
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * fPrimInvTextureSize.xy;
  return o;
}

// The size billboard's: the angle, then the corner in world units (signed words).
float primitiveSignedWord(float lo, float hi) {
  float w = primitiveWord(lo, hi);
  return w >= 32768 ? w - 65536 : w;
}
VSPrimitiveOut VSPrimitiveParticleNT(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                     float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  float2 corner = float2(primitiveSignedWord(colour.z, colour.w), primitiveSignedWord(colour1.x, colour1.y));
  o.pos = primitiveBillboardPos(position, corner, primitiveWord(colour.x, colour.y));
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * fPrimInvTextureSize.xy;
  return o;
}

// The 3D ribbon's vertex: the colour in whole bytes after the position;
// both vertices of a point carry its centre, and bytes 24-25 (its signed
// width x 16) and 28-30 (the ribbon's unit direction x 127.5) spread it
// across the direction and the view axis.
float3 primitiveRibbonPos(float3 position, float4 colour, float4 colour1) {
  float width = primitiveSignedWord(colour.x, colour.y) / 16;
  float3 along = float3(primitiveSignedByte(colour1.x), primitiveSignedByte(colour1.y), primitiveSignedByte(colour1.z));
  float3 eye = mul(float4(0, 0, 0, 1), fViewI).xyz;
  float3 across = cross(along, eye - position);
  float l = length(across);
  return l > 0 ? position + across * (width / l) : position;
}

// A pattern ribbon: texels of the bound texture.
VSPrimitiveOut VSPrimitivePolyline(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                   float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  o.pos = mul(float4(primitiveRibbonPos(position, colour, colour1), 1), fViewProj);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * fPrimInvTextureSize.xy;
  return o;
}

// A coordinate of a ribbon without pattern: value x 256 + 0x8001 in 16 bits.
float primitiveRibbonCoord(float w) {
  float v = w - 32769;
  return (v < 0 ? v + 65536 : v) / 256;
}
VSPrimitiveOut VSPrimitivePolylineNormalize(float3 position : Position, float4 visible : Visible,
                                            float4 texCoord : TexCoord, float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  o.pos = mul(float4(primitiveRibbonPos(position, colour, colour1), 1), fViewProj);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = float2(primitiveRibbonCoord(texCoord.x), primitiveRibbonCoord(texCoord.y));
  return o;
}

// Lines and the plain kinds that share their pass: the colour in whole bytes
// after the position (the white texture when none is bound).
VSPrimitiveOut VSPrimitiveSimple(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                 float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveOut o;
  o.pos = mul(float4(position, 1), fViewProj);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = texCoord.xy * 0.000244140625;
  return o;
}

// The segments to and from hidden copies join strips: none of them shows.
float4 PSPrimitive(VSPrimitiveOut i) : SV_Target {
  if (i.shown < 0.5) discard;
  return i.col * tBaseMap.Sample(SSPrimitive, i.uv);
}

// The sprite strips' vertex (the effects' polygons and the scene quads): the
// colour after the position in whole bytes; u and v in signed 4.12; the
// sprite parameter + 0x8000 and the shader parameter, which the plain form
// leaves alone; then the normal as signed bytes of component x 127.5, the
// lighting byte, the tangent and the draw group byte - 128. An unlit quad's
// normal is 0.
struct VSPrimitiveSpriteOut {
  float4 pos : SV_Position;
  float4 col : COLOR0;
  float2 uv : TEXCOORD0;
  float shown : TEXCOORD1;
  float3 position : TEXCOORD2;  // relative to the camera
  float3 normal : TEXCOORD3;
};

float primitiveSignedFixed(float v) { return (v >= 32768 ? v - 65536 : v) * 0.000244140625; }

VSPrimitiveSpriteOut VSPrimitiveSprite(float3 position : Position, float4 visible : Visible, float4 texCoord : TexCoord,
                                       float4 colour : Color, float4 colour1 : Color1) {
  VSPrimitiveSpriteOut o;
  o.pos = mul(float4(position, 1), fViewProj);
  o.col = visible * 0.00392156862745;
  o.shown = primitiveShown(visible);
  o.uv = float2(primitiveSignedFixed(texCoord.x), primitiveSignedFixed(texCoord.y));
  o.position = position - fCameraPos.xyz;
  o.normal = float3(primitiveSignedByte(colour.x), primitiveSignedByte(colour.y), primitiveSignedByte(colour.z)) / 127.5;
  return o;
}

// How a lit quad is shaded is the engine's own choice; the plain form: the
// texture times the colour times the render scene's light on the quad's
// normal, the ambient term plus the lights' diffuse terms (as the materials
// take them, without shadow). The tangent and the lighting byte take no
// part in it. An unlit quad is the texture times the colour.
float4 PSPrimitiveSprite(VSPrimitiveSpriteOut i) : SV_Target {
  if (i.shown < 0.5) discard;
  float4 c = i.col * tBaseMap.Sample(SSPrimitive, i.uv);
  float l = length(i.normal);
  if (l > 0.5) {
    float3 n = i.normal / l;
    c = float4(c.rgb * (ambient(n) + lights(i.position, n)), c.a);
  }
  return c;
}

technique TPrimitive {
  pass Simple { VertexShader = VSPrimitiveSimple; PixelShader = PSPrimitive; }
  pass Polyline { VertexShader = VSPrimitivePolyline; PixelShader = PSPrimitive; }
  pass PolylineNormalize { VertexShader = VSPrimitivePolylineNormalize; PixelShader = PSPrimitive; }
  pass Default { VertexShader = VSPrimitiveSprite; PixelShader = PSPrimitiveSprite; }
  pass Particle { VertexShader = VSPrimitiveParticle; PixelShader = PSPrimitive; }
  pass ParticleNT { VertexShader = VSPrimitiveParticleNT; PixelShader = PSPrimitive; }
}

technique TPrimitive2D {
  pass Simple { VertexShader = VSPrimitive2DSimple; PixelShader = PSPrimitive; }
  pass Polyline { VertexShader = VSPrimitive2DPolyline; PixelShader = PSPrimitive; }
  pass Default { VertexShader = VSPrimitive2D; PixelShader = PSPrimitive; }
  pass Sprite { VertexShader = VSPrimitive2DSprite; PixelShader = PSPrimitive; }
}
