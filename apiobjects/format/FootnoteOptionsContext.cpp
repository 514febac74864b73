/*
 * Gives a host access to a document's footnote options through one parent object and its numbering
 * and separator children. CFootnoteOptionsPart holds the two references they share, and each
 * request resolves them again to reach the live options. The Handle methods follow one pattern:
 * get the record, read the property id, then answer a get, or for a set turn away unknown ids,
 * stop if the document is frozen, read the value and store it. The numbering and separator objects
 * store only real changes and call BeforeModify ahead of their direct writes. A separator's line
 * is edited through a border child, whose result AbsorbChild writes back.
 */
#include "apiobjects/format/FootnoteOptionsContext.h"

#include <cstring>
#include <new>
#include <string>

#include "apiobjects/format/BorderContext.h"
#include "apiobjects/format/ColorContext.h"
#include "apiobjects/format/ValueContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/app/UIDocData.h"
#include "document/divisions/Document.h"
#include "format/overrides/AlignmentOverride.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/FootnoteOptions.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestValueList.h"

namespace scx {

namespace {

// The options object.
constexpr uint16_t kPropSwitch1 = 230;
constexpr uint16_t kPropSwitch2 = 452;
constexpr uint16_t kPropSwitch0 = 453;
constexpr uint16_t kPropContinuedOn = 241;
constexpr uint16_t kPropContinuedFrom = 242;
constexpr uint16_t kPropContinuedOnAlignment = 15;
constexpr uint16_t kPropContinuedFromAlignment = 17;
constexpr uint16_t kTypeAlignment = 0x8041;

// The numbering objects.
constexpr uint16_t kFootnoteNumbering = 445;
constexpr uint16_t kDivisionEndnoteNumbering = 447;
constexpr uint16_t kGroupEndnoteNumbering = 444;
constexpr uint16_t kDocumentEndnoteNumbering = 446;
constexpr uint16_t kPropStart = 231;
constexpr uint16_t kPropMode = 234;
constexpr uint16_t kPropModeFlag = 179;
constexpr uint16_t kPropLeading = 241;
constexpr uint16_t kPropTrailing = 242;
constexpr uint16_t kTypeMode = 0x8aa1;
constexpr uint16_t kModeFlag = 0x10;
// The mode word holds the mode in its low three bits and a separate switch in bit 0x10, so a write
// to one must keep the other.
constexpr uint16_t kModeBits = 0x7;

// The separator objects.
constexpr uint16_t kFootnoteSeparator = 449;
constexpr uint16_t kContinuedSeparator = 450;
constexpr uint16_t kPropSeparatorOn = 229;
constexpr uint16_t kPropSeparatorBit1Off = 73;
// The position of an id here is its index into the separator's measures, so the order must not
// change. The same four ids stand as plain numbers in the separator property tables below and have
// to agree with these.
constexpr uint16_t kPropMeasures[] = {11, 118, 175, 176};

constexpr uint16_t kRw = kAccessReadWrite;
constexpr uint16_t kLocked = kBlockedWhenLocked;

// clang-format off
constexpr uint16_t kOptionsClassTable[] = {
    CFootnoteOptionsContext::kApiType,
    CFootnoteOptionsContext::kApiType, 0, 0,
    kFootnoteNumbering, 0, 0,
    kDocumentEndnoteNumbering, 0, 0,
    kDivisionEndnoteNumbering, 0, 0,
    kGroupEndnoteNumbering, 0, 0,
    kFootnoteSeparator, 0, 0,
    kContinuedSeparator, 0, 0,
    0};
constexpr uint16_t kOptionsPropertyTable[] = {
    CFootnoteOptionsContext::kApiType,
    kPropSwitch1, kTypeBoolean, kRw, kLocked, 0,
    kPropSwitch2, kTypeBoolean, kRw, kLocked, 0,
    kPropSwitch0, kTypeBoolean, kRw, kLocked, 0,
    kPropContinuedOn, kValueText, kRw, kLocked, 0,
    kPropContinuedFrom, kValueText, kRw, kLocked, 0,
    kPropContinuedOnAlignment, kTypeAlignment, kRw, kLocked, 0,
    kPropContinuedFromAlignment, kTypeAlignment, kRw, kLocked, 0,
    0};
// Each table starts with its own type number, so the four numbering objects cannot share one. The
// argument must be a literal number because it is pasted into the array names: 445 gives
// kNumberingClassTable445, while a constant's name would be pasted as it stands.
#define SCX_NUMBERING_TABLES(type)                                             \
  constexpr uint16_t kNumberingClassTable##type[] = {type, type, 0, 0, 0};      \
  constexpr uint16_t kNumberingPropertyTable##type[] = {                       \
      type,                                                                    \
      kPropStart, kValueShort, kRw, kLocked, 0,                                \
      kPropMode, kTypeMode, kRw, kLocked, 0,                                   \
      kPropModeFlag, kTypeBoolean, kRw, kLocked, 0,                            \
      kPropLeading, kValueText, kRw, kLocked, 0,                               \
      kPropTrailing, kValueText, kRw, kLocked, 0,                              \
      0};
SCX_NUMBERING_TABLES(445)
SCX_NUMBERING_TABLES(447)
SCX_NUMBERING_TABLES(444)
SCX_NUMBERING_TABLES(446)
#undef SCX_NUMBERING_TABLES
#define SCX_SEPARATOR_TABLES(type)                                             \
  constexpr uint16_t kSeparatorClassTable##type[] = {type, type, 0, 0, 76, 0, 0, 0}; \
  constexpr uint16_t kSeparatorPropertyTable##type[] = {                       \
      type,                                                                    \
      kPropSeparatorOn, kTypeBoolean, kRw, kLocked, 0,                         \
      kPropSeparatorBit1Off, kTypeBoolean, kRw, kLocked, 0,                    \
      11, kTypeMeasure, kRw, kLocked, 0,                                       \
      118, kTypeMeasure, kRw, kLocked, 0,                                      \
      175, kTypeMeasure, kRw, kLocked, 0,                                      \
      176, kTypeMeasure, kRw, kLocked, 0,                                      \
      0};
