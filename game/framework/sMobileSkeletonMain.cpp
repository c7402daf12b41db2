/*
 * Builds the engine and game systems at startup, drives them through each frame, and takes them
 * down at exit. The constructor works in two stages: it first creates the systems, then runs their
 * setup calls, loads the config file and requests the first area. The frame update then calls the
 * systems in a fixed order, with begin steps first, then updates around three unit passes, then
 * rendering and the closing steps. Reset, debug menu and origin shift walk their own lists of the
 * same member pointers, so a new system has to be added to each list it belongs in. Steps are
 * passed to a trace call just before they run, which makes the order visible from outside.
 */
#include "game/framework/sMobileSkeletonMain.h"

#include "engine/ai/sAI.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sZone.h"
#include "engine/core/KxArray.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxString.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/cResource.h"
#include "engine/framework/sAppDeltaTime.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sDevice.h"
#include "engine/framework/sKeyboard.h"
#include "engine/framework/sMouse.h"
#include "engine/framework/sTool.h"
#include "engine/gui/sSystemFont.h"
#include "engine/network/sNetwork.h"
#include "engine/network/sRemoteProcedure.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "platform/ios/sCloudStorage.h"
#include "platform/ios/sLocalNotification.h"

KX_DEFINE_DTI(sMobileSkeletonMain, sMain, 0);

// Empty until a hook is installed. Being atomic, it can be set from one thread while another reads
// it.
std::atomic<sMobileSkeletonMain::TraceHook> sMobileSkeletonMain::sTraceHook{nullptr};

namespace {
// The constructor loads this file and the destructor saves it, so what is saved at exit is what
// the next start reads.
constexpr const char* kConfigFile = "vini.xml";
}  // namespace

// Wraps each creation expression. The argument is evaluated first, so the system's constructor has
// finished by the time the trace call runs. The pointer comes back with its own type, which lets
// the caller assign it to the member in the same statement.
template <class T>
T* sMobileSkeletonMain::created(T* system, const char* name) {
  // Without its systems the game cannot run at all.
  if (!system) debugReport(&gKxDebugChannel, "sMobileSkeletonMain: cannot create %s.\n", name);
  trace(TRACE_CREATE, system, "create");
  return system;
}

