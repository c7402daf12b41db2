// The zone layout resource: what a load places and a save writes back, the
// layouts at the format's edges, and files broken one field at a time.
#include "engine/collision/rZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "tools/builders/ZonBuilder.h"

namespace {

using kxtest::GrcoBuilder;
using kxtest::ZonBuilder;
using nZone::cLayoutElement;

// The vector is a parameter, so its bytes last only until the return. Whatever a caller then reads
// from the resource cannot rest on pointers into the input.
bool loadBytes(rZone& res, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return res.load(&in);
}

// The length comes from the write position, not from the size of the buffer, which may be larger.
// The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<u8> saveBytes(rZone& res) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(res.save(&out));
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(b, b + out.getPosition());
}

// A grid over boxes spread along x.
GrcoBuilder gridOver(u32 items, u32 nx, u32 nz) {
  GrcoBuilder g;
  // Box i spans x from 10i to 10i + 5, so neighbours leave a gap of 5. Box 1 starts at 10 and box
  // 3 ends at 35, and the load test looks for both numbers.
  for (u32 i = 0; i < items; ++i) g.items.push_back({{f32(i) * 10, 0, 0}, {f32(i) * 10 + 5, 5, 5}});
  g.cellNumX = nx;
  g.cellNumZ = nz;
  return g;
}

// A layout of every part: two contents lists, elements of several shape
// classes (one with an extension object), two managers, a grid and tables.
ZonBuilder richLayout(u32 kind) {
  ZonBuilder b;
  b.kind = kind;
  b.name = "hall";
  b.fileWord = 77;
  b.lists = {{0, {{"floor", "room", true}}}, {5, {{"desk", "furniture", false}, {"lamp", "light", true}}}};
  // The order of this list fixes the element indices that the tests use: 0 is the area, 1 the
  // sphere, 2 the box and 3 the global shape.
  for (u32 code : {u32(nZone::SHAPE_AREA), u32(nZone::SHAPE_SPHERE), u32(nZone::SHAPE_AABB), u32(nZone::SHAPE_GLOBAL)}) {
    ZonBuilder::Element e;
    e.code = code;
    // Most fields derive from the code so that a mix-up between elements shows. The sphere's code
    // 4 gives priority 40, pool 4 % 2 = 0 and unique id 104.
    e.priority = s32(code * 10);
    e.poolId = s32(code % 2);
    e.groupNo = s32(code);
    e.index = u32(b.elements.size());
    e.uniqueId = 100 + code;
    e.groupId = 3;
    // Only the box is disabled and only the sphere has an extension, so each flag is seen in both
    // states.
    e.enable = code == nZone::SHAPE_AABB ? 0 : 1;
    e.extend = code == nZone::SHAPE_SPHERE;
    b.elements.push_back(e);
  }
  nZone::ShapeInfoSphere sphere;
  sphere.mSphere = {1, 2, 3, 40};
  sphere.mDecay = 0.5f;
  // Index 1 is the sphere made in the loop above. Its record has a radius and decay of its own,
  // which the load test reads back; reordering the codes would attach it to another shape class.
  b.elements[1].shape = ZonBuilder::shapeRecord(sphere);
  ZonBuilder::Manager m0;
  m0.word0 = 9;
  m0.word1 = 2;
  // The two managers name elements by index, 0 to 2 here and 3 in the other list and in the second
  // manager. The indices must stay below the four elements made above.
  m0.index0 = {0, 1, 2};
  m0.index1 = {3};
  // Three boxes go with the three entries of index0.
  m0.grid = gridOver(3, 2, 2);
  ZonBuilder::Manager m1;
  // The second manager sets neither a grid nor word1, so the load test can check what a manager
  // looks like without them: a null grid and a word1 of -1.
  m1.index0 = {3};
  b.managers = {m0, m1};
  // Four boxes, one for each element, in contrast to the manager's grid over three.
  b.grid = gridOver(4, 4, 2);
  b.table1 = {1, 2, 3};
  b.table2 = {0xdeadbeef};
  return b;
}

// ---- defaults and registration ----

