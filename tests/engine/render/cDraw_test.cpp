/*
 * Exercises the recording side of the draw context: state is set, a draw is committed with
 * beginDraw, and the resulting commands are read back from the tag list. A shared fixture builds a
 * small shader package in memory and starts the render and shader systems in front of the context,
 * since handles, programs and frame memory come from them. The draw count doubles as an identity,
 * so a test can tell after sorting, branching or merging which draw landed where. Block pointers
 * are compared to see whether state was shared or written anew. Some tests swap the render or
 * shader system in mid-test to check limits and stale lookups.
 */
#include "engine/render/cDraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tools/builders/MfxBuilder.h"

namespace {

using kxtest::MfxBuilder;
using kxtest::MfxMember;

// Holds a package with two technique sets, TSolid and TOther. They share the fragment shader and
// its texture but bind different constant buffers, so a test can change a slot that one program
// uses and the other does not.
class DrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    MfxMember colour;
    colour.name = "fColor";
    // The four defaults differ, so a test that reads one component back also proves it read the
    // right one: index 1 must give 0.5 and index 2 must give 0.75.
    cb = b.addConstantBuffer("CBColor", 4, {colour}, {0.25f, 0.5f, 0.75f, 1.0f});
    tex = b.addTexture("tBaseMap");
    layout = b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
    kxtest::MfxFunction v = kxtest::passThroughVertex("VS", "Position"), f = kxtest::whiteFragment("FS");
    // Dependencies become the program's bindings. The vertex shader's buffer comes first and the
    // fragment shader's texture second, so slot 0 of a TSolid block is CBColor.
    v.dependencies = {cb};
    f.dependencies = {tex};
    vs = b.addFunction(v);
    fs = b.addFunction(f);
    kxtest::MfxTechnique t;
    t.name = "Solid";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    tech = b.addTechniqueSet("TSolid", {t});
    // A second technique binds a buffer of its own, which "Solid" does not.
    MfxMember value;
    value.name = "fOther";
    other = b.addConstantBuffer("CBOther", 4, {value}, {2.0f, 3.0f, 4.0f, 5.0f});
    kxtest::MfxFunction v2 = kxtest::passThroughVertex("VSOther", "Position");
    v2.dependencies = {other};
    kxtest::MfxTechnique t2;
    t2.name = "Other";
    t2.vertexShader = b.addFunction(v2);
    t2.fragmentShader = fs;
    t2.programIndex = 1;
    b.addTechniqueSet("TOther", {t2});
    b.setDefaultRange(1, 2);
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    ASSERT_TRUE(shader->setup(&package));
    EXPECT_PROGRAMS_VALID(shader);
    tags.resize(2048);
    // The context records into the vector's storage through a raw pointer, so tags must not be
    // resized while the list is in use.
    draw.begin(tags.data(), u32(tags.size()));
  }
  // Runs in reverse order of creation. Tests that replace a system store the new one in the same
  // member, so it is freed here; a pointer still null after an early exit from SetUp is harmless
  // to delete.
  void TearDown() override {
    delete shader;
    delete render;
  }
  // Sets layout and technique again on each call, which by itself must not cost new state blocks.
  // Layer, priority and mapped buffers are left as the caller set them.
  bool solidDraw(u32 count) {
    draw.setInputLayout(shader->getHandle("IAPos"));
    draw.setTechnique(shader->getHandle("TSolid"), 0);
    if (!draw.beginDraw()) return false;
    const bool ok = draw.draw(count, 0);
    draw.endDraw();
    return ok;
  }
  // The cast is unchecked: the tag must refer to a draw command. Where branches are in the list,
  // check kindOf or know the position first.
  u32 countOf(const cDraw::Tag& t) { return static_cast<const cDraw::DrawCommand*>(t.record)->count; }
  // A draw with whatever state the context holds.
  bool drawNow(u32 count) {
    // A failed beginDraw short-circuits the draw, yet endDraw still runs, so the context is ready
    // for the next attempt.
    const bool ok = draw.beginDraw() && draw.draw(count, 0);
    draw.endDraw();
    return ok;
  }
  const cDraw::ProgramBlock* programOf(const cDraw::Tag& t) {
    return static_cast<const cDraw::DrawCommand*>(t.record)->program;
  }
  // The block holds the state's program and a slot value per binding.
  void expectState(const cDraw::ProgramBlock* block, nDraw::Program* program, const char* what) {
    // A failing ASSERT leaves only this helper, not the calling test. The slot values are compared
    // with what the context holds now, so call it before any further state change.
    ASSERT_NE(block, nullptr) << what;
    EXPECT_EQ(block->program, program) << what;
    // Must hold before the loop, which uses the block's slot count to index the program's
    // bindings.
    ASSERT_EQ(block->slotCount, program->getBindingCount()) << what;
    for (u32 i = 0; i < block->slotCount; ++i)
      EXPECT_EQ(block->slot[i], u64(reinterpret_cast<uintptr_t>(draw.getSlot(program->getBindings()[i].getSlot()).value)))
          << what << ", binding " << i;
  }

  MfxBuilder b;
  u32 cb = 0, tex = 0, layout = 0, vs = 0, fs = 0, tech = 0, other = 0;
  std::vector<u8> file;
  rShader package;
  sShader* shader = nullptr;
  sRender* render = nullptr;
  std::vector<cDraw::Tag> tags;
  cDraw draw;
};

