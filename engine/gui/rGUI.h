#pragma once
// The GUI layout "gui": one block read whole and set up in place. Every
// 8-byte slot that held an offset or an index holds the reference itself
// afterwards; the referenced files are requested and the font filters made.
//
// The file carries no checksum, so the whole file is checked before its
// first slot is rewritten and its first file requested: an unfinished
// set-up releases nothing on unload, so refusing half-way would leak.
#include <cstddef>

#include "engine/core/cResource.h"
#include "engine/gui/nGUITrack.h"

class cGUIFontFilter;
class rGUIFont;
class rGUIMessage;
class rTexture;
namespace nDraw {
class Texture;
class VertexBuffer;
}  // namespace nDraw

namespace nGUI {

enum FRAMERATE_MODE : u32 { FRAMERATE_60 = 0, FRAMERATE_30 = 1 };
enum DEVICE_ORIENTATION : u32 { ORIENTATION_PORTRAIT = 0, ORIENTATION_LANDSCAPE = 1 };

struct SequenceInfo {
  u32 mId;
  u32 mFrameNum;
  const char* mpName;
};

struct ObjectSequenceInfo {
  u8 mFlags;  // bit 0: loop
  u8 mUnused;
  u8 mInitValueNum;
  u8 mTrackNum;
  u16 mLoopStartFrame;
  u16 mLoopEndFrame;
  InitValue* mpInitValues;
  Track* mpTracks;
};

struct ObjectInfo {
  u32 mId;
  u8 mInitValueNum;
  u8 mTrackSlotNum;
  u16 mUnused;
  u32 mNext;   // index into the object table, -1 none
  u32 mChild;  // index into the object table, -1 none
  const char* mpName;
  const KxDTI* mpClass;  // none: made as cGUIObjNull
  InitValue* mpInitValues;
  ObjectSequenceInfo* mpSequences;  // one per sequence of its animation
  const void* mpExtra;
};

struct AnimationInfo {
  u32 mId;
  u16 mObjectNum;
  u16 mSequenceNum;
  u16 mDrawObjectNum;
  u16 mTrackSlotNum;
  u32 mFirstObject;  // index into the object table
  const char* mpName;
  SequenceInfo* mpSequences;
};

struct InstanceInfo {
  u32 mId;
  u32 mUnused;
  u32 mNext;   // index into the instance table, -1 none
  u32 mChild;  // index into the instance table, -1 none
  u32 mInitValueNum;  // the low 16 bits count
  u32 mUnused2;
  const char* mpName;
  const KxDTI* mpClass;
  InitValue* mpInitValues;
  const void* mpExtra;
};

// Kinds of flow command.
enum : u32 { FLOW_JUMP = 0, FLOW_RETURN = 1, FLOW_SEQUENCE = 2, FLOW_LIST = 3, FLOW_BRANCH = 4, FLOW_CALL = 5 };

struct FlowInfo {
  u32 mId;
  u32 mKind;  // FLOW_JUMP ... FLOW_CALL
  u8 mUnused[8];
  const char* mpName;
  union {
    FlowInfo* mpTarget;            // kind 0
    u64 mSequenceIndex;            // kind 2: a number
    struct FlowListInfo* mpList;   // kind 3
    struct FlowBranchInfo* mpBranch;  // kind 4
    struct FlowCallInfo* mpCall;   // kind 5
  };
};

struct FlowEventInfo {
  u32 mKind;
  u32 mId;
  s32 mValue;
  u32 mUnused;
  const char* mpName;
};

struct FlowSequenceInfo {
  u32 mUnused;
  u32 mEndFrame;
  u32 mTrackNum;
  u32 mFirstTrack;  // index into the track table
  u32 mEventNum;
  u32 mEndKind;
  s32 mEndParam;
  u32 mUnused2;
  FlowInfo* mpNext;
  FlowEventInfo* mpEvents;
};

struct FlowRef {
  FlowInfo* mpFlow;
};

struct FlowListInfo {
  u32 mNum;
  u32 mUnused;
  FlowRef* mpRefs;
};

struct FlowConditionInfo {
  s32 mValue;
  u32 mOperator;
  u32 mId;
  u32 mUnused;
};

struct FlowCaseInfo {
  u32 mKind;
  u32 mConditionNum;
  u8 mUnused[8];
  FlowInfo* mpTarget;
  FlowConditionInfo* mpConditions;
};

struct FlowBranchInfo {
  u32 mNum;
  u32 mUnused;
  FlowCaseInfo* mpCases;
};

struct FlowCallInfo {
  FlowInfo* mpCall;
  FlowInfo* mpReturn;
};

struct VariableInfo {
  u32 mId;
  u32 mUnused;
  const char* mpName;
  const KxDTI* mpClass;
  u32 mInit, mMin, mMax, mUnused2;
};

struct TextureInfo {
  u32 mId;
  u8 mUnused[12];
  rTexture* mpTexture;
  f32 mInvWidth, mInvHeight;
  const char* mpPath;
  const char* mpName;
  u32 mKind;  // bits 0-1 equal to 1: a render target
  u32 mUnused2;
  nDraw::Texture* mpDrawTexture;
  u64 mUnused3;
};

// Fonts, message files and layout references share one layout.
struct FileInfo {
  cResource* mpResource;
  u32 mId;
  u32 mUnused;
  const char* mpPath;
};
using FontInfo = FileInfo;
using MessageInfo = FileInfo;
using LayoutRefInfo = FileInfo;

struct ResourceInfo {
  u32 mUnused;
  u32 mClassId;
  cResource* mpResource;
  const char* mpPath;
};

struct AuxInfo {
  u8 mUnused[48];
  const char* mpString;
};

// The records as the file lays them out: the one statement of each field's
// place, used by the reader's checks, its in-place set-up and the builder.
// A field named as a slot is 8 bytes whose low 4 hold an offset or index.
namespace Record {
struct Animation {
  static constexpr u32 SIZE = 32, ID = 0, OBJECT_NUM = 4, SEQUENCE_NUM = 6, DRAW_OBJECT_NUM = 8, TRACK_SLOT_NUM = 10,
                       FIRST_OBJECT = 12, NAME = 16, SEQUENCES = 24;
};
struct Sequence {
  static constexpr u32 SIZE = 16, ID = 0, FRAME_NUM = 4, NAME = 8;
};
struct Object {
  static constexpr u32 SIZE = 56, ID = 0, INIT_VALUE_NUM = 4, TRACK_SLOT_NUM = 5, NEXT = 8, CHILD = 12, NAME = 16,
                       CLASS = 24, INIT_VALUES = 32, SEQUENCES = 40, EXTRA = 48;
};
struct ObjectSequence {
  static constexpr u32 SIZE = 24, FLAGS = 0, INIT_VALUE_NUM = 2, TRACK_NUM = 3, LOOP_START = 4, LOOP_END = 6,
                       INIT_VALUES = 8, TRACKS = 16;
};
struct InitValue {
  static constexpr u32 SIZE = 32, PROPERTY = 0, TYPE = 8, FLAGS = 9, NAME = 16, VALUE = 24;
};
struct Track {
  static constexpr u32 SIZE = 40, PROPERTY = 0, TYPE = 8, KEY_NUM = 9, INSTANCE_ID = 12, NAME = 16, KEYS = 24,
                       VALUES = 32;
};
struct Key {
  static constexpr u32 SIZE = 16, WORD = 0, KIND = 3, CURVE = 8;  // KIND: the top byte of the word
};
struct Instance {
  static constexpr u32 SIZE = 56, ID = 0, NEXT = 8, CHILD = 12, INIT_VALUE_NUM = 16, NAME = 24, CLASS = 32,
                       INIT_VALUES = 40, EXTRA = 48;
};
struct Flow {
  static constexpr u32 SIZE = 32, ID = 0, KIND = 4, NAME = 16, PARAMETER = 24;
};
struct FlowSequence {
  static constexpr u32 SIZE = 48, END_FRAME = 4, TRACK_NUM = 8, FIRST_TRACK = 12, EVENT_NUM = 16, END_KIND = 20,
                       END_PARAM = 24, NEXT = 32, EVENTS = 40;
};
struct FlowList {  // also the flow branch: a count and the first of its run
  static constexpr u32 SIZE = 16, NUM = 0, FIRST = 8;
};
using FlowBranch = FlowList;
struct FlowCall {
  static constexpr u32 SIZE = 16, CALL = 0, RETURN = 8;
};
struct FlowEvent {
  static constexpr u32 SIZE = 24, KIND = 0, ID = 4, VALUE = 8, NAME = 16;
};
struct FlowRef {
  static constexpr u32 SIZE = 8, FLOW = 0;
};
struct FlowCondition {
  static constexpr u32 SIZE = 16, VALUE = 0, OPERATOR = 4, ID = 8;
};
struct FlowCase {
  static constexpr u32 SIZE = 32, KIND = 0, CONDITION_NUM = 4, TARGET = 16, CONDITIONS = 24;
};
struct Variable {
  static constexpr u32 SIZE = 40, ID = 0, NAME = 8, CLASS = 16, INIT = 24, MIN = 28, MAX = 32;
};
struct Texture {
  static constexpr u32 SIZE = 72, ID = 0, RESOURCE = 16, INV_WIDTH = 24, INV_HEIGHT = 28, PATH = 32, NAME = 40,
                       KIND = 48, DRAW_TEXTURE = 56;
};
struct File {  // fonts, message files, layout references
  static constexpr u32 SIZE = 24, RESOURCE = 0, ID = 8, PATH = 16;
};
struct Resource {
  static constexpr u32 SIZE = 24, CLASS_ID = 4, RESOURCE = 8, PATH = 16;
};
struct Aux {
  static constexpr u32 SIZE = 56, STRING = 48;
};
struct FontFilter {  // then one value per parameter of the class
  static constexpr u32 CLASS_ID = 0, ID = 4, VALUES = 8;
};
struct Header {
  static constexpr u32 SIZE = 424, MAGIC = 0x000, VERSION = 0x004, ATTR = 0x00C, LAYOUT_ID = 0x010,
                       FIRST_FREE_INSTANCE_ID = 0x018, TOP_INSTANCE = 0x024, COUNTS = 0x028, EXECUTE_NUM = 0x08C,
                       VERTEX_SIZE = 0x090, SETTINGS = 0x094, SCREEN_WIDTH = 0x098, SCREEN_HEIGHT = 0x09C,
                       START_FLOW = 0x0A0, DIRECTORY = 0x0A8, EXECUTE_TRACKS = 0x198, VERTEX_DATA = 0x1A0;
};
}  // namespace Record

#define KX_GUI_RECORD(rec, T, field, name) static_assert(offsetof(T, field) == Record::rec::name)
KX_GUI_RECORD(Animation, AnimationInfo, mObjectNum, OBJECT_NUM);
KX_GUI_RECORD(Animation, AnimationInfo, mSequenceNum, SEQUENCE_NUM);
KX_GUI_RECORD(Animation, AnimationInfo, mDrawObjectNum, DRAW_OBJECT_NUM);
KX_GUI_RECORD(Animation, AnimationInfo, mTrackSlotNum, TRACK_SLOT_NUM);
KX_GUI_RECORD(Animation, AnimationInfo, mFirstObject, FIRST_OBJECT);
KX_GUI_RECORD(Animation, AnimationInfo, mpName, NAME);
KX_GUI_RECORD(Animation, AnimationInfo, mpSequences, SEQUENCES);
KX_GUI_RECORD(Sequence, SequenceInfo, mFrameNum, FRAME_NUM);
KX_GUI_RECORD(Sequence, SequenceInfo, mpName, NAME);
KX_GUI_RECORD(Object, ObjectInfo, mInitValueNum, INIT_VALUE_NUM);
KX_GUI_RECORD(Object, ObjectInfo, mTrackSlotNum, TRACK_SLOT_NUM);
KX_GUI_RECORD(Object, ObjectInfo, mNext, NEXT);
KX_GUI_RECORD(Object, ObjectInfo, mChild, CHILD);
KX_GUI_RECORD(Object, ObjectInfo, mpName, NAME);
KX_GUI_RECORD(Object, ObjectInfo, mpClass, CLASS);
KX_GUI_RECORD(Object, ObjectInfo, mpInitValues, INIT_VALUES);
KX_GUI_RECORD(Object, ObjectInfo, mpSequences, SEQUENCES);
KX_GUI_RECORD(Object, ObjectInfo, mpExtra, EXTRA);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mInitValueNum, INIT_VALUE_NUM);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mTrackNum, TRACK_NUM);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mLoopStartFrame, LOOP_START);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mLoopEndFrame, LOOP_END);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mpInitValues, INIT_VALUES);
KX_GUI_RECORD(ObjectSequence, ObjectSequenceInfo, mpTracks, TRACKS);
KX_GUI_RECORD(InitValue, nGUI::InitValue, mType, TYPE);
KX_GUI_RECORD(InitValue, nGUI::InitValue, mFlags, FLAGS);
KX_GUI_RECORD(InitValue, nGUI::InitValue, mpName, NAME);
KX_GUI_RECORD(InitValue, nGUI::InitValue, mpValue, VALUE);
KX_GUI_RECORD(Track, nGUI::Track, mType, TYPE);
KX_GUI_RECORD(Track, nGUI::Track, mKeyCount, KEY_NUM);
KX_GUI_RECORD(Track, nGUI::Track, mInstanceId, INSTANCE_ID);
KX_GUI_RECORD(Track, nGUI::Track, mpName, NAME);
KX_GUI_RECORD(Track, nGUI::Track, mpKeys, KEYS);
KX_GUI_RECORD(Track, nGUI::Track, mpValues, VALUES);
KX_GUI_RECORD(Key, TrackKey, mpCurve, CURVE);
KX_GUI_RECORD(Instance, InstanceInfo, mNext, NEXT);
KX_GUI_RECORD(Instance, InstanceInfo, mChild, CHILD);
KX_GUI_RECORD(Instance, InstanceInfo, mInitValueNum, INIT_VALUE_NUM);
KX_GUI_RECORD(Instance, InstanceInfo, mpName, NAME);
KX_GUI_RECORD(Instance, InstanceInfo, mpClass, CLASS);
KX_GUI_RECORD(Instance, InstanceInfo, mpInitValues, INIT_VALUES);
KX_GUI_RECORD(Instance, InstanceInfo, mpExtra, EXTRA);
KX_GUI_RECORD(Flow, FlowInfo, mKind, KIND);
KX_GUI_RECORD(Flow, FlowInfo, mpName, NAME);
KX_GUI_RECORD(Flow, FlowInfo, mpTarget, PARAMETER);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mEndFrame, END_FRAME);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mTrackNum, TRACK_NUM);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mFirstTrack, FIRST_TRACK);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mEventNum, EVENT_NUM);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mEndKind, END_KIND);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mEndParam, END_PARAM);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mpNext, NEXT);
KX_GUI_RECORD(FlowSequence, FlowSequenceInfo, mpEvents, EVENTS);
KX_GUI_RECORD(FlowList, FlowListInfo, mpRefs, FIRST);
KX_GUI_RECORD(FlowBranch, FlowBranchInfo, mpCases, FIRST);
KX_GUI_RECORD(FlowCall, FlowCallInfo, mpReturn, RETURN);
KX_GUI_RECORD(FlowEvent, FlowEventInfo, mId, ID);
KX_GUI_RECORD(FlowEvent, FlowEventInfo, mValue, VALUE);
KX_GUI_RECORD(FlowEvent, FlowEventInfo, mpName, NAME);
KX_GUI_RECORD(FlowCondition, FlowConditionInfo, mOperator, OPERATOR);
KX_GUI_RECORD(FlowCondition, FlowConditionInfo, mId, ID);
KX_GUI_RECORD(FlowCase, FlowCaseInfo, mConditionNum, CONDITION_NUM);
KX_GUI_RECORD(FlowCase, FlowCaseInfo, mpTarget, TARGET);
KX_GUI_RECORD(FlowCase, FlowCaseInfo, mpConditions, CONDITIONS);
KX_GUI_RECORD(Variable, VariableInfo, mpName, NAME);
KX_GUI_RECORD(Variable, VariableInfo, mpClass, CLASS);
KX_GUI_RECORD(Variable, VariableInfo, mInit, INIT);
KX_GUI_RECORD(Variable, VariableInfo, mMin, MIN);
KX_GUI_RECORD(Variable, VariableInfo, mMax, MAX);
KX_GUI_RECORD(Texture, TextureInfo, mpTexture, RESOURCE);
KX_GUI_RECORD(Texture, TextureInfo, mInvWidth, INV_WIDTH);
KX_GUI_RECORD(Texture, TextureInfo, mInvHeight, INV_HEIGHT);
KX_GUI_RECORD(Texture, TextureInfo, mpPath, PATH);
KX_GUI_RECORD(Texture, TextureInfo, mpName, NAME);
KX_GUI_RECORD(Texture, TextureInfo, mKind, KIND);
KX_GUI_RECORD(Texture, TextureInfo, mpDrawTexture, DRAW_TEXTURE);
KX_GUI_RECORD(File, FileInfo, mId, ID);
KX_GUI_RECORD(File, FileInfo, mpPath, PATH);
KX_GUI_RECORD(Resource, ResourceInfo, mClassId, CLASS_ID);
KX_GUI_RECORD(Resource, ResourceInfo, mpResource, RESOURCE);
KX_GUI_RECORD(Resource, ResourceInfo, mpPath, PATH);
KX_GUI_RECORD(Aux, AuxInfo, mpString, STRING);
#undef KX_GUI_RECORD
#define KX_GUI_RECORD_SIZE(rec, T) static_assert(sizeof(T) == Record::rec::SIZE)
KX_GUI_RECORD_SIZE(Sequence, SequenceInfo);
KX_GUI_RECORD_SIZE(ObjectSequence, ObjectSequenceInfo);
KX_GUI_RECORD_SIZE(Object, ObjectInfo);
KX_GUI_RECORD_SIZE(Animation, AnimationInfo);
KX_GUI_RECORD_SIZE(Instance, InstanceInfo);
KX_GUI_RECORD_SIZE(Flow, FlowInfo);
KX_GUI_RECORD_SIZE(FlowEvent, FlowEventInfo);
KX_GUI_RECORD_SIZE(FlowSequence, FlowSequenceInfo);
KX_GUI_RECORD_SIZE(FlowRef, FlowRef);
KX_GUI_RECORD_SIZE(FlowList, FlowListInfo);
KX_GUI_RECORD_SIZE(FlowCondition, FlowConditionInfo);
KX_GUI_RECORD_SIZE(FlowCase, FlowCaseInfo);
KX_GUI_RECORD_SIZE(FlowBranch, FlowBranchInfo);
KX_GUI_RECORD_SIZE(FlowCall, FlowCallInfo);
KX_GUI_RECORD_SIZE(Variable, VariableInfo);
KX_GUI_RECORD_SIZE(Texture, TextureInfo);
KX_GUI_RECORD_SIZE(File, FileInfo);
KX_GUI_RECORD_SIZE(Resource, ResourceInfo);
KX_GUI_RECORD_SIZE(Aux, AuxInfo);
KX_GUI_RECORD_SIZE(InitValue, nGUI::InitValue);
KX_GUI_RECORD_SIZE(Track, nGUI::Track);
KX_GUI_RECORD_SIZE(Key, TrackKey);
#undef KX_GUI_RECORD_SIZE

