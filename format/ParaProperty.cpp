/*
 * Frees, writes and skips a paragraph's tagged property entries, each stored with its length so
 * that the reader can pass over it.
 */
#include "format/ParaProperty.h"

#include "core/object/ObjectStream.h"

namespace scx {

namespace {

constexpr uint32_t kListEnd = RecordTag("SEnd");

}  // namespace

// Each step detaches the tail before its node is freed, so the nested destructor finds no next
// entry.
CParaProperty::~CParaProperty() {
  // A long list goes entry by entry, not by recursion.
  std::unique_ptr<CParaProperty> next = std::move(next_);
  while (next) next = std::move(next->next_);
}

void CParaProperty::Write(CObjectStream& stream) const {
  uint32_t tag = FileTag();
  if (!tag) return;
  stream.WriteU32(tag);
  stream.WriteU16(StoredSize(stream));
  WriteValue(stream);
}

uint32_t CParaViewProperty::FileTag() const { return kind_ == kShown ? RecordTag("PHde") : RecordTag("PShw"); }

bool ReadParaPropertyList(CObjectStream& stream, std::unique_ptr<CParaProperty>&) {
  for (;;) {
    uint32_t tag = 0;
    uint16_t length = 0;
    if (!stream.ReadU32(tag)) return false;
    // The end tag has no length behind it, so it is tested first.
    if (tag == kListEnd) return true;
    if (!stream.ReadU16(length)) return false;
    if (!stream.ReadBody().Skip(length)) return false;
  }
}

}  // namespace scx