SCX_SEPARATOR_TABLES(449)
SCX_SEPARATOR_TABLES(450)
#undef SCX_SEPARATOR_TABLES
// clang-format on

// API modes 1, 2, 3 are stored modes 1, 2, 4.
int16_t ModeToApi(uint16_t stored) {
  // The mask drops bit 0x10 before the choice: a stored 0x14 becomes 4 and is answered as 3. Bit
  // patterns that match no case, such as 3, are answered as 0.
  switch (stored & kModeBits) {
    case CNoteNumbering::kNotComputed:
      return 1;
    case CNoteNumbering::kRestartEachDivision:
      return 2;
    case CNoteNumbering::kRestartEachGroup:
      return 3;
    default:
      return 0;
  }
}

// The reverse of ModeToApi for 1 to 3. Any other value, negative or too large ones included,
// selects kContinuous, so setting a mode is not refused for its value.
uint16_t ModeFromApi(int32_t value) {
  switch (value) {
    case 1:
      return CNoteNumbering::kNotComputed;
    case 2:
      return CNoteNumbering::kRestartEachDivision;
    case 3:
      return CNoteNumbering::kRestartEachGroup;
    default:
      return CNoteNumbering::kContinuous;
  }
}

bool SameText(const char* stored, const char* text) {
  // Null and empty text count as the same, which also keeps null away from strcmp.
  return std::strcmp(stored ? stored : "", text ? text : "") == 0;
}

// The bit of the options' flags word a switch property stands for.
uint16_t SwitchBit(uint16_t id) {
  // The ids do not follow the order of the bits: 453 is bit 0x1, 230 is 0x2 and 452 is 0x4. The 0
  // for other ids doubles as the sign that the property is no switch, and Handle branches on it.
  switch (id) {
    case kPropSwitch0:
      return 0x1;
    case kPropSwitch1:
      return 0x2;
    case kPropSwitch2:
      return 0x4;
    default:
      return 0;
  }
}

