/*
 * Reads, writes and sizes a picture that the host draws. The record constructor takes the fields
 * in the order Write puts them, then FindStorageItems looks for the first storage item and settles
 * whether kNoData is set. That flag steers the rest: without data the shown sizes fall back to 216
 * pt, scaling answers 0 and the commit hooks change nothing. The natural size is not taken from
 * the picture but from the room inside the governing layout. The setters call BeforeModify before
 * they touch a field, and after any length check.
 */
#include "layout/frames/ExternalGraphic.h"

#include <cstring>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/StringFunctions.h"
#include "layout/BaseLayout.h"
#include "storage/ObjectFile.h"
#include "storage/Storage.h"

namespace scx {
namespace {

// Streams from these on carry the second block's marker, the four stored
// values and the description.
constexpr uint16_t kFirstFormatWithValues = 11;
constexpr uint16_t kFirstFormatWithDescription = 12;
// A second-block marker other than these is followed by a block to skip.
constexpr uint16_t kPlainMarker = 0;
constexpr uint16_t kKnownMarker = 2;
// A string field holds at most this many bytes.
constexpr size_t kLongestField = 0x10000;

std::string TextOf(const CAtomString& text) { return text.GetAtom() == kNoAtom ? std::string() : text.GetText(); }

// The text cut to the name buffer's size.
std::string Limited(const char* text) {
  // Null counts as empty text. The cut is made in bytes: 80 or more become 79, which leaves room
  // for the terminator in the buffer the constructor reads into.
  std::string kept = text ? text : "";
  if (kept.size() >= CExternalGraphic::kNameBuffer) kept.resize(CExternalGraphic::kNameBuffer - 1);
  return kept;
}

// Shown without data, and the natural size without a governing layout.
constexpr int32_t kDefaultSide = 216 * 65536;
// A side that leaves no room is shown this small (0.72 pt).
constexpr int32_t kSmallestSide = 47185;
// Storage items are opened for reading so.
constexpr uint16_t kItemReadMode = 0x8010;
constexpr size_t kItemNameLength = 31;
constexpr char kItemPrefix[] = "Gr";
constexpr const char* kItemSuffixes[2] = {"D", "S"};
constexpr uint16_t kStatusMissingData = 28;

// A kind without an atom matches nothing, and letter case is ignored, so ".TEX" is also ".tex".
bool KindIs(const CAtomString& kind, const char* text) {
  return kind.GetAtom() != kNoAtom && CompareTextNoCase(kind.GetText(), text) == 0;
}

// A block whose length the record gives: it must lie inside the record and
// fit a block's 16-bit length.
bool ReadBlock(CObjectStream& stream, std::vector<uint8_t>& block, size_t longest) {
  uint32_t length = 0;
  if (!stream.ReadU32(length)) return false;
  // The length is checked before the resize, so a damaged one cannot ask for gigabytes of memory.
  // On refusal the block keeps its former content.
  if (length > stream.ReadBody().Remaining() || length > longest) {
    stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1);
    return false;
  }
  block.resize(length);
  return length == 0 || stream.ReadBytes(block.data(), length);
}

// Mirror of ReadBlock: an empty block is a length of 0 with no bytes after it.
void WriteBlock(CObjectStream& stream, const std::vector<uint8_t>& block) {
  stream.WriteU32(static_cast<uint32_t>(block.size()));
  if (!block.empty()) stream.WriteBytes(block.data(), block.size());
}

}  // namespace

