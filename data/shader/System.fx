// The render system's copy: a screen quad showing a texture (the last
// layers onto the back buffer, the scene into a material's copy target).

Texture2D tBaseMap;
SamplerState SSSystem { Filter = MIN_MAG_MIP_POINT; AddressU = CLAMP; AddressV = CLAMP; };

struct VSScreenOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

// A quad given in clip space with its texture coordinates.
VSScreenOut VSScreen(float2 position : Position, float2 uv : TexCoord) {
  VSScreenOut o;
  o.pos = float4(position, 0, 1);
  o.uv = uv;
  return o;
}

float4 PSSystemCopy(VSScreenOut i) : SV_Target {
  return tBaseMap.Sample(SSSystem, i.uv);
}

technique TSystem {
  pass Copy { VertexShader = VSScreen; PixelShader = PSSystemCopy; }
}
