// A picture whose data the host keeps and draws ('Grph'): the engine keeps
// what the host needs to find and describe it (file name, data kind, up to
// two blocks of bytes carried in the record, a description) and never
// decodes it.
#ifndef SCX_LAYOUT_EXTERNALGRAPHIC_H
#define SCX_LAYOUT_EXTERNALGRAPHIC_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"
#include "layout/frames/FrameContent.h"
#include "layout/HeapAllocated.h"

namespace scx {

struct CReadContext;

class CExternalGraphic : public CFrameContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 41;
  static constexpr uint32_t kTag = RecordTag("Grph");
  // File names and kinds are kept to this many bytes with the terminator.
  static constexpr size_t kNameBuffer = 80;

  CExternalGraphic() = default;
  CExternalGraphic(CObjectStream& stream, CObjectHandle& handle);
  CExternalGraphic(VersionCopyTag tag, CExternalGraphic& original);
  // A new graphic, or none when it cannot be allocated.
  static CObjRef Create() { return CreateHeapObject<CExternalGraphic>(); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int IsGraphic() const override { return 1; }
  int32_t GetStyleName() const override;

  enum Flag : uint16_t {
    kWriteEnded = 0x0001,
    kCarried = 0x0008,
    kContentFlag = 0x0010,
    kClearedOnCommit = 0x0040,
    kNoData = 0x0200,
    kMissingAccepted = 0x0400,
  };
  // Blocks carried in the record hold at most this many bytes.
  static constexpr size_t kLongestBlock = 0xFFFF;
  uint16_t Flags() const { return flags_; }
  bool HasData() const { return (flags_ & kNoData) == 0; }
  const std::string& FirstItemName() const { return itemNames_[0]; }
  const std::string& SecondItemName() const { return itemNames_[1]; }

  uint16_t IsTexData() const override;
  uint16_t IsChtData() const override;
  uint16_t IsLchData() const override;
  uint16_t IsSdwData() const override;
  uint16_t GetFrameContentKind() const override { return 3; }
  uint16_t GetItemFlag(uint16_t& flag) const override;
  uint16_t ComputeScaledSize(const ScaleRequest& request, ScaledSize& out) override;
  uint16_t SaveToStorage(CObjectFile& file, CStorage& storage, uint16_t mode, uint16_t flag) override;
  uint16_t CommitStorageItems(CStorage& storage) override;
  void OnWriteEnded() override;
  void OnWriteCommitted(uint32_t value, uint16_t committed, uint16_t mode) override;
  uint16_t DetachData() override { return HasData() ? 1 : 0; }
  int32_t GetDisplayWidth() override;
  int32_t GetDisplayHeight() override;
  int32_t GetScaledWidth(CBaseLayout* layout) override;
  int32_t GetScaledHeight(CBaseLayout* layout) override;
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;

  // At most 79 characters.
  void SetFileName(const char* text);
  std::string GetFileName() const;
  void SetDataKind(const char* text);
  std::string GetDataKind() const;
  const std::vector<uint8_t>& FirstBlock() const { return blocks_[0]; }
  const std::vector<uint8_t>& SecondBlock() const { return blocks_[1]; }
  // False, and nothing changed, for a block longer than the record holds.
  bool SetFirstBlock(std::vector<uint8_t> bytes);
  // A second block comes with its name.
  bool SetSecondBlock(const char* name, std::vector<uint8_t> bytes);
  bool HasSecondBlock() const { return hasSecondBlock_ != 0; }
  const std::string& GetSecondBlockName() const { return secondBlockName_; }
  const std::string& GetDescription() const { return description_; }
  void SetDescription(const char* text);
  int32_t StoredValue() const { return storedValue_; }
  const std::array<int32_t, 4>& StoredValues() const { return storedValues_; }

 private:
  // Names the storage items and learns whether the first is there.
  void FindStorageItems(CObjectStream& stream, std::string description);
  uint16_t StatusWithoutData() const;
  int32_t NaturalSide(bool width);

  CAtomString fileName_;
  CAtomString dataKind_;
  std::array<std::vector<uint8_t>, 2> blocks_;
  uint16_t flags_ = 0;
  std::string description_;
  int32_t storedValue_ = 0;
  uint16_t hasSecondBlock_ = 0;
  std::string secondBlockName_;
  std::array<std::string, 2> itemNames_;
  std::array<int32_t, 4> storedValues_{0, 0, -1, -1};
};

}  // namespace scx

#endif
