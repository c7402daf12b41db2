#pragma once
// The GUI layout "gui": one block read whole and set up in place. Every
// 8-byte slot that held an offset or an index holds the reference itself
// afterwards; the referenced files are requested and the font filters made.
//
// The file carries no checksum, so the whole file is checked before its
// first slot is rewritten and its first file requested: an unfinished
// set-up releases nothing on unload, so refusing half-way would leak.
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

static_assert(sizeof(SequenceInfo) == 16 && sizeof(ObjectSequenceInfo) == 24 && sizeof(ObjectInfo) == 56 &&
              sizeof(AnimationInfo) == 32 && sizeof(InstanceInfo) == 56 && sizeof(FlowInfo) == 32 &&
              sizeof(FlowEventInfo) == 24 && sizeof(FlowSequenceInfo) == 48 && sizeof(FlowRef) == 8 &&
              sizeof(FlowListInfo) == 16 && sizeof(FlowConditionInfo) == 16 && sizeof(FlowCaseInfo) == 32 &&
              sizeof(FlowBranchInfo) == 16 && sizeof(FlowCallInfo) == 16 && sizeof(VariableInfo) == 40 &&
              sizeof(TextureInfo) == 72 && sizeof(FileInfo) == 24 && sizeof(ResourceInfo) == 24 &&
              sizeof(AuxInfo) == 56);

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
static_assert(sizeof(LayoutHeader) == 424);

}  // namespace nGUI

class rGUI : public cResource {
  KX_DECLARE_DTI(rGUI)
 public:
  static constexpr u32 MAGIC = 0x00495547;  // "GUI\0"
  static constexpr u32 VERSION = 141077;
  static constexpr u32 HEADER_SIZE = 424;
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