// Gives the index into the separator's measures, such as 2 for id 175, or -1 for an id that is no
// measure. Callers must test for -1 before they use it as an index.
int MeasureIndex(uint16_t id) {
  for (int i = 0; i < 4; ++i)
    if (kPropMeasures[i] == id) return i;
  return -1;
}

}  // namespace

CFootnoteOptions* CFootnoteOptionsPart::Options() const {
  CObjectHandle* handle = options_.Handle();
  // The cast gives null when the handle's object is missing or of another type, so callers check
  // the result on each request.
  return handle ? dynamic_cast<CFootnoteOptions*>(handle->GetObject()) : nullptr;
}

// A document that cannot be found, or that has no record, counts as not frozen.
bool CFootnoteOptionsPart::IsFrozen() const {
  CDocument* document = CDocument::FromRef(document_);
  CUIDocData* record = document ? document->GetUIDocData() : nullptr;
  return record && record->HasFlag(CUIDocData::kFlagFrozen);
}

CContext* CFootnoteOptionsContext::Create(const CObjRef& document) {
  CDocument* owner = CDocument::FromRef(document);
  CDocument* keeper = owner ? owner->GetDataOwner() : nullptr;
  if (!keeper) return nullptr;
  const CObjRef& options = keeper->GetFootnoteOptionsRef();
  if (options.IsEmpty()) return nullptr;
  // The options come from the data owner, but the reference passed on is the document the caller
  // named. IsFrozen therefore looks at that document's record, not at the data owner's.
  return new (std::nothrow) CFootnoteOptionsContext(options, document);
}

void CFootnoteOptionsContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFootnoteOptionsContext", buffer, size);
}
const uint16_t* CFootnoteOptionsContext::ClassTable() { return kOptionsClassTable; }
const uint16_t* CFootnoteOptionsContext::PropertyTable() { return kOptionsPropertyTable; }

// The children receive the same two references as this object, so they reach the same options and
// obey the same frozen check. Each numbering type is paired here with the note kind whose record
// it edits; a wrong pairing would show one kind's tables and change another's numbering. Null
// means an unknown type or no memory.
CContext* CFootnoteOptionsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  switch (childType) {
    case kApiType:
      return this;
    case kFootnoteNumbering:
      return new (std::nothrow) CNoteNumberingContext(OptionsRef(), DocumentRef(), childType, CFootnote::kFootnote);
    case kDivisionEndnoteNumbering:
      return new (std::nothrow)
          CNoteNumberingContext(OptionsRef(), DocumentRef(), childType, CFootnote::kDivisionEndnote);
    case kGroupEndnoteNumbering:
      return new (std::nothrow) CNoteNumberingContext(OptionsRef(), DocumentRef(), childType, CFootnote::kGroupEndnote);
    case kDocumentEndnoteNumbering:
      return new (std::nothrow)
          CNoteNumberingContext(OptionsRef(), DocumentRef(), childType, CFootnote::kDocumentEndnote);
    case kFootnoteSeparator:
    case kContinuedSeparator:
      return new (std::nothrow) CNoteSeparatorContext(OptionsRef(), DocumentRef(), childType);
    default:
      return nullptr;
  }
}

