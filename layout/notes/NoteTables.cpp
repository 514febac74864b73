/*
 * Keeps the rows of a footnote table in memory, each pairing a story it holds a counted reference
 * to with the note it belongs to. Changes call BeforeModify after their checks, so a refused one
 * announces nothing.
 */
#include "layout/notes/NoteTables.h"

#include "core/object/ChainedObject.h"

namespace scx {

CFootnoteTable::~CFootnoteTable() {
  for (Row& row : rows_) ReleaseOrForget(*this, row.story);
}

void CFootnoteTable::CountReferences(CRecountWorkList& work) {
  CTable::CountReferences(work);
  // Just the stories are counted; the note pointers are bare and serve for comparison.
  for (const Row& row : rows_) CountPinnedReference(row.story, work);
}

void CFootnoteTable::SetStyleName(const char* text) {
  BeforeModify();
  styleName_.SetTextOrNone(text);
}

void CFootnoteTable::SetStyleNameAtom(int32_t atom) {
  BeforeModify();
  styleName_.SetAtom(atom);
}

void CFootnoteTable::InsertFirstColumn() {
  if (columns_) return;
  BeforeModify();
  columns_ = 1;
}

bool CFootnoteTable::InsertRow(uint16_t at) {
  if (rows_.size() >= kMaxRows) return false;
  BeforeModify();
  // An index past the end appends: 9 in a table of 4 rows becomes 4.
  if (at > rows_.size()) at = static_cast<uint16_t>(rows_.size());
  rows_.insert(rows_.begin() + at, Row());
  return true;
}

void CFootnoteTable::DeleteRow(uint16_t at) {
  if (at >= rows_.size()) return;
  BeforeModify();
  rows_[at].story.Release();
  rows_.erase(rows_.begin() + at);
}

CObjectHandle* CFootnoteTable::CellStory(uint16_t row) const {
  return row < rows_.size() ? rows_[row].story.Get() : nullptr;
}

void CFootnoteTable::SetCellStory(uint16_t row, CObjectHandle* story, const CObjectHandle* note) {
  if (row >= rows_.size()) return;
  BeforeModify();
  rows_[row].story.Assign(story);
  rows_[row].note = note;
}

// Null is ruled out first, as a row not yet given a note holds null and would match.
uint16_t CFootnoteTable::RowOf(const CObjectHandle* note) const {
  for (size_t row = 0; row < rows_.size(); ++row)
    if (note && rows_[row].note == note) return static_cast<uint16_t>(row);
  return RowCount();
}

CFootnoteTable* CFootnoteTable::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFootnoteTable*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
