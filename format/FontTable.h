// A document's table of interned font settings. Until fonts are kept, the
// table holds only the write-order marks of its three pools, which a save
// resets before the first record is written.
#ifndef SCX_FORMAT_FONTTABLE_H
#define SCX_FORMAT_FONTTABLE_H

#include <array>
#include <cstdint>
#include <vector>

#include "core/object/ObjectOwner.h"
#include "format/FontOverride.h"

namespace scx {

class CObjectStream;

class CFontTable : public CFontTableMarks {
 public:
  static constexpr int kPoolCount = 3;

  // Interns a font value: equal values share one id; 0 for a value that
  // sets nothing. Until the table keeps its three record pools, each
  // distinct value is one entry and its id the entry's number in the high
  // half.
  uint32_t AddFont(const CFontOverride& value);
  // The value of an id; a cleared value for 0 or an id the table never gave.
  void GetFont(uint32_t id, CFontOverride& out) const;
  // The id of the same value in another table.
  static uint32_t CopyFontId(uint32_t id, const CFontTable& source, CFontTable& target);

  // The stored table at the end of a foundry's part: the font, face and
  // attribute records that ids written before it refer to. The table keeps
  // no records yet, so it writes the empty form and reads past the
  // records; false when the table runs past the record.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  void ResetWriteMarks() override;
  // Frees the table's pools before the foundry frees the table.
  void Destroy();

  // The next write-order mark of a pool: how many of its entries the
  // current save has written.
  uint32_t WriteMark(int pool) const { return writeMarks_[pool]; }
  void SetWriteMark(int pool, uint32_t mark) { writeMarks_[pool] = mark; }

  // A font id in a record as the file stores it. Until the table keeps
  // font records, ids are stored and read as they stand.
  void WriteFontId(uint32_t id, CObjectStream& stream);
  static bool ReadFontId(CObjectStream& stream, uint32_t& id);
  // The raw-text marker of a font record (index = id >> 16); no record
  // carries one.
  uint16_t RawTextMarker(uint16_t recordIndex) const;

 private:
  std::array<uint32_t, kPoolCount> writeMarks_{};
  std::vector<CFontOverride> fonts_;
};

}  // namespace scx

#endif
