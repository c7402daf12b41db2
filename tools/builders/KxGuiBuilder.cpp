#include "tools/builders/KxGuiBuilder.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/core/KxObject.h"
#include "engine/gui/rGUI.h"

using H = nGUI::LayoutHeader;

namespace {

void put32(std::string& f, u64 at, u32 v) {
  for (u32 i = 0; i < 4; ++i) f[at + i] = char(v >> (8 * i));
}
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
KxGuiBuilder::Value KxGuiBuilder::Value::s(const std::string& text) {
  return {6, std::vector<u8>(text.begin(), text.end()), 0};
}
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
KxGuiBuilder::Object& KxGuiBuilder::Object::sequenceInit(u32 sequence, const std::string& property, Value value) {
  if (sequenceInits.size() <= sequence) sequenceInits.resize(sequence + 1);
  sequenceInits[sequence].push_back({property, std::move(value), 0});
  return *this;
}
KxGuiBuilder::Track& KxGuiBuilder::Object::track(u32 sequence, const std::string& property, u8 type) {
  if (sequenceTracks.size() <= sequence) sequenceTracks.resize(sequence + 1);
  sequenceTracks[sequence].push_back({property, type, 0, {}});
  return sequenceTracks[sequence].back();
}
KxGuiBuilder::Object& KxGuiBuilder::Object::extraData(const std::vector<u8>& bytes) {
  extra = bytes;
  return *this;
}

KxGuiBuilder::Animation& KxGuiBuilder::Animation::sequence(u32 sid, const std::string& n, u32 frameCount) {
  sequences.push_back({sid, n});
  frames.push_back(frameCount);
  return *this;
}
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

