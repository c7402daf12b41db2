/*
 * Turns a zone layout held in plain fields into file bytes, and fills those fields from a text
 * source. build writes a directory of counts and type codes first and the blocks they describe
 * after it, in matching order. Both halves take their sizes from the same vectors and the same
 * grid tests, so a change to one half needs its counterpart in the other. Shapes and engine
 * objects go through the engine's writers into a memory stream, and the bytes are then appended.
 * readSource keeps live shape objects beside the elements, and makes the shape records and the
 * grid's item boxes from them.
 */
#include "tools/builders/ZonBuilder.h"

#include <cstring>
#include <memory>
#include <sstream>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoBase.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"

namespace kxtest {

namespace {

// Replaces a count in the directory while the data behind it keeps its real length.
constexpr u32 kFar = 0x40000000;

// Appends raw memory, so numbers land in the byte order of the machine running the tool.
void put(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}
void putU32(std::vector<u8>& out, u32 v) { put(out, &v, 4); }
void putS32(std::vector<u8>& out, s32 v) { put(out, &v, 4); }

// What a writer callback puts into a memory stream.
template <class F>
std::vector<u8> written(F&& write) {
  KxMemoryStream stream(0, KxMemoryStream::OWNED, nullptr);
  {
    // The inner scope destroys the writer before the buffer and position are read, so nothing it
    // may still be buffering is missed.
    KxStreamWriter w(&stream, 4096, 4096);
    write(w);
  }
  const u8* b = static_cast<const u8*>(stream.getBuffer());
  return std::vector<u8>(b, b + stream.getPosition());
}

std::vector<u8> objectBlock(KxObject* root) {
  return written([&](KxStreamWriter& w) {
    KxSerializer serializer(KxSerializer::OBJECT_MAX);
    serializer.writeXfs(&w, 0, root, KxSerializer::MODE_NORMAL, nullptr);
  });
}

// Appends num records of 28 bytes: minimum corner, item number, maximum corner. The count comes
// from the caller and not from the grid: with num 3 and two grid items, the third record is a
// default box, so the section keeps the length the reader derives from the directory.
void putBoxes(std::vector<u8>& out, const GrcoBuilder* grid, size_t num) {
  for (size_t i = 0; i < num; ++i) {
    const KxAABB b = grid && i < grid->items.size() ? grid->items[i] : KxAABB{};
    const f32 mn[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, mx[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
    put(out, mn, 12);
    putU32(out, u32(i));
    put(out, mx, 12);
  }
}

}  // namespace

std::vector<u8> ZonBuilder::shapeRecord(nZone::ShapeInfoBase& shape) {
  return written([&](KxStreamWriter& w) { shape.writeBinary(&w); });
}

u32 ZonBuilder::gridIndexNum(const GrcoBuilder& grid) {
  // An item is counted once for each cell that lists it: packed cells {0}, {0, 1} and {} give 3.
  // The other storage forms have no packed array and give 0.
  if (!grid.packed || grid.indexType >= 2) return 0;
  u32 n = 0;
  for (const auto& c : grid.cells()) n += u32(c.size());
  return n;
}

std::vector<u8> ZonBuilder::build() const {
  std::vector<u8> out;
  const bool kind1 = kind == 1, kind2 = kind == 2;
  putU32(out, breakField == Break::Magic ? ZonFormat::kMagic + 1 : ZonFormat::kMagic);
  putU32(out, breakField == Break::Version ? ZonFormat::kVersion + 1 : ZonFormat::kVersion);
  putU32(out, kind);
  // The name goes out as a length and its bytes, with no terminator.
  const std::string n = breakField == Break::NameLength ? std::string(ZonFormat::kNameMax + 1, 'n') : name;
  putU32(out, u32(n.size()));
  put(out, n.data(), n.size());
  put(out, fileTag, 4);
  putU32(out, fileWord);

  // The directory.
  putU32(out, breakField == Break::ElementCount ? kFar : u32(elements.size()));
  // The type codes stand together in the directory, apart from the element records, which do not
  // repeat them.
  for (const Element& e : elements) putU32(out, e.code);
  putU32(out, breakField == Break::ManagerCount ? kFar : u32(managers.size()));
  bool firstGrid = true;
  // Set once a manager grid has taken the GridCellCount break, so that the layout grid's count
  // stays right and one field alone is broken.
  bool cellsBroken = false;
  for (size_t i = 0; i < managers.size(); ++i) {
    const Manager& m = managers[i];
    putU32(out, i == 0 && breakField == Break::IndexCount ? kFar : u32(m.index0.size()));
    putU32(out, u32(m.index1.size()));
    // A manager's entry is two counts, and kind 1 adds two more. A 4 by 2 grid whose packed cells
    // hold 5 entries adds 5 and 8; a manager without a grid adds two zeros.
    if (!kind1) continue;
    // The manager loop further down skips a grid section by this same test. If the two differed,
    // the directory would announce cells with no section behind them, or the reverse.
    const bool hasGrid = m.grid && gridCellNum(*m.grid);
    u32 index = hasGrid ? gridIndexNum(*m.grid) : 0, cells = hasGrid ? gridCellNum(*m.grid) : 0;
    if (hasGrid && firstGrid) {
      if (breakField == Break::ManagerGridCells) ++cells;
      if (breakField == Break::ManagerGridIndex) ++index;
      if (breakField == Break::GridCellCount) cells = kFar, cellsBroken = true;
      firstGrid = false;
    }
    putU32(out, index);
    putU32(out, cells);
  }
  putU32(out, u32(lists.size()) + (breakField == Break::ListCount ? 1 : 0));
  putU32(out, breakField == Break::TableCount ? kFar : u32(table1.size()));
  putU32(out, u32(table2.size()));
  GrcoBuilder layoutGrid;
  if (grid) layoutGrid = *grid;
  else layoutGrid.cellNumX = layoutGrid.cellNumZ = 0;
  if (kind2) {
    u32 cells = gridCellNum(layoutGrid);
    if (breakField == Break::LayoutGridCells) ++cells;
    if (breakField == Break::GridCellCount && !cellsBroken) cells = kFar;
    putU32(out, gridIndexNum(layoutGrid));
    putU32(out, cells);
  }

  // The contents pool, with the engine's own object writer.
  {
    nZone::cContentsPool pool;
    for (const List& l : lists) {
      auto* list = new nZone::cContentsPool::cContentsList();
      list->mGroupID = l.groupId;
      for (const Contents& c : l.contents) {
        auto* record = new cZoneContents();
        record->mName = c.name.c_str();
        record->mCategoryName = c.category.c_str();
        record->Use = c.use;
        list->mZoneContentsArray.push(record);
      }
      pool.mContentsListArray.push(list);
    }
    // The last list is swapped for a record, so the object count stays in step with the directory:
    // three lists become two lists and one record. With no lists the record is simply added.
    if (breakField == Break::ListClass) {
      // The array deletes what it erases.
      if (pool.getListNum()) pool.mContentsListArray.erase(pool.getListNum() - 1);
      pool.mContentsListArray.push(new cZoneContents());
    }
    const std::vector<u8> block = written([&](KxStreamWriter& w) { pool.write(&w); });
    put(out, block.data(), block.size());
  }

  bool firstExtend = true;
  for (const Element& e : elements) {
    putS32(out, e.priority);
    // Codes above the last shape type have no record, so such an element goes straight from its
    // priority to its tail.
    if (e.code <= nZone::SHAPE_GLOBAL) {
      if (!e.shape.empty()) {
        put(out, e.shape.data(), e.shape.size());
      } else {
        // A temporary element builds the default shape for the code, and its record is taken
        // before the element goes out of scope.
        nZone::cLayoutElement shaped;
        shaped.changeShapeType(e.code);
        const std::vector<u8> record = shapeRecord(*shaped.mpShapeInfo);
        put(out, record.data(), record.size());
      }
    }
    u8 tail[ZonFormat::kElementTailSize];
    std::memcpy(tail + ZonFormat::kPoolIdAt, &e.poolId, 4);
    std::memcpy(tail + ZonFormat::kGroupNoAt, &e.groupNo, 4);
    tail[ZonFormat::kEnableAt] = e.enable;
    std::memcpy(tail + ZonFormat::kIndexAt, &e.index, 4);
    std::memcpy(tail + ZonFormat::kLayoutGroupIndexAt, &e.layoutGroupIndex, 4);
    std::memcpy(tail + ZonFormat::kIndexOfLayoutGroupAt, &e.indexOfLayoutGroup, 4);
    std::memcpy(tail + ZonFormat::kUniqueIdAt, &e.uniqueId, 4);
    std::memcpy(tail + ZonFormat::kGroupIdAt, &e.groupId, 4);
    // The reader learns from this flag whether an object block follows the tail, so it must agree
    // with the test below that writes the block.
    tail[ZonFormat::kExtendFlagAt] = e.extend ? 1 : 0;
    put(out, tail, sizeof tail);
    if (!e.extend) continue;
    std::vector<u8> block;
    if (firstExtend && breakField == Break::Extension) {
      cZoneContents other;
      block = objectBlock(&other);
    } else {
      cZoneExtendObject extend;
      block = objectBlock(&extend);
    }
    firstExtend = false;
    put(out, block.data(), block.size());
  }

  // Starting over makes this pass pick the same first grid as the directory pass, so a break lands
  // on the same manager in both.
  firstGrid = true;
  for (const Manager& m : managers) {
    putU32(out, m.word0);
    putS32(out, m.word1);
    for (u32 v : m.index0) putU32(out, v);
    for (u32 v : m.index1) putU32(out, v);
    if (!kind1 || !m.grid || !gridCellNum(*m.grid)) continue;
    // A copy takes the break, since build is const and must leave the manager's own grid as it
    // was.
    GrcoBuilder g = *m.grid;
    if (firstGrid && breakField == Break::ManagerGridItem) g.breakField = GrcoBuilder::Break::ItemPastCount;
    firstGrid = false;
    const std::vector<u8> section = g.build();
    put(out, section.data(), section.size());
    // One box for each index0 entry, even when the grid holds fewer items.
    putBoxes(out, &g, m.index0.size());
  }
  if (kind2) {
    if (breakField == Break::LayoutGridItem) layoutGrid.breakField = GrcoBuilder::Break::ItemPastCount;
    const std::vector<u8> section = layoutGrid.build();
    put(out, section.data(), section.size());
    putBoxes(out, grid ? &layoutGrid : nullptr, elements.size());
  }
  for (u32 v : table1) putU32(out, v);
  for (u32 v : table2) putU32(out, v);
  // Cutting comes last, so the directory still describes the whole file. A cut at or past the end
  // changes nothing.
  if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
  return out;
}

bool ZonBuilder::readSource(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  u32 lineNo = 0;
  auto fail = [&](const char* what) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  *this = ZonBuilder();
  // The shapes of the elements, kept for their boxes.
  std::vector<std::unique_ptr<nZone::ShapeInfoBase>> shapes;
  // The grid line is only noted here. Its items need the shapes of all elements, and zone lines
  // may still follow it.
  std::optional<KxAABB> gridBox;
  u32 gridX = 0, gridZ = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream l(line);
    std::string word;
    // Blank and comment-only lines are skipped but still counted, so messages give the line number
    // an editor shows.
    if (!(l >> word)) continue;
    auto numbers = [&](f32* v, u32 n) {
      for (u32 i = 0; i < n; ++i)
        if (!(l >> v[i])) return false;
      return true;
    };
    nZone::ShapeInfoBase* shape = nullptr;
    // Stays true for the words that make a shape; the others clear it and skip the attaching step
    // at the end of the loop.
    bool shapeLine = true;
    f32 v[12];
    if (word == "kind") {
      if (!(l >> kind)) return fail("kind needs a number");
      shapeLine = false;
    } else if (word == "name") {
      if (!(l >> name)) return fail("name needs a word");
      shapeLine = false;
    } else if (word == "tag") {
      std::string t;
      if (!(l >> t) || t.size() != 4) return fail("tag needs four characters");
      std::memcpy(fileTag, t.data(), 4);
      shapeLine = false;
    } else if (word == "word") {
      if (!(l >> fileWord)) return fail("word needs a number");
      shapeLine = false;
    } else if (word == "list") {
      List list;
      if (!(l >> list.groupId)) return fail("list needs a group");
      std::string c;
      while (l >> c) {
        const size_t slash = c.find('/');
        // Splits at the first slash: "door/room" gives name "door" and category "room", "a/b/c"
        // gives "a" and "b/c", and a word with no slash gets an empty category.
        list.contents.push_back({c.substr(0, slash), slash == std::string::npos ? "" : c.substr(slash + 1), true});
      }
      lists.push_back(list);
      shapeLine = false;
    } else if (word == "zone") {
      Element e;
      if (!(l >> e.uniqueId >> e.poolId >> e.groupNo >> e.priority)) return fail("zone needs four numbers");
      std::string extra;
      if (l >> extra) {
        if (extra != "extend") return fail("unknown zone word");
        e.extend = true;
      }
      e.index = u32(elements.size());
      e.groupId = e.groupNo;
      // A placeholder until the shape line sets the real code; a zone that never gets one is
      // refused after the loop.
      e.code = 0xFFFFFFFF;
      elements.push_back(e);
      // Adds an empty slot so that shapes and elements stay the same length and share their
      // indices.
      shapes.emplace_back();
      shapeLine = false;
    } else if (word == "decay") {
      if (shapes.empty() || !shapes.back()) return fail("decay before a shape");
      if (!numbers(v, 1)) return fail("decay needs a number");
      shapes.back()->mDecay = v[0];
      // The record was already made when the shape line was read, so it is made again to take in
      // the new decay.
      elements.back().shape = shapeRecord(*shapes.back());
      shapeLine = false;
    } else if (word == "grid") {
      if (!(l >> gridX >> gridZ) || !numbers(v, 4)) return fail("grid needs six numbers");
      // The source gives X and Z alone, so the height is set wide: "grid 4 2 0 0 40 20" covers (0,
      // -10000, 0) to (40, 10000, 20) in 4 by 2 cells.
      gridBox = KxAABB{{v[0], -1e4f, v[1]}, {v[2], 1e4f, v[3]}};
      shapeLine = false;
    } else if (word == "table1" || word == "table2") {
      u32 w;
      while (l >> w) (word == "table1" ? table1 : table2).push_back(w);
      shapeLine = false;
    } else if (word == "area") {
      if (!numbers(v, 10)) return fail("area needs ten numbers");
      auto* a = new nZone::ShapeInfoArea();
      a->setBottom(v[8]);
      // Corner i takes its X and Z from a pair of numbers and its height from the bottom: corner 2
      // is (v[4], v[8], v[5]).
      for (u32 i = 0; i < 4; ++i) a->setVertex({v[i * 2], v[8], v[i * 2 + 1]}, i);
      a->setHeight(v[9]);
      shape = a;
    } else if (word == "box") {
      if (!numbers(v, 6)) return fail("box needs six numbers");
      auto* b = new nZone::ShapeInfoAABB();
      b->mAABB = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
      shape = b;
    } else if (word == "sphere") {
      if (!numbers(v, 4)) return fail("sphere needs four numbers");
      auto* s = new nZone::ShapeInfoSphere();
      s->mSphere = {v[0], v[1], v[2], v[3]};
      shape = s;
    } else if (word == "panel") {
      if (!numbers(v, 12)) return fail("panel needs twelve numbers");
      auto* p = new nZone::ShapeInfoPanel();
      for (u32 i = 0; i < 4; ++i) p->mVertex[i] = {v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
      shape = p;
    } else if (word == "global") {
      shape = new nZone::ShapeInfoGlobal();
    } else {
      return fail("unknown word");
    }
    std::string extra;
    if (l >> extra) {
      // Nothing owns the shape yet, so each failing path from here to the reset must delete it.
      delete shape;
      return fail("too many words");
    }
    if (!shapeLine) continue;
    // Also refuses a second shape for one zone. Testing for no elements first keeps back() off an
    // empty vector.
    if (elements.empty() || shapes.back()) {
      delete shape;
      return fail("a shape without its zone line");
    }
    shapes.back().reset(shape);
    elements.back().code = shape->getShapeType();
    elements.back().shape = shapeRecord(*shape);
  }
  for (size_t i = 0; i < elements.size(); ++i)
    if (!shapes[i]) return fail("a zone without a shape");
  // Every slot holds a shape by now, so the loop below can use them unchecked. Its order makes
  // item i the box of element i, the numbering build writes. For other kinds a grid line has no
  // effect.
  if (kind == 2 && gridBox) {
    GrcoBuilder g;
    g.box = *gridBox;
    g.cellNumX = gridX;
    g.cellNumZ = gridZ;
    // A shape without a box (the global zone) lies over the whole grid.
    for (const auto& s : shapes) g.items.push_back(s->isEnableAABB() ? s->getAABB() : *gridBox);
    grid = g;
  }
  return true;
}

}  // namespace kxtest
