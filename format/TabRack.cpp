/*
 * Stores tab stops in linked blocks of fifteen and lets callers use them as one numbered list.
 * Lookups and comparisons go through Blocks(), which collects the chain from the block it is
 * called on, so only the first block sees the whole rack. A stop's number is its index plus the
 * counts of the blocks before it, and it changes when stops come or go in earlier blocks. Edits
 * call BeforeModify on a block before its stops or count change.
 */
#include "format/TabRack.h"

#include <new>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {
namespace {

CObjectHandle* NextBlock(CObjectHandle* handle) {
  CTabRack* block = CTabRack::Of(handle);
  CObjectHandle* next = block ? block->NextHandle() : nullptr;
  return CTabRack::Of(next) ? next : nullptr;
}

}  // namespace

void CTabStop::Write(CObjectStream& stream) const {
  stream.WriteU32(static_cast<uint32_t>(position));
  stream.WriteU8(firstKind);
  stream.WriteU8(secondKind);
  stream.WriteU8(thirdKind);
  stream.WriteU16(value);
  stream.WriteEndOfBlocks();
}

bool CTabStop::Read(CObjectStream& stream) {
  return stream.ReadI32(position) && stream.ReadU8(firstKind) && stream.ReadU8(secondKind) &&
         stream.ReadU8(thirdKind) && stream.ReadU16(value) && stream.SkipExtensionBlocks();
}

// Stored kinds 2 to 4 become 1 to 3 and anything else 0; the way back turns 0 or an unknown value
// into 1. So a stored 3 gives 2 and comes back as 3, while a stored 9 gives 0 and comes back as 1.
uint16_t TabKindToApi(uint8_t kind) { return kind >= 2 && kind <= 4 ? static_cast<uint16_t>(kind - 1) : 0; }
uint8_t TabKindFromApi(uint16_t value) { return value >= 1 && value <= 3 ? static_cast<uint8_t>(value + 1) : 1; }
uint16_t TabSecondKindToApi(uint8_t kind) { return kind >= 1 && kind <= 3 ? kind : 0; }
uint8_t TabSecondKindFromApi(uint16_t value) { return value >= 1 && value <= 3 ? static_cast<uint8_t>(value) : 0; }
uint16_t TabThirdKindToApi(uint8_t kind) { return kind >= 2 && kind <= 3 ? static_cast<uint16_t>(kind - 1) : 0; }
uint8_t TabThirdKindFromApi(uint16_t value) { return value >= 1 && value <= 2 ? static_cast<uint8_t>(value + 1) : 1; }

CTabRack::CTabRack(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {
  uint16_t stored = 0;
  bool ok = stream.ReadU16(stored);
  CTabStop dropped;
  // Stops beyond the fifteenth are still read, into a throwaway, so that the stream stays in step.
  // A stored count of 17 keeps 15 stops and drops two; a failed read leaves the block empty.
  for (uint16_t i = 0; ok && i < stored; ++i) ok = (i < kBlockSize ? stops_[i] : dropped).Read(stream);
  count_ = ok ? (stored < kBlockSize ? stored : kBlockSize) : 0;
  if (ok) stream.SkipExtensionBlocks();
}

CTabRack::CTabRack(VersionCopyTag tag, CTabRack& original)
    : CChainedObject(tag, original), count_(original.count_), stops_(original.stops_) {}

CTabRack::~CTabRack() = default;

CObjRef CTabRack::Create(CObjectOwner* owner) {
  auto* block = new (std::nothrow) CTabRack;
  if (!block) return CObjRef();
  CObjRef made;
  made.AttachPointer(block->Handle());
  if (owner) made.Handle()->SetOwner(owner);
  return made;
}

CPersistentObject* CTabRack::CreateFromStream(CReadContext& context) { return CreateFromStreamOf<CTabRack>(context); }

CTabRack* CTabRack::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<CTabRack*>(object) : nullptr;
}

uint16_t CTabRack::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CChainedObject::Write(stream, WriteForm::kFields);
    stream.WriteU16(count_);
    for (uint16_t i = 0; i < count_; ++i) stops_[i].Write(stream);
    stream.WriteEndOfBlocks();
  });
}

int CTabRack::SaveVersionCopy() {
  new CTabRack(VersionCopyTag{}, *this);
  return 1;
}