// The 424-byte header as the set-up leaves it.
struct LayoutHeader {
  enum : u32 {
    TABLE_ANIMATION, TABLE_SEQUENCE, TABLE_OBJECT, TABLE_OBJECT_SEQUENCE, TABLE_INIT_VALUE, TABLE_TRACK,
    TABLE_INSTANCE, TABLE_FLOW, TABLE_FLOW_SEQUENCE, TABLE_FLOW_LIST, TABLE_FLOW_BRANCH, TABLE_FLOW_CALL,
    TABLE_FLOW_EVENT, TABLE_FLOW_REF, TABLE_FLOW_CONDITION, TABLE_FLOW_CASE, TABLE_VARIABLE, TABLE_TEXTURE,
    TABLE_FONT, TABLE_FONT_FILTER, TABLE_MESSAGE, TABLE_LAYOUT_REF, TABLE_RESOURCE, TABLE_AUX,
    POOL_STRING, TABLE_KEY, POOL_BYTE, POOL_WORD, POOL_VECTOR, POOL_EXTRA, TABLE_NUM
  };
  u32 mMagic;
  u32 mVersion;
  u32 mUnused;
  u32 mAttr;
  u64 mLayoutId;
  u32 mFirstFreeInstanceId;
  u32 mUnused2[2];
  u32 mTopInstance;
  u32 mCount[26];  // 0x028 to 0x08C, in header order
  u32 mVertexDataSize;
  u32 mSettings;
  s32 mScreenWidth;
  s32 mScreenHeight;
  FlowInfo* mpStartFlow;
  void* mpTable[TABLE_NUM];
  Track* mpExecuteTracks;
  const void* mpVertexData;
};
#define KX_GUI_HEADER(field, name) static_assert(offsetof(LayoutHeader, field) == Record::Header::name)
KX_GUI_HEADER(mAttr, ATTR);
KX_GUI_HEADER(mLayoutId, LAYOUT_ID);
KX_GUI_HEADER(mFirstFreeInstanceId, FIRST_FREE_INSTANCE_ID);
KX_GUI_HEADER(mTopInstance, TOP_INSTANCE);
KX_GUI_HEADER(mCount, COUNTS);
KX_GUI_HEADER(mVertexDataSize, VERTEX_SIZE);
KX_GUI_HEADER(mSettings, SETTINGS);
KX_GUI_HEADER(mScreenWidth, SCREEN_WIDTH);
KX_GUI_HEADER(mScreenHeight, SCREEN_HEIGHT);
KX_GUI_HEADER(mpStartFlow, START_FLOW);
KX_GUI_HEADER(mpTable, DIRECTORY);
KX_GUI_HEADER(mpExecuteTracks, EXECUTE_TRACKS);
KX_GUI_HEADER(mpVertexData, VERTEX_DATA);
#undef KX_GUI_HEADER
static_assert(sizeof(LayoutHeader) == Record::Header::SIZE &&
              Record::Header::COUNTS + 4 * 25 == Record::Header::EXECUTE_NUM);

}  // namespace nGUI

