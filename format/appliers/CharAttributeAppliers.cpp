/*
 * Merges a font into a record's own font by way of the font table, or reads the record's font
 * back; without a table, applying changes nothing.
 */
#include "format/appliers/CharAttributeAppliers.h"

#include "format/fonts/FontTable.h"

namespace scx {

void CFontApplier::ApplyAt(CTextPosition& position) {
  CTextPosition::FontHandles handles;
  position.GetFontHandles(handles);
  if (!handles.table) return;
  uint32_t local = 0;
  position.GetFontId(local);
  CFontOverride font;
  handles.table->GetFont(local, font);
  working_.MergeIntoUnmarked(font);
  position.SetFontId(handles.table->AddFont(font));
}

void CFontApplier::ApplyChangesAt(CTextPosition& position) {
  ReadAt(position);
  working_.DropEqual(value_);
  ApplyAt(position);
}

void CFontApplier::ReadAt(const CTextPosition& position) {
  CTextPosition::FontHandles handles;
  position.GetFontHandles(handles);
  // Both results are reset first, so that without a table nothing of an earlier read stays behind.
  working_.Init();
  resolved_ = CFontInfo();
  if (!handles.table) return;
  uint32_t local = 0;
  position.GetFontId(local);
  handles.table->GetFont(local, working_);
  handles.table->ResolveFontInfo(handles.ids, resolved_);
}

}  // namespace scx
