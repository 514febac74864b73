#include "core/object/ObjectStream.h"

#include <algorithm>

namespace scx {

CObjectStream::~CObjectStream() = default;

uint8_t CStampTable::Find(uint32_t low) const {
  auto it = std::find(stamps_.begin(), stamps_.end(), low);
  return it == stamps_.end() ? 0 : static_cast<uint8_t>(it - stamps_.begin() + 1);
}

uint8_t CStampTable::FindOrAdd(uint32_t low) {
  if (uint8_t k = Find(low)) return k;
  if (stamps_.size() >= kMaxEntries) return 0;
  stamps_.push_back(low);
  return static_cast<uint8_t>(stamps_.size());
}

bool CStampTable::Get(uint8_t k, uint32_t& low) const {
  if (k == 0 || k > stamps_.size()) return false;
  low = stamps_[k - 1];
  return true;
}

void WriteCompactObjectId(CRefSink& sink, const CObjectId& id) {
  uint8_t k = id.IsNull() || !sink.stamps ? 0 : sink.stamps->FindOrAdd(id.low);
  PutU8(sink.bytes, k);
  if (k == 0) PutU32(sink.bytes, id.low);
  PutU16(sink.bytes, id.high);
}

bool ReadCompactObjectId(CRefSource& source, CObjectId& id) {
  uint8_t k = 0;
  if (!source.reader.ReadU8(k)) return false;
  CObjectId read;
  if (k == 0) {
    if (!source.reader.ReadU32(read.low)) return false;
  } else if (!source.stamps || !source.stamps->Get(k, read.low)) {
    // A table entry that the stream never defined.
    return false;
  }
  if (!source.reader.ReadU16(read.high)) return false;
  id = read;
  return true;
}

size_t CompactObjectIdSize(const CObjectId& id, const CStampTable* stamps) {
  bool inTable = !id.IsNull() && stamps && (stamps->Find(id.low) || stamps->Size() < CStampTable::kMaxEntries);
  return inTable ? 3 : 7;
}

uint16_t OldReferenceClassCode(uint16_t classId) {
  switch (classId) {
    case 40:
    case 205:
      return 170;
    case 206:
      return 31;
    case 207:
      return 18;
    case 208:
      return 28;
    case 209:
      return 17;
    case 217:
      return 141;
    default:
      break;
  }
  if (classId >= 210 && classId <= 214) return 144;
  if (classId <= 204) return classId;
  return 185;  // 215, 216 and everything above 217
}

}  // namespace scx