RequestStatus CFootnoteOptionsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  CFootnoteOptions* options = Options();
  if (!options) return RequestStatus::kFailed;
  int16_t signedId = 0;
  if (!request.GetArgShort(1, &signedId)) return RequestStatus::kFailed;
  // Ids arrive as signed shorts and are compared as unsigned ones, the type of the property
  // constants.
  const auto id = static_cast<uint16_t>(signedId);
  // One lookup serves both directions: a nonzero bit marks a switch for the get below and for the
  // set after it.
  const uint16_t bit = SwitchBit(id);
  if (operation == kOpGetProperty) {
    if (bit) return AnswerShort(request, (options->GetFlags() & bit) ? 1 : 0);
    switch (id) {
      case kPropContinuedOn:
        return AnswerText(request, options->GetContinuedOnNotice().c_str());
      case kPropContinuedFrom:
        return AnswerText(request, options->GetContinuedFromNotice().c_str());
      case kPropContinuedOnAlignment:
        return AnswerShort(request, static_cast<int16_t>(AlignmentToApi(
                                        static_cast<uint8_t>(options->GetContinuedOnAlignment()))));
      case kPropContinuedFromAlignment:
        return AnswerShort(request, static_cast<int16_t>(AlignmentToApi(
                                        static_cast<uint8_t>(options->GetContinuedFromAlignment()))));
      default:
        return RequestStatus::kNotMine;
    }
  }
  // Unknown ids are turned away before the frozen check. The other way round, a frozen document
  // would claim properties that this object does not have.
  if (!bit && id != kPropContinuedOn && id != kPropContinuedFrom && id != kPropContinuedOnAlignment &&
      id != kPropContinuedFromAlignment)
    return RequestStatus::kNotMine;
  // A frozen document swallows the set: nothing changes, but the host is told it is done. As the
  // value has not been read yet, a missing or malformed one goes unreported too.
  if (IsFrozen()) return RequestStatus::kDone;
  // The notices are text and must be handled before ReadValueArg, which reads the argument as a
  // number.
  if (id == kPropContinuedOn || id == kPropContinuedFrom) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    if (id == kPropContinuedOn)
      options->SetContinuedOnNotice(text);
    else
      options->SetContinuedFromNotice(text);
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (bit) {
    // Any nonzero value turns the switch on, and the other flags stay. With flags 0x5, setting 452
    // to 0 gives 0x5 & ~0x4, which is 0x1.
    const uint16_t flags = static_cast<uint16_t>(value ? options->GetFlags() | bit : options->GetFlags() & ~bit);
    // SetFlags runs the hook only for a change.
    options->SetFlags(flags);
    return RequestStatus::kDone;
  }
  const uint16_t alignment = AlignmentFromApi(static_cast<uint16_t>(value));
  if (id == kPropContinuedOnAlignment) {
    // The setter is called only for a different alignment, so setting the same one again leaves
    // the options untouched.
    if (alignment != options->GetContinuedOnAlignment()) options->SetContinuedOnAlignment(alignment);
  } else if (alignment != options->GetContinuedFromAlignment()) {
    options->SetContinuedFromAlignment(alignment);
  }
  return RequestStatus::kDone;
}

// Finds the record by kind_, while the names and tables below go by apiType_; the two are paired
// when the parent creates the object. The result points at the live record, so writes through it
// change the options at once.
CNoteNumbering* CNoteNumberingContext::Numbering() const {
  CFootnoteOptions* options = Options();
  return options ? options->GetNumbering(kind_) : nullptr;
}

void CNoteNumberingContext::GetDebugName(char* buffer, size_t size) {
  const char* name = apiType_ == kFootnoteNumbering          ? "CFootnoteNumberingContext"
                     : apiType_ == kDivisionEndnoteNumbering ? "CEndnoteDivisionNumberingContext"
                     : apiType_ == kGroupEndnoteNumbering    ? "CEndnoteDivisionGroupNumberingContext"
                                                             : "CEndnoteDocNumberingContext";
  CopyDebugName(name, buffer, size);
}

// The table returned must begin with this object's own type. The default case serves 446, the one
// numbering type not named above it.
const uint16_t* CNoteNumberingContext::ClassTable() {
  switch (apiType_) {
    case kFootnoteNumbering:
      return kNumberingClassTable445;
    case kDivisionEndnoteNumbering:
      return kNumberingClassTable447;
    case kGroupEndnoteNumbering:
      return kNumberingClassTable444;
    default:
      return kNumberingClassTable446;
  }
}

const uint16_t* CNoteNumberingContext::PropertyTable() {
  switch (apiType_) {
    case kFootnoteNumbering:
      return kNumberingPropertyTable445;
    case kDivisionEndnoteNumbering:
      return kNumberingPropertyTable447;
    case kGroupEndnoteNumbering:
      return kNumberingPropertyTable444;
    default:
      return kNumberingPropertyTable446;
  }
}

