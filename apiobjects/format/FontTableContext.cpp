/*
 * Lets a host count the faces in a font table, add one and list them. Handle is the entry point:
 * it fails the request when there is no table, then answers the count itself or passes the request
 * to AddFace or ListFaces. These work straight on the table the object points to, and no other
 * state is kept between requests.
 */
#include "apiobjects/format/FontTableContext.h"

#include <vector>

#include "application/PropertyAnswer.h"
#include "format/fonts/FontTable.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kTypeListKind = 0x8431;

constexpr uint16_t kPropFaceCount = 30;
constexpr uint16_t kOpAddFace = 21;
constexpr uint16_t kOpListFaces = 32;
// The only kind of list: fonts.
constexpr uint16_t kListFonts = 28;

// A stored name is listed with at most this many bytes.
constexpr size_t kListedNameBytes = 128;

// clang-format off
constexpr uint16_t kClassTable[] = {CFontTableContext::kApiType, CFontTableContext::kApiType, 0, 0, 0};
constexpr uint16_t kPrimitiveTable[] = {
    CFontTableContext::kApiType,
    kOpAddFace, 2, kValueText, kValueText, kLocked, 0,
    kOpListFaces, 1, kTypeListKind, 0, 0,
    0};
constexpr uint16_t kPropertyTable[] = {
    CFontTableContext::kApiType,
    kPropFaceCount, kValueShort, kAccessRead, kLocked, 0,
    0};
// clang-format on

}  // namespace

void CFontTableContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontTableContext", buffer, size); }

const uint16_t* CFontTableContext::ClassTable() { return kClassTable; }
const uint16_t* CFontTableContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFontTableContext::PropertyTable() { return kPropertyTable; }

CContext* CFontTableContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CFontTableContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!table_) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (id != kPropFaceCount) return RequestStatus::kNotMine;
      return AnswerShort(request, static_cast<int16_t>(table_->CountRecords(CFontTable::kFacePool)));
    }
    case kOpAddFace:
      return AddFace(request);
    case kOpListFaces:
      return ListFaces(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFontTableContext::AddFace(CRequest& request) {
  const char* face = nullptr;
  const char* inUse = nullptr;
  // An empty face name is refused, while an empty second name passes.
  if (!request.GetArgString(1, &face) || !request.GetArgString(2, &inUse) || !face || !inUse || !*face)
    return RequestStatus::kFailed;
  // If either name is already known, nothing is added and the request still counts as done.
  if (table_->FindFaceNameAny(face) || table_->FindFaceNameAny(inUse)) return RequestStatus::kDone;
  // A new face is classified as it comes in.
  const uint16_t index = table_->AddFaceName(face, inUse, nullptr);
  if (!index) return RequestStatus::kFailed;
  table_->GetFacePanose(index);
  return RequestStatus::kDone;
}

RequestStatus CFontTableContext::ListFaces(CRequest& request) {
  int16_t kind = kListFonts;
  // Argument 1 is there only when the count is above 1; without it the kind stays at fonts.
  if (request.GetArgCount() > 1 && !request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  if (kind != kListFonts) return RequestStatus::kNotMine;
  // Records are numbered as they are added: newest first is the highest
  // number first.
  std::vector<uint16_t> used;
  const uint16_t count = table_->CountRecords(CFontTable::kFacePool);
  char name[kListedNameBytes + 1] = {};
  // Numbers may have gaps, so each is tried from 1 until as many names are found as there are
  // records. With records 1, 2 and 5 the scan stops after 5 and the listing runs 5, 2, 1. The
  // index is 32 bits wide because a 16-bit one would wrap to 0 and never pass 0xFFFF.
  for (uint32_t index = 1; index <= 0xFFFF && used.size() < count; ++index) {
    if (table_->GetFaceNameText(static_cast<uint16_t>(index), name, sizeof name))
      used.push_back(static_cast<uint16_t>(index));
  }
  for (auto at = used.rbegin(); at != used.rend(); ++at) {
    char inUse[CFontInfo::kFaceNameSize] = {};
    if (table_->GetFaceInUseText(*at, inUse)) {
      request.AddResultString(inUse);
    } else {
      // The buffer still holds the last name the scan read, so it is filled again for this record.
      table_->GetFaceNameText(*at, name, sizeof name);
      request.AddResultString(name);
    }
    const CPanose panose = table_->GetFacePanose(*at);
    // These are raw bytes, so their length is passed along instead of relying on a closing zero.
    request.AddResultString(reinterpret_cast<const char*>(panose.data()), panose.size());
  }
  return RequestStatus::kDone;
}

}  // namespace scx
