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

// A movie picture from its packed 4:2:2 texture, whose texels read as
// (Cr, Y, Cb): video-range BT.601 to colour.
float4 PSSystemYCbCr(VSScreenOut i) : SV_Target {
  float3 t = tBaseMap.Sample(SSSystem, i.uv).rgb;
  float y = 1.164383 * (t.g - 0.0627451);
  float cb = t.b - 0.5;
  float cr = t.r - 0.5;
  float3 c = float3(y + 1.596027 * cr, y - 0.391762 * cb - 0.812968 * cr, y + 2.017232 * cb);
  return float4(clamp(c, float3(0, 0, 0), float3(1, 1, 1)), 1);
}

technique TSystem {
  pass Copy { VertexShader = VSScreen; PixelShader = PSSystemCopy; }
  pass YCbCr { VertexShader = VSScreen; PixelShader = PSSystemYCbCr; }
}