// A numbering object has no children; it answers only to the type it was created with.
CContext* CNoteNumberingContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == apiType_ ? this : nullptr;
}

RequestStatus CNoteNumberingContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  CNoteNumbering* numbering = Numbering();
  CFootnoteOptions* options = Options();
  // Both are needed: the record holds the values, and the options object has to be told before
  // they change.
  if (!numbering || !options) return RequestStatus::kFailed;
  int16_t signedId = 0;
  if (!request.GetArgShort(1, &signedId)) return RequestStatus::kFailed;
  const auto id = static_cast<uint16_t>(signedId);
  if (operation == kOpGetProperty) {
    switch (id) {
      case kPropStart:
        return AnswerShort(request, numbering->start);
      case kPropMode:
        return AnswerShort(request, ModeToApi(numbering->mode));
      case kPropModeFlag:
        // The mode word is answered as two properties. A stored 0x12 reads as mode 2 through
        // kPropMode and as 1 here.
        return AnswerShort(request, (numbering->mode & kModeFlag) ? 1 : 0);
      case kPropLeading:
        // Text that was never set may be null and is answered as empty.
        return AnswerText(request, numbering->leading.GetText() ? numbering->leading.GetText() : "");
      case kPropTrailing:
        return AnswerText(request, numbering->trailing.GetText() ? numbering->trailing.GetText() : "");
      default:
        return RequestStatus::kNotMine;
    }
  }
  // As in the options object, unknown ids are refused first, so that the frozen check answers only
  // for properties found here. It also lets the last switch below treat its default case as
  // kPropModeFlag.
  if (id != kPropStart && id != kPropMode && id != kPropModeFlag && id != kPropLeading && id != kPropTrailing)
    return RequestStatus::kNotMine;
  if (IsFrozen()) return RequestStatus::kDone;
  if (id == kPropLeading || id == kPropTrailing) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    CAtomString& stored = id == kPropLeading ? numbering->leading : numbering->trailing;
    // Unchanged text returns before the setter is reached. Clearing a text that is already null or
    // empty counts as unchanged.
    if (SameText(stored.GetText(), text)) return RequestStatus::kDone;
    if (id == kPropLeading)
      numbering->SetLeadingText(text);
    else
      numbering->SetTrailingText(text);
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // The change is made on copies first, so the three numeric properties share one comparison and
  // one write, and BeforeModify can still run while the record holds its old values.
  uint16_t mode = numbering->mode;
  int16_t start = numbering->start;
  switch (id) {
    case kPropStart:
      start = static_cast<int16_t>(value);
      break;
    case kPropMode:
      // Only the low three bits are replaced. With 0x12 stored, API mode 3 gives 0x10 | 0x4, which
      // is 0x14, and the flag survives.
      mode = static_cast<uint16_t>((mode & ~kModeBits) | ModeFromApi(value));
      break;
    default:
      mode = static_cast<uint16_t>(value ? mode | kModeFlag : mode & ~kModeFlag);
      break;
  }
  if (mode == numbering->mode && start == numbering->start) return RequestStatus::kDone;
  // This must come before the two writes, since after them the old values are gone. The test above
  // keeps it from running when nothing changes.
  options->BeforeModify();
  numbering->mode = mode;
  numbering->start = start;
  return RequestStatus::kDone;
}

CNoteSeparator* CNoteSeparatorContext::Separator() const {
  CFootnoteOptions* options = Options();
  if (!options) return nullptr;
  // The separators are members of the options, so the pointer is good only as long as the options
  // object is. A type other than 449 selects the continued separator.
  return apiType_ == kFootnoteSeparator ? &options->FootnoteSeparator() : &options->ContinuedSeparator();
}

void CNoteSeparatorContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName(apiType_ == kFootnoteSeparator ? "CFootnoteSeparatorContext" : "CFootnoteContinuedSeparatorContext",
                buffer, size);
}

const uint16_t* CNoteSeparatorContext::ClassTable() {
  return apiType_ == kFootnoteSeparator ? kSeparatorClassTable449 : kSeparatorClassTable450;
}

