// Materials. Where the engine names a material's inputs but not its shading,
// the plain form is written: the albedo texture times the diffuse colour,
// lit by the ambient term and the lights' diffuse terms (darkened by the
// shadow), plus the emissive colour, then linear fog; alpha is the albedo's
// times the transparency times the draw's transparency. The variants change
// only what their names say. Normal, specular and light maps take no part in
// the plain form except where a variant names them.

// A material's own constants (its material file holds their values).
cbuffer CBMaterial {
  float3 fDiffuseColor = float3(1, 1, 1);
  float fTransparency = 1;
  float3 fEmissiveColor;
  float3 fEdgeHighlightColor;
  float2 fBaseUVOffset;
  float2 fBaseUVScale = float2(1, 1);
  float fBaseUVRotate;  // radians
};
// A material's second block; the plain forms read nothing of it.
cbuffer CBMaterialStatic {
};

// The material's depth bias (0-15): each step draws the surface 1/4096 of
// the depth range nearer.
cbuffer CBMaterialDepthBias {
  float fMaterialDepthBias;
};

// The constant-colour materials' colour.
cbuffer CBMaterialConstant {
  float4 fMaterialConstantBase = float4(1, 1, 1, 1);
};

// The toon materials: the fresnel curve the ramp is baked from, eight
// (position, value) pairs, and the toon colour.
cbuffer CBMaterialToon {
  float4 tMaterialToonFresnel[4];
  float4 fMaterialToonBase = float4(1, 1, 1, 1);
};

// Skinning: per joint of the skin group three rows of four floats, the first
// three columns of the joint's matrix (bind pose to world). bSkinWeight0, 1
// and 2 mark one, two and three weights per vertex; a vertex stores all but
// the last, which makes the sum 1.
cbuffer CBMaterialSkinMatrix {
  float4 fSkinMatrix[96];
};
cbuffer CBMaterialSkinWeight {
  bool bSkinWeight0 = true;
  bool bSkinWeight1;
  bool bSkinWeight2;
};

Texture2D tAlbedoMap;
Texture2D tNormalMap;
Texture2D tSpecularMap;
TextureCube tEnvMap;
Texture2D tLightMap;
Texture2D tDistortionMap;
Texture2D tMaterialToonFresnelMap;
// The decals with two further albedo maps: map two, or three while
// bUseAlbedoMapThree is set, replaces the base albedo where the colour
// mask's alpha says so (the painted mask is an alpha texture, whose red
// reads 0). Member names are global to the package: the rigid decal's flag
// carries its own.
Texture2D tAlbedoMap2;
Texture2D tAlbedoMap3;
Texture2D tColorMaskMap;
cbuffer CBMaterialSkinDecalVCExt {
  bool bUseAlbedoMapThree;
};
cbuffer CBMaterialNonSkinDecalVCExt {
  bool bNonSkinUseAlbedoMapThree;
};
SamplerState SSAlbedoMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSNormalMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSSpecularMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSEnvMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };
SamplerState SSLightMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSDistortionMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };
SamplerState SSMaterialToonFresnelMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };

// ------------------------------------------------------------------ vertices

struct VSMaterialOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
  float3 position : TEXCOORD1;  // the world position relative to the camera
  float3 normal : TEXCOORD2;    // the world normal
  float4 color : TEXCOORD3;     // the vertex colour, white without one
  float4 screen : TEXCOORD4;    // the clip position
};

// The texture coordinate scaled, turned about the origin, then moved.
float2 baseUV(float2 uv) {
  float2 s = uv * fBaseUVScale;
  float c = cos(fBaseUVRotate);
  float r = sin(fBaseUVRotate);
  return float2(s.x * c - s.y * r, s.x * r + s.y * c) + fBaseUVOffset;
}

VSMaterialOut materialVertex(float3 world, float3 normal, float2 uv, float4 color) {
  VSMaterialOut o;
  float4 clip = mul(float4(world, 1), fViewProj);
  clip.z -= fMaterialDepthBias * clip.w / 2048.0;
  o.pos = clip;
  o.uv = baseUV(uv);
  o.position = world - fCameraPos.xyz;
  o.normal = normal;
  o.color = color;
  o.screen = clip;
  return o;
}