// The locks must be in place before the first system is created, because creating systems
// allocates and may start threads. Categories without an allocator are skipped.
sMobileSkeletonMain::sMobileSkeletonMain() : sMain(2) {
  // Shared heaps lock on every operation: the loader, decode and job threads
  // allocate from them beside the game thread (collision walks grow their
  // stacks on the job and delay-job threads).
  for (KxAllocator* a : {cResource::DTI.getAllocator(), cSystem::DTI.getAllocator(), KxArray::DTI.getAllocator(),
                         kxGetCategoryAllocator(KX_CATEGORY_GLOBAL), kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY),
                         KxString::getAllocator(), kxGetCategoryAllocator(KX_CATEGORY_COLLISION)})
    if (a) a->addAttr(KX_ALLOC_LOCK);

  mpResource = created(new sAppResource, "the resource system");
  // The sizes are written as shifts: 2u << 20 is 2,097,152 and 512u << 10 is 524,288. The
  // structure is filled completely before the renderer is built from it.
  sRender::Setup render;
  render.commandMemory = 2u << 20;
  render.vertexMemory = 2u << 20;
  render.indexMemory = 512u << 10;
  render.deferredReleaseCapacity = 2048;
  render.msaaType = 0;
  render.combineFilter = 1;
  render.stencilBuffer = 0;
  mpRender = created(new sRender(render), "the render system");
  // Properties are found by their text name, so a misspelt name still compiles. The strings here
  // have to match the ones the render system registers.
  mpRender->setPropertyBool("mEnableFXAA", false);
  mpRender->setPropertyBool("StencilBuffer", true);
  mpAppFlag = created(new sAppFlag, "the flag system");
  const KxNetCore::Setup network{1, 0, 0, 0, "tessarine", "tessarine"};
  mpNetwork = created(new sNetwork(&network), "the network system");
  mpNetwork->setService(8, mpNetwork->getOption());
  mpRPC = created(new sRemoteProcedure, "the remote procedure system");
  mpCloudStorage = created(sCloudStorage::create(), "the cloud storage");
  mpAppCloud = created(new sAppCloudStorage, "the app cloud storage");
  // The app cloud storage works on the platform storage created just before it, so it is handed
  // over before setup() runs.
  mpAppCloud->setCloudStorage(mpCloudStorage);
  mpAppCloud->setup();
  mpShader = created(new sShader(1), "the shader system");
  mpUnit = created(new sAppUnit, "the unit system");
  mpCollision = created(new sCollision(), "the collision system");
  mpZone = created(new sZone, "the zone system");
  mpKeyboard = created(new sKeyboard, "the keyboard system");
  mpMouse = created(new sMouse, "the mouse system");
  mpPad = created(new sAppPad, "the pad system");
  mpTool = created(new sAppToolIOS, "the tool system");
  mpCamera = created(new sAppCamera, "the camera system");
  mpScene = created(new sScene(2048), "the render scene");
  sGUI::Setup gui;
  gui.bufferCount = 2;
  gui.elementCount = 131072;
  gui.vertexBufferSize = 1048576;
  gui.indexBufferSize = 262144;
  gui.defaultWrapPoints = 1;
  mpGUI = created(new sAppGUI(gui), "the GUI system");
  trace(TRACE_SETUP, mpGUI, "10");
  // Unlike most setup calls, which wait until all systems exist, this one runs right after
  // creation and so comes before the effect, sound and font systems are made.
  mpGUI->setup();
  mpEffect = created(new sAppEffect, "the effect system");
  mpCapture = created(new sCapture, "the capture system");
  mpArea = created(new sAppArea, "the area system");
  mpAI = created(new sAI, "the AI system");
  mpSound = created(new sAppSound(0, 0, sAppSound::Setup{256, 0}), "the sound system");
  mpGesture = created(new sAppGesture, "the gesture system");
  // An instance may already exist at this point. It is deleted first so that the new one, with its
  // own sizes, is the only one; deleting a null pointer does nothing, so this also works when
  // there is none.
  delete sPrimitive::get();
  mpPrimitive = created(new sPrimitive(1u << 20, 1u << 20), "the primitive system");
  mpSystemFont = created(sSystemFont::getInstance(), "the system font");
  trace(TRACE_SETUP, mpSystemFont, "10");
  mpSystemFont->createView();
  mpLocalNotification = created(sLocalNotification::create(), "the local notification system");
  mpSavedata = created(new sAppSaveData, "the save data system");
  mpTouch = created(new sAppTouch, "the touch system");
  mpDevice = created(sDevice::create(), "the device system");
  mpAppFade = created(new sAppFade, "the fade system");
  mpAppFilter = created(new sAppFilter, "the filter system");
  mpScenario = created(new sScenario, "the scenario system");
  mpAppDeltaTime = created(new sAppDeltaTime, "the delta time system");

  // The game's frame timing: 30 frames a second, at most 3 frames of delta
  // time, and a stall counted from 20 frames on.
  mFps = 30.0f;
  mMaxFps = 60.0f;
  // The interval counts display refreshes per presented frame: on a 60 Hz display, 60 / 2 gives
  // the 30 frames a second set in mFps. The two values must change together.
  mpRender->setPresentInterval(2);
  setFrameWait(false);
  mDeltaTimeBorder = 20.0f;
  mDeltaTimeLimite = 3.0f;

  // The same language id goes to every language setting the GUI has, with the loop index selecting
  // the setting.
  for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) mpGUI->setLanguageIdForProperty(1, i);  // English

  // Second stage: every system pointer has been assigned by now, so a setup call may reach any
  // other system. Moving one of these calls up among the creations would lose that guarantee.
  trace(TRACE_SETUP, mpPad, "setup");
  mpPad->setup();
  trace(TRACE_SETUP, mpEffect, "setup");
  mpEffect->setup();
  trace(TRACE_SETUP, mpSavedata, "init");
  mpSavedata->init();
  trace(TRACE_SETUP, mpSound, "setup");
  mpSound->setup();
  trace(TRACE_SETUP, mpGUI, "resetGUI");
  mpGUI->resetGUI();
  trace(TRACE_SETUP, mpScenario, "reset");
  mpScenario->reset();
  trace(TRACE_SETUP, mpResource, "addCommonArchive");
  // The common archive is added before the startup sounds and the system font are loaded. Keep
  // this order when adding further loads.
  mpResource->addCommonArchive();
  trace(TRACE_SETUP, mpSound, "loadStartup");
  mpSound->loadStartup();
  trace(TRACE_SETUP, mpGUI, "loadSystemFont");
  mpGUI->loadSystemFont();
  trace(TRACE_SETUP, mpCamera, "setup");
  mpCamera->setup();
  trace(TRACE_SETUP, mpAppFilter, "createFilters");
  mpAppFilter->createFilters();
  trace(TRACE_SETUP, mpAppFade, "setup");
  mpAppFade->setup();

  // Runs after the setup calls, so the file is applied to systems that are already set up.
  // Whatever is assigned below this line wins over the file.
  loadConfigFile(kConfigFile);

  setGameOrientation(1);  // landscape
  setDeviceOrientation(4);
  // The renderer was created with type 0. This selects the value that setRenderMode(true) uses, so
  // the game starts with that mode on.
  mpRender->setPropertyU32("MSAA Type", 2);

  // Set again after the config load, so the game starts at 30 frames a second whatever the file
  // contained.
  mFps = 30.0f;
  mMaxFps = 60.0f;
  mpRender->setPresentInterval(2);

  trace(TRACE_SETUP, mpUnit, "createCommonGUI");
  // Needs the unit, GUI, font and resource systems ready, hence its place near the end. The
  // destructor undoes it as its first step.
  mpUnit->createCommonGUI();
  trace(TRACE_SETUP, mpArea, "11");
  // The first screen is named by its class description, not passed as an object. This comes last
  // so that everything above is in place before the screen starts.
  mpArea->request(&aScrnCheck::DTI);
}

