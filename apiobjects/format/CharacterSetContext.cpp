/*
 * Answers requests about a code page: its number, which a host can read and set, and five
 * characters that can be read. The page pointer and the number are kept side by side and change
 * together, so the characters answered belong to the number answered. A request gives the property
 * id as argument 1 and, for a set, the new number as argument 2.
 */
#include "apiobjects/format/CharacterSetContext.h"

#include "application/PropertyAnswer.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kTypeCodePage = 0x8181;

constexpr uint16_t kPropCodePage = 232;
constexpr uint16_t kPropPilcrow = 35;
constexpr uint16_t kPropRightGuillemet = 93;
constexpr uint16_t kPropMinus = 288;
constexpr uint16_t kPropDecimalPoint = 289;
constexpr uint16_t kPropUnderscore = 290;

// clang-format off
constexpr uint16_t kClassTable[] = {CCharacterSetContext::kApiType, CCharacterSetContext::kApiType, 0, 0, 0};
constexpr uint16_t kPrimitiveTable[] = {CCharacterSetContext::kApiType, 0};
// After the leading API type, each row holds id, value type, access, lock flag and a closing 0; a
// last 0 ends the table.
constexpr uint16_t kPropertyTable[] = {
    CCharacterSetContext::kApiType,
    kPropCodePage, kTypeCodePage, kAccessReadWrite, kLocked, 0,
    kPropPilcrow, kValueShort, kAccessRead, kLocked, 0,
    kPropRightGuillemet, kValueShort, kAccessRead, kLocked, 0,
    kPropMinus, kValueShort, kAccessRead, kLocked, 0,
    kPropDecimalPoint, kValueShort, kAccessRead, kLocked, 0,
    kPropUnderscore, kValueShort, kAccessRead, kLocked, 0,
    0};
// clang-format on

}  // namespace

// A null page is allowed and gives number 0: the number can still be read, while the characters
// cannot.
CCharacterSetContext::CCharacterSetContext(const CCodePage* codePage)
    : codePage_(codePage), number_(codePage ? codePage->GetCodePage() : 0) {}

void CCharacterSetContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CCharacterSetContext", buffer, size);
}

const uint16_t* CCharacterSetContext::ClassTable() { return kClassTable; }
const uint16_t* CCharacterSetContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CCharacterSetContext::PropertyTable() { return kPropertyTable; }

CContext* CCharacterSetContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CCharacterSetContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (operation == kOpSetProperty) {
    // A set of one of the five characters ends here as kNotMine, before its value is read.
    if (property != kPropCodePage) return RequestStatus::kNotMine;
    int32_t value = 0;
    if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
    // An unknown code page leaves the old one in place.
    const CCodePage* page = value > 0 && value <= 0xFFFF ? GetCodePageObject(static_cast<uint16_t>(value), 0) : nullptr;
    // Both fields are assigned after this test, so a number of 0, a negative one, one above 65535
    // or an unknown one changes nothing.
    if (!page) return RequestStatus::kFailed;
    codePage_ = page;
    number_ = static_cast<uint16_t>(value);
    return RequestStatus::kDone;
  }
  // The number is answered as a signed short, so 65001 reaches the host as -535. This comes before
  // the null test because it needs no page.
  if (property == kPropCodePage) return AnswerShort(request, static_cast<int16_t>(number_));
  // Without a page even an unknown property id gives kFailed, since the switch that would answer
  // kNotMine is not reached.
  if (!codePage_) return RequestStatus::kFailed;
  switch (property) {
    case kPropPilcrow:
      return AnswerShort(request, static_cast<int16_t>(codePage_->GetPilcrowChar()));
    case kPropRightGuillemet:
      return AnswerShort(request, static_cast<int16_t>(codePage_->GetRightGuillemetChar()));
    case kPropMinus:
      return AnswerShort(request, static_cast<int16_t>(codePage_->GetMinusChar()));
    case kPropDecimalPoint:
      return AnswerShort(request, static_cast<int16_t>(codePage_->GetDecimalPointChar()));
    case kPropUnderscore:
      return AnswerShort(request, static_cast<int16_t>(codePage_->GetUnderscoreChar()));
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
