/*
 * Collects a GUI layout in plain lists and turns it into the bytes of a layout file. The calls
 * that add animations, instances, flows and resources change only the model. build() runs
 * layout(), which packs the model into one byte table per header slot, with records pointing at
 * each other by table index or pool offset, and gives each filled table its place. build() then
 * copies the tables behind the header and applies the breaks last. Nothing is cached, so
 * tableOffset() and build() agree as long as the model does not change between them.
 */
#include "tools/builders/KxGuiBuilder.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/core/KxObject.h"
#include "engine/gui/rGUI.h"

using H = nGUI::LayoutHeader;
namespace F = nGUI::Record;

namespace {

// Writes the low byte first whatever the host's byte order. The caller makes sure that four bytes
// exist at the offset.
void put32(std::string& f, u64 at, u32 v) {
  for (u32 i = 0; i < 4; ++i) f[at + i] = char(v >> (8 * i));
}
// Gives 0 both for an empty name and for one KxDTI does not know, so a misspelt class looks like
// no class in the file.
u32 classId(const std::string& name) {
  if (name.empty()) return 0;
  const KxDTI* c = KxDTI::findByName(name.c_str());
  return c ? c->getId() : 0;
}
template <class T>
std::vector<u8> bytesOf(const T& v) {
  std::vector<u8> out(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}
// Values of these types sit in the record's own 8-byte slot; values of other types go to a pool
// and the slot holds their offset.
bool isInline(u8 type) { return type == 5 || type == 15 || type == 17 || type == 18; }
// The pool a value type's values go to, by the reader's own rule.
u32 poolOf(u8 type) { return rGUI::valuePool(nGUI::valuePlace(type).pool); }
u32 alignOf(u8 type) { return nGUI::valuePlace(type).align; }

}  // namespace

// ---------------------------------------------------------------- values

KxGuiBuilder::Value KxGuiBuilder::Value::i(s32 v) { return {1, bytesOf(v), 0}; }
KxGuiBuilder::Value KxGuiBuilder::Value::f(f32 v) { return {2, bytesOf(v), 0}; }
KxGuiBuilder::Value KxGuiBuilder::Value::b(bool v) { return {3, {u8(v)}, 0}; }
KxGuiBuilder::Value KxGuiBuilder::Value::v4(f32 x, f32 y, f32 z, f32 w) {
  const f32 a[4] = {x, y, z, w};
  std::vector<u8> out(16);
  std::memcpy(out.data(), a, 16);
  return {4, out, 0};
}
// The bytes carry no terminator; Layout::str() adds it when the text enters the string pool.
KxGuiBuilder::Value KxGuiBuilder::Value::s(const std::string& text) {
  return {6, std::vector<u8>(text.begin(), text.end()), 0};
}
// The word goes to the pool of the given type. For an inline type use inl() instead: inits() then
// reads only inlineWord, which is 0 here.
KxGuiBuilder::Value KxGuiBuilder::Value::raw(u8 type, u32 word) { return {type, bytesOf(word), 0}; }
KxGuiBuilder::Value KxGuiBuilder::Value::inl(u8 type, u64 word) { return {type, {}, word}; }

// ---------------------------------------------------------------- the model

KxGuiBuilder::Track& KxGuiBuilder::Track::key(u32 frame, u8 kind, Value value) {
  keys.push_back({frame, kind, std::move(value), {}});
  return *this;
}
KxGuiBuilder::Track& KxGuiBuilder::Track::curveKey(u32 frame, const std::vector<f32>& curve16, Value value) {
  keys.push_back({frame, nGUI::KEY_CURVE, std::move(value), curve16});
  return *this;
}

KxGuiBuilder::Object& KxGuiBuilder::Object::init(const std::string& property, Value value, u8 f) {
  inits.push_back({property, std::move(value), f});
  return *this;
}
// The sequence is an index in the order of Animation::sequence() calls. Skipped sequences get
// empty lists, and lists past the animation's last sequence are not written.
KxGuiBuilder::Object& KxGuiBuilder::Object::sequenceInit(u32 sequence, const std::string& property, Value value) {
  if (sequenceInits.size() <= sequence) sequenceInits.resize(sequence + 1);
  sequenceInits[sequence].push_back({property, std::move(value), 0});
  return *this;
}
// The returned reference lasts until the next track is added to the same sequence, since that may
// move the vector's elements. Finish the keys of one track before starting another.
KxGuiBuilder::Track& KxGuiBuilder::Object::track(u32 sequence, const std::string& property, u8 type) {
  if (sequenceTracks.size() <= sequence) sequenceTracks.resize(sequence + 1);
  sequenceTracks[sequence].push_back({property, type, 0, {}});
  return sequenceTracks[sequence].back();
}
KxGuiBuilder::Object& KxGuiBuilder::Object::extraData(const std::vector<u8>& bytes) {
  extra = bytes;
  return *this;
}

// The two lists run in parallel: frames[s] belongs to sequences[s], so they must grow together.
KxGuiBuilder::Animation& KxGuiBuilder::Animation::sequence(u32 sid, const std::string& n, u32 frameCount) {
  sequences.push_back({sid, n});
  frames.push_back(frameCount);
  return *this;
}
// The parent is an index into this animation's objects, not an id, and NONE makes a root. The
// final -1 leaves the number of track slots to layout(), which takes it from the tracks.
KxGuiBuilder::Object& KxGuiBuilder::Animation::object(u32 oid, const std::string& n, const std::string& c, u32 parent) {
  objects.push_back({oid, n, c, parent, {}, {}, {}, {}, {}, -1});
  return objects.back();
}

KxGuiBuilder::Instance& KxGuiBuilder::Instance::init(const std::string& property, Value value) {
  inits.push_back({property, std::move(value), 0});
  return *this;
}
KxGuiBuilder::Instance& KxGuiBuilder::Instance::extraData(const std::vector<u8>& bytes) {
  extra = bytes;
  return *this;
}

KxGuiBuilder::Track& KxGuiBuilder::FlowSequence::track(u32 instanceId, const std::string& property, u8 type) {
  tracks.push_back({property, type, instanceId, {}});
  return tracks.back();
}

KxGuiBuilder::FlowSequence& KxGuiBuilder::FlowSequence::event(u32 kind, u32 id, s32 value, const std::string& name) {
  events.push_back({kind, id, value, name});
  return *this;
}

KxGuiBuilder::Animation& KxGuiBuilder::animation(u32 id, const std::string& name) {
  mAnimations.push_back({id, name, {}, {}, {}, 0});
  return mAnimations.back();
}
// As with objects, the parent is the index of an instance in the order of these calls, not its id.
KxGuiBuilder::Instance& KxGuiBuilder::instance(u32 id, const std::string& name, const std::string& c, u32 parent) {
  mInstances.push_back({id, name, c, parent, {}, {}});
  return mInstances.back();
}
KxGuiBuilder& KxGuiBuilder::flow(u32 id, const std::string& name, u32 kind, u32 parameter) {
  mFlows.push_back({id, name, kind, parameter});
  return *this;
}
KxGuiBuilder::FlowSequence& KxGuiBuilder::flowSequence() {
  mFlowSequences.emplace_back();
  return mFlowSequences.back();
}
// These tracks land at the start of the track table however late they are added, because layout()
// writes them before all others.
KxGuiBuilder::Track& KxGuiBuilder::executeTrack(u32 instanceId, const std::string& property, u8 type) {
  mExecuteTracks.push_back({property, type, instanceId, {}});
  return mExecuteTracks.back();
}
KxGuiBuilder& KxGuiBuilder::variable(u32 id, const std::string& name, const std::string& c, u32 init, u32 min, u32 max) {
  mVariables.push_back({id, name, c, init, min, max});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::texture(u32 id, const std::string& name, const std::string& path, u32 kind) {
  mTextures.push_back({id, name, path, true, kind});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::textureWithoutFile(u32 id, const std::string& name) {
  mTextures.push_back({id, name, {}, false, 0});
  return *this;
}
// Changes every texture added so far with this path; later ones keep their own values. Textures
// without a file are passed over, even for an empty path.
KxGuiBuilder& KxGuiBuilder::textureInverseSizeOf(const std::string& path, f32 inverseWidth, f32 inverseHeight) {
  for (Texture& t : mTextures)
    if (t.hasPath && t.path == path) {
      t.inverseWidth = inverseWidth;
      t.inverseHeight = inverseHeight;
    }
  return *this;
}
// Applies to the texture added last and does nothing when there is none.
KxGuiBuilder& KxGuiBuilder::textureInverseSize(f32 inverseWidth, f32 inverseHeight) {
  if (!mTextures.empty()) {
    mTextures.back().inverseWidth = inverseWidth;
    mTextures.back().inverseHeight = inverseHeight;
  }
  return *this;
}
KxGuiBuilder& KxGuiBuilder::font(u32 id, const std::string& path) {
  mFonts.push_back({id, path});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::message(u32 id, const std::string& path) {
  mMessages.push_back({id, path});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::layoutRef(u32 id, const std::string& path) {
  mLayoutRefs.push_back({id, path});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::resourceRef(const std::string& className, const std::string& path) {
  mResources.push_back({className, path});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::fontFilter(const std::string& className, u32 id, const std::vector<u32>& words) {
  mFontFilters.push_back({className, id, words});
  return *this;
}
// Returns the index the list will have in the flow list table, as layout() writes the lists in the
// order they were added. flowBranch() and flowCall() number their own tables in the same way.
u32 KxGuiBuilder::flowList(const std::vector<u32>& commands) {
  mFlowLists.push_back(commands);
  return u32(mFlowLists.size() - 1);
}
u32 KxGuiBuilder::flowBranch(const std::vector<FlowCase>& cases) {
  mFlowBranches.push_back(cases);
  return u32(mFlowBranches.size() - 1);
}
u32 KxGuiBuilder::flowCall(u32 call, u32 returnTo) {
  mFlowCalls.push_back({call, returnTo});
  return u32(mFlowCalls.size() - 1);
}
KxGuiBuilder& KxGuiBuilder::aux(const std::string& text) {
  mAux.push_back({true, text});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::auxWithoutText() {
  mAux.push_back({false, {}});
  return *this;
}
// Returns the text's offset in the string pool before the pool exists. That works because layout()
// writes these strings first, in this order, each with its terminator: "ab" gets 0 and the string
// after it gets 3.
u32 KxGuiBuilder::string(const std::string& text) {
  u32 at = 0;
  for (const std::string& s : mExtraStrings) at += u32(s.size() + 1);
  mExtraStrings.push_back(text);
  return at;
}
KxGuiBuilder& KxGuiBuilder::vertexData(const std::vector<u8>& bytes) {
  mVertexData = bytes;
  return *this;
}
KxGuiBuilder& KxGuiBuilder::setLayoutId(u64 id) { mLayoutId = id; return *this; }
KxGuiBuilder& KxGuiBuilder::setAttr(u32 attr) { mAttr = attr; return *this; }
KxGuiBuilder& KxGuiBuilder::setSettings(u32 settings) { mSettings = settings; return *this; }
KxGuiBuilder& KxGuiBuilder::setScreen(s32 w, s32 h) { mWidth = w; mHeight = h; return *this; }
KxGuiBuilder& KxGuiBuilder::setTopInstance(u32 index) { mTop = index; return *this; }
KxGuiBuilder& KxGuiBuilder::setStartFlow(u32 index) { mStartFlow = index; return *this; }
// The offset counts from the start of the file, while breakRecord() and breakByte() count from the
// start of the chosen record.
KxGuiBuilder& KxGuiBuilder::breakHeader(u32 offset, u32 value) {
  mDamage.push_back({true, 0, 0, offset, value, false});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::breakRecord(u32 table, u32 index, u32 fieldOffset, u32 value) {
  mDamage.push_back({false, table, index, fieldOffset, value, false});
  return *this;
}
KxGuiBuilder& KxGuiBuilder::breakByte(u32 table, u32 index, u32 fieldOffset, u8 value) {
  mDamage.push_back({false, table, index, fieldOffset, value, true});
  return *this;
}

// ---------------------------------------------------------------- layout

// The tables as records of raw bytes, then placed one after another.
struct KxGuiBuilder::Layout {
  std::vector<u8> table[H::TABLE_NUM];
  u32 count[H::TABLE_NUM] = {};
  std::map<std::string, u32> strings;
  u32 offset[H::TABLE_NUM] = {};

  // Appends one zeroed record, so fields that are not set read as 0. The pointer is good only
  // until the same table grows again; code that needs it later computes the address from the
  // record's index.
  u8* add(u32 t) {
    const u32 size = rGUI::recordSize(t);
    table[t].resize(table[t].size() + size, 0);
    ++count[t];
    return table[t].data() + table[t].size() - size;
  }
  // Equal strings share one copy, and the offset of the first is returned again. Strings written
  // directly from mExtraStrings are not in the map, so a name with the same text gets a copy of
  // its own.
  u32 str(const std::string& s) {
    auto it = strings.find(s);
    if (it != strings.end()) return it->second;
    const u32 at = u32(table[H::POOL_STRING].size());
    table[H::POOL_STRING].insert(table[H::POOL_STRING].end(), s.begin(), s.end());
    table[H::POOL_STRING].push_back(0);
    strings[s] = at;
    return at;
  }
  // Pads with zeros up to the alignment, then appends: in a pool of 5 bytes a value aligned to 4
  // lands at 8. The alignment counts from the start of the pool. It holds in the file too, up to
  // 16, because layout() places the pools at multiples of 16.
  u32 pool(u32 t, const std::vector<u8>& bytes, u32 align) {
    auto& p = table[t];
    while (p.size() % align) p.push_back(0);
    const u32 at = u32(p.size());
    p.insert(p.end(), bytes.begin(), bytes.end());
    return at;
  }
  static void w32(u8* r, u32 off, u32 v) { std::memcpy(r + off, &v, 4); }
  static void w16(u8* r, u32 off, u16 v) { std::memcpy(r + off, &v, 2); }

  // The value slot of one value.
  u32 value(const Value& v) {
    // A string takes two steps: the text goes to the string pool, and an 8-byte word with its
    // offset goes to the word pool. The slot then holds the offset of that word, not of the text.
    if (v.type == 6) {
      std::vector<u8> word(8, 0);
      const u32 s = str(std::string(v.bytes.begin(), v.bytes.end()));
      std::memcpy(word.data(), &s, 4);
      return pool(H::POOL_WORD, word, 8);
    }
    const u32 p = poolOf(v.type);
    // TABLE_NUM stands for no pool, so nothing is stored and the slot is 0.
    if (p == H::TABLE_NUM) return 0;
    return pool(p, v.bytes, alignOf(v.type));
  }
  // Writes the values as one unbroken run and returns the index of the first. An empty list
  // returns the index the next record would get, so the count stored beside it must say 0.
  u32 inits(const std::vector<InitValue>& values) {
    const u32 first = count[H::TABLE_INIT_VALUE];
    for (const InitValue& v : values) {
      using V = F::InitValue;
      u8* r = add(H::TABLE_INIT_VALUE);
      r[V::TYPE] = v.value.type;
      r[V::FLAGS] = v.flags;
      // Slots are written after the record exists: pool writes never move it.
      const u32 name = str(v.name);
      const u64 slot = isInline(v.value.type) ? v.value.inlineWord : value(v.value);
      r = table[H::TABLE_INIT_VALUE].data() + (first + (&v - values.data())) * V::SIZE;
      w32(r, V::NAME, name);
      std::memcpy(r + V::VALUE, &slot, 8);
    }
    return first;
  }
  // Writes the tracks as one run and returns the index of the first, as inits() does. Each track's
  // keys form a run of their own in the key table, which starts at the index in `keys`.
  u32 tracks(const std::vector<Track>& list) {
    const u32 first = count[H::TABLE_TRACK];
    for (size_t i = 0; i < list.size(); ++i) add(H::TABLE_TRACK);
    for (size_t i = 0; i < list.size(); ++i) {
      const Track& t = list[i];
      const u32 keys = count[H::TABLE_KEY];
      for (const Key& k : t.keys) {
        u32 curve = 0;
        if (k.kind == nGUI::KEY_CURVE) {
          std::vector<u8> bytes(64, 0);
          // A curve takes exactly 64 bytes: fewer than 16 floats are filled up with zeros and
          // further ones are cut off. Keys of other kinds keep curve 0.
          std::memcpy(bytes.data(), k.curve.data(), std::min<size_t>(64, k.curve.size() * 4));
          curve = pool(H::POOL_EXTRA, bytes, 16);
        }
        u8* r = add(H::TABLE_KEY);
        // The low 24 bits hold the frame and the top 8 the kind: frame 30 with kind 2 gives
        // 0x0200001E. Higher bits of the frame are dropped so that they cannot spill into the
        // kind.
        w32(r, F::Key::WORD, (k.frame & 0xFFFFFF) | u32(k.kind) << 24);
        w32(r, F::Key::CURVE, curve);
      }
      u32 values = 0;
      // The track's type decides how all its key values are stored, not the type inside each
      // value. For strings this makes one 8-byte word per key, in key order.
      if (t.type == 6) {
        std::vector<u8> words(8 * t.keys.size(), 0);
        for (size_t k = 0; k < t.keys.size(); ++k) {
          const u32 s = str(std::string(t.keys[k].value.bytes.begin(), t.keys[k].value.bytes.end()));
          std::memcpy(words.data() + 8 * k, &s, 4);
        }
        values = pool(H::POOL_WORD, words, 8);
      } else if (poolOf(t.type) != H::TABLE_NUM) {
        const u32 p = poolOf(t.type);
        std::vector<u8> bytes;
        // The values lie back to back in key order and only the first is aligned, so each must
        // have the size that the track's type calls for.
        for (const Key& k : t.keys) bytes.insert(bytes.end(), k.value.bytes.begin(), k.value.bytes.end());
        values = pool(p, bytes, alignOf(t.type));
      }
      const u32 name = str(t.name);
      using T = F::Track;
      u8* r = table[H::TABLE_TRACK].data() + (first + i) * T::SIZE;
      r[T::TYPE] = t.type;
      // The count has one byte, which limits a track to 255 keys.
      r[T::KEY_NUM] = u8(t.keys.size());
      w32(r, T::INSTANCE_ID, t.instanceId);
      w32(r, T::NAME, name);
      w32(r, T::KEYS, keys);
      w32(r, T::VALUES, values);
    }
    return first;
  }
  // NONE marks missing data because 0 is a real offset, that of the first block in the pool.
  u32 extra(const std::vector<u8>& bytes) { return bytes.empty() ? NONE : pool(H::POOL_EXTRA, bytes, 16); }
};

// Fills the tables from the model in a fixed order and then sets their offsets. Strings, values
// and keys are appended as the records that use them are written, so changing the order of these
// steps changes the indexes and offsets in the file.
void KxGuiBuilder::layout(Layout& L) const {
  for (const std::string& s : mExtraStrings) {
    L.table[H::POOL_STRING].insert(L.table[H::POOL_STRING].end(), s.begin(), s.end());
    L.table[H::POOL_STRING].push_back(0);
  }
  // Execute tracks first: a run of their own at the start of the track table.
  L.tracks(mExecuteTracks);
  for (const Animation& a : mAnimations) {
    const u32 firstObject = L.count[H::TABLE_OBJECT];
    const u32 firstSequence = L.count[H::TABLE_SEQUENCE];
    for (size_t s = 0; s < a.sequences.size(); ++s) {
      using S = F::Sequence;
      u8* r = L.add(H::TABLE_SEQUENCE);
      Layout::w32(r, S::ID, a.sequences[s].first);
      Layout::w32(r, S::FRAME_NUM, a.frames[s]);
      const u32 name = L.str(a.sequences[s].second);
      Layout::w32(L.table[H::TABLE_SEQUENCE].data() + (firstSequence + s) * S::SIZE, S::NAME, name);
    }
    for (size_t i = 0; i < a.objects.size(); ++i) L.add(H::TABLE_OBJECT);
    u32 slotSum = 0;
    for (size_t i = 0; i < a.objects.size(); ++i) {
      const Object& o = a.objects[i];
      const u32 inits = L.inits(o.inits);
      // Each object gets one block per sequence of the animation, even when it has nothing there.
      // The block for sequence s is then found at blocks + s: with blocks at 6 and three
      // sequences, at 6, 7 and 8.
      const u32 blocks = L.count[H::TABLE_OBJECT_SEQUENCE];
      for (size_t s = 0; s < a.sequences.size(); ++s) L.add(H::TABLE_OBJECT_SEQUENCE);
      u32 largest = 0;
      for (size_t s = 0; s < a.sequences.size(); ++s) {
        static const std::vector<InitValue> noInits;
        static const std::vector<Track> noTracks;
        // An object's lists may be shorter than the animation's sequence list; the missing
        // sequences use the empty lists.
        const auto& si = s < o.sequenceInits.size() ? o.sequenceInits[s] : noInits;
        const auto& st = s < o.sequenceTracks.size() ? o.sequenceTracks[s] : noTracks;
        const u32 sInit = L.inits(si), sTrack = L.tracks(st);
        largest = std::max<u32>(largest, u32(st.size()));
        using S = F::ObjectSequence;
        u8* r = L.table[H::TABLE_OBJECT_SEQUENCE].data() + (blocks + s) * S::SIZE;
        r[S::FLAGS] = s < o.loop.size() ? o.loop[s] : 0;
        r[S::INIT_VALUE_NUM] = u8(si.size());
        r[S::TRACK_NUM] = u8(st.size());
        // The loop ends on the last frame: 60 frames give 59, and 0 frames give 0 instead of
        // wrapping round.
        Layout::w16(r, S::LOOP_END, u16(a.frames[s] ? a.frames[s] - 1 : 0));
        Layout::w32(r, S::INIT_VALUES, sInit);
        Layout::w32(r, S::TRACKS, sTrack);
      }
      // Without a number set by the caller, an object needs as many slots as its busiest sequence
      // has tracks: 2 and 5 tracks give 5. The animation record stores the sum over its objects.
      const u32 slots = o.trackSlots < 0 ? largest : u32(o.trackSlots);
      slotSum += slots;
      // Links: the first child of a parent and the next sibling after it.
      u32 next = NONE, child = NONE;
      // Links are indexes into the whole object table, hence firstObject. For a root A with
      // children B and C, A's child is B, B's next is C and C's next is NONE. Roots are not linked
      // to each other.
      for (size_t j = i + 1; j < a.objects.size(); ++j)
        if (a.objects[j].parent == o.parent && o.parent != NONE) { next = firstObject + u32(j); break; }
      for (size_t j = 0; j < a.objects.size(); ++j)
        if (a.objects[j].parent == i) { child = firstObject + u32(j); break; }
      const u32 name = L.str(o.name), extra = L.extra(o.extra);
      using O = F::Object;
      u8* r = L.table[H::TABLE_OBJECT].data() + (firstObject + i) * O::SIZE;
      Layout::w32(r, O::ID, o.id);
      r[O::INIT_VALUE_NUM] = u8(o.inits.size());
      r[O::TRACK_SLOT_NUM] = u8(slots);
      Layout::w32(r, O::NEXT, next);
      Layout::w32(r, O::CHILD, child);
      Layout::w32(r, O::NAME, name);
      Layout::w32(r, O::CLASS, classId(o.className));
      Layout::w32(r, O::INIT_VALUES, inits);
      Layout::w32(r, O::SEQUENCES, blocks);
      Layout::w32(r, O::EXTRA, extra);
    }
    using A = F::Animation;
    u8* r = L.add(H::TABLE_ANIMATION);
    const u32 index = L.count[H::TABLE_ANIMATION] - 1;
    Layout::w32(r, A::ID, a.id);
    Layout::w16(r, A::OBJECT_NUM, u16(a.objects.size()));
    Layout::w16(r, A::SEQUENCE_NUM, u16(a.sequences.size()));
    // This number comes from the model as it stands and is not counted from the objects.
    Layout::w16(r, A::DRAW_OBJECT_NUM, a.drawObjects);
    Layout::w16(r, A::TRACK_SLOT_NUM, u16(slotSum));
    Layout::w32(r, A::FIRST_OBJECT, firstObject);
    Layout::w32(r, A::SEQUENCES, firstSequence);
    const u32 name = L.str(a.name);
    Layout::w32(L.table[H::TABLE_ANIMATION].data() + index * A::SIZE, A::NAME, name);
  }
  for (size_t i = 0; i < mInstances.size(); ++i) L.add(H::TABLE_INSTANCE);
  for (size_t i = 0; i < mInstances.size(); ++i) {
    const Instance& in = mInstances[i];
    u32 next = NONE, child = NONE;
    // Unlike objects, instances whose parent is NONE are linked to each other as siblings. The
    // links need no base, as the instance table holds only this one list.
    for (size_t j = i + 1; j < mInstances.size(); ++j)
      if (mInstances[j].parent == in.parent) { next = u32(j); break; }
    for (size_t j = 0; j < mInstances.size(); ++j)
      if (mInstances[j].parent == i) { child = u32(j); break; }
    const u32 inits = L.inits(in.inits), name = L.str(in.name), extra = L.extra(in.extra);
    using I = F::Instance;
    u8* r = L.table[H::TABLE_INSTANCE].data() + i * I::SIZE;
    Layout::w32(r, I::ID, in.id);
    Layout::w32(r, I::NEXT, next);
    Layout::w32(r, I::CHILD, child);
    Layout::w32(r, I::INIT_VALUE_NUM, u32(in.inits.size()));
    Layout::w32(r, I::NAME, name);
    Layout::w32(r, I::CLASS, classId(in.className));
    Layout::w32(r, I::INIT_VALUES, inits);
    Layout::w32(r, I::EXTRA, extra);
  }
  for (const Flow& f : mFlows) {
    const u32 name = L.str(f.name);
    u8* r = L.add(H::TABLE_FLOW);
    Layout::w32(r, F::Flow::ID, f.id);
    Layout::w32(r, F::Flow::KIND, f.kind);
    Layout::w32(r, F::Flow::NAME, name);
    Layout::w32(r, F::Flow::PARAMETER, f.parameter);
  }
  for (size_t i = 0; i < mFlowSequences.size(); ++i) L.add(H::TABLE_FLOW_SEQUENCE);
  for (size_t i = 0; i < mFlowSequences.size(); ++i) {
    const FlowSequence& s = mFlowSequences[i];
    const u32 tracks = L.tracks(s.tracks);
    // The first event's index is taken before the events are added; with none, EVENT_NUM is 0.
    const u32 events = L.count[H::TABLE_FLOW_EVENT];
    for (const FlowEvent& e : s.events) {
      const u32 name = L.str(e.name);
      u8* ev = L.add(H::TABLE_FLOW_EVENT);
      Layout::w32(ev, F::FlowEvent::KIND, e.kind);
      Layout::w32(ev, F::FlowEvent::ID, e.id);
      Layout::w32(ev, F::FlowEvent::VALUE, u32(e.value));
      Layout::w32(ev, F::FlowEvent::NAME, name);
    }
    using S = F::FlowSequence;
    u8* r = L.table[H::TABLE_FLOW_SEQUENCE].data() + i * S::SIZE;
    Layout::w32(r, S::END_FRAME, s.endFrame);
    Layout::w32(r, S::TRACK_NUM, u32(s.tracks.size()));
    Layout::w32(r, S::FIRST_TRACK, tracks);
    Layout::w32(r, S::EVENT_NUM, u32(s.events.size()));
    Layout::w32(r, S::END_KIND, s.endKind);
    Layout::w32(r, S::END_PARAM, u32(s.endParam));
    Layout::w32(r, S::NEXT, s.next);
    Layout::w32(r, S::EVENTS, events);
  }
  for (const std::vector<u32>& list : mFlowLists) {
    u8* r = L.add(H::TABLE_FLOW_LIST);
    Layout::w32(r, F::FlowList::NUM, u32(list.size()));
    // The count before the commands are added is the index of the first: lists of 2 and 1 commands
    // get FIRST 0 and 2. The pointer stays good because the commands go to another table.
    Layout::w32(r, F::FlowList::FIRST, L.count[H::TABLE_FLOW_REF]);
    for (u32 command : list) Layout::w32(L.add(H::TABLE_FLOW_REF), F::FlowRef::FLOW, command);
  }
  for (const std::vector<FlowCase>& cases : mFlowBranches) {
    u8* r = L.add(H::TABLE_FLOW_BRANCH);
    Layout::w32(r, F::FlowBranch::NUM, u32(cases.size()));
    Layout::w32(r, F::FlowBranch::FIRST, L.count[H::TABLE_FLOW_CASE]);
    for (const FlowCase& c : cases) {
      using C = F::FlowCase;
      u8* cr = L.add(H::TABLE_FLOW_CASE);
      Layout::w32(cr, C::KIND, c.kind);
      Layout::w32(cr, C::CONDITION_NUM, u32(c.conditions.size()));
      Layout::w32(cr, C::TARGET, c.target);
      // A case without conditions stores NONE, not the index where the next condition would go.
      Layout::w32(cr, C::CONDITIONS, c.conditions.empty() ? NONE : L.count[H::TABLE_FLOW_CONDITION]);
      for (const FlowCondition& k : c.conditions) {
        u8* kr = L.add(H::TABLE_FLOW_CONDITION);
        Layout::w32(kr, F::FlowCondition::VALUE, u32(k.value));
        Layout::w32(kr, F::FlowCondition::OPERATOR, k.op);
        Layout::w32(kr, F::FlowCondition::ID, k.id);
      }
    }
  }
  for (const auto& [call, back] : mFlowCalls) {
    u8* r = L.add(H::TABLE_FLOW_CALL);
    Layout::w32(r, F::FlowCall::CALL, call);
    Layout::w32(r, F::FlowCall::RETURN, back);
  }
  for (const Variable& v : mVariables) {
    const u32 name = L.str(v.name);
    using W = F::Variable;
    u8* r = L.add(H::TABLE_VARIABLE);
    Layout::w32(r, W::ID, v.id);
    Layout::w32(r, W::NAME, name);
    Layout::w32(r, W::CLASS, classId(v.className));
    Layout::w32(r, W::INIT, v.init);
    Layout::w32(r, W::MIN, v.min);
    Layout::w32(r, W::MAX, v.max);
  }
  for (const Texture& t : mTextures) {
    // NONE means that the texture has no file; an empty path would still get a real string offset.
    const u32 name = L.str(t.name), path = t.hasPath ? L.str(t.path) : NONE;
    using T = F::Texture;
    u8* r = L.add(H::TABLE_TEXTURE);
    Layout::w32(r, T::ID, t.id);
    std::memcpy(r + T::INV_WIDTH, &t.inverseWidth, 4);
    std::memcpy(r + T::INV_HEIGHT, &t.inverseHeight, 4);
    Layout::w32(r, T::PATH, path);
    Layout::w32(r, T::NAME, name);
    Layout::w32(r, T::KIND, t.kind);
  }
  // Fonts, messages and layout references share one record form, so a single loop writes all three
  // tables.
  const std::pair<u32, const std::vector<File>*> files[] = {
      {H::TABLE_FONT, &mFonts}, {H::TABLE_MESSAGE, &mMessages}, {H::TABLE_LAYOUT_REF, &mLayoutRefs}};
  for (const auto& [t, list] : files)
    for (const File& f : *list) {
      const u32 path = L.str(f.path);
      u8* r = L.add(t);
      Layout::w32(r, F::File::ID, f.id);
      Layout::w32(r, F::File::PATH, path);
    }
  for (const auto& [c, path] : mResources) {
    const u32 p = L.str(path);
    u8* r = L.add(H::TABLE_RESOURCE);
    Layout::w32(r, F::Resource::CLASS_ID, classId(c));
    Layout::w32(r, F::Resource::PATH, p);
  }
  for (const FontFilter& f : mFontFilters) {
    // Filter records differ in length, as the words follow the fixed head, so add() cannot be used
    // and the count is raised by hand. A filter without a class name is written as the head alone
    // and its words are left out.
    auto& t = L.table[H::TABLE_FONT_FILTER];
    u8 head[F::FontFilter::VALUES] = {};
    Layout::w32(head, F::FontFilter::CLASS_ID, classId(f.className));
    Layout::w32(head, F::FontFilter::ID, f.id);
    t.insert(t.end(), head, head + sizeof head);
    if (!f.className.empty())
      t.insert(t.end(), reinterpret_cast<const u8*>(f.words.data()),
               reinterpret_cast<const u8*>(f.words.data()) + 4 * f.words.size());
    ++L.count[H::TABLE_FONT_FILTER];
  }
  for (const auto& [hasText, text] : mAux) {
    const u32 s = hasText ? L.str(text) : NONE;
    Layout::w32(L.add(H::TABLE_AUX), F::Aux::STRING, s);
  }
  // Place: header, record tables in slot order, keys, then the pools.
  u32 at = rGUI::HEADER_SIZE;
  auto place = [&](u32 t, u32 align) {
    if (L.table[t].empty()) return;
    // Rounds up to the next multiple: 13 with alignment 8 becomes 16.
    at = (at + align - 1) / align * align;
    L.offset[t] = at;
    at += u32(L.table[t].size());
  };
  for (u32 t = 0; t < H::POOL_STRING; ++t) place(t, 8);
  place(H::TABLE_KEY, 8);
  for (u32 t : {u32(H::POOL_STRING), u32(H::POOL_BYTE), u32(H::POOL_WORD), u32(H::POOL_VECTOR), u32(H::POOL_EXTRA)})
    place(t, 16);
}

// Gives the table's offset in the file before any breaks, or 0 for an empty table or a number out
// of range.
u32 KxGuiBuilder::tableOffset(u32 table) const {
  Layout L;
  layout(L);
  return table < H::TABLE_NUM ? L.offset[table] : 0;
}

std::string KxGuiBuilder::build() const {
  Layout L;
  layout(L);
  // The file's end is the furthest end of any table, because the last slot need not be the last
  // one placed.
  u32 end = rGUI::HEADER_SIZE;
  for (u32 t = 0; t < H::TABLE_NUM; ++t)
    if (L.offset[t]) end = std::max<u32>(end, L.offset[t] + u32(L.table[t].size()));
  u32 vertex = 0;
  if (!mVertexData.empty()) {
    // Vertex data follows all the tables at a multiple of 16: an end of 1000 puts it at 1008.
    // Without data the offset stays 0.
    vertex = (end + 15) / 16 * 16;
    end = vertex + u32(mVertexData.size());
  }
  std::string f(end, '\0');
  using Hd = F::Header;
  put32(f, Hd::MAGIC, rGUI::MAGIC);
  put32(f, Hd::VERSION, rGUI::VERSION);
  put32(f, Hd::ATTR, mAttr);
  put32(f, Hd::LAYOUT_ID, u32(mLayoutId));
  put32(f, Hd::LAYOUT_ID + 4, u32(mLayoutId >> 32));
  // Run-time instances are numbered from here: past every id of the layout and the root's 1.
  u32 lastId = 1;
  for (const Instance& i : mInstances) lastId = std::max(lastId, i.id);
  // Ids 4 and 9 give 10, and a layout without instances gives 2. An id of NONE is kept as it is
  // instead of being counted one further.
  put32(f, Hd::FIRST_FREE_INSTANCE_ID, lastId == NONE ? NONE : lastId + 1);
  put32(f, Hd::TOP_INSTANCE, mTop);
  for (u32 t = 0; t < H::TABLE_NUM; ++t) {
    // A count offset of 0 means that the header has no count field for this table, and writing
    // there would overwrite the start of the file.
    if (rGUI::countOffset(t)) put32(f, rGUI::countOffset(t), L.count[t]);
    // Directory entries are 8 bytes apart; the upper four stay 0 from the zero-filled string.
    put32(f, Hd::DIRECTORY + 8 * t, L.offset[t]);
    if (L.offset[t]) std::memcpy(f.data() + L.offset[t], L.table[t].data(), L.table[t].size());
  }
  put32(f, Hd::EXECUTE_NUM, u32(mExecuteTracks.size()));
  // The index 0 relies on layout() writing the execute tracks before all others.
  put32(f, Hd::EXECUTE_TRACKS, 0);
  put32(f, Hd::VERTEX_SIZE, u32(mVertexData.size()));
  put32(f, Hd::SETTINGS, mSettings);
  put32(f, Hd::SCREEN_WIDTH, u32(mWidth));
  put32(f, Hd::SCREEN_HEIGHT, u32(mHeight));
  put32(f, Hd::START_FLOW, mStartFlow);
  put32(f, Hd::VERTEX_DATA, vertex);
  if (vertex) std::memcpy(f.data() + vertex, mVertexData.data(), mVertexData.size());
  // Breaks run last and in order, so they can overwrite anything above and a later one wins. Their
  // positions come from the layout, not from the file's bytes, so a broken directory entry does
  // not move the breaks after it.
  for (const Damage& d : mDamage) {
    // For a table at 512 with records of 24 bytes, index 2 and field offset 4 give 512 + 48 + 4 =
    // 564.
    const u64 at = d.header ? d.offset : u64(L.offset[d.table]) + u64(d.index) * rGUI::recordSize(d.table) + d.offset;
    if (d.byte) {
      if (at < f.size()) f[at] = char(d.value);
    } else if (at + 4 <= f.size()) {
      put32(f, at, d.value);
    }
  }
  return f;
}