// Takes the game down in stages: the common GUI goes while all systems still exist, then the
// config is saved, and only then are systems deleted. The deletion order is not simply the
// creation order reversed, so place a new system by what its destructor still needs.
sMobileSkeletonMain::~sMobileSkeletonMain() {
  trace(TRACE_DESTROY, mpUnit, "deleteCommonGUI");
  mpUnit->deleteCommonGUI();
  trace(TRACE_DESTROY, mpResource, "releaseArchiveLists");
  mpResource->releaseArchiveLists();
  // Saved before any system is deleted, because the registered config properties refer to the
  // system members, which become null further down.
  saveConfigFile(kConfigFile);
  trace(TRACE_DESTROY, mpResource, "shutdown");
  // Only shuts the resource system down. The object itself stays until almost the end, so systems
  // deleted in between can still reach it.
  mpResource->shutdown();
  trace(TRACE_DESTROY, mpAI, "6");
  mpAI->reset();

  // Takes the member by reference, so it is the member itself that becomes null and not a copy.
  // The trace call comes first, while the pointer is still valid.
  auto remove = [this](auto*& system) {
    trace(TRACE_DESTROY, system, "delete");
    delete system;
    system = nullptr;
  };
  remove(mpSavedata);
  remove(mpPrimitive);
  trace(TRACE_DESTROY, mpEffect, "preDelete");
  // Effects are prepared for deletion here, while units, camera and GUI still exist; the effect
  // system itself is deleted only after those are gone.
  mpEffect->preDelete();
  remove(mpAppFlag);
  remove(mpAppFilter);
  remove(mpAppFade);
  remove(mpArea);
  remove(mpScenario);
  remove(mpAppDeltaTime);
  remove(mpCapture);
  remove(mpPad);
  remove(mpMouse);
  remove(mpKeyboard);
  remove(mpTool);
  remove(mpCamera);
  remove(mpUnit);
  remove(mpCollision);
  remove(mpZone);
  trace(TRACE_DESTROY, mpCloudStorage, "destroy");
  // Systems obtained from a static create() or getInstance() are released through their class's
  // own static function instead of delete. The member is therefore cleared by hand, here and for
  // the font, notification and device systems.
  sCloudStorage::destroy();
  mpCloudStorage = nullptr;
  trace(TRACE_DESTROY, mpSystemFont, "destroy");
  sSystemFont::destroyInstance();
  mpSystemFont = nullptr;
  trace(TRACE_DESTROY, mpLocalNotification, "destroy");
  sLocalNotification::destroy();
  mpLocalNotification = nullptr;
  remove(mpGUI);
  remove(mpSound);
  remove(mpTouch);
  remove(mpGesture);
  remove(mpEffect);
  remove(mpScene);
  remove(mpShader);
  remove(mpRPC);
  remove(mpNetwork);
  // The renderer goes after the GUI, effects, scene and shaders, so their destructors still find
  // it.
  remove(mpRender);
  remove(mpAI);
  remove(mpAppCloud);
  remove(mpResource);
  trace(TRACE_DESTROY, mpDevice, "destroy");
  sDevice::destroy();
  mpDevice = nullptr;
  trace(TRACE_DESTROY, nullptr, "freePoolBlocks");
  // Comes last, when no system destructor can need a property list any more.
  KxPropertyList::freePoolBlocks();
}

