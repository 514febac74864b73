#include "text/TextPosition.h"

namespace scx {

CTextPosition::CTextPosition(const CTextPosition& other)
    : paragraph(other.paragraph), recordOffset(other.recordOffset), byteOffset(other.byteOffset), flags(other.flags) {}

CTextPosition& CTextPosition::operator=(const CTextPosition& other) {
  paragraph = other.paragraph;
  recordOffset = other.recordOffset;
  byteOffset = other.byteOffset;
  flags = other.flags;
  return *this;
}

CTextPosition::~CTextPosition() = default;

void CTextPosition::Clear() {
  user_ = nullptr;
  callback_ = nullptr;
  paragraph.Release();
  recordOffset = byteOffset = 0;
}

std::unique_ptr<CAnchorPosition> CTextPosition::InitCopy() const { return std::make_unique<CTextPosition>(*this); }

const CObjRef& CTextPosition::GetStory() const { return NullObjRef(); }

void CTextPosition::TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t trackFlags) {
  user_ = user.Get();
  callback_ = callback;
  flags = static_cast<uint16_t>((flags & ~kSticky) | (trackFlags & kSticky));
}

int CTextPosition::UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) {
  if (!callback_ || user_ != user.Get() || callback_ != callback) return 0;
  user_ = nullptr;
  callback_ = nullptr;
  return 1;
}

int CTextPosition::ForwardChange(const CTextChange&, const CObjRef&, AnchorChangeCallback) { return 0; }

int CTextPosition::DeleteElementAt(const CObjRef&, uint16_t) { return 0; }

void CTextPosition::ToFirstRecord() { recordOffset = byteOffset = 0; }

int CTextPosition::NextRecordInParagraph() { return 0; }

const CObjRef& CTextPosition::ObjectRef() const { return NullObjRef(); }

}  // namespace scx