// The order and the format checks must stay in step with Write. A numeric field that cannot be
// read becomes 0, and the constructor goes on to the end regardless.
CExternalGraphic::CExternalGraphic(CObjectStream& stream, CObjectHandle& handle) : CFrameContent(stream, handle) {
  const uint16_t format = stream.FormatVersion();
  char name[kNameBuffer] = {};
  stream.ReadStringLimited(name, sizeof name);
  fileName_.SetTextOrNone(name);
  ReadBlock(stream, blocks_[0], kLongestBlock);
  stream.ReadStringLimited(name, sizeof name);
  dataKind_.SetTextOrNone(name);
  if (!stream.ReadI32(storedValue_)) storedValue_ = 0;
  if (!stream.ReadU16(hasSecondBlock_)) hasSecondBlock_ = 0;
  if (hasSecondBlock_) {
    // One byte more than the longest field, for the terminator; at 65537 bytes the buffer is
    // better on the heap than on the stack.
    std::vector<char> whole(kLongestField + 1);
    stream.ReadStringLimited(whole.data(), whole.size());
    secondBlockName_ = whole.data();
    ReadBlock(stream, blocks_[1], kLongestBlock);
    uint16_t marker = kPlainMarker;
    if (format >= kFirstFormatWithValues && stream.ReadU16(marker) && marker != kPlainMarker &&
        marker != kKnownMarker) {
      std::vector<uint8_t> skipped;
      // The block is read only to move past it, so the rest of the record is the sole limit on its
      // length.
      ReadBlock(stream, skipped, UINT32_MAX);
    }
  }
  // Older streams leave the four values at their defaults of 0, 0, -1 and -1. The word before them
  // is read and dropped; Write puts 0 there.
  if (format >= kFirstFormatWithValues) {
    uint16_t reserved = 0;
    stream.ReadU16(reserved);
    for (int32_t& value : storedValues_) {
      if (!stream.ReadI32(value)) value = 0;
    }
  }
  std::string description;
  if (format >= kFirstFormatWithDescription) {
    std::vector<char> text(kLongestField + 1);
    stream.ReadStringLimited(text.data(), text.size());
    description = text.data();
  }
  stream.SkipExtensionBlocks();
  // These comparisons heed letter case, unlike KindIs. After the change IsLchData holds, which
  // also alters the answer of GetItemFlag.
  if (blocks_[0].empty() && GetDataKind() == ".cht" && GetFileName() == ".sdw") {
    fileName_.SetTextOrNone(".lch");
    dataKind_.SetTextOrNone(".lch");
  }
  // Must come after the data kind is settled, because MarkDivision, called from there, asks
  // GetItemFlag, which depends on it.
  FindStorageItems(stream, std::move(description));
}

// Probes the first item by opening it and asking its size, without reading its content. A stream
// that is not a CObjectFile has no storage to look in, so the item counts as absent.
void CExternalGraphic::FindStorageItems(CObjectStream& stream, std::string description) {
  auto* file = dynamic_cast<CObjectFile*>(&stream);
  bool openedHere = false;
  // The storage is closed again below only if this call opened it, so a caller that already had it
  // open keeps it.
  if (file && !file->IsStorageOpen()) openedHere = file->OpenStorage() == FileStatus::kDone;
  CStorage* storage = file && file->IsStorageOpen() ? file->GetRootStorage() : nullptr;
  // With "Gr" and "D", an id of high 1 and low 42 gives "Gr1,2A-D". The longest such name has 21
  // characters, so the cut at 31 does not shorten it.
  itemNames_[0] = MakeStorageName(kItemPrefix, kItemSuffixes[0], false).substr(0, kItemNameLength);
  bool present = false;
  bool exists = false;
  if (storage && storage->Exists(itemNames_[0], &exists) == FileStatus::kDone && exists) {
    std::unique_ptr<CStream> item;
    uint32_t size = 0;
    present = storage->OpenStream(itemNames_[0], &item) == FileStatus::kDone && item &&
              item->Open(kItemReadMode) == FileStatus::kDone && item->GetSize(&size) == FileStatus::kDone;
    // The item is closed, and its owner goes out of scope with this block, before the storage
    // itself is closed.
    if (item && item->IsOpen()) item->Close();
  }
  if (openedHere) file->CloseStorage();
  // A graphic whose items are missing keeps all its record holds, and stays
  // writable whoever opened the storage: nothing else writes its items, so
  // dropping it would lose every host-made graphic at the first reopen.
  description_ = std::move(description);
  // A second block carried in the record counts as data even when the first item is absent.
  // Otherwise the second item name stays empty, and HasData is false.
  if (present || hasSecondBlock_) {
    itemNames_[1] = MakeStorageName(kItemPrefix, kItemSuffixes[1], false).substr(0, kItemNameLength);
    MarkDivision();
  } else {
    flags_ = static_cast<uint16_t>(flags_ | kNoData | kMissingAccepted);
  }
}