// Adds the systems to the base class's properties as class references. The platform cloud storage,
// system font and local notification systems are not listed.
void sMobileSkeletonMain::registerProperties(KxPropertyList* list) {
  sMain::registerProperties(list);
  constexpr u16 config = KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO;
  // The field parameter is a reference to the member pointer, so &field is the address of the
  // member. Taking it by value would register the address of a local that is gone when the lambda
  // returns.
  auto add = [&](const char* name, auto*& field, u16 flags) {
    list->addField<KX_PROP_CLASSREF>(name, this, &field, flags);
  };
  add("mpDevice", mpDevice, config);
  add("mpRender", mpRender, config);
  add("mpShader", mpShader, config);
  add("mpUnit", mpUnit, config);
  add("mpCollision", mpCollision, config);
  add("mpZone", mpZone, config);
  add("mpTool", mpTool, config);
  add("mpArea", mpArea, config);
  add("mpResource", mpResource, config);
  add("mpCamera", mpCamera, config);
  add("mpPad", mpPad, config);
  add("mpMouse", mpMouse, config);
  add("mpKeyboard", mpKeyboard, config);
  add("mpEffect", mpEffect, config);
  add("mpGUI", mpGUI, config);
  add("mpSound", mpSound, config);
  add("mpGesture", mpGesture, config);
  // Registered as "Touch", and the app cloud below as "AppCloud", so a search by member name does
  // not find these two.
  add("Touch", mpTouch, config);
  add("mpCapture", mpCapture, config);
  add("mpScene", mpScene, config);
  add("AppCloud", mpAppCloud, config);
  // From here on the systems are registered without the config flags.
  add("mpPrimitive", mpPrimitive, 0);
  add("mpRPC", mpRPC, 0);
  add("mpNetwork", mpNetwork, 0);
  add("mpAI", mpAI, 0);
  add("mpSavedata", mpSavedata, 0);
  add("mpAppFade", mpAppFade, 0);
  add("mpAppFilter", mpAppFilter, 0);
  add("mpAppFlag", mpAppFlag, 0);
  add("mpScenario", mpScenario, 0);
  add("mpAppDeltaTime", mpAppDeltaTime, 0);
}

