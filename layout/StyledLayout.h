// A layout with settings of its own that can show a content (a story, a
// table, a super table): it holds the content and is listed in the
// content's set of layouts while it shows it. It also holds the stored
// sections its kinds build their records from: the styled part, the part
// of the layouts used on pages (use-when condition) and of the placeable
// ones, in the current form and in the old form of format 10 and earlier.
#ifndef SCX_LAYOUT_STYLEDLAYOUT_H
#define SCX_LAYOUT_STYLEDLAYOUT_H

#include <cstdint>
#include <memory>

#include "core/strings/AtomString.h"
#include "layout/BaseLayout.h"
#include "layout/UseWhen.h"

namespace scx {

class CStyledLayout : public CLayoutRecordBase {
 public:
  static constexpr int32_t kDefaultRecordValue = 0x20000;
  static constexpr int32_t kDefaultRecordDistance = 0x240000;

  // The paragraph style a layout gives its story, with two values.
  struct SettingsRecord {
    int32_t distance = kDefaultRecordDistance;
    uint16_t kind = 0;
    CAtomString text;
  };

  CStyledLayout() = default;
  // The typed base part; from format 11 on, then the styled fields.
  CStyledLayout(CObjectStream& stream, CObjectHandle& handle);
  ~CStyledLayout() override;

  // Leaves the old content's layout set, then holds the new one (none to
  // show nothing) and joins its set.
  void SetContent(CObjectHandle* content, bool flag) override;
  CObjectHandle* GetContent() const override { return content_.Get(); }
  void CountReferences(CRecountWorkList& work) override;

  // The layout's own use-when condition (no kind on a new layout).
  const CUseWhen& GetUseWhenCondition() const { return useWhen_; }
  // The auxiliary record's value (the description is its name).
  int32_t GetRecordValue() const override { return recordValue_; }
  const SettingsRecord* GetSettingsRecord() const { return settings_.get(); }

 protected:
  // What the old form's block carries of a kind's own values: the
  // placeable layouts give theirs, the rest these, and pages their gap as
  // the class value.
  struct OldBlockValues {
    uint8_t anchorMode = 1;
    uint8_t layer = 2;
    int32_t placement = 0;
    int32_t nameAtom = kNoAtom;
    int32_t classValue = 0;
  };

  // The typed base part; format 11 and later: content, style, tab rack,
  // the auxiliary and settings records when present, five piece
  // references, u16 0. Pieces are not kept yet: their references are null.
  void WriteStyledSection(CObjectStream& stream);
  // The section of the layouts used on pages: the styled section; format
  // 11 and later: a default flag, the use-when condition and anchor unless
  // default, four piece references, u16 0.
  void WritePagedSection(CObjectStream& stream);
  void ReadPagedSection(CObjectStream& stream);
  // The placeable section: the paged section; format 11 and later: a
  // default flag, anchor mode, layer, placement and name unless default,
  // the relation piece, u16 0; format 10 and earlier: the old block.
  void WritePlaceableSection(CObjectStream& stream);
  void ReadPlaceableSection(CObjectStream& stream);
  // The old form's block of fixed fields, override entries and 'SEnd'.
  void WriteOldBlock(CObjectStream& stream, const OldBlockValues& values);
  void ReadOldBlock(CObjectStream& stream, OldBlockValues& values);
  CUseWhen& UseWhenField() { return useWhen_; }
  // A kind's own tagged entries of the old form, after the styled ones and
  // before 'SEnd'. The reader answers false for a tag it does not know.
  virtual void WriteOwnOldEntries(CObjectStream&) {}
  virtual bool ReadOwnOldEntry(CObjectStream&, uint32_t) { return false; }

 private:
  void LeaveContent();
  bool IsOldFormatDefault(const OldBlockValues& values) const;
  bool HasAuxiliaryRecord() const;
  void ReadStyledFields(CObjectStream& stream);
  void ReadStyleEntry(CObjectStream& stream);

  CPinnedObjRef content_;
  CUseWhen useWhen_;
  int32_t recordValue_ = kDefaultRecordValue;
  std::unique_ptr<SettingsRecord> settings_;
};

}  // namespace scx

#endif