  u8* add(u32 t) {
    const u32 size = rGUI::recordSize(t);
    table[t].resize(table[t].size() + size, 0);
    ++count[t];
    return table[t].data() + table[t].size() - size;
  }
  u32 str(const std::string& s) {
    auto it = strings.find(s);
    if (it != strings.end()) return it->second;
    const u32 at = u32(table[H::POOL_STRING].size());
    table[H::POOL_STRING].insert(table[H::POOL_STRING].end(), s.begin(), s.end());
    table[H::POOL_STRING].push_back(0);
    strings[s] = at;
    return at;
  }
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
    if (v.type == 6) {
      std::vector<u8> word(8, 0);
      const u32 s = str(std::string(v.bytes.begin(), v.bytes.end()));
      std::memcpy(word.data(), &s, 4);
      return pool(H::POOL_WORD, word, 8);
    }
    const u32 p = poolOf(v.type);
    if (p == H::TABLE_NUM) return 0;
    return pool(p, v.bytes, alignOf(v.type));
  }
  u32 inits(const std::vector<InitValue>& values) {
    const u32 first = count[H::TABLE_INIT_VALUE];
    for (const InitValue& v : values) {
      u8* r = add(H::TABLE_INIT_VALUE);
      r[8] = v.value.type;
      r[9] = v.flags;
      // Slots are written after the record exists: pool writes never move it.
      const u32 name = str(v.name);
      const u64 slot = isInline(v.value.type) ? v.value.inlineWord : value(v.value);
      r = table[H::TABLE_INIT_VALUE].data() + (first + (&v - values.data())) * 32;
      w32(r, 16, name);
      std::memcpy(r + 24, &slot, 8);
    }
    return first;
  }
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
          std::memcpy(bytes.data(), k.curve.data(), std::min<size_t>(64, k.curve.size() * 4));
          curve = pool(H::POOL_EXTRA, bytes, 16);
        }
        u8* r = add(H::TABLE_KEY);
        w32(r, 0, (k.frame & 0xFFFFFF) | u32(k.kind) << 24);
        w32(r, 8, curve);
      }
      u32 values = 0;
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
        for (const Key& k : t.keys) bytes.insert(bytes.end(), k.value.bytes.begin(), k.value.bytes.end());
        values = pool(p, bytes, alignOf(t.type));
      }
      const u32 name = str(t.name);
      u8* r = table[H::TABLE_TRACK].data() + (first + i) * 40;
      r[8] = t.type;
      r[9] = u8(t.keys.size());
      w32(r, 12, t.instanceId);
      w32(r, 16, name);
      w32(r, 24, keys);
      w32(r, 32, values);
    }
    return first;
  }
  u32 extra(const std::vector<u8>& bytes) { return bytes.empty() ? NONE : pool(H::POOL_EXTRA, bytes, 16); }
};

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
      u8* r = L.add(H::TABLE_SEQUENCE);
      Layout::w32(r, 0, a.sequences[s].first);
      Layout::w32(r, 4, a.frames[s]);
      const u32 name = L.str(a.sequences[s].second);
      Layout::w32(L.table[H::TABLE_SEQUENCE].data() + (firstSequence + s) * 16, 8, name);
    }
    for (size_t i = 0; i < a.objects.size(); ++i) L.add(H::TABLE_OBJECT);
    u32 slotSum = 0;
    for (size_t i = 0; i < a.objects.size(); ++i) {
      const Object& o = a.objects[i];
      const u32 inits = L.inits(o.inits);
      const u32 blocks = L.count[H::TABLE_OBJECT_SEQUENCE];
      for (size_t s = 0; s < a.sequences.size(); ++s) L.add(H::TABLE_OBJECT_SEQUENCE);
      u32 largest = 0;
      for (size_t s = 0; s < a.sequences.size(); ++s) {
        static const std::vector<InitValue> noInits;
        static const std::vector<Track> noTracks;
        const auto& si = s < o.sequenceInits.size() ? o.sequenceInits[s] : noInits;
        const auto& st = s < o.sequenceTracks.size() ? o.sequenceTracks[s] : noTracks;
        const u32 sInit = L.inits(si), sTrack = L.tracks(st);
        largest = std::max<u32>(largest, u32(st.size()));
        u8* r = L.table[H::TABLE_OBJECT_SEQUENCE].data() + (blocks + s) * 24;
        r[0] = s < o.loop.size() ? o.loop[s] : 0;
        r[2] = u8(si.size());
        r[3] = u8(st.size());
        Layout::w16(r, 6, u16(a.frames[s] ? a.frames[s] - 1 : 0));
        Layout::w32(r, 8, sInit);
        Layout::w32(r, 16, sTrack);
      }
      const u32 slots = o.trackSlots < 0 ? largest : u32(o.trackSlots);
      slotSum += slots;
      // Links: the first child of a parent and the next sibling after it.
      u32 next = NONE, child = NONE;
      for (size_t j = i + 1; j < a.objects.size(); ++j)
        if (a.objects[j].parent == o.parent && o.parent != NONE) { next = firstObject + u32(j); break; }
      for (size_t j = 0; j < a.objects.size(); ++j)
        if (a.objects[j].parent == i) { child = firstObject + u32(j); break; }
      const u32 name = L.str(o.name), extra = L.extra(o.extra);
      u8* r = L.table[H::TABLE_OBJECT].data() + (firstObject + i) * 56;
      Layout::w32(r, 0, o.id);
      r[4] = u8(o.inits.size());
      r[5] = u8(slots);
      Layout::w32(r, 8, next);
      Layout::w32(r, 12, child);
      Layout::w32(r, 16, name);
      Layout::w32(r, 24, classId(o.className));
      Layout::w32(r, 32, inits);
      Layout::w32(r, 40, blocks);
      Layout::w32(r, 48, extra);
    }
    u8* r = L.add(H::TABLE_ANIMATION);
    const u32 index = L.count[H::TABLE_ANIMATION] - 1;
    Layout::w32(r, 0, a.id);
    Layout::w16(r, 4, u16(a.objects.size()));
    Layout::w16(r, 6, u16(a.sequences.size()));
    Layout::w16(r, 8, a.drawObjects);
    Layout::w16(r, 10, u16(slotSum));
    Layout::w32(r, 12, firstObject);
    Layout::w32(r, 24, firstSequence);
    const u32 name = L.str(a.name);
    Layout::w32(L.table[H::TABLE_ANIMATION].data() + index * 32, 16, name);
  }
  for (size_t i = 0; i < mInstances.size(); ++i) L.add(H::TABLE_INSTANCE);
  for (size_t i = 0; i < mInstances.size(); ++i) {
    const Instance& in = mInstances[i];
    u32 next = NONE, child = NONE;
    for (size_t j = i + 1; j < mInstances.size(); ++j)
      if (mInstances[j].parent == in.parent) { next = u32(j); break; }
    for (size_t j = 0; j < mInstances.size(); ++j)
      if (mInstances[j].parent == i) { child = u32(j); break; }
    const u32 inits = L.inits(in.inits), name = L.str(in.name), extra = L.extra(in.extra);
    u8* r = L.table[H::TABLE_INSTANCE].data() + i * 56;
    Layout::w32(r, 0, in.id);
    Layout::w32(r, 8, next);
    Layout::w32(r, 12, child);
    Layout::w32(r, 16, u32(in.inits.size()));
    Layout::w32(r, 24, name);
    Layout::w32(r, 32, classId(in.className));
    Layout::w32(r, 40, inits);
    Layout::w32(r, 48, extra);
  }
  for (const Flow& f : mFlows) {
    const u32 name = L.str(f.name);
    u8* r = L.add(H::TABLE_FLOW);
    Layout::w32(r, 0, f.id);
    Layout::w32(r, 4, f.kind);
    Layout::w32(r, 16, name);
    Layout::w32(r, 24, f.parameter);
  }
  for (size_t i = 0; i < mFlowSequences.size(); ++i) L.add(H::TABLE_FLOW_SEQUENCE);
  for (size_t i = 0; i < mFlowSequences.size(); ++i) {
    const FlowSequence& s = mFlowSequences[i];
    const u32 tracks = L.tracks(s.tracks);
    const u32 events = L.count[H::TABLE_FLOW_EVENT];
    for (const FlowEvent& e : s.events) {
      const u32 name = L.str(e.name);
      u8* ev = L.add(H::TABLE_FLOW_EVENT);
      Layout::w32(ev, 0, e.kind);
      Layout::w32(ev, 4, e.id);
      Layout::w32(ev, 8, u32(e.value));
      Layout::w32(ev, 16, name);
    }
    u8* r = L.table[H::TABLE_FLOW_SEQUENCE].data() + i * 48;
    Layout::w32(r, 4, s.endFrame);
    Layout::w32(r, 8, u32(s.tracks.size()));
    Layout::w32(r, 12, tracks);
    Layout::w32(r, 16, u32(s.events.size()));
    Layout::w32(r, 20, s.endKind);
    Layout::w32(r, 24, u32(s.endParam));
    Layout::w32(r, 32, s.next);
    Layout::w32(r, 40, events);
  }
  for (const std::vector<u32>& list : mFlowLists) {
    u8* r = L.add(H::TABLE_FLOW_LIST);
    Layout::w32(r, 0, u32(list.size()));
    Layout::w32(r, 8, L.count[H::TABLE_FLOW_REF]);
    for (u32 command : list) Layout::w32(L.add(H::TABLE_FLOW_REF), 0, command);
  }
  for (const std::vector<FlowCase>& cases : mFlowBranches) {
    u8* r = L.add(H::TABLE_FLOW_BRANCH);
    Layout::w32(r, 0, u32(cases.size()));
    Layout::w32(r, 8, L.count[H::TABLE_FLOW_CASE]);
    for (const FlowCase& c : cases) {
      u8* cr = L.add(H::TABLE_FLOW_CASE);
      Layout::w32(cr, 0, c.kind);
      Layout::w32(cr, 4, u32(c.conditions.size()));
      Layout::w32(cr, 16, c.target);
      Layout::w32(cr, 24, c.conditions.empty() ? NONE : L.count[H::TABLE_FLOW_CONDITION]);
      for (const FlowCondition& k : c.conditions) {
        u8* kr = L.add(H::TABLE_FLOW_CONDITION);
        Layout::w32(kr, 0, u32(k.value));
        Layout::w32(kr, 4, k.op);
        Layout::w32(kr, 8, k.id);
      }
    }
  }
  for (const auto& [call, back] : mFlowCalls) {
    u8* r = L.add(H::TABLE_FLOW_CALL);
    Layout::w32(r, 0, call);
    Layout::w32(r, 8, back);
  }
  for (const Variable& v : mVariables) {
    const u32 name = L.str(v.name);
    u8* r = L.add(H::TABLE_VARIABLE);
    Layout::w32(r, 0, v.id);
    Layout::w32(r, 8, name);
    Layout::w32(r, 16, classId(v.className));
    Layout::w32(r, 24, v.init);
    Layout::w32(r, 28, v.min);
    Layout::w32(r, 32, v.max);
  }
  for (const Texture& t : mTextures) {
    const u32 name = L.str(t.name), path = t.hasPath ? L.str(t.path) : NONE;
    u8* r = L.add(H::TABLE_TEXTURE);
    Layout::w32(r, 0, t.id);
    std::memcpy(r + 24, &t.inverseWidth, 4);
    std::memcpy(r + 28, &t.inverseHeight, 4);
    Layout::w32(r, 32, path);
    Layout::w32(r, 40, name);
    Layout::w32(r, 48, t.kind);
  }
  const std::pair<u32, const std::vector<File>*> files[] = {
      {H::TABLE_FONT, &mFonts}, {H::TABLE_MESSAGE, &mMessages}, {H::TABLE_LAYOUT_REF, &mLayoutRefs}};
  for (const auto& [t, list] : files)
    for (const File& f : *list) {
      const u32 path = L.str(f.path);
      u8* r = L.add(t);
      Layout::w32(r, 8, f.id);
      Layout::w32(r, 16, path);
    }
  for (const auto& [c, path] : mResources) {
    const u32 p = L.str(path);
    u8* r = L.add(H::TABLE_RESOURCE);
    Layout::w32(r, 4, classId(c));
    Layout::w32(r, 16, p);
  }
  for (const FontFilter& f : mFontFilters) {
    auto& t = L.table[H::TABLE_FONT_FILTER];
    const u32 words[2] = {classId(f.className), f.id};
    t.insert(t.end(), reinterpret_cast<const u8*>(words), reinterpret_cast<const u8*>(words) + 8);
    if (!f.className.empty())
      t.insert(t.end(), reinterpret_cast<const u8*>(f.words.data()),
               reinterpret_cast<const u8*>(f.words.data()) + 4 * f.words.size());
    ++L.count[H::TABLE_FONT_FILTER];
  }
  for (const auto& [hasText, text] : mAux) {
    const u32 s = hasText ? L.str(text) : NONE;
    Layout::w32(L.add(H::TABLE_AUX), 48, s);
  }
  // Place: header, record tables in slot order, keys, then the pools.
  u32 at = rGUI::HEADER_SIZE;
  auto place = [&](u32 t, u32 align) {
    if (L.table[t].empty()) return;
    at = (at + align - 1) / align * align;
    L.offset[t] = at;
    at += u32(L.table[t].size());
  };
  for (u32 t = 0; t < H::POOL_STRING; ++t) place(t, 8);
  place(H::TABLE_KEY, 8);
  for (u32 t : {u32(H::POOL_STRING), u32(H::POOL_BYTE), u32(H::POOL_WORD), u32(H::POOL_VECTOR), u32(H::POOL_EXTRA)})
    place(t, 16);
}