TEST(rZone, ConstructedEmptyWithTheFileWordAndTheSavableAttribute) {
  rZone res;
  EXPECT_EQ(res.mFileWord, 6143u);
  EXPECT_EQ(res.getAttr(), 18u);
  EXPECT_STREQ(res.getExtension(), "zon");
  EXPECT_EQ(res.mType, 0u);
  EXPECT_EQ(res.getElementNum(), 0u);
  EXPECT_STREQ(res.mName.c_str(), "");
  EXPECT_STREQ(rZone::cGroupManager::DTI.getName(), "rZone::cGroupManager");
  EXPECT_EQ(rZone::cGroupManager::DTI.getParent(), &KxObject::DTI);
  EXPECT_EQ(rZone::DTI.getParent(), &cResource::DTI);
}

// ---- loads and saves ----

TEST(rZone, LoadPlacesEveryPartAndSaveWritesTheBuildersBytes) {
  // The builder gets the same parts for each kind. What differs after the load is which of the two
  // grids is placed, and kind 3 places neither.
  for (u32 kind : {1u, 2u, 3u}) {
    SCOPED_TRACE(kind);
    const ZonBuilder b = richLayout(kind);
    const std::vector<u8> bytes = b.build();
    rZone res;
    ASSERT_TRUE(loadBytes(res, bytes));
    EXPECT_EQ(res.mType, kind);
    EXPECT_STREQ(res.mName.c_str(), "hall");
    EXPECT_EQ(res.mFileWord, 77u);
    // The tag is four raw bytes, so the string is built with an explicit length and needs no
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.mFileTag), 4), "ztag");

    ASSERT_EQ(res.getElementNum(), 4u);
    const cLayoutElement* sphere = res.getElement(1);
    ASSERT_NE(sphere->mpShapeInfo, nullptr);
    EXPECT_EQ(sphere->mIsExternalShape, 1);
    EXPECT_EQ(sphere->mpShapeInfo->getShapeType(), u32(nZone::SHAPE_SPHERE));
    EXPECT_EQ(static_cast<nZone::ShapeInfoSphere*>(sphere->mpShapeInfo)->mSphere.r, 40);
    EXPECT_EQ(sphere->mpShapeInfo->mDecay, 0.5f);
    EXPECT_EQ(sphere->mPriority, 40);
    EXPECT_EQ(sphere->mContentsPoolID, 0);
    EXPECT_EQ(sphere->mUniqueID, 104u);
    ASSERT_NE(sphere->mpExtendObj, nullptr);
    // The extension object points back at the element it was loaded for, so the link has to hold
    // in both directions.
    EXPECT_EQ(sphere->mpExtendObj->mpOwner, sphere);
    EXPECT_EQ(res.getElement(0)->mpExtendObj, nullptr);
    EXPECT_FALSE(res.getElement(2)->mIsEnable);
    EXPECT_EQ(res.getElement(3)->mpShapeInfo->getShapeType(), u32(nZone::SHAPE_GLOBAL));

    // The lists live in the block; their records came from the object block.
    EXPECT_TRUE(res.mContentsPool.mFlgNativeData);
    ASSERT_EQ(res.mContentsPool.getListNum(), 2u);
    const auto* list = res.mContentsPool.getList(1);
    EXPECT_EQ(list->mGroupID, 5);
    ASSERT_EQ(list->getZoneContentsNum(), 2u);
    EXPECT_STREQ(list->getContents(1)->mName.c_str(), "lamp");
    EXPECT_TRUE(list->getContents(1)->Use);

    ASSERT_EQ(res.mGroupManagerNum, 2u);
    const rZone::cGroupManager* m = res.getGroupManager(0);
    EXPECT_EQ(m->mpOwner, &res);
    // A loaded manager does not own its index arrays, unlike one made through its class record,
    // which must free them itself.
    EXPECT_FALSE(m->ownsArrays());
    EXPECT_EQ(m->mType, kind);
    EXPECT_EQ(m->mWord0, 9u);
    EXPECT_EQ(m->mWord1, 2);
    ASSERT_EQ(m->mIndexNum0, 3u);
    EXPECT_EQ(m->mpIndex0[2], 2u);
    ASSERT_EQ(m->mIndexNum1, 1u);
    EXPECT_EQ(m->mpIndex1[0], 3u);
    EXPECT_EQ(res.getGroupManager(1)->mWord1, -1);
    ASSERT_EQ(res.mTable1Num, 3u);
    EXPECT_EQ(res.mpTable1[2], 3u);
    ASSERT_EQ(res.mTable2Num, 1u);
    EXPECT_EQ(res.mpTable2[0], 0xdeadbeefu);

    // Grids by kind: per manager for kind 1, one over the elements for 2.
    EXPECT_EQ(m->mpGrid != nullptr, kind == 1);
    // This one was built without a grid, so the pointer stays null even for kind 1.
    EXPECT_EQ(res.getGroupManager(1)->mpGrid, nullptr);
    EXPECT_EQ(res.mpGrid != nullptr, kind == 2);
    if (kind == 1) {
      EXPECT_EQ(m->mpGrid->getCellNumX(), 2u);
      ASSERT_NE(m->mpGridItemBoxArray, nullptr);
      EXPECT_EQ(m->mpGridItemBoxArray[1].tag, 1u);
      EXPECT_EQ(m->mpGridItemBoxArray[1].min[0], 10);
      EXPECT_EQ(m->mpGridItemBoxArray[1].stamp[0], 0u);
    }
    if (kind == 2) {
      EXPECT_EQ(res.mpGrid->getCellNumX(), 4u);
      EXPECT_EQ(res.mpGrid->getIndexNum(), ZonBuilder::gridIndexNum(*b.grid));
      ASSERT_NE(res.mpGridItemBoxArray, nullptr);
      EXPECT_EQ(res.mpGridItemBoxArray[3].max[0], 35);
    }

    // The same directory, records and extension flags come back.
    EXPECT_EQ(saveBytes(res), bytes);
    const bool autoDelete = res.mContentsPool.mContentsListArray.isAutoDelete();
    EXPECT_TRUE(autoDelete);
  }
}