std::vector<CTabRack*> CTabRack::Blocks() const {
  std::vector<CTabRack*> blocks{const_cast<CTabRack*>(this)};
  CObjectHandle* at = Handle();
  if (!at) return blocks;
  // The run length is measured first because the chain may loop; the walk stops after that many
  // blocks, so none is listed twice.
  size_t length = DistinctRunLength(at, NextBlock);
  for (at = NextBlock(at); blocks.size() < length && at; at = NextBlock(at)) blocks.push_back(Of(at));
  return blocks;
}

uint32_t CTabRack::GetTabCount() const {
  uint32_t total = 0;
  for (const CTabRack* block : Blocks()) total += block->count_;
  return total;
}

const CTabStop* CTabRack::FindTab(uint32_t n) const {
  for (const CTabRack* block : Blocks()) {
    // With blocks of 15 and 4 stops, number 17 is past the first block, becomes 2 and finds the
    // third stop of the second.
    if (n < block->count_) return &block->stops_[n];
    n -= block->count_;
  }
  return nullptr;
}

bool CTabRack::GetTab(uint32_t n, CTabStop& out) const {
  const CTabStop* stop = FindTab(n);
  if (!stop) return false;
  out = *stop;
  return true;
}

uint32_t CTabRack::AddTab(const CTabStop& stop) {
  std::vector<CTabRack*> blocks = Blocks();
  uint32_t number = 0;
  for (const CTabRack* block : blocks) {
    for (uint16_t i = 0; i < block->count_; ++i, ++number)
      if (block->stops_[i].Equals(stop)) return number;
  }
  // Numbers before each block, so the stop goes to the first block from
  // here on with room, as a walk along the chain would put it.
  number = 0;
  for (CTabRack* block : blocks) {
    if (block->count_ < kBlockSize) {
      block->BeforeModify();
      block->stops_[block->count_] = stop;
      return number + block->count_++;
    }
    number += block->count_;
  }
  // No block has room, so number is now the sum of the counts, which is the first number in the
  // new block. The new link replaces whatever the last block pointed to.
  CTabRack* last = blocks.back();
  CObjRef made = Create(last->Handle() ? last->Handle()->Owner() : nullptr);
  CTabRack* next = Of(made.Handle());
  if (!next) return kNoTab;
  last->SetNext(made.Handle());
  next->BeforeModify();
  next->stops_[0] = stop;
  next->count_ = 1;
  return number;
}

bool CTabRack::RemoveTab(uint32_t n) {
  for (CTabRack* block : Blocks()) {
    if (n < block->count_) {
      block->BeforeModify();
      // Only this block closes up; later blocks keep their stops, so a block in mid-chain can be
      // partly filled or empty.
      for (uint32_t i = n; i + 1 < block->count_; ++i) block->stops_[i] = block->stops_[i + 1];
      --block->count_;
      return true;
    }
    n -= block->count_;
  }
  return false;
}

void CTabRack::RemoveAll() {
  if (count_ != 0) {
    BeforeModify();
    count_ = 0;
  }
  if (NextHandle()) SetNext(nullptr);
}

bool CTabRack::Equals(const CTabRack& other) const {
  if (GetTabCount() != other.GetTabCount()) return false;
  std::vector<CTabRack*> mine = Blocks();
  std::vector<CTabRack*> theirs = other.Blocks();
  size_t block = 0, index = 0;
  for (const CTabRack* at : mine) {
    for (uint16_t i = 0; i < at->count_; ++i) {
      // The two racks may be filled differently, such as 15 and 2 against 10 and 7, so the other
      // side has its own position. The loop steps over empty blocks, and the equal totals checked
      // above keep it inside the list.
      while (index >= theirs[block]->count_) {
        ++block;
        index = 0;
      }
      if (!at->stops_[i].Equals(theirs[block]->stops_[index++])) return false;
    }
  }
  return true;
}

// Adding stop by stop packs the blocks and merges equal stops, so a rack read with duplicates
// gives a copy with fewer stops.
CObjRef CTabRack::CopyToDocument(CObjectOwner* owner) const {
  CObjRef made = Create(owner);
  CTabRack* copy = Of(made.Handle());
  if (!copy) return CObjRef();
  for (const CTabRack* block : Blocks())
    for (uint16_t i = 0; i < block->count_; ++i) copy->AddTab(block->stops_[i]);
  return made;
}

}  // namespace scx