class rGUI : public cResource {
  KX_DECLARE_DTI(rGUI)
 public:
  static constexpr u32 MAGIC = 0x00495547;  // "GUI\0"
  static constexpr u32 VERSION = 141077;
  static constexpr u32 HEADER_SIZE = nGUI::Record::Header::SIZE;
  static constexpr u32 PATH_SIZE = 1024;

  // Where each table's count stands in the header (0 for the pools) and
  // its record size (0 for the pools and the variable font-filter records).
  static u32 countOffset(u32 table);
  static u32 recordSize(u32 table);
  // The directory slot of a value pool (TABLE_NUM for none).
  static u32 valuePool(nGUI::ValuePool pool);

  enum : u32 {
    ATTR_USE_ALPHA_MASK = 1u << 0,
    ATTR_3D = 1u << 1,
    ATTR_CHANGE_SCALE_BY_ORIENTATION = 1u << 10,
  };

  rGUI();
  ~rGUI() override;

  const char* getExtension() const override { return "gui"; }
  bool load(KxStream* stream) override;
  bool save(KxStream*) override { return false; }  // the builder is the one writer
  bool unload() override;

  virtual bool setupData();
  virtual u64 getLayoutId() const;
  virtual u32 getFontFilterNum() const;
  virtual cGUIFontFilter* getFontFilter(u32 id) const;
  virtual void* allocate(u32 size);
  virtual void free(void* block);