// The block holds what the directory asks for; the edges of the format.
TEST(rZone, EdgeLayoutsLoadAndSaveBack) {
  struct Case {
    const char* name;
    ZonBuilder layout;
  };
  std::vector<Case> cases;
  for (u32 kind : {1u, 2u, 3u}) {
    ZonBuilder empty;
    empty.kind = kind;
    // Nothing but the kind is set, so there are no lists, elements, managers, grids or tables.
    cases.push_back({"empty", empty});
  }
  {
    // A kind-1 manager whose directory gives no cells has no grid section.
    ZonBuilder b = richLayout(1);
    // The grid is still present in the builder but its cell count is now zero, so the load must
    // leave both the grid and its box array null.
    b.managers[0].grid->cellNumX = 0;
    cases.push_back({"kind 1 without cells", b});
  }
  {
    // 7 is none of the three kinds used elsewhere. The file still loads and saves back byte for
    // byte, with no grid placed at either level.
    ZonBuilder b = richLayout(7);
    cases.push_back({"kind 7", b});
  }
  {
    // Grids in their other storage forms.
    ZonBuilder b = richLayout(2);
    // Each push_back copies the builder, so the changes add up: first unpacked lists, then
    // unpacked with index type 1, then packed with index type 1.
    b.grid->packed = false;
    cases.push_back({"kind 2 grid lists", b});
    b.grid->indexType = 1;
    cases.push_back({"kind 2 grid half lists", b});
    b.grid->packed = true;
    cases.push_back({"kind 2 grid half packed", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name alone would not do, since three cases are called "empty" and differ only in kind.
    SCOPED_TRACE(c.layout.kind);
    const std::vector<u8> bytes = c.layout.build();
    rZone res;
    ASSERT_TRUE(loadBytes(res, bytes));
    EXPECT_EQ(saveBytes(res), bytes);
    for (u32 i = 0; i < res.mGroupManagerNum; ++i) {
      const rZone::cGroupManager* m = res.getGroupManager(i);
      // The expectation is worked out from the builder, so it holds for managers with a grid,
      // without one, and with a grid of zero cells.
      const bool cells = c.layout.managers[i].grid && ZonBuilder::gridCellNum(*c.layout.managers[i].grid);
      EXPECT_EQ(m->mpGrid != nullptr, res.mType == 1 && cells);
      EXPECT_EQ(m->mpGridItemBoxArray != nullptr, res.mType == 1 && cells);
    }
    if (res.mType != 2) {
      EXPECT_EQ(res.mpGrid, nullptr);
    }
    if (std::string(c.name) == "empty") {
      EXPECT_EQ(res.getElementNum(), 0u);
      EXPECT_EQ(res.mpTable1, nullptr);
      EXPECT_EQ(res.mpTable2, nullptr);
      // Padding only, and for kind 2 its grid object.
      const u64 grid = cGridCollision::placedSize(sizeof(cGridCollision));
      // With no parts to place the block is 16 bytes, except for kind 2, where the grid object is
      // placed even though it has no items.
      EXPECT_EQ(res.getBlockSize(), res.mType == 2 ? grid : 16u);
      ASSERT_EQ(res.mpGrid != nullptr, res.mType == 2);
    }
  }
}

// A code past 11 gives no shape and no shape bytes; a save lists a
// shapeless element as code 0 with a base record, which reads back in step.
TEST(rZone, ElementWithoutAShapeReadsNoShapeBytesAndSavesAsABaseShape) {
  ZonBuilder b = richLayout(2);
  // Only the code changes. The priority was computed earlier from the area's code, so it is still
  // 10 when read below.
  b.elements[0].code = 12;
  rZone res;
  ASSERT_TRUE(loadBytes(res, b.build()));
  EXPECT_EQ(res.getElement(0)->mpShapeInfo, nullptr);
  EXPECT_EQ(res.getElement(0)->mPriority, 10);
  // The element after the shapeless one reads correctly only if the reader consumed no shape bytes
  // for element 0. One stray record would shift everything that follows.
  EXPECT_EQ(res.getElement(1)->mPriority, 40);
  // The saved bytes are not compared with the input here, because code 12 comes back as code 0
  // with a record. The result is loaded into a second resource instead.
  const std::vector<u8> saved = saveBytes(res);
  rZone back;
  ASSERT_TRUE(loadBytes(back, saved));
  ASSERT_NE(back.getElement(0)->mpShapeInfo, nullptr);
  EXPECT_EQ(back.getElement(0)->mpShapeInfo->getShapeType(), u32(nZone::SHAPE_BASE));
  EXPECT_EQ(back.getElement(0)->mUniqueID, res.getElement(0)->mUniqueID);
  EXPECT_EQ(back.getElement(1)->mUniqueID, res.getElement(1)->mUniqueID);
  EXPECT_NE(back.getElement(1)->mpExtendObj, nullptr);
  // The tables come after the elements and the grids, so a correct count here shows that the whole
  // file stayed in step.
  EXPECT_EQ(back.mTable2Num, 1u);
}

TEST(rZone, LoadingAgainReplacesTheLayoutAndUnloadEmptiesIt) {
  rZone res;
  ASSERT_TRUE(loadBytes(res, richLayout(1).build()));
  // There is no unload between the two loads, so the second must drop the first layout itself. The
  // manager count below is 2 and not 4, which shows replacement, not appending.
  ASSERT_TRUE(loadBytes(res, richLayout(2).build()));
  EXPECT_EQ(res.mType, 2u);
  EXPECT_EQ(res.mGroupManagerNum, 2u);
  EXPECT_TRUE(res.unload());
  EXPECT_EQ(res.getElementNum(), 0u);
  EXPECT_EQ(res.mGroupManagerNum, 0u);
  EXPECT_EQ(res.mContentsPool.getListNum(), 0u);
  EXPECT_EQ(res.mpGrid, nullptr);
  EXPECT_EQ(res.getBlockSize(), 0u);
}

// ---- bad files ----

TEST(rZone, BrokenFilesFailAndLeaveNothingLoaded) {
  using B = ZonBuilder::Break;
  struct Case {
    const char* name;
    u32 kind;
    // The kind is picked so that the broken field exists in the file: manager grids need kind 1
    // and the layout grid needs kind 2.
    B field;
  };
  const Case cases[] = {
      {"magic", 2, B::Magic},
      {"version", 2, B::Version},
      {"name of 512 bytes", 2, B::NameLength},
      {"element count", 2, B::ElementCount},
      {"manager count", 1, B::ManagerCount},
      {"index count", 2, B::IndexCount},
      {"list count", 2, B::ListCount},
      {"list class", 2, B::ListClass},
      {"table count", 3, B::TableCount},
      {"grid cell count kind 1", 1, B::GridCellCount},
      {"grid cell count kind 2", 2, B::GridCellCount},
      {"manager grid cells", 1, B::ManagerGridCells},
      {"manager grid index", 1, B::ManagerGridIndex},
      {"manager grid item", 1, B::ManagerGridItem},
      {"layout grid cells", 2, B::LayoutGridCells},
      {"layout grid item", 2, B::LayoutGridItem},
      {"extension class", 2, B::Extension},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZonBuilder b = richLayout(c.kind);
    b.breakField = c.field;
    rZone res;
    EXPECT_FALSE(loadBytes(res, b.build()));
    // A failed load must end in the same empty state as an unload, including parts that were
    // placed before the bad field was reached.
    EXPECT_EQ(res.getElementNum(), 0u);
    EXPECT_EQ(res.mGroupManagerNum, 0u);
    EXPECT_EQ(res.mContentsPool.getListNum(), 0u);
    EXPECT_EQ(res.mpGrid, nullptr);
    EXPECT_EQ(res.mpTable1, nullptr);
    EXPECT_EQ(res.getBlockSize(), 0u);
  }
  // Cut anywhere: in the header, the directory, the pool, an element, a
  // manager's grid, the layout grid or the tables.
  for (u32 kind : {1u, 2u}) {
    const ZonBuilder good = richLayout(kind);
    const size_t size = good.build().size();
    // The first 64 bytes are cut one by one, then every seventh position is tried: 63, 64, 71, 78
    // and so on. This keeps the number of loads down while still landing in the later sections.
    for (size_t cut = 0; cut < size; cut += cut < 64 ? 1 : 7) {
      SCOPED_TRACE(cut);
      ZonBuilder b = good;
      b.cutAt = cut;
      rZone res;
      EXPECT_FALSE(loadBytes(res, b.build()));
      EXPECT_EQ(res.getElementNum(), 0u);
      EXPECT_EQ(res.getBlockSize(), 0u);
    }
    ZonBuilder b = good;
    // Steps of seven can jump over the last position, so a file short by one byte is tried
    // separately.
    b.cutAt = size - 1;
    rZone res;
    EXPECT_FALSE(loadBytes(res, b.build()));
  }
}

TEST(rZone, SaveRefusesAStreamItCannotWriteAndANameOutsideTheFormat) {
  rZone res;
  ASSERT_TRUE(loadBytes(res, richLayout(2).build()));
  u8 buffer[4];
  KxMemoryStream readOnly(buffer, sizeof buffer, KxMemoryStream::READABLE);
  // The resource holds a valid layout with a valid name at this point, so a refusal can only come
  // from the stream.
  EXPECT_FALSE(res.save(&readOnly));
  EXPECT_FALSE(res.save(nullptr));
  // 512 characters is the length that the broken name case also refuses on load, so a save never
  // writes a name that could not be read back.
  res.mName = std::string(512, 'x').c_str();
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(res.save(&out));
  EXPECT_FALSE(res.load(nullptr));
}

// A pool whose lists were placed takes only an object block of exactly as
// many lists of the list class; the placed lists stay as they were.
TEST(rZone, PlacedListsTakeOnlyABlockOfTheirNumberAndClass) {
  auto block = [](u32 lists, bool otherClass) {
    nZone::cContentsPool pool;
    for (u32 i = 0; i < lists; ++i) {
      auto* l = new nZone::cContentsPool::cContentsList();
      l->mGroupID = s32(i);
      // One contents entry per list lets the caller tell a filled list (1) from an untouched one
      // (0).
      l->mZoneContentsArray.push(new cZoneContents());
      pool.mContentsListArray.push(l);
    }
    // The extra entry has the wrong class. With one real list the block then holds two entries, so
    // the number fits and only the class can cause the refusal.
    if (otherClass) pool.mContentsListArray.push(new cZoneContents());
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      // The inner scope ends the writer before the buffer is read, so anything it does on
      // destruction has already reached the stream.
      KxStreamWriter w(&out);
      EXPECT_TRUE(pool.write(&w));
    }
    const u8* b = static_cast<const u8*>(out.getBuffer());
    return std::vector<u8>(b, b + out.getPosition());
  };
  struct Case {
    u32 lists;
    bool otherClass;
    bool taken;
  };
  for (const Case c : {Case{2, false, true}, Case{1, false, false}, Case{3, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(c.lists);
    SCOPED_TRACE(c.otherClass);
    // Room for exactly two records. It is declared before the pool, so the pool and its placed
    // lists are destroyed first.
    alignas(16) u8 room[2 * nZone::cContentsPool::cContentsList::RECORD_SIZE];
    u8* cursor = room;
    nZone::cContentsPool pool;
    ASSERT_TRUE(pool.placeLists(&cursor, sizeof room, 2));
    std::vector<u8> bytes = block(c.lists, c.otherClass);
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    KxStreamReader reader(&in);
    EXPECT_EQ(pool.read(&reader), c.taken);
    ASSERT_EQ(pool.getListNum(), 2u);
    // List 1 must sit exactly one record after the start of the room, whether the block was taken
    // or not. A read that replaced the lists with new objects would fail here.
    EXPECT_EQ(reinterpret_cast<u8*>(pool.getList(1)), room + nZone::cContentsPool::cContentsList::RECORD_SIZE);
    // After a refusal the count is 0 even for the block of three, whose first two lists would have
    // fitted. The block is taken whole or not at all.
    EXPECT_EQ(pool.getList(1)->getZoneContentsNum(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(pool.getList(1)->mGroupID, 1);
    }
    pool.clear();
  }
}

// ---- group managers ----

TEST(rZoneGroupManager, OneMadeThroughItsClassRecordOwnsItsArraysAndGrid) {
  auto* m = static_cast<rZone::cGroupManager*>(rZone::cGroupManager::DTI.newInstance());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mWord1, -1);
  EXPECT_TRUE(m->ownsArrays());
  m->mIndexNum0 = 4;
  // The arrays come from the class allocator of the manager's own record, as the manager is the
  // one to release them. 16 bytes hold the four u32 entries counted above, and 8 bytes the two
  // below.
  m->mpIndex0 = static_cast<u32*>(kxClassBlockAlloc(rZone::cGroupManager::DTI, 16));
  m->mIndexNum1 = 2;
  m->mpIndex1 = static_cast<u32*>(kxClassBlockAlloc(rZone::cGroupManager::DTI, 8));
  m->mpGrid = new cGridCollision();
  ASSERT_TRUE(m->mpGrid->setup({{0, 0, 0}, {10, 10, 10}}, 2, 2, 0));
  ASSERT_TRUE(m->mpGrid->addItem(1, 1, 3));
  m->mpGridItemBoxArray = static_cast<GridItemBox*>(kxClassBlockAlloc(rZone::cGroupManager::DTI, 4 * sizeof(GridItemBox)));
  // Clearing frees the arrays and the grid and resets pointers and counts, so the manager can be
  // filled again as it is below.
  m->clear();
  EXPECT_EQ(m->mpIndex0, nullptr);
  EXPECT_EQ(m->mpGrid, nullptr);
  EXPECT_EQ(m->mIndexNum0, 0u);
  // The count stays 0 this time, so the destructor has to go by the pointer and not by the count
  // to release this array.
  m->mpIndex0 = static_cast<u32*>(kxClassBlockAlloc(rZone::cGroupManager::DTI, 16));
  m->mpGrid = new cGridCollision();
  delete m;  // frees them too (checked under the address sanitizer)
}

}  // namespace
