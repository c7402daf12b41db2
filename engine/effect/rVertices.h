#pragma once
// Point lists of the effect framework. rVertices ("vts") is a list of
// positions: the simple effect unit places one emitter at each. rNulls
// ("nls") holds fixed-size null-point records that are loaded and saved as
// they are; nothing interprets them. A file that promises more vertices or
// records than it holds is refused, so every point read lies in the file.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"
#include "engine/effect/cEffectPayload.h"

namespace nVertices {
constexpr u32 MAGIC = 0x00535456;  // "VTS"
constexpr u32 VERSION = 0x20080811;
constexpr u32 HEADER_SIZE = 16;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_PAYLOAD_SIZE = 8, H_VERTEX_NUM = 12;
// A vertex: x, y, z as f32, then 4 bytes nothing reads.
constexpr u32 VERTEX_SIZE = 16;
static_assert(H_VERTEX_NUM + 4 == HEADER_SIZE && 3 * 4 < VERTEX_SIZE);
}  // namespace nVertices

namespace nNulls {
constexpr u32 MAGIC = 0x00534C4E;  // "NLS"
constexpr u16 VERSION = 5;
constexpr u32 HEADER_SIZE = 12;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_COUNT = 6, H_TYPE = 8;  // version and count are u16
constexpr u32 RECORD_SIZE = 240;
static_assert(H_TYPE + 4 == HEADER_SIZE);
}  // namespace nNulls

class rVertices : public cResource {
  KX_DECLARE_DTI(rVertices)
 public:
  rVertices();
  ~rVertices() override;

  // Start-up hook of the class, called by the effect system; it does nothing.
  static void startUp();

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "vts"; }  // slot 7
  bool load(KxStream* stream) override;                     // slot 13
  bool save(KxStream* stream) override;                     // slot 14
  void clear() override;                                    // slot 17

  u32 getResourceSize() const { return mPayloadSize + 112; }
  u32 getVertexNum() const { return mVertexNum; }
  void setReadOnly(u32) {}
  const u8* getPayload() const { return mpPayload; }
  u32 getPayloadSize() const { return mPayloadSize; }
  cEffectPayload getView() const { return cEffectPayload(mpPayload, mPayloadSize); }
  // Vertex i's position; zero past the count.
  KxVector3 getVertex(u32 i) const;

 private:
  u8* mpPayload = nullptr;
  u32 mPayloadSize = 0;
  u32 mVertexNum = 0;
};

class rNulls : public cResource {
  KX_DECLARE_DTI(rNulls)
 public:
  rNulls();
  ~rNulls() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "nls"; }  // slot 7
  bool load(KxStream* stream) override;                     // slot 13
  bool save(KxStream* stream) override;                     // slot 14
  void clear() override;                                    // slot 17

  u32 getNullsCount() const { return NullsCount; }
  u32 getType() const { return mType; }
  // Record i's 240 bytes; null past the count.
  const u8* getRecord(u32 i) const { return i < NullsCount ? mpRecords + u64(i) * nNulls::RECORD_SIZE : nullptr; }

 private:
  u8* mpRecords = nullptr;
  u32 NullsCount = 0;
  u32 mType = 1;
};