  void registerProperties(KxPropertyList* list) override;

  const nGUI::LayoutHeader* getHeader() const { return reinterpret_cast<const nGUI::LayoutHeader*>(mpBlock); }
  bool isSetup() const { return mSettings & SETTING_SETUP; }
  // A table's first record and its count (0 and none when absent).
  u32 getCount(u32 table) const;
  void* getTable(u32 table) const;
  template <class T>
  T* getTableAs(u32 table) const {
    return static_cast<T*>(getTable(table));
  }

  const nGUI::AnimationInfo* getAnimation(u32 id) const;
  nGUI::TextureInfo* getTexture(u32 id) const;
  const nGUI::FontInfo* getFont(u32 id) const;
  const nGUI::MessageInfo* getMessageFile(u32 id) const;
  const nGUI::LayoutRefInfo* getLayoutRef(u32 id) const;
  rTexture* replaceTexture(u32 id, rTexture* texture);
  rTexture* replaceDrawTexture(u32 id, nDraw::Texture* texture);
  nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
  // Object and instance records hand their class-specific extra data out as
  // bare pointers into the extra data pool, which carries no size: a class
  // reading such a block bounds its reads by the pool's end. Both answer
  // none when the layout is not set up or has no extra data.
  const u8* getExtraDataEnd() const;
  // `at` when its `bytes` lie inside the extra data pool, else none.
  const void* getExtraData(const void* at, u32 bytes) const;
  // The bytes of the extra pool from `at` to its end (0 outside the pool):
  // what a class's reader of its record's extra data may read.
  u32 getExtraBytes(const void* at) const;
  u32 getVertexDataSize() const { return mpBlock ? getHeader()->mVertexDataSize : 0; }

