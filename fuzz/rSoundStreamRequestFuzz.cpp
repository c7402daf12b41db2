// Any bytes given to the stream request table reader load or fail cleanly;
// a loaded table's entries are played through the system's stepped road
// (plain and placed, with a fade and a stop behind them), their sources
// requested from a resource folder that holds one real AAC stream, and
// every voice winds down to idle before the table goes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "fuzz/SoundFuzzRoad.h"
#include "tools/builders/CafBuilder.h"

namespace {

// The resource folder and its manager, made once for the run.
struct Folder {
  sResource* manager = nullptr;
  Folder() {
    char pattern[] = "/tmp/kxfuzz-stream-XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "";
    if (root.empty()) std::abort();
    kxtest::CafBuilder src;
    src.format = kxtest::CafBuilder::AAC;
    src.channels = 2;
    src.sampleRate = 44100.0;
    src.samples.resize(8192 * 2);
    for (u32 i = 0; i < src.samples.size(); ++i) src.samples[i] = s16((i * 37) % 4000 - 2000);
    src.loopStart = 1024;
    src.loopEnd = 8000;
    const std::vector<u8> file = src.build();
    KxFile::createDirectory((root + "/resource").c_str());
    KxFile::createDirectory((root + "/resource/bgm").c_str());
    FILE* f = std::fopen((root + "/resource/bgm/song.aac").c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
    std::fclose(f);
    nativeSetResourceRoot(root.c_str());
    manager = new sResource();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  static Folder folder;
  rSoundStreamRequest* table = kxfuzz::loadSoundResource<rSoundStreamRequest>(data, size);
  if (!table) return 0;
  if (!table->postLoad()) std::abort();
  sSound* sound = road.sound();
  const u32 n = table->getEntryNum() < 6 ? table->getEntryNum() : 6;
  for (u32 i = 0; i < n; ++i) {
    const s32 no = s32(table->getEntry(i)->requestNumber);
    if (i % 2)
      sound->requestStreamPos(table, no, 1, KxVector3(f32(i) * 3.0f, 0.0f, 2.0f));
    else
      sound->requestStream(table, no, 1);
    sound->setStreamMarker(table, no, 1, true, s32(i));
    road.frames(4);
  }
  road.frames(20);
  if (n) {
    sound->fadeStream(table, s32(table->getEntry(0)->requestNumber), 1, true, 20, true, -6.0f, -12.0f, 0.0f);
    sound->resumeSe(nullptr, -1, 1, false);
    sound->pushStreamRequest(table, -1, 1, sSound::KIND_RESUME, -1, nullptr, nullptr, 0, 1, 0, nullptr, 0);
    road.frames(8);
  }
  (void)sound->getStreamPosition(table, -1, sSound::ANY_OWNER);
  // Every voice winds down through its hand-over within a few load passes.
  sound->stopStream(nullptr, -1, sSound::ANY_OWNER, false);
  for (u32 f = 0; f < 60; ++f) {
    bool idle = true;
    for (u32 v = 0; v < sSound::STREAM_VOICE_MAX; ++v)
      idle = idle && sound->getStreamVoice(v)->mState.load() == 0 && sound->getStreamVoice(v)->mCommand == 0;
    if (idle) break;
    if (f == 59) std::abort();  // a stream that never stops
    road.frame();
  }
  table->releaseIdleSources();
  table->release();
  return 0;
}
