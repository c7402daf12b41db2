#pragma once
// A water surface: a model drawn with the package's "TWater" technique, an
// environment cube map, two scrolling detail maps, three water colours, a
// Fresnel term and up to four travelling ocean waves. The unit keeps the
// world transform, advances the detail scroll and the wave phases and fills
// "CBWater"; the shader makes the surface from those constants. Units of
// this class are made by class name and set up through their properties.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class cResource;
class rModel;
class rTexture;

class uWater : public cUnit {
  KX_DECLARE_DTI(uWater)
 public:
  static constexpr u32 WAVE_NUM = 4;
  static constexpr f32 TWO_PI = 6.2831855f;

  class Wave : public KxObject {
    KX_DECLARE_DTI(Wave)
   public:
    Wave();
    void registerProperties(KxPropertyList* list) override;

    bool mEnable = true;
    f32 mDirection = 0.0f;  // degrees
    f32 mWaveLength = 100.0f;
    f32 mAmplitude = 0.0f;
    f32 mAngularVelocity = TWO_PI;  // radians per second
    f32 mPhase = 0.0f;
  };

  uWater();
  ~uWater() override;

  void registerProperties(KxPropertyList* list) override;
  void move() override;                                                      // slot 9
  void draw(cDraw* draw) override;                                           // slot 12
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15: translate

  rModel* getModel() const { return mpModel; }
  void setModel(rModel* model);
  rTexture* getEnvMap() const { return mpEnvMap; }
  void setEnvMap(rTexture* texture);
  rTexture* getDetailMap() const { return mpDetailMap; }
  void setDetailMap(rTexture* texture);
  rTexture* getDetailMap2() const { return mpDetailMap2; }
  void setDetailMap2(rTexture* texture);
  // The property setters: a resource of another class clears the field.
  void setModelProp(cResource* resource);
  void setEnvMapProp(cResource* resource);
  void setDetailMapProp(cResource* resource);
  void setDetailMap2Prop(cResource* resource);

  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
  const KxVector3& getSphereCentre() const { return mSphereCentre; }
  f32 getSphereRadius() const { return mSphereRadius; }
  const KxFloat2& getDetailPhase() const { return mDetailPhase; }
  const KxFloat2& getDetailPhase2() const { return mDetailPhase2; }
  Wave* getWave(u32 i) { return i < WAVE_NUM ? &mOceanWave[i] : nullptr; }

  // The members of "CBWater" as the draw writes them, 4 floats a row.
  struct Constants {
    f32 detailWorldCoordinate[4];
    f32 detailPhase[4];
    f32 detailScale[4];
    f32 detailHeight[4];
    f32 waterColor[4];
    f32 shallowColor[4];
    f32 deepColor[4];
    f32 reflectionColor[4];
    f32 fresnel[4];
    f32 waveEnable[4];  // a boolean: the integer's bits
    f32 wavePeakFactor[4];
    f32 waveDirection[WAVE_NUM][4];
    f32 waveParam[WAVE_NUM][4];
  };
  void computeConstants(Constants* out) const;
  // World to the rows of "fWorld": the first three columns of the world matrix.
  void computeWorldRows(f32 rows[3][4]) const;

  KxVector3 mPos;
  KxVector3 mAngle;  // radians about x, y and z
  KxVector3 mScale = KxVector3::ONE;
  bool mOceanWaveEnable = false;
  f32 mOceanWaveFactor = -0.36666667f;
  KxVector4 mReflectionColor{1, 1, 1, 1};
  u32 mDetailCoordinate = 0;
  f32 mDetailHeight = 1.0f;
  KxFloat2 mDetailSpeed;
  f32 mDetailScale = 100.0f;
  f32 mDetailHeight2 = 0.33f;
  KxFloat2 mDetailSpeed2;
  f32 mDetailScale2 = 77.0f;
  KxColor mWaterColor{255, 255, 255, 255};
  KxColor mShallowColor{64, 64, 255, 255};
  KxColor mDeepColor{0, 0, 139, 255};
  f32 mFresnelExp = 0.87f;
  f32 mFresnelBias = 0.0f;
  f32 mFresnelFactor = 1.0f;

 private:
  void recordPrimitives(cDraw* draw);

  rModel* mpModel = nullptr;
  rTexture* mpEnvMap = nullptr;
  rTexture* mpDetailMap = nullptr;
  rTexture* mpDetailMap2 = nullptr;
  Wave mOceanWave[WAVE_NUM];
  KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
  KxFloat2 mDetailPhase;
  KxFloat2 mDetailPhase2;
  KxVector3 mSphereCentre;
  f32 mSphereRadius = 1.0f;
};
