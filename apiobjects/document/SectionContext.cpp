/*
 * Lets a host read, change, remove and select text at one section of a document. Create picks the
 * plain or the index context by the kind of section, and each request looks the section up again
 * from the held reference. The index context answers its own seven properties and passes
 * everything else to the plain one. Colour takes two steps: CreateChild hands out a context filled
 * from the section's colour, and AbsorbChild writes the colour back from that child.
 */
#include "apiobjects/document/SectionContext.h"

#include <cstdio>
#include <new>
#include <string>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "layout/Section.h"
#include "routing/EngineRequests.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestValueList.h"
#include "text/TextPosition.h"

namespace scx {

namespace {

constexpr uint16_t kOpRemove = 6;
constexpr uint16_t kOpSelectText = 71;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropText = 535;
constexpr uint16_t kPropLayout = 6;
constexpr uint16_t kPropFlag = 93;
constexpr uint16_t kPropIsIndex = 545;
constexpr uint16_t kPropNext = 249;

constexpr uint16_t kPropFirstText = 317;
constexpr uint16_t kPropSecondText = 88;
constexpr uint16_t kPropThirdText = 522;
constexpr uint16_t kPropFourthText = 126;
constexpr uint16_t kPropSetting = 230;
constexpr uint16_t kPropIndexBit0 = 3;
constexpr uint16_t kPropIndexBit1Off = 118;

constexpr uint16_t kIndexBit0 = 0x1;
constexpr uint16_t kIndexBit1 = 0x2;

constexpr uint16_t kChildColor = CColorContext::kApiType;
// What a colour child of a section reports of its override state.
constexpr uint16_t kColorSetWord = 2;

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kWhere = 0x8b51;
constexpr uint16_t kSettingType = 0x84f1;

// clang-format off
constexpr uint16_t kSectionClassTable[] = {
    CSectionContext::kApiType,
    CSectionContext::kApiType, 0, 21720,
    kChildColor, 0, 21047,
    0};
constexpr uint16_t kIndexClassTable[] = {
    CIndexSectionContext::kApiType,
    CIndexSectionContext::kApiType, 0, 21766,
    CSectionContext::kApiType, 0, 21720,
    kChildColor, 0, 21047,
    0};
constexpr uint16_t kSectionPrimitiveTable[] = {
    CSectionContext::kApiType,
    kOpRemove, 0, kLocked, 19719,
    kOpSelectText, 1, kWhere, 0, 19720,
    0};
constexpr uint16_t kIndexPrimitiveTable[] = {
    CIndexSectionContext::kApiType,
    kOpRemove, 0, kLocked, 19719,
    kOpSelectText, 1, kWhere, 0, 19720,
    0};
constexpr uint16_t kSectionPropertyTable[] = {
    CSectionContext::kApiType,
    kPropName, kText, kAccessReadWrite, kLocked, 21051,
    kPropText, kText, kAccessReadWrite, kLocked, 21774,
    kPropLayout, kText, kAccessReadWrite, kLocked, 21412,
    kPropFlag, kBool, kAccessReadWrite, kLocked, 21416,
    kPropIsIndex, kBool, kAccessRead, 0, 21773,
    kPropNext, kText, kAccessRead, 0, 21775,
    0};
// The last six rows repeat those of kSectionPropertyTable, because the index context answers them
// through the plain one. A shared row changed in one table has to be changed in the other.
constexpr uint16_t kIndexPropertyTable[] = {
    CIndexSectionContext::kApiType,
    kPropFirstText, kText, kAccessReadWrite, kLocked, 21767,
    kPropThirdText, kText, kAccessReadWrite, kLocked, 21768,
    kPropFourthText, kText, kAccessReadWrite, kLocked, 21766,
    kPropSecondText, kText, kAccessReadWrite, kLocked, 21769,
    kPropSetting, kSettingType, kAccessReadWrite, kLocked, 21770,
    kPropIndexBit0, kBool, kAccessReadWrite, kLocked, 21771,
    kPropIndexBit1Off, kBool, kAccessReadWrite, kLocked, 21772,
    kPropName, kText, kAccessReadWrite, kLocked, 21051,
    kPropText, kText, kAccessReadWrite, kLocked, 21774,
    kPropLayout, kText, kAccessReadWrite, kLocked, 21412,
    kPropFlag, kBool, kAccessReadWrite, kLocked, 21416,
    kPropIsIndex, kBool, kAccessRead, 0, 21773,
    kPropNext, kText, kAccessRead, 0, 21775,
    0};
// clang-format on

CFoundry* FoundryOf(CSection& section) {
  // Null when the section has no handle or its owner is not a foundry; callers test for it.
  return section.Handle() ? dynamic_cast<CFoundry*>(section.Handle()->Owner()) : nullptr;
}

std::string LayoutNameOf(CSection& section) {
  CObjectHandle* layout = section.GetLayout();
  // No layout, or a layout object that is not a named tree object, ends as an empty name and not
  // as a failure.
  auto* named = layout ? dynamic_cast<CNamedTreeObject*>(layout->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

std::string NextSectionName(CSection& section) {
  CFoundry* foundry = FoundryOf(section);
  // Takes a single step from this section. Without a foundry, or when what follows is not a
  // section, the name is empty.
  CObjRef next = foundry ? foundry->NextSection(CObjRef(section.Handle())) : CObjRef();
  CSection* following = CSection::Of(next.Handle());
  return following ? following->GetName() : std::string();
}

// The stored setting and the host's value 1 to 5 map onto each other.
uint16_t StoredSetting(int16_t value) {
  // Host values 2 to 4 are stored one higher, 5 wraps to 1, and 1 becomes 2. Values out of range
  // are not refused: 0 or 9 is also stored as 2 and so reads back as 1.
  switch (value) {
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 1;
    default:
      return 2;
  }
}

int16_t HostSetting(uint16_t stored) {
  // Inverse of StoredSetting for stored 1 to 5: host 5 is stored as 1 and comes back as 5. A
  // stored 2 and unknown values such as 0 share the default and read as 1.
  switch (stored) {
    case 1:
      return 5;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return 1;
  }
}

int TextIndexOf(uint16_t id) {
  // The result is the index that GetIndexText and SetIndexText take. It does not follow the row
  // order of the property table, where the third text stands second. Handle uses -1 to tell that a
  // property is not one of the four texts.
  switch (id) {
    case kPropFirstText:
      return 0;
    case kPropSecondText:
      return 1;
    case kPropThirdText:
      return 2;
    case kPropFourthText:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

CContext* CSectionContext::Create(const CObjRef& section) {
  CSection* found = CSection::Of(section.Handle());
  if (!found) return nullptr;
  // Tested first because an index section is a CSection too and would otherwise get a context
  // without the index properties. Null can mean either that the reference holds no section or that
  // the allocation failed.
  if (found->IsIndexSection()) return new (std::nothrow) CIndexSectionContext(section);
  return new (std::nothrow) CSectionContext(section);
}

// Looked up at each call and not kept as a pointer, so every caller has to allow for null.
CSection* CSectionContext::Section() const { return CSection::Of(section_.Handle()); }

void CSectionContext::PutDebugName(const char* className, char* buffer, size_t size) {
  CSection* section = Section();
  std::string text = std::string(className) + ": " + (section ? section->GetName() : std::string());
  CopyDebugName(text.c_str(), buffer, size);
}

void CSectionContext::GetDebugName(char* buffer, size_t size) { PutDebugName("CSectionContext", buffer, size); }

const uint16_t* CSectionContext::ClassTable() { return kSectionClassTable; }
const uint16_t* CSectionContext::PrimitiveTable() { return kSectionPrimitiveTable; }
const uint16_t* CSectionContext::PropertyTable() { return kSectionPropertyTable; }

CContext* CSectionContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // kApiType is the plain section's type here, even when the call comes from CIndexSectionContext.
  // An index object therefore also answers as a plain section, as its class table lists.
  if (childType == kApiType) return this;
  if (childType != kChildColor) return nullptr;
  CSection* section = Section();
  return section ? new (std::nothrow) CColorContext(section->GetColor(), kColorSetWord) : nullptr;
}

// Counterpart of CreateChild: until this runs, a change made in the colour child has not reached
// the section. The result is true for other child types as well, and also when the cast or the
// section lookup gives null and nothing is stored.
bool CSectionContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (childType == kChildColor) {
    auto* color = dynamic_cast<CColorContext*>(child);
    CSection* section = Section();
    if (color && section) section->SetColor(color->GetColor());
  }
  return true;
}

namespace {

// Past the section's anchor token, then to where the section ends (0) or
// over a paragraph end it stands at; queued on the root document, the
// selection goes to the object on the stack that edits the story.
void SelectText(CSection& section, int16_t where) {
  auto* anchor = dynamic_cast<CTextPosition*>(section.GetAnchor());
  CDocument* root = CDocument::FromRef(section.GetRootDocument());
  if (!anchor || anchor->IsEmpty() || !root) return;
  // Works on a copy, since the steps below move the position and the section's own anchor has to
  // stay where it is.
  CTextPosition at = *anchor;
  at.NextRecord(nullptr);
  if (where == 0) {
    CTextPosition end;
    // If the section gives no end position, the selection stays just past the anchor token.
    if (section.GetEndPosition(end)) at = end;
  } else if (at.IsAtParagraphEnd(false)) {
    // For any where but 0: an anchor that is last in its paragraph puts the selection past the
    // paragraph end, and any other leaves it right behind the token.
    at.NextRecord(nullptr);
  }
  CObjRef made = CTextSelection::Create();
  auto* selection = dynamic_cast<CTextSelection*>(made.Get());
  if (!selection) return;
  // The position alone is not enough: the selection also carries the story that holds the anchor.
  selection->SetTarget(section.GetAnchorStory());
  selection->SetPosition(at);
  // Queued before the pull, which would otherwise find nothing of this selection on the document.
  root->QueuePendingObject(made);
  PullSelectionFromDocument();
}

}  // namespace

RequestStatus CSectionContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CSection* section = Section();
  // Without a section even the operations listed in the tables answer kNotMine.
  if (!section) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpRemove:
      section->RemoveAnchor();
      return RequestStatus::kDone;
    case kOpSelectText: {
      int16_t where = 1;
      // Set again on failure, so that a missing argument means 1 whatever the failed read left in
      // the variable.
      if (!request.GetArgShort(1, &where)) where = 1;
      SelectText(*section, where);
      return RequestStatus::kDone;
    }
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return operation == kOpGetProperty ? GetProperty(*section, static_cast<uint16_t>(id), request)
                                         : SetProperty(*section, static_cast<uint16_t>(id), request);
    }
    default:
      return RequestStatus::kNotMine;
  }
}

// Strings returned by value, such as the one from NextSectionName, live until the return
// expression ends, so AnswerText must be finished with the pointer by then.
RequestStatus CSectionContext::GetProperty(CSection& section, uint16_t id, CRequest& request) {
  switch (id) {
    case kPropName:
      return AnswerText(request, section.GetName().c_str());
    case kPropText:
      return AnswerText(request, section.GetText().GetText());
    case kPropLayout:
      return AnswerText(request, LayoutNameOf(section).c_str());
    case kPropFlag:
      return AnswerShort(request, (section.Flags() & CSection::kSectionFlag) ? 1 : 0);
    case kPropIsIndex:
      return AnswerShort(request, section.IsIndexSection() ? 1 : 0);
    case kPropNext:
      return AnswerText(request, NextSectionName(section).c_str());
    default:
      return RequestStatus::kNotMine;
  }
}

// kPropIsIndex and kPropNext have no case here and end in kNotMine, matching their read-only
// access in the property tables.
RequestStatus CSectionContext::SetProperty(CSection& section, uint16_t id, CRequest& request) {
  switch (id) {
    case kPropName:
    case kPropText:
    case kPropLayout: {
      const char* text = nullptr;
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      if (id == kPropName) {
        section.SetName(text, CNamedTreeObject::Register::kYes);
      } else if (id == kPropText) {
        section.SetText(text);
      } else {
        // Only a layout that can show the section's story is taken.
        CFoundry* foundry = FoundryOf(section);
        // The layout is looked up by name in the section's own foundry. No foundry and an unknown
        // name both leave the reference empty, and the request fails with the old layout
        // untouched.
        CObjRef found = foundry ? foundry->FindObject(text) : CObjRef();
        if (found.IsEmpty() || !section.SetLayout(found.Handle())) return RequestStatus::kFailed;
      }
      return RequestStatus::kDone;
    }
    case kPropFlag: {
      int16_t on = 0;
      if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
      // Written through SetGroupStart, while GetProperty reads this property from kSectionFlag in
      // Flags(); the two have to stay in step.
      section.SetGroupStart(on != 0);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

CIndexSection* CIndexSectionContext::IndexSection() const {
  // Null both when the section is gone and when it is not an index section.
  return dynamic_cast<CIndexSection*>(Section());
}

void CIndexSectionContext::GetDebugName(char* buffer, size_t size) {
  PutDebugName("CIndexSectionContext", buffer, size);
}

const uint16_t* CIndexSectionContext::ClassTable() { return kIndexClassTable; }
const uint16_t* CIndexSectionContext::PrimitiveTable() { return kIndexPrimitiveTable; }
const uint16_t* CIndexSectionContext::PropertyTable() { return kIndexPropertyTable; }

CContext* CIndexSectionContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                            bool* refused) {
  if (childType == kApiType) return this;
  return CSectionContext::CreateChild(stack, request, childType, refused);
}

RequestStatus CIndexSectionContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  CIndexSection* section = IndexSection();
  // Remove and select text are shared with plain sections, so they go straight to the base, which
  // also gives the answer when there is no section.
  if (!section || (operation != kOpGetProperty && operation != kOpSetProperty)) {
    return CSectionContext::Handle(operation, stack, request);
  }
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  const int text = TextIndexOf(property);
  // Ids that are not the index section's own go to the base, which reads the id from argument 1
  // again.
  if (text < 0 && property != kPropSetting && property != kPropIndexBit0 && property != kPropIndexBit1Off) {
    return CSectionContext::Handle(operation, stack, request);
  }
  // Read before either branch, because a set writes the whole word back and has to keep the bits
  // it does not change.
  const uint16_t flags = section->IndexFlags();
  if (operation == kOpGetProperty) {
    if (text >= 0) return AnswerText(request, section->GetIndexText(text).GetText());
    if (property == kPropSetting) return AnswerShort(request, HostSetting(section->Setting()));
    if (property == kPropIndexBit0) return AnswerShort(request, (flags & kIndexBit0) ? 1 : 0);
    // This property is the opposite of its bit: a set bit 0x2 reads as 0.
    return AnswerShort(request, (flags & kIndexBit1) ? 0 : 1);
  }
  if (text >= 0) {
    const char* value = nullptr;
    if (!request.GetArgString(2, &value)) return RequestStatus::kFailed;
    section->SetIndexText(text, value);
    return RequestStatus::kDone;
  }
  int16_t value = 0;
  if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
  if (property == kPropSetting) {
    section->SetSetting(StoredSetting(value));
  } else if (property == kPropIndexBit0) {
    // Flags 0x2 become 0x3 when switched on and 0x2 again when switched off. The operators widen
    // to int, hence the cast back to 16 bits.
    section->SetIndexFlags(static_cast<uint16_t>(value ? flags | kIndexBit0 : flags & ~kIndexBit0));
  } else {
    // Turned round as in the get: a host value of 1 clears the bit, taking 0x3 to 0x1, and 0 sets
    // it again.
    section->SetIndexFlags(static_cast<uint16_t>(value ? flags & ~kIndexBit1 : flags | kIndexBit1));
  }
  return RequestStatus::kDone;
}

}  // namespace scx
