/*
 * Stores, reads and copies a document's settings. The stream holds the device block behind its
 * kind and size, then six values, the flags, the seventh value, four texts, the range text and the
 * named entries; Write and Read must keep that order. The spare text and the owner's handle are
 * not stored, so a read leaves both as they were.
 */
#include "document/info/DocumentSettings.h"

#include <memory>

#include "core/object/ObjectStream.h"
#include "document/foundry/NameList.h"
#include "document/info/Editor.h"

namespace scx {
namespace {

constexpr uint32_t kRangeText = 10188;

// An empty block copies as an empty block.
bool AssignBlock(CBlob& to, const CBlob& from) {
  if (from.GetSize() == 0) {
    to.Free();
    return true;
  }
  return to.Assign(from);
}

}  // namespace

CDocumentSettings::CDocumentSettings() { range_.SetText(CEditor::ResourceText(kRangeText)); }

bool CDocumentSettings::CopyFrom(const CDocumentSettings& other) {
  // The one step that reports failure comes first, before another field has changed. ownerHandle
  // is not copied.
  if (!AssignBlock(device_, other.device_)) return false;
  values_ = other.values_;
  seventhValue = other.seventhValue;
  flags = other.flags;
  range_ = other.range_;
  spare_ = other.spare_;
  texts_ = other.texts_;
  CopyNamedEntries(other.names_, names_);
  return true;
}

void CDocumentSettings::Write(CObjectStream& stream) const {
  stream.WriteU16(kStoredKind);
  stream.WriteU32(device_.GetSize());
  if (device_.GetSize()) stream.WriteBytes(device_.GetData(), device_.GetSize());
  // Only the low 16 bits are stored: 70000 comes back as 4464.
  for (uint32_t value : values_) stream.WriteU16(static_cast<uint16_t>(value));
  stream.WriteU32(flags & kStoredFlags);
  stream.WriteU16(seventhValue);
  for (const CAtomString& text : texts_) text.Write(stream);
  range_.Write(stream);
  WriteNamedEntries(stream, names_);
  stream.WriteEndOfBlocks();
}

bool CDocumentSettings::Read(CObjectStream& stream) {
  uint16_t kind = 0;
  uint32_t size = 0;
  // The size is checked against the bytes left before memory is asked for, so a damaged size
  // cannot cause a huge allocation.
  if (!stream.ReadU16(kind) || !stream.ReadU32(size) || size > stream.ReadBody().Remaining()) return false;
  CBlob device;
  // A block of another kind is stepped over and device stays empty; the fields after it are still
  // read.
  if (CBlob::AcceptsKind(kind)) {
    if (!device.Resize(size) || (size && !stream.ReadBytes(device.GetData(), size))) return false;
  } else if (!stream.ReadBody().Skip(size)) {
    return false;
  }
  std::array<uint32_t, 6> values{};
  for (uint32_t& value : values) {
    uint16_t stored = 0;
    if (!stream.ReadU16(stored)) return false;
    value = stored;
  }
  uint32_t readFlags = 0;
  uint16_t seventh = 0;
  std::array<CAtomString, 4> texts;
  CAtomString range;
  if (!stream.ReadU32(readFlags) || !stream.ReadU16(seventh)) return false;
  for (CAtomString& text : texts)
    if (!text.Read(stream)) return false;
  uint16_t count = 0;
  CIntrusiveList names;
  if (!range.Read(stream) || !stream.ReadU16(count) || !ReadNamedEntries(stream, count, names) ||
      !stream.SkipExtensionBlocks())
    return false;
  // The members change only from here on, once the whole section has been read into locals.
  if (!AssignBlock(device_, device)) return false;
  values_ = values;
  flags = readFlags;
  seventhValue = seventh;
  texts_ = texts;
  range_ = range;
  MoveAllNodes(names, names_);
  return true;
}

CNamedListNode* CDocumentSettings::AddName(const char* text) {
  auto node = std::make_unique<CNamedListNode>();
  node->InitWithText(text);
  return static_cast<CNamedListNode*>(names_.Append(node.release()));
}

}  // namespace scx
