// The script player over any script and choice table: the game's script
// systems stand on the sample bundle as shipped (its layouts, font, name
// tags and tables), the input's script is the message file of a scene of the
// bundle's story and its rows the choice panel's table, and player 1 plays
// it from a label for some frames on the stepped clock, each page ended as
// the advance input ends it. Nothing crashes, overreads, hangs or leaks, and
// once the player stops no reference of the script is left. A script that
// reaches one of the fatal reports (a path scripts must never take, which
// ends the game) ends its input there: the report's handler leaves the frame
// and the scenario is reset.
//
// Input: byte 0 picks the scene row (0-2) and the label, byte 1 the number
// of choice rows (0-8), then 14 bytes a row (message, index, label as little
// endian 32-bit, flag, file), then the script's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/render/sRender.h"
#include "engine/sound/cAudioSink.h"
#include "game/court/cChoiceTable.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/iOSGLView.h"
#include "tests/support/KxSoundWithoutThreads.h"

namespace {

constexpr u64 kTicks = 1000000000u;
constexpr u32 kFrames = 90;
constexpr u32 kRowBytes = 14;

char gUser[] = "/tmp/kx_player_fuzz_XXXXXX";

struct FatalReport {};
void leaveOnReport(const char*, void*) { throw FatalReport{}; }

void trapUnless(bool ok) {
  if (!ok) __builtin_trap();
}

struct World {
  iOSGLView view;
  sMain* main = nullptr;
  sRender* render = nullptr;
  sAppUnit* units = nullptr;
  sScenario* scenario = nullptr;

  World() {
    if (!mkdtemp(gUser)) abort();
    // The bundle is only read; the saves a page end takes go to a folder of the run's own.
    nativeSetUserRoot(gUser);
    gKxDebugChannel.handler = &leaveOnReport;
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    nativeSetManualClock(true, kTicks);
    nativeStepClock(kTicks);
    if (!nativeIsMainThreadRegistered()) nativeRegisterMainThread();
    new sResource;
    main = new sMain;
    main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    // Text pages are GPU objects: without a context nothing types.
    if (!view.create(480, 320)) {
      std::fprintf(stderr, "uScriptPlayerFuzz: no GL context\n");
      abort();
    }
    render = new sRender;
    auto* gui = new sAppGUI;
    gui->setLanguageIdForProperty(1, 0);  // English, as the bundle's scripts are
    gui->loadFont(0, "font\\script");
    scenario = new sScenario;
    new sAppFlag;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    kxtest::newSoundWithoutThreads();
    units = new sAppUnit;
    scenario->createUnits();
    nScriptScenario::setSceFlag(0);
    nScriptScenario::setState(1);
    frame();  // the units' set-ups
    if (units->isExistMsgWndGUI()) units->getMsgWndGUI()->open(true);
  }

  void frame() {
    nativeStepClock(kTicks / 30);
    main->signalFrame();
    main->update();
    units->update();
    units->updateSecond();
    units->updateThird();
    render->getRing().drain();
  }
};

World& world() {
  static World* const w = new World;  // lives for the run
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  World& w = world();
  uScriptPlayer* player = w.scenario->getScriptPlayer(1);
  trapUnless(player != nullptr);

  const u32 row = data[0] % 3, label = data[0] / 3 % 8;
  const u32 rows = data[1] % 9;
  size_t at = 2;
  std::vector<nChoiceTable::Row> table;
  for (u32 i = 0; i < rows && at + kRowBytes <= size; ++i, at += kRowBytes) {
    nChoiceTable::Row r;
    r.message = s32(kxRead32(data + at));
    r.index = s32(kxRead32(data + at + 4));
    r.label = s32(kxRead32(data + at + 8));
    r.flag = s8(data[at + 12]);
    r.file = s8(data[at + 13]);
    table.push_back(r);
  }
  nChoiceTable::setRows(table);

  // The script stands in the resource manager where the player asks for it.
  const char* name = nScriptScenario::getScriptInfo(0, row);
  char path[1024];
  trapUnless(name && uScriptPlayer::getScriptPath(name, path, sizeof path));
  KxMemoryStream in(const_cast<u8*>(data + at), u32(size - at), KxMemoryStream::READABLE);
  cResource* script = sResource::get()->loadFromStream(&in, &rGUIMessage::DTI, path, 2);
  if (!script) return 0;
  const bool playing = player->setScript(0, row, label, true);
  try {
    for (u32 f = 0; playing && f < kFrames; ++f) {
      w.frame();
      // A page waiting for its advance gets it.
      if (player->mPageClearType == 23 && player->mRoutineNo == 1 && f % 8 == 7) player->clearPage(0);
    }
  } catch (const FatalReport&) {
    w.scenario->reset();
  }
  player->stop();
  if (uScriptPlayer* sub = w.scenario->getScriptPlayer(0)) sub->stop();
  w.frame();
  // Only this input's reference is left: the players let theirs go.
  const bool last = script->getRefCount() == 1;
  script->release();
  trapUnless(last);
  nChoiceTable::setRows({});
  return 0;
}
