#pragma once
// Camera list info ("cli"): per camera index of a layout, the cut of the
// layout's camera list and the play type it starts with. One object tree in
// the binary object form, header kind 1; rCameraListInfoXml is the same data
// in the XML object form ("cli.xml"), which converts to the binary one.
#include "engine/core/KxArray.h"
#include "engine/core/cResource.h"

class rCameraListInfo : public cResource {
  KX_DECLARE_DTI(rCameraListInfo)
 public:
  static constexpr u16 FILE_KIND = 1;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;
  static constexpr u32 WRITE_BUFFER_SIZE = 4096;
  static constexpr u32 ATTR = 16;

  rCameraListInfo() : rCameraListInfo(ATTR) {}
  ~rCameraListInfo() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "cli"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  void clear() override;                                        // slot 17

  // Unchecked, as the layout's own tables only ask for indices the list has;
  // use hasIndex first when the index comes from outside.
  u32 getCameraNo(u32 index) const;
  s32 getPlayType(u32 index) const;
  bool hasIndex(s64 index) const { return index >= 0 && index < s64(getInfoNum()); }
  u32 getInfoNum() const { return mIndexInfoList.length(); }
  // Appends an element (owned by the list).
  bool addInfo(u32 cameraNo, s32 playType);

 protected:
  explicit rCameraListInfo(u32 attr);
  // The binary form through a buffered stream writer.
  bool writeXfs(KxStream* stream);

  KxArray mIndexInfoList;
};

class rCameraListInfoXml : public rCameraListInfo {
  KX_DECLARE_DTI(rCameraListInfoXml)
 public:
  // One camera index.
  class cInfo : public KxObject {
    KX_DECLARE_DTI(cInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    u32 mCameraListIndex = 0;
    s32 mPlayType = 0;
  };

  static constexpr u32 ATTR = 14;
  rCameraListInfoXml() : rCameraListInfo(ATTR) {}

  const char* getExtension() const override { return "cli.xml"; }  // slot 7
  bool load(KxStream* stream) override;                             // slot 13
  bool save(KxStream* stream) override;                             // slot 14
  // Writes the binary "cli" form of the same data.
  bool convert(KxStream* stream) { return writeXfs(stream); }
};