// Of the flags only kWriteEnded and kCarried pass to the copy; the names, blocks, description and
// stored values are copied whole.
CExternalGraphic::CExternalGraphic(VersionCopyTag tag, CExternalGraphic& original)
    : CFrameContent(tag, original),
      fileName_(original.fileName_),
      dataKind_(original.dataKind_),
      blocks_(original.blocks_),
      flags_(static_cast<uint16_t>(original.flags_ & (kWriteEnded | kCarried))),
      description_(original.description_),
      storedValue_(original.storedValue_),
      hasSecondBlock_(original.hasSecondBlock_),
      secondBlockName_(original.secondBlockName_),
      itemNames_(original.itemNames_),
      storedValues_(original.storedValues_) {}

CPersistentObject* CExternalGraphic::Read(CReadContext& context) {
  // From the platform heap, as new graphics are: null when it runs out.
  auto* graphic = new CExternalGraphic(context.stream, context.handle);
  if (graphic) GiveBackConstructionCount(context.handle);
  return graphic;
}

int32_t CExternalGraphic::GetStyleName() const { return KindNameAtom("Graphic"); }

int CExternalGraphic::SaveVersionCopy() {
  new CExternalGraphic(VersionCopyTag{}, *this);
  return 1;
}

uint16_t CExternalGraphic::Write(CObjectStream& stream, WriteForm form) {
  // With a preferred layout nothing is written, and the answer is still 0.
  if (PreferredLayout()) return 0;
  // FindStorageItems sets both bits together, so a graphic read without its item passes this check
  // and its record is written.
  if ((flags_ & kNoData) && !(flags_ & kMissingAccepted)) return kStatusMissingData;
  MarkDivision();
  const uint16_t format = stream.FormatVersion();
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteSection(stream);
    stream.WriteString(GetFileName().c_str());
    WriteBlock(stream, blocks_[0]);
    stream.WriteString(GetDataKind().c_str());
    stream.WriteU32(static_cast<uint32_t>(storedValue_));
    // The reader takes any nonzero word as a second block; it is written back as 1.
    stream.WriteU16(hasSecondBlock_ ? 1 : 0);
    if (hasSecondBlock_) {
      stream.WriteString(secondBlockName_.c_str());
      WriteBlock(stream, blocks_[1]);
      // The plain marker tells the reader that no extra block follows, so a block skipped on
      // reading is not written again.
      if (format >= kFirstFormatWithValues) stream.WriteU16(kPlainMarker);
    }
    if (format >= kFirstFormatWithValues) {
      stream.WriteU16(0);
      for (int32_t value : storedValues_) stream.WriteU32(static_cast<uint32_t>(value));
    }
    // A stream of format 11 gets the four values but no description, so the text is lost when that
    // stream is read back.
    if (format >= kFirstFormatWithDescription) stream.WriteString(description_.c_str());
    stream.WriteEndOfBlocks();
  });
}

void CExternalGraphic::SetFileName(const char* text) {
  BeforeModify();
  fileName_.SetTextOrNone(Limited(text).c_str());
}

std::string CExternalGraphic::GetFileName() const { return TextOf(fileName_); }

void CExternalGraphic::SetDataKind(const char* text) {
  BeforeModify();
  dataKind_.SetTextOrNone(Limited(text).c_str());
}

std::string CExternalGraphic::GetDataKind() const { return TextOf(dataKind_); }

bool CExternalGraphic::SetFirstBlock(std::vector<uint8_t> bytes) {
  // 65535 bytes are taken and 65536 refused, before BeforeModify, so a refusal leaves no trace.
  if (bytes.size() > kLongestBlock) return false;
  BeforeModify();
  blocks_[0] = std::move(bytes);
  return true;
}

bool CExternalGraphic::SetSecondBlock(const char* name, std::vector<uint8_t> bytes) {
  if (bytes.size() > kLongestBlock) return false;
  BeforeModify();
  // Even an empty block with a null name sets this mark, and Write then puts both into the record.
  hasSecondBlock_ = 1;
  secondBlockName_ = name ? name : "";
  blocks_[1] = std::move(bytes);
  return true;
}

void CExternalGraphic::SetDescription(const char* text) {
  BeforeModify();
  description_ = text ? text : "";
}

uint16_t CExternalGraphic::IsTexData() const { return KindIs(dataKind_, ".tex"); }
uint16_t CExternalGraphic::IsChtData() const { return KindIs(dataKind_, ".cht"); }
uint16_t CExternalGraphic::IsLchData() const { return KindIs(dataKind_, ".lch"); }
uint16_t CExternalGraphic::IsSdwData() const { return KindIs(dataKind_, ".sdw"); }