TEST_F(DrawFixture, HandlesAndTheProgramsBindings) {
  const u32 h = shader->getHandle("CBColor");
  // A handle is the name's CRC shifted up by twelve bits plus the object's index in the package,
  // so the low twelve bits of this one equal cb.
  EXPECT_EQ(h, (MfxBuilder::crc("CBColor") << 12) + cb);
  EXPECT_EQ(shader->getHandle("nothing"), 0u);
  // Clearing the low twelve bits leaves just the name part, from which rebindHandle has to find
  // the index again.
  EXPECT_EQ(shader->rebindHandle(h & ~0xfffu), h);
  const u32 member = shader->getMemberHandle("fColor");
  // A member handle keeps its buffer's index in the top ten bits. Bits 10 and 11 hold the column
  // count less one, so four columns read as 3.
  EXPECT_EQ(member >> 22, cb);
  EXPECT_EQ((member >> 10) & 3, 3u);  // four columns
  nDraw::Program* program = shader->getProgram(shader->getHandle("TSolid"), 0);
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(program->getBindingCount(), 2u);
  EXPECT_EQ(program->getBindings()[0].getSlot(), cb);
  EXPECT_EQ(program->getBindings()[1].getKind(), u32(nDraw::BINDING_TEXTURE));
  EXPECT_EQ(shader->getTechniqueIndex(shader->getHandle("TSolid"), "Solid"), 0);
}

TEST_F(DrawFixture, ADrawCarriesItsStateBlocksAndUnchangedStateIsShared) {
  ASSERT_TRUE(solidDraw(3));
  ASSERT_TRUE(solidDraw(6));
  ASSERT_EQ(draw.getTagNum(), 2u);
  auto* a = static_cast<const cDraw::DrawCommand*>(draw.getTags()[0].record);
  auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[1].record);
  EXPECT_EQ(cDraw::kindOf(a), u32(cDraw::KIND_DRAW));
  // Pointer equality is the point here: the second draw refers to the blocks of the first instead
  // of holding equal copies.
  EXPECT_EQ(a->viewport, c->viewport);
  EXPECT_EQ(a->input, c->input);
  EXPECT_EQ(a->program, c->program);
  ASSERT_NE(a->program, nullptr);
  // The program block holds the slot values: the defaults of the constant buffer.
  EXPECT_EQ(a->program->slotCount, 2u);
  // A constant buffer's slot value is the address of its data, stored as a 64-bit word.
  const f32* defaults = reinterpret_cast<const f32*>(a->program->slot[0]);
  EXPECT_EQ(defaults[1], 0.5f);
  // A changed slot makes a new program block; the old one is untouched.
  f32* mapped = static_cast<f32*>(draw.mapConstantBuffer(shader->getHandle("CBColor"), true));
  ASSERT_NE(mapped, nullptr);
  // Mapping with true carries the current contents over: component 2 still reads 0.75 although
  // nothing has been written to the new memory yet.
  EXPECT_EQ(mapped[2], 0.75f);
  mapped[0] = 9.0f;
  draw.unmapConstantBuffer(shader->getHandle("CBColor"));
  ASSERT_TRUE(solidDraw(9));
  auto* d = static_cast<const cDraw::DrawCommand*>(draw.getTags()[2].record);
  EXPECT_NE(d->program, a->program);
  EXPECT_EQ(reinterpret_cast<const f32*>(d->program->slot[0])[0], 9.0f);
  // The first draw still sees 0.25 after the 9.0 was written, because mapping gave new memory and
  // left alone what recorded commands point at.
  EXPECT_EQ(reinterpret_cast<const f32*>(a->program->slot[0])[0], 0.25f);
}

