/*
 * Reads, writes and copies the record that headers and footers share. The reading constructor and
 * WriteBand must keep the same field order and the same format test, or later fields are read out
 * of place.
 */
#include "layout/frames/FrameLayout.h"

#include "core/object/ClassRegistry.h"

namespace scx {

CPageBandLayout::CPageBandLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  ReadPlaceableSection(stream);
  // A stream older than format 14 holds no gap, so the field keeps its initial 0.
  if (stream.FormatVersion() >= kFirstFormatWithGap) stream.ReadI32(gap_);
  stream.SkipExtensionBlocks();
}

uint16_t CPageBandLayout::WriteBand(CObjectStream& stream, WriteForm form, uint32_t tag) {
  return WriteRecordPart(stream, form, tag, *this, [&] {
    WritePlaceableSection(stream);
    if (stream.FormatVersion() >= kFirstFormatWithGap) stream.WriteU32(static_cast<uint32_t>(gap_));
    stream.WriteEndOfBlocks();
  });
}

void CPageBandLayout::CopyKindFieldsTo(CBaseLayout& copy) const {
  if (auto* band = dynamic_cast<CPageBandLayout*>(&copy)) {
    band->UseWhenField() = GetUseWhenCondition();
    band->gap_ = gap_;
  }
}

CPersistentObject* CHeaderLayout::Read(CReadContext& context) { return CreateFromStreamOf<CHeaderLayout>(context); }

CPersistentObject* CFooterLayout::Read(CReadContext& context) { return CreateFromStreamOf<CFooterLayout>(context); }

}  // namespace scx
