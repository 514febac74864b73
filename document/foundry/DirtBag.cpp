#include "document/foundry/DirtBag.h"

#include <cstdint>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "storage/ObjectFile.h"

namespace scx {

namespace {

// The u16 0 that closes the record after the bytes.
constexpr uint32_t kEndOfBlocksBytes = 2;

}  // namespace

CDirtBag::CDirtBag() = default;

CDirtBag::CDirtBag(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  uint32_t count = 0;
  // A large record's bytes are partly still on the stream.
  auto* file = dynamic_cast<CObjectFile*>(&stream);
  readOk_ =
      stream.ReadU32(count) && count <= (file ? file->RecordBytesLeft() : uint64_t{stream.ReadBody().Remaining()});
  if (readOk_ && count) {
    readOk_ = bytes_.Reserve(count);
    if (readOk_) {
      readOk_ = file ? file->ReadBytesDirect(bytes_.GetData(), count) : stream.ReadBytes(bytes_.GetData(), count);
    }
    readOk_ = readOk_ && bytes_.Extend(count);
  }
  readOk_ = readOk_ && stream.SkipExtensionBlocks();
  if (!readOk_) bytes_.SetCapacity(0);
}

CDirtBag::CDirtBag(VersionCopyTag tag, CDirtBag& original)
    : CNamedTreeObject(tag, original), readPosition_(original.readPosition_) {
  bytes_.Assign(original.bytes_);
}

CObjRef CDirtBag::Create() {
  CObjRef made;
  made.AttachPointer((new CDirtBag)->Handle());
  return made;
}

CPersistentObject* CDirtBag::Read(CReadContext& context) { return CreateFromStreamOf<CDirtBag>(context); }

uint16_t CDirtBag::Write(CObjectStream& stream, WriteForm form) {
  if (form == WriteForm::kRecord) {
    uint32_t hint = static_cast<uint32_t>(NameStoredSize(stream)) + GetSize() + 6;
    if (uint16_t status = stream.BeginRecord(kTag, *this, hint)) return status;
  }
  CNamedTreeObject::Write(stream, WriteForm::kFields);
  stream.WriteU32(GetSize());
  if (GetSize()) {
    auto* file = dynamic_cast<CObjectFile*>(&stream);
    // The hint counts only the name of the tree section; the body so far
    // holds the whole section, so the record's size is exact from here.
    const uint64_t exact = uint64_t{stream.WriteBody().size()} + GetSize() + kEndOfBlocksBytes;
    if (file && form == WriteForm::kRecord && exact <= UINT32_MAX)
      file->AnnounceRecordSize(static_cast<uint32_t>(exact));
    if (file)
      file->WriteBytesDirect(bytes_.GetData(), GetSize());
    else
      stream.WriteBytes(bytes_.GetData(), GetSize());
  }
  stream.WriteEndOfBlocks();
  // The bytes may have gone straight to the stream: the body is not packed.
  return form == WriteForm::kRecord ? stream.EndRecord(false) : kStreamOk;
}

int CDirtBag::SaveVersionCopy() {
  new CDirtBag(VersionCopyTag{}, *this);
  return 1;
}

CObjRef CDirtBag::Copy() {
  CObjRef made = Create();
  CopyInto(*static_cast<CDirtBag*>(made.Handle()->GetObject()));
  return made;
}

CObjRef CDirtBag::CopyTo(CFoundry& target) {
  CObjRef made = target.NewDirtBag();
  if (auto* copy = made.IsEmpty() ? nullptr : dynamic_cast<CDirtBag*>(made.Handle()->GetObject())) CopyInto(*copy);
  return made;
}

void CDirtBag::CopyInto(CDirtBag& copy) const {
  copy.bytes_.Assign(bytes_);
  // A name of the id's text form is not the bag's own.
  if (HasName()) {
    std::string name = GetName();
    if (!name.empty() && name[0] != 1) copy.SetName(name.c_str(), Register::kYes);
  }
}

bool CDirtBag::Append(const void* bytes, uint32_t count) {
  BeforeModify();
  // Hosts append in many small pieces: the buffer grows by what it holds, so
  // that filling it costs the same per byte at any size. When that much
  // cannot be had, the buffer grows only by what is asked.
  const uint32_t used = bytes_.GetUsed();
  if (count > bytes_.GetCapacity() - used && used > count) bytes_.Reserve(used);
  return bytes_.Append(bytes, count);
}

void CDirtBag::Clear() {
  BeforeModify();
  bytes_.SetCapacity(0);
  readPosition_ = 0;
}

void CDirtBag::Advance(uint32_t n) {
  uint32_t left = GetSize() - readPosition_;
  readPosition_ += n < left ? n : left;
}

}  // namespace scx