float3 worldPoint(float4 p) {
  return float3(dot(fWorld[0], p), dot(fWorld[1], p), dot(fWorld[2], p));
}

float3 worldNormal(float3 n) {
  return normalize(float3(dot(fWorld[0].xyz, n), dot(fWorld[1].xyz, n), dot(fWorld[2].xyz, n)));
}

VSMaterialOut VSNonSkin(float3 position : Position, float3 normal : Normal, float2 uv : TexCoord) {
  return materialVertex(worldPoint(float4(position, 1)), worldNormal(normal), uv, float4(1, 1, 1, 1));
}

VSMaterialOut VSNonSkinVC(float3 position : Position, float3 normal : Normal, float2 uv : TexCoord, float4 color : Color) {
  return materialVertex(worldPoint(float4(position, 1)), worldNormal(normal), uv, color);
}

float3 skinPoint(float joint, float4 p) {
  int r = int(joint) * 3;
  return float3(dot(fSkinMatrix[r], p), dot(fSkinMatrix[r + 1], p), dot(fSkinMatrix[r + 2], p));
}

float3 skinNormal(float joint, float3 n) {
  int r = int(joint) * 3;
  return float3(dot(fSkinMatrix[r].xyz, n), dot(fSkinMatrix[r + 1].xyz, n), dot(fSkinMatrix[r + 2].xyz, n));
}

float4 skinWeights(float4 w) {
  if (bSkinWeight0) return float4(1, 0, 0, 0);
  if (bSkinWeight1) return float4(w.x, 1.0 - w.x, 0, 0);
  if (bSkinWeight2) return float4(w.x, w.y, 1.0 - w.x - w.y, 0);
  return w;
}

// The skinning matrices take the vertex to the world: no fWorld.
VSMaterialOut skinnedVertex(float3 position, float3 normal, float2 uv, float4 joint, float4 weight, float4 color) {
  float4 p = float4(position, 1);
  float4 w = skinWeights(weight);
  float3 world = skinPoint(joint.x, p) * w.x + skinPoint(joint.y, p) * w.y + skinPoint(joint.z, p) * w.z +
                 skinPoint(joint.w, p) * w.w;
  float3 n = skinNormal(joint.x, normal) * w.x + skinNormal(joint.y, normal) * w.y +
             skinNormal(joint.z, normal) * w.z + skinNormal(joint.w, normal) * w.w;
  return materialVertex(world, normalize(n), uv, color);
}

VSMaterialOut VSSkin(float3 position : Position, float3 normal : Normal, float2 uv : TexCoord, float4 joint : Joint,
                     float4 weight : Weight) {
  return skinnedVertex(position, normal, uv, joint, weight, float4(1, 1, 1, 1));
}

VSMaterialOut VSSkinVC(float3 position : Position, float3 normal : Normal, float2 uv : TexCoord, float4 joint : Joint,
                       float4 weight : Weight, float4 color : Color) {
  return skinnedVertex(position, normal, uv, joint, weight, color);
}

// ------------------------------------------------------------------ pixels

float4 albedo(VSMaterialOut i) {
  return tAlbedoMap.Sample(SSAlbedoMap, i.uv) * float4(fDiffuseColor, fTransparency) * i.color;
}

void alphaTest(float a) {
  if (a < fAlphaTestRef) discard;
}

// The plain lit colour, before fog.
float4 lit(VSMaterialOut i) {
  float4 base = albedo(i);
  float3 n = normalize(i.normal);
  float3 direct = directLight(i.position, n);
  return float4(base.rgb * (ambient(n) + direct) + fEmissiveColor, base.a * fGlobalTransparency);
}

float4 foggedColour(float4 c, VSMaterialOut i) {
  return float4(fogged(c.rgb, i.position), c.a);
}

