// One headless frame of the game on the bundle as shipped, on Mesa: the
// title at its tap prompt, the first story page waiting typed out, and the
// courtroom's first page; then the courtroom's page as its tests step it,
// beside the plain main system's frame. Each frame is a display tick on the
// stepped clock: the frame on the game thread, its execution and present on
// this thread, then a finish, so that the rasteriser's work is in the
// frame's time. Beside each screen, the reference: the same picture, read
// back once, drawn as one textured quad into a back buffer of the same size
// on a context of its own, finished the same way; what a frame costs above
// it is the engine's passes and draws.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/render/sRender.h"
#include "game/framework/sAppArea.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "engine/gui/cGUIObjText.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/iOSHeadlessHost.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// The last picture of each screen's frames, for its reference.
struct Picture {
  std::vector<u8> rgba;
  s32 w = 0, h = 0;
};
Picture gTitle, gStory, gCourt;

bool startWithContext(benchmark::State& state) {
  kxbench::startEngine();
  if (ScenarioHarness::isAvailable()) return true;
  state.SkipWithError("no EGL context");
  return false;
}

ScenarioHarness::Options bundleOptions() {
  ScenarioHarness::Options o;
  o.resourceRoot = KX_BUNDLE_FOLDER;
  o.landscape = true;
  return o;
}

// The frames, then the picture they left and the passes of the last one.
void measure(benchmark::State& state, ScenarioHarness& h, Picture* out) {
  for (auto _ : state) {
    h.frame();
    glFinish();
  }
  sRender* render = h.onGameValue([] { return sRender::get(); });
  out->rgba = kxtest::readBackBuffer(render, &out->w, &out->h);
  const cDrawExecutor& e = render->getExecutor();
  u32 clears = 0, copies = 0, draws = 0;
  for (u32 i = 0; i < e.getPassCount(); ++i) {
    clears += e.getPass(i).clears;
    copies += e.getPass(i).copies;
    draws += e.getPass(i).draws;
  }
  state.counters["passes"] = e.getPassCount();
  state.counters["switches"] = e.getTargetSwitches();
  state.counters["clears"] = clears;
  state.counters["copies"] = copies;
  state.counters["draws"] = draws;
}

// Player 1 waits typed out at a page end of script `scene`.
bool waitsIn(u32 scene) {
  const sScenario* s = sScenario::get();
  const uScriptPlayer* p = s ? s->getScriptPlayer(1) : nullptr;
  return p && p->isRunning() && p->mScriptIndex == scene && p->getScriptObj() &&
         p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE && p->mRoutineNo == 1;
}

// Pages turned by the advance button until script `scene` waits at a page end.
bool playInto(ScenarioHarness& h, u32 scene, u32 limit) {
  for (u32 i = 0; i < limit; ++i) {
    bool there = false, turn = false;
    h.onGame([&] {
      there = waitsIn(scene);
      const uScriptPlayer* p = sScenario::get() ? sScenario::get()->getScriptPlayer(1) : nullptr;
      turn = !there && p && p->isRunning() && p->getScriptObj() &&
             p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE && p->mRoutineNo == 1 &&
             p->mRoutineTimer > 10;
    });
    if (there) return true;
    if (turn) h.pressPad(0);
    h.frame();
  }
  return false;
}

