/*
 * Gives property access to a division's information record and, for one property, to a flag of the
 * document that owns it. Handle checks the operation, the property id and the record, then passes
 * on to GetProperty or SetProperty; SetProperty hands the text properties to SetText and reads a
 * number for the rest. Children are made from the record by CreateChild, and AbsorbChild settles
 * what becomes of them: a changed colour is copied back, a story object is deleted, others are
 * left alone. The record is looked up through its handle for each request, not kept as a pointer.
 */
#include "apiobjects/document/divisions/DivisionInfoContext.h"

#include <new>
#include <string>
#include <string_view>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/format/ColorContext.h"
#include "apiobjects/format/LayoutOverrideContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kFlagWordType = 0x88a1;

constexpr uint16_t kPropPageLayout = 6;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropFlag8 = 93;
constexpr uint16_t kPropContentName = 106;
constexpr uint16_t kPropKind = 109;
constexpr uint16_t kPropFileText = 119;
constexpr uint16_t kPropSecondName = 141;
constexpr uint16_t kPropFlagWord = 151;
constexpr uint16_t kPropFlow = 155;
constexpr uint16_t kPropGroup = 189;
constexpr uint16_t kPropHasDivisions = 439;
constexpr uint16_t kPropDocumentHidden = 444;
constexpr uint16_t kPropFlag200 = 575;
constexpr uint16_t kPropHasLinks = 707;

// The document flag property 444 shows.
constexpr uint32_t kDocumentFlag2000 = 0x2000;

constexpr uint16_t kChildColor = 53;
constexpr uint16_t kChildLayoutOverride = 544;
constexpr uint16_t kChildStory = 18;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDivisionInfoContext::kApiType,
    CDivisionInfoContext::kApiType, 0, 0,
    kChildColor, 0, 0,
    kChildLayoutOverride, 0, 0,
    kChildStory, 0, 0,
    0};

// Listed but not answered: 357, 607 to 610 and 632.
constexpr uint16_t kPropertyTable[] = {
    CDivisionInfoContext::kApiType,
    kPropPageLayout, kText, kAccessReadWrite, kLocked, 0,
    kPropName, kText, kAccessReadWrite, kLocked, 0,
    kPropFlag8, kBool, kAccessReadWrite, kLocked, 0,
    kPropContentName, kText, kAccessRead, kLocked, 0,
    kPropKind, kText, kAccessReadWrite, kLocked, 0,
    kPropFileText, kText, kAccessReadWrite, kLocked, 0,
    kPropSecondName, kText, kAccessReadWrite, kLocked, 0,
    kPropFlagWord, kFlagWordType, kAccessReadWrite, kLocked, 0,
    kPropFlow, kBool, kAccessReadWrite, kLocked, 0,
    kPropGroup, kBool, kAccessReadWrite, kLocked, 0,
    kPropHasDivisions, kBool, kAccessReadWrite, kLocked, 0,
    kPropDocumentHidden, kBool, kAccessReadWrite, kLocked, 0,
    kPropFlag200, kShort, kAccessReadWrite, kLocked, 0,
    kPropHasLinks, kBool, kAccessRead, kLocked, 0,
    357, kShort, kAccessRead, kLocked, 0,
    607, kShort, kAccessRead, kLocked, 0,
    608, kShort, kAccessRead, kLocked, 0,
    609, kShort, kAccessRead, kLocked, 0,
    610, kShort, kAccessRead, kLocked, 0,
    632, kShort, kAccessRead, kLocked, 0,
    0};
// clang-format on

// The flag properties of the information's flag word.
struct FlagProperty {
  // Ties a property id to its mask in the information's flag word.
  uint16_t id;
  uint16_t flag;
};
// A row here makes a property readable at once, but setting it also needs a case in SetProperty,
// because some of these flags have setters of their own with further effects.
constexpr FlagProperty kFlagProperties[] = {
    {kPropFlag8, CDivisionInfo::kFlag8},     {kPropFlow, CDivisionInfo::kFlagFlow},
    {kPropGroup, CDivisionInfo::kFlagGroup}, {kPropHasDivisions, CDivisionInfo::kFlagHasDivisions},
    {kPropFlag200, CDivisionInfo::kFlag200},
};