float4 PSMaterial(VSMaterialOut i) : SV_Target {
  return foggedColour(lit(i), i);
}
float4 PSMaterialAlphaMask(VSMaterialOut i) : SV_Target {
  float4 c = lit(i);
  alphaTest(c.a);
  return foggedColour(c, i);
}

// The environment map: the reflection, masked by the specular map, added.
float4 envMapped(VSMaterialOut i) {
  float4 c = lit(i);
  float3 r = reflect(normalize(i.position), normalize(i.normal));
  c.rgb += tEnvMap.Sample(SSEnvMap, r).rgb * tSpecularMap.Sample(SSSpecularMap, i.uv).rgb;
  return c;
}
float4 PSMaterialEnvMap(VSMaterialOut i) : SV_Target {
  return foggedColour(envMapped(i), i);
}
float4 PSMaterialEnvMapAlphaMask(VSMaterialOut i) : SV_Target {
  float4 c = envMapped(i);
  alphaTest(c.a);
  return foggedColour(c, i);
}

// RM: the scene behind the surface (the material's copy of the scene, at the
// pixel's place on the screen), tinted by the albedo.
float4 PSMaterialRM(VSMaterialOut i) : SV_Target {
  float4 base = albedo(i);
  float2 screen = i.screen.xy / i.screen.w * 0.5 + 0.5;
  float3 behind = tDistortionMap.Sample(SSDistortionMap, screen).rgb;
  return foggedColour(float4(behind * base.rgb, base.a * fGlobalTransparency), i);
}

// Decals: the albedo alone, unlit (with the vertex colour where the vertex
// has one); the fog variant fogs it.
float4 decal(VSMaterialOut i) {
  float4 c = albedo(i);
  return float4(c.rgb, c.a * fGlobalTransparency);
}
float4 PSDecal(VSMaterialOut i) : SV_Target {
  return decal(i);
}
float4 decalExt(VSMaterialOut i, bool third) {
  float4 base = tAlbedoMap.Sample(SSAlbedoMap, i.uv);
  float4 other = third ? tAlbedoMap3.Sample(SSAlbedoMap, i.uv) : tAlbedoMap2.Sample(SSAlbedoMap, i.uv);
  float4 c = lerp(base, other, tColorMaskMap.Sample(SSAlbedoMap, i.uv).a) * float4(fDiffuseColor, fTransparency) * i.color;
  return float4(c.rgb, c.a * fGlobalTransparency);
}
float4 PSDecalSkinExt(VSMaterialOut i) : SV_Target {
  return decalExt(i, bUseAlbedoMapThree);
}
float4 PSDecalNonSkinExt(VSMaterialOut i) : SV_Target {
  return decalExt(i, bNonSkinUseAlbedoMapThree);
}
float4 PSDecalAlphaMask(VSMaterialOut i) : SV_Target {
  float4 c = decal(i);
  alphaTest(c.a);
  return c;
}
float4 PSDecalFog(VSMaterialOut i) : SV_Target {
  return foggedColour(decal(i), i);
}
float4 PSDecalFogAlphaMask(VSMaterialOut i) : SV_Target {
  float4 c = decal(i);
  alphaTest(c.a);
  return foggedColour(c, i);
}

// Constant vertex colour: the constant colour times the vertex colour, unlit.
float4 constantColour(VSMaterialOut i) {
  float4 c = fMaterialConstantBase * i.color;
  return float4(c.rgb, c.a * fGlobalTransparency);
}
float4 PSConstant(VSMaterialOut i) : SV_Target {
  return constantColour(i);
}
float4 PSConstantFog(VSMaterialOut i) : SV_Target {
  return foggedColour(constantColour(i), i);
}