  bool isUseAlphaMask() const { return mAttr & ATTR_USE_ALPHA_MASK; }
  void setUseAlphaMask(bool on) { setAttrBit(ATTR_USE_ALPHA_MASK, on); }
  bool is3D() const { return mAttr & ATTR_3D; }
  void set3D(bool on) { setAttrBit(ATTR_3D, on); }
  bool isChangeScaleByOrientation() const { return mAttr & ATTR_CHANGE_SCALE_BY_ORIENTATION; }
  void setChangeScaleByOrientation(bool on) { setAttrBit(ATTR_CHANGE_SCALE_BY_ORIENTATION, on); }
  u32 getBaseZ() const { return (mSettings >> 1) & 3; }
  void setBaseZ(u32 v) { setSettingBits(1, 3, v); }
  u32 getFrameRateMode() const { return (mSettings >> 3) & 1; }
  void setFrameRateMode(u32 v) { setSettingBits(3, 1, v); }
  u32 getLanguageSettingNo() const { return (mSettings >> 4) & 3; }
  void setLanguageSettingNo(u32 v) { setSettingBits(4, 3, v); }
  u32 getDeviceOrientation() const { return (mSettings >> 6) & 1; }
  void setDeviceOrientation(u32 v) { setSettingBits(6, 1, v); }
  s32 getScreenWidth() const { return mScreenWidth; }
  s32 getScreenHeight() const { return mScreenHeight; }

 private:
  enum : u32 { SETTING_SETUP = 1u << 0 };
  struct Check;
  void setAttrBit(u32 bit, bool on) { mAttr = on ? mAttr | bit : mAttr & ~bit; }
  void setSettingBits(u32 shift, u32 mask, u32 v) { mSettings = (mSettings & ~(mask << shift)) | ((v & mask) << shift); }
  // Checks every offset, index, count, string and class of the block.
  bool check(u32 size);
  const nGUI::FileInfo* findFile(u32 table, u32 id) const;
  cResource* requestFile(const KxDTI* type, const char* path);
  void createFontFilters();
  void releaseAll();

  u8* mpBlock = nullptr;
  u32 mSize = 0;
  u32 mExtraStart = 0, mExtraEnd = 0;  // the extra data pool in the block
  u32 mAttr = 0;
  u32 mSettings = 1u << 1;  // BaseZ 1 before loading
  s32 mScreenWidth = 400;
  s32 mScreenHeight = 240;
  cGUIFontFilter** mpFontFilter = nullptr;
  nDraw::VertexBuffer* mpVertexBuffer = nullptr;
};
