/*
 * Reads and writes a document's sort options through property requests and makes the objects for
 * its three sort keys. Handle first resolves the property to a flag bit, to a character or, with
 * neither, to the option value; the get and set parts then both work from that result. The record
 * is looked up through the document for each request and changed in place. The key objects receive
 * only the document reference and find their key themselves.
 */
#include "apiobjects/document/info/SortOptionsContext.h"

#include <new>

#include "apiobjects/document/info/SortKeyContext.h"
#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/info/SortOptions.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropSecondSwitch = 115;
constexpr uint16_t kPropOptionValue = 35;
constexpr uint16_t kPropFirstSwitch = 93;
constexpr uint16_t kPropFirstCharacter = 18;
constexpr uint16_t kPropSecondCharacter = 223;

constexpr uint16_t kFirstSwitch = 0x1;
constexpr uint16_t kSecondSwitch = 0x2;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CSortOptionsContext::kApiType,
    CSortOptionsContext::kApiType, 0, 21373,
    CSortKey1Context::kChildApiType, 0, 22025,
    CSortKey2Context::kChildApiType, 0, 22026,
    CSortKey3Context::kChildApiType, 0, 22027,
    0};

constexpr uint16_t kPropertyTable[] = {
    CSortOptionsContext::kApiType,
    kPropSecondSwitch, 0x8bc1, kAccessReadWrite, kLocked, 22028,
    kPropOptionValue, kValueShort, kAccessReadWrite, kLocked, 22029,
    kPropFirstSwitch, 0x8281, kAccessReadWrite, kLocked, 22030,
    kPropFirstCharacter, kValueText, kAccessReadWrite, kLocked, 22031,
    kPropSecondCharacter, kValueText, kAccessReadWrite, kLocked, 22710,
    0};
// clang-format on

RequestStatus AnswerCharacter(CRequest& request, uint8_t character) {
  // Makes a terminated text out of a single byte; a stored 0 therefore becomes an empty text.
  const char text[2] = {static_cast<char>(character), 0};
  return AnswerText(request, text);
}

}  // namespace

SortOptions* CSortOptionsContext::Options() const {
  CDocument* document = CDocument::FromRef(document_);
  return document ? document->GetSortOptions() : nullptr;
}

void CSortOptionsContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CSortOptionsContext", buffer, size);
}

const uint16_t* CSortOptionsContext::ClassTable() { return kClassTable; }
const uint16_t* CSortOptionsContext::PropertyTable() { return kPropertyTable; }

// Key objects are made without testing that the document or its sort options exist; they find that
// out when a property request reaches them.
CContext* CSortOptionsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  switch (childType) {
    case kApiType:
      return this;
    case CSortKey1Context::kChildApiType:
      return new (std::nothrow) CSortKey1Context(document_);
    case CSortKey2Context::kChildApiType:
      return new (std::nothrow) CSortKey2Context(document_);
    case CSortKey3Context::kChildApiType:
      return new (std::nothrow) CSortKey3Context(document_);
    default:
      return nullptr;
  }
}

RequestStatus CSortOptionsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  SortOptions* options = Options();
  if (!options) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // Both stay unset for kPropOptionValue, and that is how the code below recognises it. A new
  // property that sets neither would be taken for the option value.
  uint16_t switchBit = 0;
  uint8_t* character = nullptr;
  switch (property) {
    case kPropFirstSwitch:
      switchBit = kFirstSwitch;
      break;
    case kPropSecondSwitch:
      switchBit = kSecondSwitch;
      break;
    case kPropFirstCharacter:
      character = &options->firstCharacter;
      break;
    case kPropSecondCharacter:
      character = &options->secondCharacter;
      break;
    case kPropOptionValue:
      break;
    default:
      return RequestStatus::kNotMine;
  }
  if (operation == kOpGetProperty) {
    if (character) return AnswerCharacter(request, *character);
    // These bits are shown as stored, unlike the first two switches of a sort key: with option
    // flags 0x2 the second switch answers 1 and the first 0.
    if (switchBit) return AnswerShort(request, (options->optionFlags & switchBit) ? 1 : 0);
    return AnswerShort(request, static_cast<int16_t>(options->optionValue));
  }
  if (character) {
    const char* text = nullptr;
    // Only the first byte of the text is stored. An empty text stores its terminator, 0, which
    // reads back as an empty text.
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    *character = static_cast<uint8_t>(text[0]);
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (switchBit) {
    // Any non-zero value counts as on, and the other bits are kept: turning the first switch off
    // in flags 0x3 leaves 0x2.
    options->optionFlags = value ? static_cast<uint16_t>(options->optionFlags | switchBit)
                                 : static_cast<uint16_t>(options->optionFlags & ~switchBit);
  } else {
    options->optionValue = static_cast<uint16_t>(value);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