// Toon: the plain lit colour tinted by the toon colour, and the fresnel ramp
// (looked up by 1 - n.v) in the edge-highlight colour added at the rim.
float4 PSMaterialToon(VSMaterialOut i) : SV_Target {
  float4 base = albedo(i) * fMaterialToonBase;
  float3 n = normalize(i.normal);
  float3 direct = directLight(i.position, n);
  float rim = 1.0 - saturate(dot(n, -normalize(i.position)));
  float3 ramp = tMaterialToonFresnelMap.Sample(SSMaterialToonFresnelMap, float2(rim, 0.5)).rgb;
  float3 c = base.rgb * (ambient(n) + direct) + fEmissiveColor + ramp * fEdgeHighlightColor;
  return foggedColour(float4(c, base.a * fGlobalTransparency), i);
}

// Shadow casting: the caster's shadow, full where it covers.
float4 PSShadowCast(VSMaterialOut i) : SV_Target {
  return float4(1, 1, 1, 1);
}
float4 PSShadowCastAlphaMask(VSMaterialOut i) : SV_Target {
  alphaTest(albedo(i).a);
  return float4(1, 1, 1, 1);
}

// ------------------------------------------------------------------ techniques

technique TMaterialNull {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSDecal; }
}
technique TMaterialNonSkin {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSMaterial; }
  pass AlphaMask { VertexShader = VSNonSkin; PixelShader = PSMaterialAlphaMask; }
}
technique TMaterialNonSkinEnvMap {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSMaterialEnvMap; }
  pass AlphaMask { VertexShader = VSNonSkin; PixelShader = PSMaterialEnvMapAlphaMask; }
}
technique TMaterialNonSkinDecal {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSDecal; }
  pass AlphaMask { VertexShader = VSNonSkin; PixelShader = PSDecalAlphaMask; }
}
technique TMaterialNonSkinDecalVC {
  pass Default { VertexShader = VSNonSkinVC; PixelShader = PSDecal; }
  pass AlphaMask { VertexShader = VSNonSkinVC; PixelShader = PSDecalAlphaMask; }
}
technique TMaterialNonSkinDecalVCExt {
  pass Default { VertexShader = VSNonSkinVC; PixelShader = PSDecalNonSkinExt; }
}
technique TMaterialNonSkinDecalFog {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSDecalFog; }
  pass AlphaMask { VertexShader = VSNonSkin; PixelShader = PSDecalFogAlphaMask; }
}
technique TMaterialNonSkinRM {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSMaterialRM; }
}
technique TMaterialSkin {
  pass Default { VertexShader = VSSkin; PixelShader = PSMaterial; }
  pass AlphaMask { VertexShader = VSSkin; PixelShader = PSMaterialAlphaMask; }
}
technique TMaterialSkinEnvMap {
  pass Default { VertexShader = VSSkin; PixelShader = PSMaterialEnvMap; }
  pass AlphaMask { VertexShader = VSSkin; PixelShader = PSMaterialEnvMapAlphaMask; }
}
technique TMaterialSkinDecal {
  pass Default { VertexShader = VSSkin; PixelShader = PSDecal; }
  pass AlphaMask { VertexShader = VSSkin; PixelShader = PSDecalAlphaMask; }
}
technique TMaterialSkinDecalVC {
  pass Default { VertexShader = VSSkinVC; PixelShader = PSDecal; }
  pass AlphaMask { VertexShader = VSSkinVC; PixelShader = PSDecalAlphaMask; }
}
technique TMaterialSkinDecalVCExt {
  pass Default { VertexShader = VSSkinVC; PixelShader = PSDecalSkinExt; }
}
technique TMaterialSkinRM {
  pass Default { VertexShader = VSSkin; PixelShader = PSMaterialRM; }
}
technique TMaterialSkinShadowCast {
  pass Default { VertexShader = VSSkin; PixelShader = PSShadowCast; }
  pass AlphaMask { VertexShader = VSSkin; PixelShader = PSShadowCastAlphaMask; }
}
technique TMaterialToon {
  pass Default { VertexShader = VSNonSkin; PixelShader = PSMaterialToon; }
}
technique TMaterialConstantVC {
  pass Default { VertexShader = VSNonSkinVC; PixelShader = PSConstant; }
}
technique TMaterialConstantVCFog {
  pass Default { VertexShader = VSNonSkinVC; PixelShader = PSConstantFog; }
}
