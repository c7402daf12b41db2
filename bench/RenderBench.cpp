// The resource command ring's throughput with one and four producers,
// recording into the draw context on one thread and split over the job
// threads against a plain loop writing the same bytes, and one frame's
// recording and execution on Mesa.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/iOSGLView.h"
#include "tools/builders/MfxBuilder.h"

namespace {

// Every figure here is a rate of items (updates, draws) through the library's
// own items_per_second: the csv reporter takes its columns from the first
// benchmark and stops at a counter that one did not report.

void startEngine() {
  static bool started = [] {
    nativeInit();
    createMemoryRoot();
    initMemory();
    return true;
  }();
  (void)started;
}

class NullObject : public cGLObject {
 public:
  NullObject() : cGLObject(GLOBJ_VERTEX_BUFFER, 2) {}
  void create(const void*) override {}
  void update(const void* p) override { sum += *static_cast<const u64*>(p); }
  void deleteGL() override {}
  void restore() override {}
  u64 sum = 0;
};

// Producers push updates while this (the consumer's) thread drains.
void BM_RingThroughput(benchmark::State& state) {
  startEngine();
  const int producers = int(state.range(0));
  constexpr u64 kPerProducer = 200000;
  auto* ring = new cRenderCommandRing;
  auto* object = new NullObject;
  for (auto _ : state) {
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t)
      threads.emplace_back([&] {
        for (u64 i = 0; i < kPerProducer; ++i) ring->push(RENDER_COMMAND_UPDATE, object, i);
        done.fetch_add(1);
      });
    while (done.load(std::memory_order_acquire) < producers) ring->drain();
    for (auto& t : threads) t.join();
    ring->drain();
  }
  state.SetItemsProcessed(state.iterations() * producers * kPerProducer);
  benchmark::DoNotOptimize(object->sum);
  delete object;
  delete ring;
}
BENCHMARK(BM_RingThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

struct DrawSetup {
  iOSGLView view;
  sRender* render = nullptr;
  rShader package;
  sShader* shader = nullptr;
  nDraw::VertexBuffer* triangle = nullptr;
  std::vector<cDraw::Tag> tags;
  u32 layout = 0, technique = 0, cb = 0;
  bool ok = false;
  DrawSetup() {
    using namespace kxtest::mfx;
    startEngine();
    if (!view.create(320, 480)) return;
    sRender::Setup setup;
    setup.commandMemory = 8u << 20;  // 4 MiB of frame memory a list
    render = new sRender(setup);
    if (render->getCommandSource().getBudget() == 0) return;
    // A solid colour from a constant buffer over a pass-through position.
    kxtest::MfxBuilder b;
    const u32 colourBuffer = b.addConstantBuffer("CBColor", 4, {vec("fColor", 4)}, {1, 1, 1, 1});
    b.addInputLayout("IAPos", {{"POSITION", 0, 1, 4, 0}});
    kxtest::MfxFunction v;
    v.name = "VS";
    v.inputs = {vec("position", 4, 1, "POSITION")};
    v.result = vec("", 4, 1, "SV_Position");
    v.body = block({return_(expr({var(0)}))});
    kxtest::MfxFunction f;
    f.name = "FS";
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {colourBuffer};
    f.body = block({return_(expr({obj(colourBuffer, 0)}))});
    kxtest::MfxTechnique t;
    t.name = "Solid";
    t.vertexShader = b.addFunction(v);
    t.fragmentShader = b.addFunction(f);
    b.addTechniqueSet("TSolid", {t});
    const std::vector<u8> file = b.build();
    if (!package.loadImage(file.data(), file.size())) return;
    shader = new sShader;
    shader->setup(&package);
    layout = shader->getHandle("IAPos");
    technique = shader->getHandle("TSolid");
    cb = shader->getHandle("CBColor");
    // A triangle of a few pixels: the benchmark is about the road, not the fill.
    const f32 corners[12] = {0, 0, 0, 1, 0.02f, 0, 0, 1, 0, 0.02f, 0, 1};
    triangle = new nDraw::VertexBuffer(sizeof corners, nDraw::USAGE_STATIC, corners);
    render->getRing().drain();
    tags.resize(1u << 20);
    ok = true;
  }
};
DrawSetup& drawSetup() {
  static DrawSetup s;
  return s;
}

// False, with the benchmark skipped, when the set-up found no GL context.
bool haveSetup(benchmark::State& state) {
  if (drawSetup().ok) return true;
  state.SkipWithError("no GL context");
  return false;
}

// One draw: a layer and priority, a fresh constant block, commit, draw.
inline void recordOne(cDraw& d, const DrawSetup& s, u32 i) {
  d.setLayer(1 + (i & 7));
  d.setPriority(i * 2654435761u);
  d.setInputLayout(s.layout);
  d.setVertexBuffer(s.triangle, 0);
  d.setPrimitiveType(3);
  d.setTechnique(s.technique, 0);
  if (f32* c = static_cast<f32*>(d.mapConstantBuffer(s.cb, false))) {
    c[0] = f32(i & 255) / 255.0f;
    c[1] = c[2] = c[3] = 1.0f;
  }
  d.unmapConstantBuffer(s.cb);
  if (d.beginDraw()) d.draw(3, 0);
  d.endDraw();
}

// Something that draws, as a unit does: a model of ten parts, one draw each.
constexpr u32 kDrawsPerJob = 10;
class DrawJob : public KxObject {
 public:
  void draw(cDraw* d) {
    for (u32 i = 0; i < kDrawsPerJob; ++i) recordOne(*d, drawSetup(), mId * kDrawsPerJob + i);
  }
  u32 mId = 0;
};

// Reads what the executor reads of each recorded draw: the command, its
// blocks and its constants.
u64 readCommands(const cDraw::Tag* tags, u32 count) {
  u64 sum = 0;
  for (u32 i = 0; i < count; ++i) {
    const auto* c = static_cast<const cDraw::DrawCommand*>(tags[i].record);
    sum += c->count + c->viewport->targetSize + c->input->word + c->renderState->blend + c->program->slotCount +
           *reinterpret_cast<const u32*>(c->program->slot[0]);
  }
  return sum;
}

// Recording a frame of N draws (N / 10 units of ten draws) into the frame's
// context, on the calling thread alone (0) or split over the main system's job
// threads as the unit system's parallel draw pass does it, one job per unit (1).
// Without the third argument each frame's memory is still in the recording
// threads' caches when they record the next; with it another thread reads the
// recorded commands between frames (untimed), as the main thread's executor
// does, so that a frame's memory reaches the recording threads from its cache.
void BM_RecordDraws(benchmark::State& state) {
  if (!haveSetup(state)) return;
  DrawSetup& s = drawSetup();
  const bool parallel = state.range(0) != 0;
  const u32 kDraws = u32(state.range(1));
  const bool executed = state.range(2) != 0;
  u64 executedSum = 0;
  static cDraw main;
  static cDraw slice[2];
  const u32 kJobs = kDraws / kDrawsPerJob;
  static std::vector<DrawJob> jobs(20000 / kDrawsPerJob);
  for (u32 i = 0; i < kJobs; ++i) jobs[i].mId = i;
  // This thread stands for the game thread of the main system's job pool.
  static sMain* system = [] {
    nativeRegisterMainThread();
    auto* m = new sMain;
    m->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    return m;
  }();
  if (parallel && system->getJobThreadNum() < 2) {
    state.SkipWithError("one logical processor");
    return;
  }
  for (auto _ : state) {
    s.render->beginFrame();  // fresh frame memory
    main.begin(s.tags.data(), u32(s.tags.size()));
    if (!parallel) {
      for (u32 i = 0; i < kJobs; ++i) jobs[i].draw(&main);
    } else {
      main.split(slice, 2);
      system->setJobDrawContext(0, &slice[0]);
      system->setJobDrawContext(1, &slice[1]);
      for (u32 i = 0; i < kJobs; ++i) system->addJob(&jobs[i], &DrawJob::draw);
      system->runJob(sMain::JOB_MODE_DRAW);
      main.merge(slice, 2);
    }
    // The sort at the end is the same for both, runs on this thread alone and
    // is left out, as is pausing the timer for it (which costs microseconds).
    benchmark::DoNotOptimize(main.getTags());
    if (executed) {
      state.PauseTiming();
      std::thread([&] { executedSum += readCommands(main.getTags(), main.getTagNum()); }).join();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(executedSum);
  if (main.getTagNum() != kDraws) state.SkipWithError("draws were dropped");
  state.SetItemsProcessed(s64(state.iterations()) * kDraws);
}
// On a loaded machine the least of several repetitions is the steadiest
// figure: run with --benchmark_repetitions=N.
double minimum(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_RecordDraws)
    ->Args({0, 1000, 0})
    ->Args({0, 20000, 0})
    ->Args({1, 20000, 0})
    ->Args({0, 20000, 1})
    ->Args({1, 20000, 1})
    ->ComputeStatistics("min", minimum)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The floor that recording is measured against: a plain loop writing what one
// recorded draw of BM_RecordDraws leaves in frame memory, 128 bytes of records
// (its 16-byte constant block, a 48-byte program block, a 64-byte draw
// command) and a 16-byte tag with the same key.
void BM_RecordReference(benchmark::State& state) {
  if (!haveSetup(state)) return;
  DrawSetup& s = drawSetup();
  const u32 kDraws = u32(state.range(0));
  static_assert(sizeof(cDraw::ProgramBlock) <= 48 && sizeof(cDraw::DrawCommand) <= 64);
  for (auto _ : state) {
    s.render->beginFrame();  // fresh frame memory, as for the recording
    auto* out = static_cast<u8*>(s.render->getCommandSource().take(kDraws * 128));
    if (!out) {
      state.SkipWithError("frame memory used up");
      return;
    }
    cDraw::Tag* tag = s.tags.data();
    for (u32 i = 0; i < kDraws; ++i, out += 128) {
      auto* constants = reinterpret_cast<f32*>(out);
      constants[0] = f32(i & 255) / 255.0f;
      constants[1] = constants[2] = constants[3] = 1.0f;
      auto* program = reinterpret_cast<cDraw::ProgramBlock*>(out + 16);
      *program = cDraw::ProgramBlock{0, nullptr, nullptr, 0, 1, {u64(reinterpret_cast<uintptr_t>(constants))}};
      auto* command = reinterpret_cast<cDraw::DrawCommand*>(out + 64);
      *command = cDraw::DrawCommand{cDraw::KIND_DRAW << 16, nullptr, nullptr, program, nullptr, 3, 3, 0, 0};
      const u32 key = ((1 + (i & 7)) << 28) | ((i * 2654435761u) & 0x3ffffff);
      *tag++ = cDraw::Tag{key, 0, command};
    }
    benchmark::DoNotOptimize(s.tags.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(s64(state.iterations()) * kDraws);
}
BENCHMARK(BM_RecordReference)
    ->Arg(1000)
    ->Arg(20000)
    ->ComputeStatistics("min", minimum)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A frame's draws recorded into the render system's list; the tag count.
u32 recordFrame(cDraw& draw, DrawSetup& s, u32 draws) {
  s.render->beginFrame();
  draw.begin(s.tags.data(), u32(s.tags.size()));
  for (u32 i = 0; i < draws; ++i) recordOne(draw, s, i);
  return draw.end();
}

// One frame of 1,000 recorded draws on each side of the hand-off: recording
// into the render system's list on the game thread's side (begin, draws, sort)
// and executing that list on the main thread's side (the walk, GL calls,
// present, and a finish so that Mesa's work is inside the figure).
void BM_FrameRecording(benchmark::State& state) {
  if (!haveSetup(state)) return;
  DrawSetup& s = drawSetup();
  const u32 kDraws = u32(state.range(0));
  static cDraw draw;
  for (auto _ : state) benchmark::DoNotOptimize(recordFrame(draw, s, kDraws));
  if (draw.getTagNum() != kDraws) state.SkipWithError("draws were dropped");
  state.SetItemsProcessed(s64(state.iterations()) * kDraws);
}
BENCHMARK(BM_FrameRecording)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FrameExecution(benchmark::State& state) {
  if (!haveSetup(state)) return;
  DrawSetup& s = drawSetup();
  const u32 kDraws = u32(state.range(0));
  static cDraw draw;
  const u32 count = recordFrame(draw, s, kDraws);
  cDrawExecutor& executor = s.render->getExecutor();
  for (auto _ : state) {
    executor.begin(s.render->getBackBufferWidth(), s.render->getBackBufferHeight());
    s.render->executeList(draw.getTags(), count);
    executor.end();
    glFinish();
  }
  if (executor.getDrawCount() != kDraws) state.SkipWithError("not every draw reached GL");
  state.SetItemsProcessed(s64(state.iterations()) * kDraws);
}
BENCHMARK(BM_FrameExecution)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
