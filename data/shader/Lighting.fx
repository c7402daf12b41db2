// The render scene's lights, ambient term, fog and shadow, as materials
// read them. Positions are relative to the camera, as the scene gives the
// local lights' positions.

// Up to four lights, written by the render scene for each draw: zeros when
// no light reaches it. A light's fLightPos has w 0 and the direction towards
// the light, or w 1 and its position; fLightDistAttn holds each light's
// 1 / range, over which its light falls off linearly.
cbuffer CBLighting {
  float4 fLightPos[4];
  float4 fLightDiffuseColor[4];
  float4 fLightDistAttn;
  float4 fLightSpecularColor;
  float4 fSpotLightDir;   // the first light's, when it is a spot light
  float4 fSpotLightAttn;  // its cone: (cos(cone / 2), 1 / soft-edge width, falloff)
  bool bDynamicPrimaryLighting;
  bool bDynamicOptionLighting;
  bool bInfiniteLighting;
  bool bPointLighting;
  bool bSpotLighting;
};

// The ambient light's spherical harmonics, packed as the render scene writes
// them for an evaluation with the normal.
cbuffer CBAmbient {
  float4 fSHCoef[7];
};

// Linear fog: (density, start, 1 / (end - start)) and its colour. All zero:
// no fog.
cbuffer CBFog {
  float4 fFogParam;
  float4 fFogColor;
};

// Shadow receiving: the shadow map, projected from world positions by
// fShadowProjection, darkens the lights' direct light by its red channel:
// the cast pass clears it to 0 and casters write 1 (the scene's default map
// is black: no shadow). The plain form compares no depths and fades nothing.
cbuffer CBMaterialShadow {
  float4x4 fShadowProjection = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  bool bShadowDepthComparison;
  bool bShadowFading;
};
Texture2D tShadowColorMap;
SamplerState SSShadowColorMap { Filter = MIN_MAG_MIP_LINEAR; AddressU = CLAMP; AddressV = CLAMP; };

float3 ambient(float3 n) {
  float4 n1 = float4(n, 1);
  float4 n2 = n.xyzz * n.yzzx;
  float3 c = float3(dot(fSHCoef[0], n1), dot(fSHCoef[1], n1), dot(fSHCoef[2], n1));
  c += float3(dot(fSHCoef[3], n2), dot(fSHCoef[4], n2), dot(fSHCoef[5], n2));
  return c + fSHCoef[6].rgb * (n.x * n.x - n.y * n.y);
}

// One light's diffuse term at a position (relative to the camera) with the
// normal n.
float3 diffuseLight(float4 light, float3 colour, float distAttn, float3 position, float3 n) {
  float3 toLight = light.xyz;
  float fade = 1;
  if (light.w != 0.0) {
    float3 d = light.xyz - position;
    float r = length(d);
    toLight = d / max(r, 0.0001);
    fade = saturate(1.0 - r * distAttn);
  }
  return colour * max(dot(n, toLight), 0.0) * fade;
}

float spotCone(float3 position) {
  float3 fromLight = normalize(position - fLightPos[0].xyz);
  return pow(saturate((dot(fromLight, fSpotLightDir.xyz) - fSpotLightAttn.x) * fSpotLightAttn.y), fSpotLightAttn.z);
}

// The lights' diffuse terms. With dynamic primary lighting every light
// counts and the first may be a spot light; without it the scene repeats the
// first light in every row and it counts once. Both switches are decided per
// variant: a draw no light reaches computes none of this.
float3 lights(float3 position, float3 n) {
  float3 c = float3(0, 0, 0);
  [static] if (bDynamicPrimaryLighting) {
    c = diffuseLight(fLightPos[0], fLightDiffuseColor[0].rgb, fLightDistAttn.x, position, n);
    if (bSpotLighting) c *= spotCone(position);
    [static] if (bDynamicOptionLighting) {
      c += diffuseLight(fLightPos[1], fLightDiffuseColor[1].rgb, fLightDistAttn.y, position, n);
      c += diffuseLight(fLightPos[2], fLightDiffuseColor[2].rgb, fLightDistAttn.z, position, n);
      c += diffuseLight(fLightPos[3], fLightDiffuseColor[3].rgb, fLightDistAttn.w, position, n);
    }
  } else {
    [static] if (bDynamicOptionLighting) c = diffuseLight(fLightPos[0], fLightDiffuseColor[0].rgb, fLightDistAttn.x, position, n);
  }
  return c;
}

float fogAmount(float3 position) {
  return saturate((length(position) - fFogParam.y) * fFogParam.z) * saturate(fFogParam.x);
}

// Without fog (density 0) the variant leaves the colour alone.
float3 fogged(float3 c, float3 position) {
  float3 f = c;
  [static] if (fFogParam.x != 0) f = lerp(c, fFogColor.rgb, fogAmount(position));
  return f;
}

float3 shadow(float3 position) {
  // fShadowProjection holds the matrix transposed: its rows give the coordinates.
  float4 p = mul(fShadowProjection, float4(position + fCameraPos.xyz, 1));
  return tShadowColorMap.Sample(SSShadowColorMap, p.xy / p.w).rrr;
}

// The lights' direct light with the shadow taken off: the shadow map is read
// only by the variants that have a light to darken.
float3 directLight(float3 position, float3 n) {
  float3 c = float3(0, 0, 0);
  [static] if (bDynamicPrimaryLighting) {
    c = lights(position, n) * (float3(1, 1, 1) - shadow(position));
  } else {
    [static] if (bDynamicOptionLighting) c = lights(position, n) * (float3(1, 1, 1) - shadow(position));
  }
  return c;
}