// Runs one frame. The order of the steps is the contract between the systems: moving one changes
// whether another sees this frame's results or the last frame's.
void sMobileSkeletonMain::update() {
  // Opened before anything else and closed as the last step, so platform objects autoreleased
  // during a frame do not pile up. An early return between the two would leave the pool open.
  native::beginAutoreleasePool();
  // After a quit request the frame start returns at once; the rest of the
  // frame still runs, so the last frame completes normally.
  sMain::update();

  // Traces a step and then runs it, so if a step hangs, the last trace entry names it. The text is
  // only a label for the trace and does not select what is called.
  auto call = [this](cSystem* system, const char* slot, auto&& run) {
    trace(TRACE_FRAME, system, slot);
    run();
  };
  auto slot7 = [this](cSystem* system) {
    trace(TRACE_FRAME, system, "7");
    system->update();
  };

  call(mpResource, "10", [&] { mpResource->beginFrame(); });
  call(mpShader, "beginFrame", [&] { mpShader->beginFrame(); });
  call(mpTool, "10", [&] { mpTool->beginFrame(); });
  call(mpEffect, "10", [&] { mpEffect->getEffectSystem(); });
  call(mpCollision, "beginFrame", [&] { mpCollision->beginFrame(); });
  call(mpZone, "10", [&] { mpZone->beginFrame(); });
  call(mpPrimitive, "10", [&] { mpPrimitive->beginFrame(); });
  call(mpGUI, "11", [&] { mpGUI->beginFrame(); });
  call(mpRender, "beginFrame", [&] { mpRender->beginFrame(); });
  // The only conditional step of the frame: the offsets are kept when the unit pass is not active.
  if (isUnitPassActive()) call(mpEffect, "resetOffsets", [&] { mpEffect->resetOffsets(); });

  // Keyboard, mouse, pad, scenario and delta time are updated before the units, so the unit passes
  // see this frame's values. The casts give the list one element type, which the initializer list
  // needs.
  for (cSystem* s : {static_cast<cSystem*>(mpDevice), static_cast<cSystem*>(mpArea),
                     static_cast<cSystem*>(mpKeyboard), static_cast<cSystem*>(mpMouse), static_cast<cSystem*>(mpPad),
                     static_cast<cSystem*>(mpAI), static_cast<cSystem*>(mpScenario),
                     static_cast<cSystem*>(mpAppDeltaTime), static_cast<cSystem*>(mpUnit),
                     static_cast<cSystem*>(mpCollision), static_cast<cSystem*>(mpGUI)})
    slot7(s);

  // The second and third unit passes follow the collision and GUI updates, so units can react to
  // those results within the same frame.
  call(mpUnit, "11", [&] { mpUnit->updateSecond(); });
  call(mpUnit, "10", [&] { mpUnit->updateThird(); });
  // Has to follow the third pass, because units may still change there what decides which lines
  // and groups draw.
  call(mpUnit, "updateDrawGroup", [&] { mpUnit->updateDrawGroup(); });
  call(mpAI, "runSecondPass", [&] { mpAI->runSecondPass(); });

  // Effects and camera come after all unit passes and so work with what the units did this frame.
  // Gesture and touch are also updated here, so what their updates produce reaches the unit passes
  // only in the next frame.
  for (cSystem* s : {static_cast<cSystem*>(mpEffect), static_cast<cSystem*>(mpCamera), static_cast<cSystem*>(mpZone),
                     static_cast<cSystem*>(mpSound), static_cast<cSystem*>(mpGesture), static_cast<cSystem*>(mpTouch),
                     static_cast<cSystem*>(mpScene), static_cast<cSystem*>(mpTool), static_cast<cSystem*>(mpRPC),
                     static_cast<cSystem*>(mpNetwork), static_cast<cSystem*>(mpAppCloud),
                     static_cast<cSystem*>(mpResource), static_cast<cSystem*>(mpSystemFont),
                     static_cast<cSystem*>(mpLocalNotification), static_cast<cSystem*>(mpSavedata),
                     static_cast<cSystem*>(mpAppFade), static_cast<cSystem*>(mpAppFilter),
                     static_cast<cSystem*>(mpAppFlag), static_cast<cSystem*>(mpPrimitive)})
    slot7(s);

  call(mpCollision, "10", [&] { mpCollision->endFrame(); });
  slot7(mpRender);  // the recording pass
  call(mpGUI, "12", [&] { mpGUI->endFrame(); });
  // The primitive system closes its frame and the capture system updates only after this wait,
  // when the renderer is done with the frame.
  call(mpRender, "waitFrameExecuted", [&] { mpRender->waitFrameExecuted(); });
  call(mpPrimitive, "11", [&] { mpPrimitive->endFrame(); });
  slot7(mpCapture);
  native::endAutoreleasePool();
}

// Resets the systems in an order of its own, which differs from both creation and update order.
// The save data, primitive, platform cloud storage, system font and local notification systems are
// left out and keep their state.
void sMobileSkeletonMain::reset() {
  for (cSystem* s :
       {static_cast<cSystem*>(mpDevice), static_cast<cSystem*>(mpAppFade), static_cast<cSystem*>(mpAppFilter),
        static_cast<cSystem*>(mpAppFlag), static_cast<cSystem*>(mpArea), static_cast<cSystem*>(mpCapture),
        static_cast<cSystem*>(mpRender), static_cast<cSystem*>(mpRPC), static_cast<cSystem*>(mpNetwork),
        static_cast<cSystem*>(mpResource), static_cast<cSystem*>(mpShader), static_cast<cSystem*>(mpGUI),
        static_cast<cSystem*>(mpUnit), static_cast<cSystem*>(mpCollision), static_cast<cSystem*>(mpZone),
        static_cast<cSystem*>(mpKeyboard), static_cast<cSystem*>(mpMouse), static_cast<cSystem*>(mpPad),
        static_cast<cSystem*>(mpTool), static_cast<cSystem*>(mpCamera), static_cast<cSystem*>(mpEffect),
        static_cast<cSystem*>(mpScene), static_cast<cSystem*>(mpAI), static_cast<cSystem*>(mpSound),
        static_cast<cSystem*>(mpGesture), static_cast<cSystem*>(mpTouch), static_cast<cSystem*>(mpAppCloud),
        static_cast<cSystem*>(mpScenario), static_cast<cSystem*>(mpAppDeltaTime)}) {
    trace(TRACE_RESET, s, "6");
    s->reset();
  }
}

