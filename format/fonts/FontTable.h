// A document's table of interned font settings. A font value is split into
// its font part and its attribute part, each kept once in a record pool, and
// the pair of record indices is the value's 32-bit id; face names are kept
// once more with their classification. A save stores only the records the
// ids written before the table name, numbered in the order of first use.
#ifndef SCX_FORMAT_FONTTABLE_H
#define SCX_FORMAT_FONTTABLE_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjectOwner.h"
#include "format/fonts/FontInfo.h"
#include "format/overrides/FontOverride.h"
#include "format/RecordPool.h"

namespace scx {

class CObjectStream;

class CFontTable : public CFontTableMarks {
 public:
  enum Pool { kFontPool = 0, kFacePool = 1, kAttributePool = 2, kPoolCount = 3 };
  static constexpr uint16_t kGrowthStep = 16;

  CFontTable();

  // Interns a font value: equal values share one id; 0 for a value that
  // sets and touches nothing. A half is 0 when its pool is full.
  uint32_t AddFont(const CFontOverride& value);
  uint16_t AddFontRecord(const CFontOverride& value);
  uint16_t FindOrAddAttributes(const CFontOverride& value);
  // The value of an id; a half naming no record reads as none.
  void GetFont(uint32_t id, CFontOverride& out) const;
  // A base id, then two override ids (0 for none) merged field by field.
  void ResolveFontInfo(const uint32_t (&ids)[3], CFontInfo& out) const;
  // The id of the same value in another table.
  static uint32_t CopyFontId(uint32_t id, const CFontTable& source, CFontTable& target);

  // The stored table at the end of a foundry's part. Reading replaces the
  // table's records with the stored ones, numbered as stored; false when
  // the stored table runs past its record.
  void Write(CObjectStream& stream);
  bool Read(CObjectStream& stream);

  void ResetWriteMarks() override;
  // Frees the pools and their face names before the foundry frees the table.
  void Destroy();
  // How many records of a pool the current save has numbered.
  uint16_t WriteMark(int pool) const;
  uint16_t CountRecords(int pool) const;

  // A font id as the file stores it: renumbered by first use since the
  // last reset. Reading takes it as it stands.
  void WriteFontId(uint32_t id, CObjectStream& stream);
  static bool ReadFontId(CObjectStream& stream, uint32_t& id);
  // The raw-text marker of a font record (index = id >> 16); no record
  // made or read here carries one.
  uint16_t RawTextMarker(uint16_t recordIndex) const;

  // Face names, by index into the face pool (0 none). FindFaceName looks at
  // stored names, FindFaceNameAny at names in use as well.
  uint16_t FindFaceName(const char* name) const;
  uint16_t FindFaceNameAny(const char* name) const;
  uint16_t FindOrAddFaceName(const char* name, const CPanose* panose, bool storedOnly);
  uint16_t AddFaceName(const char* stored, const char* inUse, const CPanose* panose);
  // The stored name, empty when it has none; at most length - 1 characters
  // and a terminator. False for an index naming no face.
  bool GetFaceNameText(uint16_t index, char* out, size_t length) const;
  // The name in use, cut to fit; false when the face has none.
  bool GetFaceInUseText(uint16_t index, char (&out)[CFontInfo::kFaceNameSize]) const;
  bool GetFaceInUse(const char* name, char (&out)[CFontInfo::kFaceNameSize]);
  // The stored name of the face a name stands for, adding the face when
  // the table has none; always true.
  bool ResolveFaceName(const char* name, char (&out)[CFontInfo::kFaceNameSize]);
  // A face's classification, classified first when it is not yet; no
  // classification for an index naming no face.
  CPanose GetFacePanose(uint16_t index);
  // The classification as kept, without classifying.
  CPanose StoredPanose(uint16_t index) const;
  bool GetPanoseOfFace(const char* name, CPanose& out);
  // Gives a face that has no classification a generic one by its pitch and
  // family byte.
  void FillGenericPanose(const char* name, uint8_t pitchAndFamily);
  // 0x12 for a face the table does not hold.
  uint8_t GetPitchAndFamily(const char* name);

 private:
  struct FontRecord {
    CFontPart part;
    uint16_t face = 0;
    uint16_t secondFace = 0;
    uint16_t rawText = 0;
  };
  struct FaceRecord {
    CAtomString stored;
    CAtomString inUse;
    CPanose panose{};
  };

  uint16_t FaceIndexOf(const CAtomString& name) const;
  uint16_t InternFace(const CAtomString& name);

  CRecordPool<FontRecord> fonts_;
  CRecordPool<FaceRecord> faces_;
  CRecordPool<CFontAttributePart> attributes_;
};

}  // namespace scx

#endif