u32 KxGuiBuilder::tableOffset(u32 table) const {
  Layout L;
  layout(L);
  return table < H::TABLE_NUM ? L.offset[table] : 0;
}

std::string KxGuiBuilder::build() const {
  Layout L;
  layout(L);
  u32 end = rGUI::HEADER_SIZE;
  for (u32 t = 0; t < H::TABLE_NUM; ++t)
    if (L.offset[t]) end = std::max<u32>(end, L.offset[t] + u32(L.table[t].size()));
  u32 vertex = 0;
  if (!mVertexData.empty()) {
    vertex = (end + 15) / 16 * 16;
    end = vertex + u32(mVertexData.size());
  }
  std::string f(end, '\0');
  put32(f, 0x000, rGUI::MAGIC);
  put32(f, 0x004, rGUI::VERSION);
  put32(f, 0x00C, mAttr);
  put32(f, 0x010, u32(mLayoutId));
  put32(f, 0x014, u32(mLayoutId >> 32));
  // Run-time instances are numbered from here: past every id of the layout and the root's 1.
  u32 lastId = 1;
  for (const Instance& i : mInstances) lastId = std::max(lastId, i.id);
  put32(f, 0x018, lastId == NONE ? NONE : lastId + 1);
  put32(f, 0x024, mTop);
  for (u32 t = 0; t < H::TABLE_NUM; ++t) {
    if (rGUI::countOffset(t)) put32(f, rGUI::countOffset(t), L.count[t]);
    put32(f, 0x0A8 + 8 * t, L.offset[t]);
    if (L.offset[t]) std::memcpy(f.data() + L.offset[t], L.table[t].data(), L.table[t].size());
  }
  put32(f, 0x08C, u32(mExecuteTracks.size()));
  put32(f, 0x198, 0);
  put32(f, 0x090, u32(mVertexData.size()));
  put32(f, 0x094, mSettings);
  put32(f, 0x098, u32(mWidth));
  put32(f, 0x09C, u32(mHeight));
  put32(f, 0x0A0, mStartFlow);
  put32(f, 0x1A0, vertex);
  if (vertex) std::memcpy(f.data() + vertex, mVertexData.data(), mVertexData.size());
  for (const Damage& d : mDamage) {
    const u64 at = d.header ? d.offset : u64(L.offset[d.table]) + u64(d.index) * rGUI::recordSize(d.table) + d.offset;
    if (d.byte) {
      if (at < f.size()) f[at] = char(d.value);
    } else if (at + 4 <= f.size()) {
      put32(f, at, d.value);
    }
  }
  return f;
}
