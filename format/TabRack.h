// A document's set of tab stops: chained blocks of at most fifteen stops,
// counted across the blocks in chain order and kept in the order they were
// added. The chain comes from files and may loop or name another class:
// every walk visits each block once and takes a next link that is no tab
// rack block as the end.
#ifndef SCX_FORMAT_TABRACK_H
#define SCX_FORMAT_TABRACK_H

#include <array>
#include <cstdint>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectStream.h"

namespace scx {

class CObjectOwner;
struct CReadContext;

class CTabStop {
 public:
  bool Equals(const CTabStop& other) const {
    return position == other.position && value == other.value && firstKind == other.firstKind &&
           secondKind == other.secondKind && thirdKind == other.thirdKind;
  }
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  int32_t position = 0;
  uint16_t value = 0;
  uint8_t firstKind = 1;
  uint8_t secondKind = 0;
  uint8_t thirdKind = 1;
};

// The interface numbers the three kinds from 0.
uint16_t TabKindToApi(uint8_t kind);
uint8_t TabKindFromApi(uint16_t value);
uint16_t TabSecondKindToApi(uint8_t kind);
uint8_t TabSecondKindFromApi(uint16_t value);
uint16_t TabThirdKindToApi(uint8_t kind);
uint8_t TabThirdKindFromApi(uint16_t value);

class CTabRack : public CChainedObject {
 public:
  static constexpr uint16_t kClassId = 38;
  static constexpr uint32_t kTag = RecordTag("Tab ");
  static constexpr uint16_t kBlockSize = 15;
  static constexpr uint32_t kNoTab = 0xFFFFFFFFu;

  CTabRack() = default;
  CTabRack(CObjectStream& stream, CObjectHandle& handle);
  CTabRack(VersionCopyTag tag, CTabRack& original);
  ~CTabRack() override;

  // A new empty block bound to the owner; the creation count is the answer's.
  static CObjRef Create(CObjectOwner* owner);
  static CPersistentObject* CreateFromStream(CReadContext& context);
  // The block of a handle, loaded; none for another class.
  static CTabRack* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  uint32_t GetTabCount() const;
  // False, out left alone, when the rack has no stop n.
  bool GetTab(uint32_t n, CTabStop& out) const;
  const CTabStop* FindTab(uint32_t n) const;
  // The number of the equal stop, or of the stop added after the last
  // block's stops (a new block when that one is full).
  uint32_t AddTab(const CTabStop& stop);
  bool RemoveTab(uint32_t n);
  // Empties this block and drops the blocks after it.
  void RemoveAll();
  // The same stops in the same order.
  bool Equals(const CTabRack& other) const;
  // A new rack of the owner with this rack's stops.
  CObjRef CopyToDocument(CObjectOwner* owner) const;

  uint16_t BlockCount() const { return count_; }

 private:
  // The rack's blocks from this one on, each once.
  std::vector<CTabRack*> Blocks() const;

  uint16_t count_ = 0;
  std::array<CTabStop, kBlockSize> stops_{};
};

}  // namespace scx

#endif