// Systems add their entries in call order, so the order of the lists is the order in which the
// menu is filled. The base class's own entries go in between the two groups.
void sMobileSkeletonMain::addDebugMenu(KxPropertyList* list) {
  auto add = [&](cSystem* s) {
    trace(TRACE_DEBUG_MENU, s, "8");
    s->addDebugMenu(list);
  };
  for (cSystem* s :
       {static_cast<cSystem*>(mpScenario), static_cast<cSystem*>(mpAppDeltaTime), static_cast<cSystem*>(mpTool),
        static_cast<cSystem*>(mpArea), static_cast<cSystem*>(mpResource), static_cast<cSystem*>(mpRender),
        static_cast<cSystem*>(mpRPC), static_cast<cSystem*>(mpNetwork)})
    add(s);
  trace(TRACE_DEBUG_MENU, this, "8");
  sMain::addDebugMenu(list);
  for (cSystem* s :
       {static_cast<cSystem*>(mpUnit), static_cast<cSystem*>(mpCollision), static_cast<cSystem*>(mpZone),
        static_cast<cSystem*>(mpCamera), static_cast<cSystem*>(mpPad), static_cast<cSystem*>(mpMouse),
        static_cast<cSystem*>(mpKeyboard), static_cast<cSystem*>(mpEffect), static_cast<cSystem*>(mpShader),
        static_cast<cSystem*>(mpSound), static_cast<cSystem*>(mpGesture), static_cast<cSystem*>(mpTouch),
        static_cast<cSystem*>(mpDevice), static_cast<cSystem*>(mpCapture), static_cast<cSystem*>(mpPrimitive),
        static_cast<cSystem*>(mpGUI), static_cast<cSystem*>(mpAI), static_cast<cSystem*>(mpAppCloud),
        static_cast<cSystem*>(mpSavedata), static_cast<cSystem*>(mpAppFade), static_cast<cSystem*>(mpAppFilter),
        static_cast<cSystem*>(mpAppFlag)})
    add(s);
}

// All listed systems receive the offset, but only units, collision and zones are also given the
// caller's origin. The first group gets a default vector in its place.
void sMobileSkeletonMain::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  const KxVector3 zero;
  for (cSystem* s :
       {static_cast<cSystem*>(mpRender), static_cast<cSystem*>(mpCapture), static_cast<cSystem*>(mpTool),
        static_cast<cSystem*>(mpCamera), static_cast<cSystem*>(mpPad), static_cast<cSystem*>(mpMouse),
        static_cast<cSystem*>(mpKeyboard), static_cast<cSystem*>(mpEffect), static_cast<cSystem*>(mpResource),
        static_cast<cSystem*>(mpShader), static_cast<cSystem*>(mpScene), static_cast<cSystem*>(mpGUI),
        static_cast<cSystem*>(mpAI), static_cast<cSystem*>(mpSound), static_cast<cSystem*>(mpGesture)}) {
    trace(TRACE_ORIGIN_SHIFT, s, "9");
    s->shiftOrigin(offset, zero);
  }
  for (cSystem* s : {static_cast<cSystem*>(mpUnit), static_cast<cSystem*>(mpCollision),
                     static_cast<cSystem*>(mpZone)}) {
    trace(TRACE_ORIGIN_SHIFT, s, "9");
    s->shiftOrigin(offset, origin);
  }
}

// Changes the target rate and the present interval together: on a 60 Hz display, on gives 60 / 1 =
// 60 frames a second and off gives 60 / 2 = 30. The upper limit stays at 60 in both modes.
void sMobileSkeletonMain::setFrameRateMode(bool on) {
  mMaxFps = 60.0f;
  mFps = on ? 60.0f : 30.0f;
  mpRender->setPresentInterval(on ? 1 : 2);
}

// Switches the type between 2 and 0. Startup leaves it at 2, which equals calling this with true.
void sMobileSkeletonMain::setRenderMode(bool on) { mpRender->setPropertyU32("MSAA Type", on ? 2 : 0); }

// Taken from the camera's main viewport at each call, so it follows viewport changes. A viewport
// from left 100 to right 1060 gives 960.
f32 sMobileSkeletonMain::getViewportWidth() const {
  const KxRect& r = mpCamera->getMainViewport();
  return f32(r.right - r.left);
}

// Expects bottom to be the larger coordinate: top 40 and bottom 680 give 640.
f32 sMobileSkeletonMain::getViewportHeight() const {
  const KxRect& r = mpCamera->getMainViewport();
  return f32(r.bottom - r.top);
}