const uint16_t* CNoteSeparatorContext::PropertyTable() {
  return apiType_ == kFootnoteSeparator ? kSeparatorPropertyTable449 : kSeparatorPropertyTable450;
}

// Apart from itself, the object offers one child, a border object that starts from the separator's
// line. The child knows nothing of the options, so its edits take effect only when AbsorbChild
// stores them.
CContext* CNoteSeparatorContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == apiType_) return this;
  if (childType != CBorderContext::kApiType) return nullptr;
  CNoteSeparator* separator = Separator();
  if (!separator) return nullptr;
  return new (std::nothrow) CBorderContext(separator->line, CBaseColorContext::kSetHere);
}

// The line object's edits come back into the separator's line, unless the
// document's file record protects the options.
bool CNoteSeparatorContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The child may be this object itself, which CreateChild returns for its own type. The cast then
  // gives null and nothing is stored.
  auto* line = dynamic_cast<CBorderBaseContext*>(child);
  if (!line || childType != CBorderContext::kApiType) return true;
  CNoteSeparator* separator = Separator();
  CFootnoteOptions* options = Options();
  // Each early way out drops the edits and returns the same true as a successful store, so the
  // caller cannot tell them apart. An equal line also stops here, which spares the BeforeModify
  // call.
  if (!separator || !options || IsFrozen() || separator->line.Equals(line->GetBorder())) return true;
  options->BeforeModify();
  separator->line = line->GetBorder();
  return true;
}

RequestStatus CNoteSeparatorContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  CNoteSeparator* separator = Separator();
  CFootnoteOptions* options = Options();
  if (!separator || !options) return RequestStatus::kFailed;
  int16_t signedId = 0;
  if (!request.GetArgShort(1, &signedId)) return RequestStatus::kFailed;
  const auto id = static_cast<uint16_t>(signedId);
  // Worked out once for both directions: 0 to 3 means a measure, and -1 leaves the two flag
  // properties or an unknown id.
  const int measure = MeasureIndex(id);
  if (operation == kOpGetProperty) {
    // Measures are stored as 32-bit values and are answered as a long, where the flags are
    // answered as a short.
    if (measure >= 0) return AnswerLong(request, separator->measures[static_cast<size_t>(measure)]);
    switch (id) {
      case kPropSeparatorOn:
        return AnswerShort(request, (separator->flags & 0x1) ? 1 : 0);
      case kPropSeparatorBit1Off:
        // This property is the reverse of its bit: 1 is answered while bit 0x2 is clear and 0
        // while it is set. The set below turns it round in the same way.
        return AnswerShort(request, (separator->flags & 0x2) ? 0 : 1);
      default:
        return RequestStatus::kNotMine;
    }
  }
  if (measure < 0 && id != kPropSeparatorOn && id != kPropSeparatorBit1Off) return RequestStatus::kNotMine;
  if (IsFrozen()) return RequestStatus::kDone;
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (measure >= 0) {
    // A reference, so the assignment below lands in the live record. The comparison comes first,
    // so an unchanged measure does not reach BeforeModify.
    int32_t& stored = separator->measures[static_cast<size_t>(measure)];
    if (stored == value) return RequestStatus::kDone;
    options->BeforeModify();
    stored = value;
    return RequestStatus::kDone;
  }
  uint16_t flags = separator->flags;
  // Switching on sets bit 0x1, but for the other property switching on clears bit 0x2. From flags
  // 0x3, setting property 73 to 1 gives 0x1, and setting it back to 0 gives 0x3 again.
  if (id == kPropSeparatorOn)
    flags = static_cast<uint16_t>(value ? flags | 0x1 : flags & ~0x1);
  else
    flags = static_cast<uint16_t>(value ? flags & ~0x2 : flags | 0x2);
  if (flags == separator->flags) return RequestStatus::kDone;
  // As with the numbering, the options are told while the old flags are still in place, and only
  // when the new ones differ.
  options->BeforeModify();
  separator->flags = flags;
  return RequestStatus::kDone;
}

}  // namespace scx
