// What every draw has: the view, the object's place, the draw context's
// transparency and alpha-test reference, and the samplers states are set to.

// Written by the draw context for each view. Matrices act on row vectors:
// mul(float4(p, 1), fViewProj).
cbuffer CBViewProjection {
  float4x4 fViewProj = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4x4 fView = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4x4 fViewI = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4x4 fProj = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4x4 fProjI = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4x4 fViewProjI = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  float4 fCameraPos = float4(0, 0, 0, 1);
  float4 fCameraDir = float4(0, 0, -1, 0);
  float fCameraTargetDist;
  float fCameraNearClip;
};

// The six planes of the view volume.
cbuffer CBViewFrustum {
  float4 fViewFrustum[6];
};

// The model's world matrix as its first three columns, one row each: the
// world position is (dot(fWorld[0], p), dot(fWorld[1], p), dot(fWorld[2], p)).
cbuffer CBWorld {
  float4 fWorld[3] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0)};
};

// The draw context's transparency, by which materials scale their alpha.
cbuffer CBTransparency {
  float fGlobalTransparency = 1;
};

// The alpha-test reference (0 to 1) while the draw context tests alpha.
cbuffer CBAlphaTest {
  float fAlphaTestRef;
};

// The render scene's debug view (-1: none). The plain forms show no debug views.
cbuffer CBDebugView {
  int iDebugView = -1;
};

// The two states that slots are switched to.
SamplerState SSPoint { Filter = MIN_MAG_MIP_POINT; AddressU = CLAMP; AddressV = CLAMP; };
SamplerState SSLinear { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };
// Plain filter and address pairs that several sets name in their sampler slots.
SamplerState SSWrapPoint { Filter = MIN_MAG_MIP_POINT; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSClampPoint { Filter = MIN_MAG_MIP_POINT; AddressU = CLAMP; AddressV = CLAMP; };
SamplerState SSWrapLinear { Filter = MIN_MAG_MIP_LINEAR; AddressU = WRAP; AddressV = WRAP; };
SamplerState SSClampLinear { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };

// Vertex layouts. The attributes are the element names: a vertex shader's
// parameter of semantic Position reads the element Position.
InputLayout IASystemCopy { float2 Position; float2 TexCoord; };
InputLayout IAMaterialNonSkin { float3 Position; float3 Normal; float2 TexCoord; };
InputLayout IAMaterialNonSkinVC { float3 Position; float3 Normal; float2 TexCoord; color Color; };
InputLayout IAMaterialSkin { float3 Position; float3 Normal; float2 TexCoord; ubyte4 Joint; ubyte4n Weight; };
InputLayout IAMaterialSkinVC { float3 Position; float3 Normal; float2 TexCoord; ubyte4 Joint; ubyte4n Weight; color Color; };
