/*
 * Reads and writes two flag bits of a division's options record and lends out the record's
 * language as a child object. The constructor takes the options' reference from the division, and
 * Options() resolves it again on each use, so a division without options fails its requests. The
 * language makes a round trip: CreateChild builds the child from the present language and
 * AbsorbChild writes the edited one back.
 */
#include "apiobjects/document/divisions/DivOptsContext.h"

#include <new>

#include "apiobjects/format/TextLanguageContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

// Text under hidden or deleted marks is kept from editing.
constexpr uint16_t kPropKeepMarkedText = 372;
// Hidden text is shown: the option flag 0x1 is clear.
constexpr uint16_t kPropShowHidden = 444;
constexpr uint16_t kPropListed529 = 529;

constexpr uint16_t kFlagHideHidden = 0x1;
constexpr uint16_t kFlagKeepMarkedText = 0x2;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDivOptsContext::kApiType,
    CDivOptsContext::kApiType, 0, 0,
    CDivOptsContext::kLanguageChild, 0, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CDivOptsContext::kApiType,
    kPropKeepMarkedText, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropShowHidden, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropListed529, kValueShort, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

}  // namespace

CDivOptsContext::CDivOptsContext(const CObjRef& division) : division_(division) {
  if (CDocument* document = CDocument::FromRef(division)) options_ = document->DivOptsRef();
}

// Null when there is no handle or the object is not a CDivOpts; callers check before use.
CDivOpts* CDivOptsContext::Options() const {
  return options_.Handle() ? dynamic_cast<CDivOpts*>(options_.Handle()->GetObject()) : nullptr;
}

void CDivOptsContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDivOptsContext", buffer, size); }

const uint16_t* CDivOptsContext::ClassTable() { return kClassTable; }
const uint16_t* CDivOptsContext::PropertyTable() { return kPropertyTable; }

CContext* CDivOptsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CDivOpts* options = Options();
  if (childType != kLanguageChild || !options) return nullptr;
  return new (std::nothrow) CTextLanguageContext(options->GetLanguage());
}

bool CDivOptsContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The object itself can come back as child, since CreateChild returns it for its own type. True
  // leaves the child undeleted.
  if (childType != kLanguageChild || child == this) return true;
  auto* language = dynamic_cast<CTextLanguageBaseContext*>(child);
  CDivOpts* options = Options();
  if (language && options) {
    // Starts from the present language, so a value that GetValue leaves untouched is written back
    // unchanged.
    uint16_t value = options->GetLanguage().language;
    language->GetEditedValue()->GetValue(value);
    options->SetLanguage(value);
  }
  return true;
}

RequestStatus CDivOptsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDivOpts* options = Options();
  if (!options) return RequestStatus::kFailed;
  uint16_t flag = 0;
  bool inverted = false;
  switch (static_cast<uint16_t>(id)) {
    case kPropKeepMarkedText:
      flag = kFlagKeepMarkedText;
      break;
    case kPropShowHidden:
      flag = kFlagHideHidden;
      inverted = true;
      break;
    default:
      return RequestStatus::kNotMine;
  }
  const bool set = (options->GetValue() & flag) != 0;
  // An inverted property reads as the opposite of its bit: with flags 0x3, property 372 answers 1
  // and 444 answers 0.
  if (operation == kOpGetProperty) return AnswerShort(request, set != inverted ? 1 : 0);
  // A user-interface record marked read-only keeps the options as they are.
  CDocument* division = CDocument::FromRef(division_);
  if (CUIDocData* record = division ? division->GetUIDocData() : nullptr;
      record && record->HasFlag(CUIDocData::kFlagFrozen)) {
    // Reported as done before the value argument is read; gets were answered above and are not
    // held back.
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // The same inversion on the way in: setting 444 to 1 with flags 0x3 gives on = false, which
  // clears 0x1 and leaves 0x2.
  bool on = (value != 0) != inverted;
  uint16_t flags = options->GetValue();
  options->SetValue(on ? static_cast<uint16_t>(flags | flag) : static_cast<uint16_t>(flags & ~flag));
  return RequestStatus::kDone;
}

}  // namespace scx
