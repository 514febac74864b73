// A document's table of interned font settings. Until fonts are kept, the
// table holds only the write-order marks of its three pools, which a save
// resets before the first record is written.
#ifndef SCX_FORMAT_FONTTABLE_H
#define SCX_FORMAT_FONTTABLE_H

#include <array>
#include <cstdint>

#include "core/object/ObjectOwner.h"

namespace scx {

class CObjectStream;

class CFontTable : public CFontTableMarks {
 public:
  static constexpr int kPoolCount = 3;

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

 private:
  std::array<uint32_t, kPoolCount> writeMarks_{};
};

}  // namespace scx

#endif