void BM_TitleFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  ScenarioHarness::Options o = bundleOptions();
  o.ownFirstScreen = true;
  if (!h.start(o) || h.runUntil([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, 1200) >= 1200) {
    state.SkipWithError("the title did not come");
    return;
  }
  // The title's way in has played: the logo stands and the prompt blinks.
  h.frames(120);
  measure(state, h, &gTitle);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StoryPageFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  if (!h.start(bundleOptions()) || !h.startStory(sAppSaveData::START_NEW_GAME, 0, 0, 0, 600) ||
      !h.waitAtPageEnd(0)) {
    state.SkipWithError("the story's first page did not wait");
    return;
  }
  measure(state, h, &gStory);
}
BENCHMARK(BM_StoryPageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CourtroomPageFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  // The lobby, scene 1, leads into the courtroom, scene 2.
  constexpr u32 kLobby = 1, kCourtroom = 2;
  if (!h.start(bundleOptions()) || !h.startStory(sAppSaveData::START_SCENE, 0, 0, kLobby, 600) ||
      !playInto(h, kCourtroom, 4000)) {
    state.SkipWithError("the courtroom's first page did not wait");
    return;
  }
  // Its fade-in is over.
  h.frames(60);
  measure(state, h, &gCourt);
}
BENCHMARK(BM_CourtroomPageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- the sample courtroom's tests: a harness frame beside the plain one ----

// A frame as the sample courtroom's tests step it: the harness's own view
// (480 x 320, not held landscape), the lobby played into the courtroom's
// first page, which waits.
void BM_SampleCourtroomHarnessFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  ScenarioHarness::Options o;
  o.resourceRoot = KX_BUNDLE_FOLDER;
  constexpr u32 kLobby = 1, kCourtroom = 2;
  if (!h.start(o) || !h.startStory(sAppSaveData::START_SCENE, 0, 0, kLobby, 600) || !playInto(h, kCourtroom, 4000)) {
    state.SkipWithError("the courtroom's first page did not wait");
    return;
  }
  h.frames(60);
  for (auto _ : state) {
    h.frame();
    glFinish();
  }
}
BENCHMARK(BM_SampleCourtroomHarnessFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Its reference: the same main system on the same view with no screen of
// the story and no units, so what the courtroom adds shows above it.
void BM_PlainMainSystemFrame(benchmark::State& state) {
  if (!startWithContext(state)) return;
  ScenarioHarness h;
  ScenarioHarness::Options o;
  o.resourceRoot = KX_BUNDLE_FOLDER;
  o.scenario = false;
  if (!h.start(o)) {
    state.SkipWithError("the main system did not start");
    return;
  }
  for (auto _ : state) {
    h.frame();
    glFinish();
  }
}
BENCHMARK(BM_PlainMainSystemFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- the reference: one quad of the picture into a back buffer ----

GLuint compile(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : 0;
}

void drawPictureOnce(benchmark::State& state, const Picture& picture) {
  kxbench::startEngine();
  iOSHeadlessHost* host = iOSHeadlessHost::open();
  s32 version = 0;
  void* context = host ? host->createContext(&version) : nullptr;
  if (!context || !host->makeCurrent(context)) {
    state.SkipWithError("no EGL context");
    delete host;
    return;
  }
  // Without the game's run (filtered out) a grey picture of the view's size.
  Picture p = picture;
  if (p.rgba.empty()) {
    p.w = 640, p.h = 1066;
    p.rgba.assign(size_t(p.w) * size_t(p.h) * 4, 128);
  }
  GLuint colour = 0, fb = 0, texture = 0, buffer = 0;
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, p.w, p.h);
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.w, p.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  const GLuint vs = compile(GL_VERTEX_SHADER,
                            "attribute vec2 a; varying vec2 t;"
                            "void main() { t = a * 0.5 + 0.5; gl_Position = vec4(a, 0.0, 1.0); }");
  const GLuint fs = compile(GL_FRAGMENT_SHADER,
                            "precision mediump float; uniform sampler2D s; varying vec2 t;"
                            "void main() { gl_FragColor = texture2D(s, t); }");
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "a");
  glLinkProgram(program);
  const f32 corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glUseProgram(program);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glViewport(0, 0, p.w, p.h);
  for (auto _ : state) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
  }
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &fb);
  glDeleteRenderbuffers(1, &colour);
  host->destroyContext(context);
  delete host;
}

void BM_TitleReference(benchmark::State& state) { drawPictureOnce(state, gTitle); }
BENCHMARK(BM_TitleReference)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_StoryPageReference(benchmark::State& state) { drawPictureOnce(state, gStory); }
BENCHMARK(BM_StoryPageReference)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_CourtroomPageReference(benchmark::State& state) { drawPictureOnce(state, gCourt); }
BENCHMARK(BM_CourtroomPageReference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