// Null means the id is no flag property, which GetProperty uses to move on to its switch.
const FlagProperty* FindFlag(uint16_t id) {
  for (const FlagProperty& entry : kFlagProperties) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

CDocument* DocumentOf(const CDivisionInfo& info) { return CDocument::FromHandle(info.OwnerDocument()); }

// A missing handle or an object without a name gives an empty string, so the property answers
// empty text instead of failing.
std::string NameOf(CObjectHandle* handle) {
  auto* named = handle ? dynamic_cast<CNamedTreeObject*>(handle->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

// An unchanged colour is not written back (nothing to mark changed).
bool SameFields(const CColor& a, const CColor& b) {
  // The kind counts as well as the three components: equal red, green and blue with another kind
  // is still a change.
  return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue() &&
         a.GetKind() == b.GetKind();
}

// The content the division's page layout shows; none when the page layout
// shows none or is of a kind that shows no content.

}  // namespace

// Null when the handle is empty or its object is not a CDivisionInfo; each caller has to check.
CDivisionInfo* CDivisionInfoContext::Info() const {
  return info_.Handle() ? dynamic_cast<CDivisionInfo*>(info_.Handle()->GetObject()) : nullptr;
}

void CDivisionInfoContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CDivisionInfoContext", buffer, size);
}

const uint16_t* CDivisionInfoContext::ClassTable() { return kClassTable; }
const uint16_t* CDivisionInfoContext::PropertyTable() { return kPropertyTable; }

CContext* CDivisionInfoContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  switch (childType) {
    case kApiType:
      return this;
    case CLayoutOverrideContext::kApiType:
      // This child gets the reference to the information, not a value taken from it, so
      // AbsorbChild has nothing to bring back.
      return new (std::nothrow) CLayoutOverrideContext(info_);
    case kChildColor: {
      CDivisionInfo* info = Info();
      // Built from the present colour; an edit reaches the information when AbsorbChild compares
      // and stores it.
      return info ? new (std::nothrow) CColorContext(info->GetColor(), 0) : nullptr;
    }
    case kChildStory: {
      // The story the division's page layout shows; none for another content.
      CDivisionInfo* info = Info();
      CObjectHandle* shown = info ? info->GetPageContent() : nullptr;
      CContent* content = CContent::Of(shown);
      return content && content->IsStory() ? new (std::nothrow) CStoryContext(CObjRef(shown)) : nullptr;
    }
    default:
      return nullptr;
  }
}

bool CDivisionInfoContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object for its own type, so it may come back as the child. Caught
  // first, it can never reach the delete below.
  if (child == this) return true;
  if (childType == kChildColor) {
    // The edited colour goes back into the information.
    auto* color = dynamic_cast<CColorContext*>(child);
    CDivisionInfo* info = Info();
    if (color && info && !SameFields(color->GetColor(), info->GetColor())) info->SetColor(color->GetColor());
    return true;
  }
  if (childType != kChildStory) return true;
  // The story object was allocated in CreateChild and ends here. False tells the caller that the
  // child is gone and must not be used again.
  delete child;
  return false;
}

RequestStatus CDivisionInfoContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDivisionInfo* info = Info();
  // The record can be missing although the reference exists; from here on GetProperty and
  // SetProperty rely on a valid one.
  if (!info) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  return operation == kOpGetProperty ? GetProperty(*info, property, request) : SetProperty(*info, property, request);
}