// A draw's program block is the previous one exactly when nothing it holds
// changed; otherwise a new block holds the state's program, alpha-test word,
// upload limits and slot values, however the change came.
TEST_F(DrawFixture, AProgramBlockIsWrittenExactlyWhenItsContentsChange) {
  const u32 hColor = shader->getHandle("CBColor"), hOther = shader->getHandle("CBOther");
  const u32 hTexture = shader->getHandle("tBaseMap");
  const u32 tSolid = shader->getHandle("TSolid"), tOther = shader->getHandle("TOther");
  // Both textures have the same size and format, so a new block in the texture cases can come only
  // from the different object.
  auto* t1 = new nDraw::Texture(2, 2, 1, 1, 0, nullptr);
  auto* t2 = new nDraw::Texture(2, 2, 1, 1, 0, nullptr);
  // Static because the program block refers to this array itself; the test compares the pointer,
  // not the entries.
  static const nDraw::UploadLimit kLimits[2] = {{MfxBuilder::crc("fColor"), 4}, {MfxBuilder::crc("fOther"), 4}};
  // A bound buffer counts as changed because mapping moves it to another address, whatever value
  // is written. Unmapping is done even when mapping gave null.
  auto map = [&](u32 handle, f32 x) {
    if (f32* p = static_cast<f32*>(draw.mapConstantBuffer(handle, false))) p[0] = x;
    draw.unmapConstantBuffer(handle);
  };
  // One row of the table: what to set before the first draw, what to change before the second, and
  // what the second draw's block must then hold.
  struct Case {
    const char* what;
    std::function<void()> before;  // ahead of the first draw
    std::function<void()> change;  // between the draws
    bool fresh;                    // a new block
    u64 word;
    const void* limits;
    s32 limitCount;
  };
  const auto none = [] {};
  // What counts is the state at the draw, not the calls made on the way: switching technique and
  // back expects the old block. The alpha-test row expects 128 shifted up by one plus bit 9, that
  // is 256 + 512 = 768.
  const Case cases[] = {
      {"nothing changed", none, none, false, 0, nullptr, 0},
      {"a bound buffer mapped", none, [&] { map(hColor, 7); }, true, 0, nullptr, 0},
      {"a bound buffer mapped twice", none, [&] { map(hColor, 7); map(hColor, 8); }, true, 0, nullptr, 0},
      {"a buffer the program does not bind mapped", none, [&] { map(hOther, 7); }, false, 0, nullptr, 0},
      {"the texture set again", [&] { draw.setTexture(hTexture, t1); }, [&] { draw.setTexture(hTexture, t1); },
       false, 0, nullptr, 0},
      {"another texture", [&] { draw.setTexture(hTexture, t1); }, [&] { draw.setTexture(hTexture, t2); }, true, 0,
       nullptr, 0},
      {"another technique", none, [&] { draw.setTechnique(tOther, 0); }, true, 0, nullptr, 0},
      {"another technique and back", none, [&] { draw.setTechnique(tOther, 0), draw.setTechnique(tSolid, 0); },
       false, 0, nullptr, 0},
      {"another program set directly", none, [&] { draw.setProgram(shader->getProgram(tOther, 0)); }, true, 0,
       nullptr, 0},
      {"the same program set directly", none, [&] { draw.setProgram(shader->getProgram(tSolid, 0)); }, false, 0,
       nullptr, 0},
      {"alpha test on", none, [&] { draw.setAlphaTest(true, 128); }, true, (128u << 1) | (1u << 9), nullptr, 0},
      {"upload limits", none, [&] { draw.setMemberSizes(kLimits, 2); }, true, 0, kLimits, 2},
      {"fewer upload limits from the same list", [&] { draw.setMemberSizes(kLimits, 2); },
       [&] { draw.setMemberSizes(kLimits, 1); }, true, 0, kLimits, 1},
      // The whole default range comes back (the buffer is in it), or only the common buffers.
      {"a state pushed, changed, drawn in and popped", none,
       [&] {
         draw.pushState(1);
         map(hColor, 7);
         draw.setTechnique(tOther, 0);
         EXPECT_TRUE(drawNow(9));
         draw.popState(1);
       },
       false, 0, nullptr, 0},
      {"a state pushed, a buffer mapped and popped without it", none,
       [&] {
         draw.pushState(0);
         map(hColor, 7);
         draw.popState(0);
       },
       true, 0, nullptr, 0},
      // The package's programs are new: the technique's is looked up again.
      {"the package set up again and a buffer mapped", none,
       [&] {
         ASSERT_TRUE(shader->setup(&package));
         map(hColor, 7);
       },
       true, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starting the list again also drops the state of the previous row: the upload limits row
    // expects word 0 although the row before it turned the alpha test on.
    draw.begin(tags.data(), u32(tags.size()));
    draw.setInputLayout(shader->getHandle("IAPos"));
    draw.setTechnique(tSolid, 0);
    c.before();
    ASSERT_TRUE(drawNow(1)) << c.what;
    c.change();
    ASSERT_TRUE(drawNow(2)) << c.what;
    const cDraw::ProgramBlock* first = programOf(draw.getTags()[0]);
    // Takes the last tag rather than tag 1, because the row that draws between push and pop leaves
    // three tags, with its own draw in the middle.
    const cDraw::ProgramBlock* second = programOf(draw.getTags()[draw.getTagNum() - 1]);
    EXPECT_EQ(second != first, c.fresh) << c.what;
    // The expected program is looked up after the change, since the row that sets the package up
    // again replaces the programs and an earlier pointer would be stale.
    expectState(second, shader->getProgram(draw.getTechniqueSet(), draw.getTechniqueIndex()), c.what);
    EXPECT_EQ(second->word, c.word) << c.what;
    EXPECT_EQ(second->limits, c.limits) << c.what;
    EXPECT_EQ(second->limitCount, c.limitCount) << c.what;
  }

  // A buffer mapped before every draw, over many scratch blocks, and in the
  // slices of a split, which resolve the technique they were split with.
  draw.begin(tags.data(), u32(tags.size()));
  draw.setInputLayout(shader->getHandle("IAPos"));
  draw.setTechnique(tSolid, 0);
  cDraw slices[2];
  for (u32 i = 0; i < 300; ++i) {
    // Draws 0 to 99 go to the parent. From 100 on, even numbers go to slice 0 and odd ones to
    // slice 1, 100 each, which makes 300 tags after the merge.
    cDraw& d = i < 100 ? draw : slices[i & 1];
    // The split must come before the first use of a slice. Draw 100 already records through slice
    // 0, and the loop sets no layout or technique there.
    if (i == 100) draw.split(slices, 2);
    f32* p = static_cast<f32*>(d.mapConstantBuffer(hColor, false));
    ASSERT_NE(p, nullptr);
    d.unmapConstantBuffer(hColor);
    ASSERT_TRUE(d.beginDraw() && d.draw(i, 0));
    d.endDraw();
    const cDraw::ProgramBlock* block = programOf(d.getTags()[d.getTagNum() - 1]);
    ASSERT_EQ(block->program, shader->getProgram(tSolid, 0)) << i;
    // Each draw must point at the memory mapped just before it, even where a new scratch block has
    // been started in between.
    EXPECT_EQ(reinterpret_cast<f32*>(block->slot[0]), p) << i;
  }
  draw.merge(slices, 2);
  EXPECT_EQ(draw.getTagNum(), 300u);
  t1->release();
  t2->release();
}

// What the context looked up (programs, buffer sizes) belongs to the shader
// system it came from: a system made in its place, even before it has a
// package, is looked up anew.
TEST_F(DrawFixture, AReplacedShaderSystemIsLookedUpAgain) {
  // The handle stays usable across the replacement, because it is made from the name and the
  // index, and the same package is set up again.
  const u32 hColor = shader->getHandle("CBColor");
  draw.mapConstantBuffer(hColor, false);
  draw.unmapConstantBuffer(hColor);
  // Mapping and drawing once makes the context look up the buffer and the program, so that there
  // is something stale to hold on to later.
  ASSERT_TRUE(solidDraw(1));
  delete shader;
  // The new object may land at the old one's address, so the address alone cannot tell the two
  // systems apart.
  shader = new sShader;  // no package: nothing to draw with
  EXPECT_EQ(draw.mapConstantBuffer(hColor, false), nullptr);
  draw.unmapConstantBuffer(hColor);
  draw.markConstantsDirty();  // a clean state keeps its blocks
  EXPECT_FALSE(drawNow(2));
  ASSERT_TRUE(shader->setup(&package));
  EXPECT_NE(draw.mapConstantBuffer(hColor, false), nullptr);
  draw.unmapConstantBuffer(hColor);
  // No technique is set here: the context still holds the TSolid handle and has to find the new
  // program from it.
  ASSERT_TRUE(drawNow(3));
  expectState(programOf(draw.getTags()[draw.getTagNum() - 1]), shader->getProgram(shader->getHandle("TSolid"), 0),
              "set up again");
  // Draws 1 and 3 are in the list; the refused draw 2 left no tag behind.
  EXPECT_EQ(draw.getTagNum(), 2u);
}

TEST_F(DrawFixture, AStateThatCannotBeCommittedRecordsNothing) {
  draw.setInputLayout(0x12345);  // names no layout
  draw.setTechnique(shader->getHandle("TSolid"), 0);
  EXPECT_FALSE(draw.beginDraw());
  // A draw after a failed beginDraw is refused too, so a caller that ignores the first result
  // still records nothing.
  EXPECT_FALSE(draw.draw(3, 0));
  draw.endDraw();
  // The layout is valid again, so the technique index is the one thing wrong: TSolid has a single
  // technique, at index 0.
  draw.setInputLayout(shader->getHandle("IAPos"));
  draw.setTechnique(shader->getHandle("TSolid"), 5);  // no such technique
  EXPECT_FALSE(draw.beginDraw());
  draw.endDraw();
  EXPECT_EQ(draw.getTagNum(), 0u);
}

TEST_F(DrawFixture, SortKeysAndTheStableSort) {
  // Layer 3 recorded before layer 2 runs after it; equal keys keep their order.
  draw.setLayer(3);
  solidDraw(1);
  draw.setLayer(2);
  solidDraw(2);
  solidDraw(3);
  draw.setPriority(5);
  solidDraw(4);
  draw.setPriority(0);
  solidDraw(5);
  // Sorting happens in end. Draws 2, 3 and 5 share layer 2 and priority 0 and keep their order, 4
  // follows with priority 5, and 1 comes last on layer 3.
  draw.end();
  std::vector<u32> order;
  for (u32 i = 0; i < draw.getTagNum(); ++i) order.push_back(countOf(draw.getTags()[i]));
  EXPECT_EQ(order, (std::vector<u32>{2, 3, 5, 4, 1}));
}

TEST_F(DrawFixture, SortKeyLayout) {
  draw.setLayer(3);
  draw.setViewportIndex(1);
  draw.setPriority((1u << 26) + 7);  // wraps within the low 26 bits
  // With layer 3 from bit 28, viewport 1 from bit 26 and priority 7 below, the key is 0x34000007.
  EXPECT_EQ(draw.makeSortKey(), (3u << 28) | (1u << 26) | 7u);  // combine filter on: layer first
  delete render;
  sRender::Setup setup;
  setup.combineFilter = 0;
  render = new sRender(setup);
  // The context's state was not set again, so makeSortKey has to read the filter setting from the
  // current sRender. The viewport now sits above the four layer bits: (3 + 16) << 26, plus 7, is
  // 0x4C000007.
  EXPECT_EQ(draw.makeSortKey(), ((3u | (1u << 4)) << 26) | 7u);  // off: viewport first
}

TEST_F(DrawFixture, BranchesRunTogetherAtTheirKey) {
  draw.setLayer(4);
  solidDraw(1);
  draw.setLayer(2);
  // The branch takes its key from the state at this point, layer 2, so it runs ahead of draw 1 on
  // layer 4. The layers set inside order just its own draws.
  draw.beginBranch(1, "Overlay");
  draw.setLayer(9);
  solidDraw(2);
  draw.setLayer(1);
  solidDraw(3);
  draw.endBranch();
  EXPECT_EQ(draw.getLayer(), 2u);  // the state came back
  draw.beginBranch(1, "Empty");
  draw.endBranch();
  EXPECT_EQ(draw.getBranchNum(), 2u);
  draw.end();
  // Two branches and one draw: draws 2 and 3 sit in the branch's own tag list, and the empty
  // branch still keeps its place.
  ASSERT_EQ(draw.getTagNum(), 3u);
  auto* first = static_cast<const cDraw::BranchCommand*>(draw.getTags()[0].record);
  ASSERT_EQ(cDraw::kindOf(first), u32(cDraw::KIND_BRANCH));
  EXPECT_STREQ(first->name, "Overlay");
  ASSERT_EQ(first->count, 2u);
  EXPECT_EQ(countOf(first->tags[0]), 3u);  // sorted inside the branch
  EXPECT_EQ(countOf(first->tags[1]), 2u);
  auto* empty = static_cast<const cDraw::BranchCommand*>(draw.getTags()[1].record);
  EXPECT_EQ(empty->count, 0u);
  EXPECT_EQ(countOf(draw.getTags()[2]), 1u);
}

TEST_F(DrawFixture, OverflowsAreDroppedAndCounted) {
  // Five levels; a sixth is ignored with its end.
  for (int i = 0; i < 6; ++i) draw.beginBranch(1, "deep");
  EXPECT_EQ(draw.getDroppedCount(), 1u);
  for (int i = 0; i < 6; ++i) draw.endBranch();
  EXPECT_EQ(draw.getBranchNum(), 5u);
  // A small tag area: the extra draws are dropped, never written past its end.
  std::vector<cDraw::Tag> few(8);
  cDraw small;
  small.begin(few.data(), 8);
  small.setInputLayout(shader->getHandle("IAPos"));
  small.setTechnique(shader->getHandle("TSolid"), 0);
  // One beginDraw serves all ten draws that follow, as no state changes between them.
  ASSERT_TRUE(small.beginDraw());
  u32 recorded = 0;
  for (int i = 0; i < 10; ++i) recorded += small.draw(1, 0);
  // An area of eight tags takes four draws, so a caller has to pass at least twice as many tags as
  // it means to record.
  EXPECT_EQ(recorded, 4u);
  EXPECT_EQ(small.getDroppedCount(), 6u);
  // 256 branches at most.
  std::vector<cDraw::Tag> many(4096);
  cDraw branchy;
  // 4096 tags leave ample room for 260 branches, so the limit reached here is the number of
  // branches, not the tag area.
  branchy.begin(many.data(), 4096);
  for (int i = 0; i < 260; ++i) {
    branchy.beginBranch(1, "b");
    branchy.endBranch();
  }
  EXPECT_EQ(branchy.getBranchNum(), 256u);
  EXPECT_EQ(branchy.getDroppedCount(), 4u);
}

TEST_F(DrawFixture, FrameMemoryRunningOutDropsTheCommand) {
  delete render;
  sRender::Setup setup;
  setup.commandMemory = 64 * 1024;  // 32 KiB a list: eight scratch blocks
  render = new sRender(setup);
  // The list is begun again because command memory now comes from the new, much smaller render
  // system.
  draw.begin(tags.data(), u32(tags.size()));
  u32 recorded = 0;
  for (int i = 0; i < 1000; ++i) recorded += solidDraw(1);
  EXPECT_LT(recorded, 1000u);
  EXPECT_GT(recorded, 0u);
  // Each failed call must count as exactly one dropped command, whether beginDraw or draw was the
  // step that ran out of memory.
  EXPECT_EQ(draw.getDroppedCount(), 1000u - recorded);
}

TEST_F(DrawFixture, SlicesRecordOnThreadsAndMergeInSliceOrder) {
  cDraw slices[2];
  draw.setLayer(2);
  solidDraw(100);
  // The slices start from the parent's state. Layer 2 is not set again on the threads, and the
  // last check relies on it.
  draw.split(slices, 2);
  std::thread workers[2];
  for (u32 s = 0; s < 2; ++s)
    workers[s] = std::thread([&, s] {
      // Each thread records into a slice of its own. The index s is captured by value because the
      // loop changes it while the threads run.
      cDraw& d = slices[s];
      d.setInputLayout(shader->getHandle("IAPos"));
      d.setTechnique(shader->getHandle("TSolid"), 0);
      for (u32 i = 0; i < 50; ++i) {
        if (d.beginDraw()) d.draw(s * 1000 + i, 0);
        d.endDraw();
        if (i == 10) {
          d.beginBranch(1, "slice");
          if (d.beginDraw()) d.draw(s * 1000 + 500, 0);
          d.endDraw();
          d.endBranch();
        }
      }
    });
  // Both threads must have finished before merge reads their lists.
  for (auto& w : workers) w.join();
  EXPECT_EQ(slices[1].getSliceIndex(), 1u);
  draw.merge(slices, 2);
  EXPECT_EQ(draw.getBranchNum(), 2u);
  // The parent has one tag and each slice 51, its 50 draws plus one branch, so 103 in all. Slice 1
  // therefore starts at index 1 + 51 = 52.
  ASSERT_EQ(draw.getTagNum(), 1u + 2 * 51);
  // Before sorting: the parent's tags, then slice 0's, then slice 1's.
  EXPECT_EQ(countOf(draw.getTags()[0]), 100u);
  EXPECT_EQ(countOf(draw.getTags()[1]), 0u);
  EXPECT_EQ(countOf(draw.getTags()[52]), 1000u);
  draw.end();
  EXPECT_EQ(countOf(draw.getTags()[0]), 100u);  // equal keys: recording order
}

TEST_F(DrawFixture, PresetsSetTheStateWords) {
  draw.setBlendMode(3, KxColor(1, 2, 3, 4));
  const u32 blend = draw.getBlendWord();
  // The blend word holds the enable flag in bit 1, the colour factors from bits 2 and 6, and the
  // colour equation from bit 18. The alpha counterparts start at bits 10, 14 and 21.
  EXPECT_EQ((blend >> 1) & 1, 1u);
  EXPECT_EQ((blend >> 2) & 0xf, 2u);   // source alpha
  EXPECT_EQ((blend >> 6) & 0xf, 1u);   // one
  EXPECT_EQ((blend >> 18) & 7, 1u);    // reverse subtract
  EXPECT_EQ((draw.getRasterWord() >> 1) & 0xf, 0xfu);
  // The alpha factors are set apart and the colour ones stay.
  draw.setAlphaBlendMode(1, 1, 0);
  EXPECT_EQ((draw.getBlendWord() >> 10) & 0xf, 1u);
  EXPECT_EQ((draw.getBlendWord() >> 14) & 0xf, 1u);
  EXPECT_EQ((draw.getBlendWord() >> 21) & 7, 0u);
  EXPECT_EQ((draw.getBlendWord() >> 2) & 0xf, 2u);
  draw.setBlendMode(0, KxColor());
  EXPECT_EQ((draw.getBlendWord() >> 1) & 1, 0u);
  draw.enableStencilTest();
  draw.enableDepthTest();
  EXPECT_EQ((draw.getRasterWord() >> 11) & 1, 1u);
  EXPECT_EQ((draw.getRasterWord() >> 5) & 1, 1u);
  draw.setDepthStencilMode(1 + 4 * 4, 0x7f);
  // Needs all 64 bits: the stencil operation read below sits at bits 32 and 33, and a 32-bit copy
  // would lose it.
  const u64 raster = draw.getRasterWord();
  EXPECT_EQ((raster >> 5) & 1, 1u);
  EXPECT_EQ((raster >> 6) & 0xf, 3u);   // less or equal
  EXPECT_EQ((raster >> 10) & 1, 1u);
  EXPECT_EQ((raster >> 11) & 1, 1u);
  EXPECT_EQ((raster >> 24) & 0xf, 2u);  // equal
  EXPECT_EQ((raster >> 16) & 0xff, 0x7fu);
  EXPECT_EQ((raster >> 32) & 3, 2u);    // increment on pass
  draw.setCullMode(5);
  EXPECT_EQ((draw.getRasterWord() >> 12) & 3, 2u);
  EXPECT_EQ(draw.getRasterWord() & 1, 1u);
  // Mode 7 sets bit 15 and must also clear the two-bit field at bit 12, which mode 5 left at 2.
  draw.setCullMode(7);
  EXPECT_EQ((draw.getRasterWord() >> 15) & 1, 1u);
  EXPECT_EQ((draw.getRasterWord() >> 12) & 3, 0u);
}

TEST_F(DrawFixture, FrustumTests) {
  KxMatrix view, projection;
  view.lookAt(KxVector3{0, 0, 10}, KxVector3{0, 0, 0}, KxVector3{0, 1, 0});
  projection.perspective(1.0f, 100.0f, 1.0f, 1.0f);
  draw.setViewProjection(view, projection, KxRect(0, 0, 320, 240), 10.0f);
  EXPECT_EQ(draw.getViewport(), KxRect(0, 0, 320, 240));
  EXPECT_NEAR(draw.getCameraPos().z, 10.0f, 1e-4f);
  // The result is a mask with one bit for each plane the volume lies fully inside, so 0x3f means
  // inside all six; -1 means it is outside.
  EXPECT_EQ(draw.testFrustumSphere(KxVector3{0, 0, 0}, 1.0f), 0x3f);
  EXPECT_EQ(draw.testFrustumSphere(KxVector3{0, 0, 20}, 1.0f), -1);     // behind the camera
  EXPECT_EQ(draw.testFrustumSphere(KxVector3{100, 0, 0}, 1.0f), -1);    // far to the side
  // The camera stands at z = 10 looking towards the origin, so this sphere reaches from 0.5 behind
  // it to 1.5 in front, across the near plane at distance 1. Some plane bits are then missing, but
  // the sphere is not rejected.
  const s32 partial = draw.testFrustumSphere(KxVector3{0, 0, 9.5f}, 1.0f);  // crosses the near plane
  EXPECT_NE(partial, -1);
  EXPECT_NE(partial, 0x3f);
  EXPECT_EQ(draw.testFrustumAABB(KxVector3{-1, -1, -1}, KxVector3{1, 1, 1}), 0x3f);
  EXPECT_EQ(draw.testFrustumAABB(KxVector3{50, 50, -1}, KxVector3{60, 60, 1}), -1);
  KxMatrix box = KxMatrix::IDENTITY;
  EXPECT_EQ(draw.testFrustumBox(box, KxVector3{1, 1, 1}, 0x3), 0x3f);  // skipped planes count as inside
}

}  // namespace
