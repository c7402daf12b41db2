#pragma once
// The game's main system: creates every system of the game in one fixed
// order, keeps each for the whole run, calls them in one fixed order every
// frame, forwards the reset, debug-menu and origin-shift hooks to them and
// deletes them in a fixed order at the end.
#include <atomic>

#include "engine/framework/sMain.h"

class sAI;
class sAppCamera;
class sAppCloudStorage;
class sAppDeltaTime;
class sAppEffect;
class sAppFade;
class sAppFilter;
class sAppFlag;
class sAppArea;
class sAppGUI;
class sAppGesture;
class sAppPad;
class sAppResource;
class sAppSaveData;
class sAppSound;
class sAppToolIOS;
class sAppTouch;
class sAppUnit;
class sCapture;
class sCloudStorage;
class sCollision;
class sDevice;
class sKeyboard;
class sLocalNotification;
class sMouse;
class sNetwork;
class sPrimitive;
class sRemoteProcedure;
class sRender;
class sScenario;
class sScene;
class sShader;
class sSystemFont;
class sZone;

class sMobileSkeletonMain : public sMain {
  KX_DECLARE_DTI(sMobileSkeletonMain)
 public:
  // The layout screen that game coordinates are given in.
  static constexpr f32 LAYOUT_WIDTH = 640.0f;
  static constexpr f32 LAYOUT_HEIGHT = 1066.0f;

  sMobileSkeletonMain();
  ~sMobileSkeletonMain() override;

  void registerProperties(KxPropertyList* list) override;
  void reset() override;                                                         // slot 6
  void update() override;                                                        // slot 7: one frame
  void addDebugMenu(KxPropertyList* list) override;                              // slot 8
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 9

  // 60 frames a second with present interval 1, or 30 with interval 2.
  void setFrameRateMode(bool on);
  // Multisampling of the primary scene: type 2 on, 0 off.
  void setRenderMode(bool on);
  f32 getViewportWidth() const;
  f32 getViewportHeight() const;
  f32 toViewportX(f32 x) const { return x * getViewportWidth() / LAYOUT_WIDTH; }
  f32 toViewportY(f32 y) const { return y * getViewportHeight() / LAYOUT_HEIGHT; }

  sRender* getRender() const { return mpRender; }
  sAppResource* getResource() const { return mpResource; }
  sShader* getShader() const { return mpShader; }
  sAppSound* getSound() const { return mpSound; }
  sCapture* getCapture() const { return mpCapture; }
  sAppUnit* getUnit() const { return mpUnit; }
  sCollision* getCollision() const { return mpCollision; }
  sZone* getZone() const { return mpZone; }
  sKeyboard* getKeyboard() const { return mpKeyboard; }
  sMouse* getMouse() const { return mpMouse; }
  sAppPad* getPad() const { return mpPad; }
  sAppToolIOS* getTool() const { return mpTool; }
  sAppCamera* getCamera() const { return mpCamera; }
  sAppArea* getArea() const { return mpArea; }
  sAppGUI* getGUI() const { return mpGUI; }
  sScene* getScene() const { return mpScene; }
  sPrimitive* getPrimitive() const { return mpPrimitive; }
  sAppEffect* getEffect() const { return mpEffect; }
  sAI* getAI() const { return mpAI; }
  sRemoteProcedure* getRPC() const { return mpRPC; }
  sNetwork* getNetwork() const { return mpNetwork; }
  sAppGesture* getGesture() const { return mpGesture; }
  sAppSaveData* getSavedata() const { return mpSavedata; }
  sDevice* getDevice() const { return mpDevice; }
  sCloudStorage* getCloudStorage() const { return mpCloudStorage; }
  sAppCloudStorage* getAppCloud() const { return mpAppCloud; }
  sSystemFont* getSystemFont() const { return mpSystemFont; }
  sLocalNotification* getLocalNotification() const { return mpLocalNotification; }
  sAppTouch* getTouch() const { return mpTouch; }
  sAppFade* getAppFade() const { return mpAppFade; }
  sAppFilter* getAppFilter() const { return mpAppFilter; }
  sAppFlag* getAppFlag() const { return mpAppFlag; }
  sScenario* getScenario() const { return mpScenario; }
  sAppDeltaTime* getAppDeltaTime() const { return mpAppDeltaTime; }

  // A test hook that sees every call the main system makes to its systems,
  // named by phase and call, right before the call.
  enum TracePhase : u32 {
    TRACE_CREATE,        // a system was created (call: "create")
    TRACE_SETUP,         // a start-up set-up call
    TRACE_FRAME,         // a call of the frame
    TRACE_DESTROY,       // a teardown step, before it runs
    TRACE_RESET,         // the reset broadcast
    TRACE_DEBUG_MENU,    // the debug-menu broadcast ("sMain" for the main system's own entries)
    TRACE_ORIGIN_SHIFT,  // the origin-shift broadcast
  };
  using TraceHook = void (*)(u32 phase, const KxObject* system, const char* call);
  static void setTraceHook(TraceHook hook) { sTraceHook.store(hook, std::memory_order_release); }

 private:
  void trace(u32 phase, const KxObject* system, const char* call) const {
    if (TraceHook hook = sTraceHook.load(std::memory_order_acquire)) hook(phase, system, call);
  }
  template <class T>
  T* created(T* system, const char* name);
  void setRenderProperties();

  sRender* mpRender = nullptr;
  sAppResource* mpResource = nullptr;
  sShader* mpShader = nullptr;
  sAppSound* mpSound = nullptr;
  sCapture* mpCapture = nullptr;
  sAppUnit* mpUnit = nullptr;
  sCollision* mpCollision = nullptr;
  sZone* mpZone = nullptr;
  sKeyboard* mpKeyboard = nullptr;
  sMouse* mpMouse = nullptr;
  sAppPad* mpPad = nullptr;
  sAppToolIOS* mpTool = nullptr;
  sAppCamera* mpCamera = nullptr;
  sAppArea* mpArea = nullptr;
  sAppGUI* mpGUI = nullptr;
  sScene* mpScene = nullptr;
  sPrimitive* mpPrimitive = nullptr;
  sAppEffect* mpEffect = nullptr;
  sAI* mpAI = nullptr;
  sRemoteProcedure* mpRPC = nullptr;
  sNetwork* mpNetwork = nullptr;
  sAppGesture* mpGesture = nullptr;
  sAppSaveData* mpSavedata = nullptr;
  sDevice* mpDevice = nullptr;
  sCloudStorage* mpCloudStorage = nullptr;
  sAppCloudStorage* mpAppCloud = nullptr;
  sSystemFont* mpSystemFont = nullptr;
  sLocalNotification* mpLocalNotification = nullptr;
  sAppTouch* mpTouch = nullptr;
  sAppFade* mpAppFade = nullptr;
  sAppFilter* mpAppFilter = nullptr;
  sAppFlag* mpAppFlag = nullptr;
  sScenario* mpScenario = nullptr;
  sAppDeltaTime* mpAppDeltaTime = nullptr;

  static std::atomic<TraceHook> sTraceHook;
};