RequestStatus CDivisionInfoContext::GetProperty(CDivisionInfo& info, uint16_t property, CRequest& request) {
  // Whether the division has links is worked out once, then kept in the flag.
  if (property == kPropHasLinks) return AnswerShort(request, info.HasLinks() ? 1 : 0);
  if (const FlagProperty* flag = FindFlag(property)) return AnswerShort(request, info.HasFlag(flag->flag) ? 1 : 0);
  switch (property) {
    case kPropPageLayout:
      // The name is a temporary that lives to the end of this statement, long enough for the call
      // to read it.
      return AnswerText(request, NameOf(info.PageLayout().Get()).c_str());
    case kPropName:
      return AnswerText(request, info.GetName().GetText());
    case kPropContentName:
      return AnswerText(request, NameOf(info.GetPageContent()).c_str());
    case kPropKind:
      return AnswerText(request, info.GetKind().GetText());
    case kPropFileText:
      return AnswerText(request, info.GetFirstText().GetText());
    case kPropSecondName:
      return AnswerText(request, info.GetSecondText().GetText());
    case kPropFlagWord:
      // The cast keeps all sixteen bits but may turn the number negative: 0x8000 goes out as
      // -32768, and SetProperty's cast to uint16_t turns that back into 0x8000.
      return AnswerShort(request, static_cast<int16_t>(info.GetFlags()));
    // This flag lives in the owning document, not in the information, so without a document there
    // is nothing to answer.
    case kPropDocumentHidden: {
      CDocument* document = DocumentOf(info);
      if (!document) return RequestStatus::kFailed;
      return AnswerShort(request, document->HasFlag(kDocumentFlag2000) ? 1 : 0);
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDivisionInfoContext::SetProperty(CDivisionInfo& info, uint16_t property, CRequest& request) {
  // The text properties are sorted out first because their second argument is a string, while the
  // others take a number.
  switch (property) {
    case kPropPageLayout:
    case kPropName:
    case kPropKind:
    case kPropFileText:
    case kPropSecondName: {
      const char* text = nullptr;
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      return SetText(info, property, text);
    }
    default:
      break;
  }
  int32_t value = 0;
  // Read before the property is known to be settable: an unknown id with an unreadable value
  // fails, and with a readable one it is not mine. The read-only 106 and 707 take this path too.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  const bool on = value != 0;
  switch (property) {
    case kPropFlow:
      // Only a flow division keeps cursor entries: they follow the flag.
      info.SetFlowFlag(on);
      // Has to follow the flag change, since the entries depend on the new state; it runs for
      // switching off as well as on.
      info.RebuildCursorEntries(nullptr);
      return RequestStatus::kDone;
    case kPropGroup:
      info.SetGroupFlag(on);
      return RequestStatus::kDone;
    case kPropFlag8:
      // Newly set, it marks every ancestor as having divisions.
      info.SetFlag8(on);
      return RequestStatus::kDone;
    case kPropHasDivisions:
    case kPropFlag200:
      // FindFlag cannot return null here, as both ids have rows in kFlagProperties. Removing
      // either row would break this line.
      info.SetFlags(FindFlag(property)->flag, on);
      return RequestStatus::kDone;
    case kPropFlagWord: {
      // Each change runs the before-modify hook; an unchanged word runs none.
      auto flags = static_cast<uint16_t>(value);
      // Clears just the bits absent from the new word, then sets the wanted ones. Going from 0x5
      // to 0x6 clears 0x1 and then sets 0x6; bit 0x4 is in both words and is never dropped on the
      // way.
      info.SetFlags(static_cast<uint16_t>(info.GetFlags() & ~flags), false);
      info.SetFlags(flags, true);
      return RequestStatus::kDone;
    }
    case kPropDocumentHidden: {
      CDocument* document = DocumentOf(info);
      if (!document) return RequestStatus::kFailed;
      // The document's whole flag word is rewritten with only 0x2000 changed: switching off with
      // 0x2001 leaves 0x0001.
      document->SetFlags(on ? document->GetFlags() | kDocumentFlag2000 : document->GetFlags() & ~kDocumentFlag2000);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDivisionInfoContext::SetText(CDivisionInfo& info, uint16_t property, const char* text) {
  switch (property) {
    case kPropPageLayout: {
      // Empty text takes the page layout away instead of looking for one.
      if (!*text) {
        info.SetPageLayout(nullptr);
        return RequestStatus::kDone;
      }
      // A name that finds no layout of the division's foundry changes
      // nothing.
      CDocument* document = DocumentOf(info);
      CFoundry* foundry = document ? document->GetFoundry() : nullptr;
      CObjRef found = foundry ? foundry->FindObject(text) : CObjRef();
      CPersistentObject* object = found.Handle() ? found.Handle()->GetObject() : nullptr;
      // The cast of a null object is null, so a name that is not found and a name of some other
      // kind of object both fail here, before anything is changed.
      if (!dynamic_cast<CBaseLayout*>(object)) return RequestStatus::kFailed;
      info.SetPageLayout(found.Handle());
      return RequestStatus::kDone;
    }
    case kPropName:
      // A division must keep a name, so empty text fails; the kind and the second text have no
      // such check.
      if (!*text) return RequestStatus::kFailed;
      info.SetName(text);
      return RequestStatus::kDone;
    case kPropKind:
      info.SetKindName(text);
      return RequestStatus::kDone;
    case kPropSecondName:
      info.SetSecondText(text);
      return RequestStatus::kDone;
    // Only the file text is left: SetProperty sends five properties here and the other four have
    // cases above. A text property added there without a case here would overwrite the first text.
    default: {
      const char* current = info.GetFirstText().GetText();
      // Null counts as empty, because a string_view must not be built from a null pointer. Equal
      // text stops here, so setting the same text again does not end the deferred state.
      if (std::string_view(current ? current : "") == text) return RequestStatus::kDone;
      info.SetFirstText(text);
      // A division kept apart and deferred is laid out again from its new
      // file text: leaving the deferred state lets its handle check it.
      CDocument* document = DocumentOf(info);
      if (document && document->HasBaseFlag(CDocument::kBaseChildrenApart) &&
          document->HasBaseFlag(CDocument::kBaseDeferred)) {
        // Comes after SetFirstText, so that the check finds the new text and not the old one.
        document->SetDeferFlag(false);
      }
      return RequestStatus::kDone;
    }
  }
}

}  // namespace scx