// Answers 0 and leaves the flag alone for ".lch" data; other kinds answer 1 with a flag of 0.
// MarkDivision takes the second answer as a reason not to mark, so only ".lch" graphics mark the
// division.
uint16_t CExternalGraphic::GetItemFlag(uint16_t& flag) const {
  if (IsLchData()) return 0;
  flag = 0;
  return 1;
}

uint16_t CExternalGraphic::ComputeScaledSize(const ScaleRequest& request, ScaledSize& out) {
  return HasData() ? CFrameContent::ComputeScaledSize(request, out) : 0;
}

uint16_t CExternalGraphic::StatusWithoutData() const {
  return (flags_ & kMissingAccepted) ? 0 : kStatusMissingData;
}

uint16_t CExternalGraphic::SaveToStorage(CObjectFile&, CStorage&, uint16_t, uint16_t) {
  // The host writes the items.
  return HasData() ? 0 : StatusWithoutData();
}

uint16_t CExternalGraphic::CommitStorageItems(CStorage& storage) {
  if (!HasData()) return StatusWithoutData();
  OnWriteEnded();
  // Stops at the first item that fails and answers its status; an item committed before it stays
  // committed. Names are empty in a new graphic, which has not been through FindStorageItems.
  for (const std::string& name : itemNames_) {
    if (name.empty()) continue;
    if (FileStatus status = CommitTempStreamIfAny(storage, name); status != FileStatus::kDone)
      return static_cast<uint16_t>(status);
  }
  return 0;
}

void CExternalGraphic::OnWriteEnded() {
  if (flags_ & (kWriteEnded | kNoData)) return;
  flags_ = static_cast<uint16_t>(flags_ | kWriteEnded);
}

void CExternalGraphic::OnWriteCommitted(uint32_t, uint16_t, uint16_t) {
  if (HasData()) flags_ = static_cast<uint16_t>(flags_ & ~(kWriteEnded | kClearedOnCommit));
}

int32_t CExternalGraphic::GetDisplayWidth() { return HasData() ? GetNaturalWidth() : kDefaultSide; }
int32_t CExternalGraphic::GetDisplayHeight() { return HasData() ? GetNaturalHeight() : kDefaultSide; }

int32_t CExternalGraphic::GetScaledWidth(CBaseLayout* layout) {
  return HasData() ? CFrameContent::GetScaledWidth(layout) : kDefaultSide;
}

int32_t CExternalGraphic::GetScaledHeight(CBaseLayout* layout) {
  return HasData() ? CFrameContent::GetScaledHeight(layout) : kDefaultSide;
}

// Gives the room inside the governing layout along the asked side, in 16.16 points. In a layout
// turned by 1, the width asked for is the layout's height: 300 pt with insets of 10 pt at top and
// bottom leaves 280 pt.
int32_t CExternalGraphic::NaturalSide(bool width) {
  CBaseLayout* layout = GetGoverningLayout();
  if (!layout) return kDefaultSide;
  const uint16_t rotation = layout->GetEnclosingRotation();
  const bool turned = (rotation & 1) != 0;
  // Through the rotation the layout's other side is the one asked for.
  const bool layoutWidth = width != turned;
  // A side that follows its content cannot tell the content how large to be, so the fixed default
  // breaks the circle.
  if (layoutWidth ? layout->WidthFollowsContent() : layout->HeightFollowsContent()) return kDefaultSide;
  int32_t insets[4] = {};
  layout->GetInsets(&insets[0], &insets[1], &insets[2], &insets[3], nullptr);
  RotateInsets(rotation, insets);
  // 64 bits keep the subtraction from overflowing on extreme insets.
  const int64_t side = layoutWidth ? layout->GetWidth() : layout->GetHeight();
  const int64_t room = width ? side - insets[0] - insets[2] : side - insets[1] - insets[3];
  // The result is never 0, which ComputeScale would refuse as a natural size.
  return room <= 0 ? kSmallestSide : static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX));
}

int32_t CExternalGraphic::GetNaturalWidth() { return NaturalSide(true); }
int32_t CExternalGraphic::GetNaturalHeight() { return NaturalSide(false); }

}  // namespace scx
