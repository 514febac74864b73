#include "layout/frames/ExternalGraphic.h"

#include <cstring>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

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
  std::string kept = text ? text : "";
  if (kept.size() >= CExternalGraphic::kNameBuffer) kept.resize(CExternalGraphic::kNameBuffer - 1);
  return kept;
}

// A block whose length the record gives: it must lie inside the record.
bool ReadBlock(CObjectStream& stream, std::vector<uint8_t>& block) {
  uint32_t length = 0;
  if (!stream.ReadU32(length)) return false;
  if (length > stream.ReadBody().Remaining()) {
    stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1);
    return false;
  }
  block.resize(length);
  return length == 0 || stream.ReadBytes(block.data(), length);
}

void WriteBlock(CObjectStream& stream, const std::vector<uint8_t>& block) {
  stream.WriteU32(static_cast<uint32_t>(block.size()));
  if (!block.empty()) stream.WriteBytes(block.data(), block.size());
}

}  // namespace

CExternalGraphic::CExternalGraphic(CObjectStream& stream, CObjectHandle& handle) : CFrameContent(stream, handle) {
  const uint16_t format = stream.FormatVersion();
  char name[kNameBuffer] = {};
  stream.ReadStringLimited(name, sizeof name);
  fileName_.SetTextOrNone(name);
  ReadBlock(stream, blocks_[0]);
  stream.ReadStringLimited(name, sizeof name);
  dataKind_.SetTextOrNone(name);
  if (!stream.ReadI32(storedValue_)) storedValue_ = 0;
  if (!stream.ReadU16(hasSecondBlock_)) hasSecondBlock_ = 0;
  if (hasSecondBlock_) {
    std::vector<char> whole(kLongestField + 1);
    stream.ReadStringLimited(whole.data(), whole.size());
    secondBlockName_ = whole.data();
    ReadBlock(stream, blocks_[1]);
    uint16_t marker = kPlainMarker;
    if (format >= kFirstFormatWithValues && stream.ReadU16(marker) && marker != kPlainMarker &&
        marker != kKnownMarker) {
      std::vector<uint8_t> skipped;
      ReadBlock(stream, skipped);
    }
  }
  if (format >= kFirstFormatWithValues) {
    uint16_t reserved = 0;
    stream.ReadU16(reserved);
    for (int32_t& value : storedValues_) {
      if (!stream.ReadI32(value)) value = 0;
    }
  }
  if (format >= kFirstFormatWithDescription) {
    std::vector<char> text(kLongestField + 1);
    stream.ReadStringLimited(text.data(), text.size());
    description_ = text.data();
  }
  stream.SkipExtensionBlocks();
}

CExternalGraphic::CExternalGraphic(VersionCopyTag tag, CExternalGraphic& original)
    : CFrameContent(tag, original),
      fileName_(original.fileName_),
      dataKind_(original.dataKind_),
      blocks_(original.blocks_),
      flags_(original.flags_),
      description_(original.description_),
      storedValue_(original.storedValue_),
      hasSecondBlock_(original.hasSecondBlock_),
      secondBlockName_(original.secondBlockName_),
      storedValues_(original.storedValues_) {}

CPersistentObject* CExternalGraphic::Read(CReadContext& context) {
  // From the platform heap, as new graphics are: null when it runs out.
  auto* graphic = new CExternalGraphic(context.stream, context.handle);
  if (graphic) GiveBackConstructionCount(context.handle);
  return graphic;
}

int CExternalGraphic::SaveVersionCopy() {
  new CExternalGraphic(VersionCopyTag{}, *this);
  return 1;
}

uint16_t CExternalGraphic::Write(CObjectStream& stream, WriteForm form) {
  const uint16_t format = stream.FormatVersion();
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteSection(stream);
    stream.WriteString(GetFileName().c_str());
    WriteBlock(stream, blocks_[0]);
    stream.WriteString(GetDataKind().c_str());
    stream.WriteU32(static_cast<uint32_t>(storedValue_));
    stream.WriteU16(hasSecondBlock_ ? 1 : 0);
    if (hasSecondBlock_) {
      stream.WriteString(secondBlockName_.c_str());
      WriteBlock(stream, blocks_[1]);
      if (format >= kFirstFormatWithValues) stream.WriteU16(kPlainMarker);
    }
    if (format >= kFirstFormatWithValues) {
      stream.WriteU16(0);
      for (int32_t value : storedValues_) stream.WriteU32(static_cast<uint32_t>(value));
    }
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

void CExternalGraphic::SetFirstBlock(std::vector<uint8_t> bytes) {
  BeforeModify();
  blocks_[0] = std::move(bytes);
}

void CExternalGraphic::SetSecondBlock(const char* name, std::vector<uint8_t> bytes) {
  BeforeModify();
  hasSecondBlock_ = 1;
  secondBlockName_ = name ? name : "";
  blocks_[1] = std::move(bytes);
}

void CExternalGraphic::SetDescription(const char* text) {
  BeforeModify();
  description_ = text ? text : "";
}

}  // namespace scx
