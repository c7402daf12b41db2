#pragma once
// Writes GUI layouts ("gui") as the layout resource reads them: the 424-byte
// header, the record tables in directory order (8-aligned), the keys and the
// pools behind them. The layout resource never writes a file, so this is the
// format's one writer. Objects and instances are named by class name; links
// are given as parents and become sibling and child indexes.
//
//   KxGuiBuilder b;
//   auto& a = b.animation(1, "button");
//   a.sequence(0, "idle", 30);
//   a.object(10, "root", "cGUIObjRoot");
//   a.object(11, "label", "cGUIObjNull", 0)
//       .track(0, "PosX", nGUI::VALUE_FLOAT)
//       .key(0, nGUI::KEY_LINEAR, KxGuiBuilder::Value::f(0.0f))
//       .key(30, nGUI::KEY_LINEAR, KxGuiBuilder::Value::f(5.0f));
//   b.instance(1, "top", "cGUIInstNull");
//   std::string file = b.build();
//
// A chosen field can be broken for the bad-file tables.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class KxGuiBuilder {
 public:
  static constexpr u32 NONE = 0xFFFFFFFFu;

  // One value of an initial value or a track key, with its value type.
  struct Value {
    u8 type = 0;
    std::vector<u8> bytes;  // as it stands in its pool (strings: the text)
    u64 inlineWord = 0;     // types 5, 15, 17, 18: the slot itself

    static Value i(s32 v);             // type 1
    static Value f(f32 v);             // type 2
    static Value b(bool v);            // type 3
    static Value v4(f32 x, f32 y, f32 z, f32 w);  // type 4
    static Value s(const std::string& text);      // type 6
    static Value raw(u8 type, u32 word);          // a word-pool type
    static Value inl(u8 type, u64 word);          // an inline type
  };

  struct Key {
    u32 frame;
    u8 kind;
    Value value;
    std::vector<f32> curve;  // kind 8: eight positions then eight values
  };

  struct Track {
    std::string name;
    u8 type;
    u32 instanceId = 0;
    std::vector<Key> keys;
    Track& key(u32 frame, u8 kind, Value value);
    Track& curveKey(u32 frame, const std::vector<f32>& curve16, Value value);
  };

  struct InitValue {
    std::string name;
    Value value;
    u8 flags = 0;
  };

  struct Object {
    u32 id;
    std::string name;
    std::string className;  // empty: a class id of 0 (unknown)
    u32 parent;             // index in the animation, NONE for the root
    std::vector<InitValue> inits;
    std::vector<std::vector<InitValue>> sequenceInits;  // per sequence
    std::vector<std::vector<Track>> sequenceTracks;      // per sequence
    std::vector<u8> loop;                                // per sequence: flags
    std::vector<u8> extra;
    s32 trackSlots = -1;  // -1: the largest track count of its sequences

    Object& init(const std::string& property, Value value, u8 flags = 0);
    Object& sequenceInit(u32 sequence, const std::string& property, Value value);
    Track& track(u32 sequence, const std::string& property, u8 type);
    Object& extraData(const std::vector<u8>& bytes);
  };

  struct Animation {
    u32 id;
    std::string name;
    std::vector<std::pair<u32, std::string>> sequences;
    std::vector<u32> frames;
    std::vector<Object> objects;
    u16 drawObjects = 0;

    Animation& sequence(u32 id, const std::string& name, u32 frameCount);
    // The object's parent is an index into this animation's objects.
    Object& object(u32 id, const std::string& name, const std::string& className, u32 parent = NONE);
  };

  struct Instance {
    u32 id;
    std::string name;
    std::string className;
    u32 parent;  // index into the instances, NONE for a top-level one
    std::vector<InitValue> inits;
    std::vector<u8> extra;
    Instance& init(const std::string& property, Value value);
    Instance& extraData(const std::vector<u8>& bytes);
  };

  // An action run when a flow sequence starts.
  struct FlowEvent {
    u32 kind = 0;
    u32 id = 0;     // instance id (kinds 0, 1) or variable id (kinds 2, 3)
    s32 value = 0;  // kind 3: the value; kind 0: a variable's place
    std::string name;
  };

  struct FlowSequence {
    u32 endFrame = 0;
    u32 endKind = 0;
    s32 endParam = 0;
    u32 next = NONE;  // flow command index
    std::vector<Track> tracks;
    std::vector<FlowEvent> events;
    Track& track(u32 instanceId, const std::string& property, u8 type);
    // Events are written as one consecutive run that the sequence names.
    FlowSequence& event(u32 kind, u32 id, s32 value, const std::string& name);
  };

  // A condition of a flow case: the comparison value, the operator and the
  // variable or instance id it compares.
  struct FlowCondition {
    s32 value = 0;
    u32 op = 0;
    u32 id = 0;
  };
  // One case of a flow branch: the condition kind its conditions share, the
  // command it leads to (NONE: none) and its conditions (none: -1 first).
  struct FlowCase {
    u32 kind = 0;
    u32 target = NONE;
    std::vector<FlowCondition> conditions;
  };

  struct FontFilter {
    std::string className;  // empty: an empty record
    u32 id = 0;
    std::vector<u32> words;  // one per parameter as the class lists them
  };

  Animation& animation(u32 id, const std::string& name);
  Instance& instance(u32 id, const std::string& name, const std::string& className, u32 parent = NONE);
  // The parameter by kind (nGUI::FLOW_JUMP ...): a jump's target command,
  // a sequence command's flow sequence, the index flowList, flowBranch or
  // flowCall returned; a return's is not read.
  KxGuiBuilder& flow(u32 id, const std::string& name, u32 kind, u32 parameter = NONE);
  FlowSequence& flowSequence();
  // The records of list, branch and call commands, each with the runs it
  // names (references, cases, conditions) laid out behind it. Each returns
  // its index, the parameter of its command.
  u32 flowList(const std::vector<u32>& commands);
  u32 flowBranch(const std::vector<FlowCase>& cases);
  u32 flowCall(u32 call, u32 returnTo);  // either may be NONE
  Track& executeTrack(u32 instanceId, const std::string& property, u8 type);
  KxGuiBuilder& variable(u32 id, const std::string& name, const std::string& className, u32 init, u32 min, u32 max);
  KxGuiBuilder& texture(u32 id, const std::string& name, const std::string& path, u32 kind = 0);
  KxGuiBuilder& textureWithoutFile(u32 id, const std::string& name);
  // The inverse texture size the last texture record carries (0 without).
  KxGuiBuilder& textureInverseSize(f32 inverseWidth, f32 inverseHeight);
  // The same for every texture record of a file: the sampler's texel scale.
  KxGuiBuilder& textureInverseSizeOf(const std::string& path, f32 inverseWidth, f32 inverseHeight);
  KxGuiBuilder& font(u32 id, const std::string& path);
  KxGuiBuilder& message(u32 id, const std::string& path);
  KxGuiBuilder& layoutRef(u32 id, const std::string& path);
  KxGuiBuilder& resourceRef(const std::string& className, const std::string& path);
  KxGuiBuilder& fontFilter(const std::string& className, u32 id, const std::vector<u32>& words);
  // An auxiliary record: only its text is read; auxWithoutText writes -1.
  KxGuiBuilder& aux(const std::string& text);
  KxGuiBuilder& auxWithoutText();
  // A string in the pool; returns its offset (for font-filter resource words).
  u32 string(const std::string& text);
  KxGuiBuilder& vertexData(const std::vector<u8>& bytes);
  KxGuiBuilder& setLayoutId(u64 id);
  KxGuiBuilder& setAttr(u32 attr);
  KxGuiBuilder& setSettings(u32 settings);
  KxGuiBuilder& setScreen(s32 width, s32 height);
  KxGuiBuilder& setTopInstance(u32 index);
  KxGuiBuilder& setStartFlow(u32 index);

  // Damage applied after the layout: a 32-bit word at a byte offset of the
  // file, or at a field of one record of a table (table = directory slot).
  KxGuiBuilder& breakHeader(u32 offset, u32 value);
  KxGuiBuilder& breakRecord(u32 table, u32 index, u32 fieldOffset, u32 value);
  KxGuiBuilder& breakByte(u32 table, u32 index, u32 fieldOffset, u8 value);

  std::string build() const;
  // Where a table starts in the built file (0: absent).
  u32 tableOffset(u32 table) const;

 private:
  struct Damage {
    bool header;
    u32 table, index, offset, value;
    bool byte;
  };
  struct Layout;
  void layout(Layout& out) const;

  std::vector<Animation> mAnimations;
  std::vector<Instance> mInstances;
  struct Flow {
    u32 id;
    std::string name;
    u32 kind, parameter;
  };
  std::vector<Flow> mFlows;
  std::vector<FlowSequence> mFlowSequences;
  std::vector<Track> mExecuteTracks;
  struct Variable {
    u32 id;
    std::string name, className;
    u32 init, min, max;
  };
  std::vector<Variable> mVariables;
  struct Texture {
    u32 id;
    std::string name, path;
    bool hasPath;
    u32 kind;
    f32 inverseWidth = 0.0f, inverseHeight = 0.0f;
  };
  std::vector<Texture> mTextures;
  struct File {
    u32 id;
    std::string path;
  };
  std::vector<File> mFonts, mMessages, mLayoutRefs;
  std::vector<std::pair<std::string, std::string>> mResources;
  std::vector<FontFilter> mFontFilters;
  std::vector<std::string> mExtraStrings;
  std::vector<u8> mVertexData;
  std::vector<Damage> mDamage;
  std::vector<std::vector<u32>> mFlowLists;
  std::vector<std::vector<FlowCase>> mFlowBranches;
  std::vector<std::pair<u32, u32>> mFlowCalls;
  std::vector<std::pair<bool, std::string>> mAux;
  u64 mLayoutId = 0;
  u32 mAttr = 0, mSettings = 0;
  s32 mWidth = 400, mHeight = 240;
  u32 mTop = 0, mStartFlow = 0;
};
