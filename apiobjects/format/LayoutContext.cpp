/*
 * Answers a host's requests about one layout. Handle looks the layout up from the held reference
 * for each request, fails when there is none, and passes gets, sets and the remaining operations
 * to three helpers. CreateChild leads on to the layout's style, its content or a child found by
 * name. The page layout's object inherits all of this and swaps in its own name, API type and
 * tables, which are joined from the same rows; Create chooses between the two classes.
 */
#include "apiobjects/format/LayoutContext.h"

#include <array>
#include <new>
#include <string>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/format/FrameContentContext.h"
#include "application/PropertyAnswer.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/PageLayout.h"
#include "layout/StyledLayout.h"
#include "text/Story.h"

namespace scx {

namespace {

constexpr uint16_t kText = kValueText;

constexpr uint16_t kPropStyleName = 9;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropContentName = 106;
constexpr uint16_t kPropTypeName = 109;

constexpr uint16_t kPrimChildName = 93;
constexpr uint16_t kPrimGetNamedProperty = 95;
constexpr uint16_t kPrimSetNamedProperty = 96;
constexpr uint16_t kPrimNamedPropertyNames = 98;
constexpr uint16_t kPrimRemoveNamedProperty = 146;
constexpr uint16_t kPrimHasNamedProperty = 278;

constexpr uint16_t kChildStyle = 9;
constexpr uint16_t kChildContent = 106;
constexpr uint16_t kChildByName = 307;

// The rows of the tables, without their head: the page layout's object
// has the same rows under its own API type.
// clang-format off
constexpr uint16_t kClassRows[] = {
    CLayoutContext::kApiType, 0, 21099,
    CLayoutContext::kApiType, 1, kText, 21099,
    kChildStyle, 0, 21101,
    kChildByName, 1, kText, 21102,
    kChildContent, 0, 21103,
    0};

// Each row is the operation, the argument count, one type for each argument, a lock word and a
// closing number, so rows differ in length: the names primitive takes four words, the named set
// six. A count that disagrees with its types would shift every row after it.
constexpr uint16_t kPrimitiveRows[] = {
    kPrimChildName, 1, kText, 0, 19770,
    kPrimGetNamedProperty, 1, kText, 0, 19771,
    kPrimSetNamedProperty, 2, kText, kText, kBlockedWhenLocked, 19772,
    kPrimNamedPropertyNames, 0, 0, 19773,
    kPrimRemoveNamedProperty, 1, kText, kBlockedWhenLocked, 19774,
    kPrimHasNamedProperty, 1, kText, kBlockedWhenLocked, 19775,
    0};

// Rows here have a fixed five words: id, type, access, lock word and a closing number. The 0 in
// the place of an id ends the table. SetProperty repeats by hand which ids are writable, so a
// change of access has to be made there too.
constexpr uint16_t kPropertyRows[] = {
    kPropStyleName, kText, kAccessReadWrite, kBlockedWhenLocked, 21640,
    kPropName, kText, kAccessReadWrite, kBlockedWhenLocked, 21240,
    kPropContentName, kText, kAccessReadWrite, kBlockedWhenLocked, 21644,
    kPropTypeName, kText, kAccessRead, kBlockedWhenLocked, 21641,
    0};
// clang-format on

// The rows under a head of leading words.
template <size_t H, size_t N>
constexpr std::array<uint16_t, H + N> Headed(const uint16_t (&head)[H], const uint16_t (&rows)[N]) {
  // Joined at compile time. The closing 0 comes from the rows, so a head must not end with one.
  // For the page class table, 4 head words and 18 row words make 22.
  std::array<uint16_t, H + N> table{};
  for (size_t i = 0; i < H; ++i) table[i] = head[i];
  for (size_t i = 0; i < N; ++i) table[H + i] = rows[i];
  return table;
}

constexpr uint16_t kLayoutHead[] = {CLayoutContext::kApiType};
constexpr uint16_t kPageHead[] = {CPageLayoutContext::kApiType};
// Besides the leading type this head carries a full row for the page type itself. The shared rows
// that follow still list the plain layout type, so the page object is listed under both numbers,
// which matches what its CreateChild accepts.
constexpr uint16_t kPageClassHead[] = {CPageLayoutContext::kApiType, CPageLayoutContext::kApiType, 0, 21643};

constexpr auto kClassTable = Headed(kLayoutHead, kClassRows);
constexpr auto kPrimitiveTable = Headed(kLayoutHead, kPrimitiveRows);
constexpr auto kPropertyTable = Headed(kLayoutHead, kPropertyRows);
constexpr auto kPageClassTable = Headed(kPageClassHead, kClassRows);
constexpr auto kPagePrimitiveTable = Headed(kPageHead, kPrimitiveRows);
constexpr auto kPagePropertyTable = Headed(kPageHead, kPropertyRows);

// The foundry that owns the layout's handle, or none.
CFoundry* FoundryOf(const CBaseLayout& layout) {
  CObjectHandle* handle = layout.Handle();
  return handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
}

// A null handle, or an object that is not a named tree object, gives an empty string, so callers
// need no test of their own.
std::string NameOf(CObjectHandle* handle) {
  auto* named = handle ? dynamic_cast<CNamedTreeObject*>(handle->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

}  // namespace

void CLayoutContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CLayoutContext", buffer, size); }

const uint16_t* CLayoutContext::ClassTable() { return kClassTable.data(); }
const uint16_t* CLayoutContext::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CLayoutContext::PropertyTable() { return kPropertyTable.data(); }

// When no layout is found behind the reference the result is still a plain object, not null; its
// requests then fail in Handle.
CLayoutContext* CLayoutContext::Create(const CObjRef& layout) {
  if (dynamic_cast<CPageLayout*>(CBaseLayout::Of(layout.Handle())))
    return new (std::nothrow) CPageLayoutContext(layout);
  return new (std::nothrow) CLayoutContext(layout);
}

void CPageLayoutContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CPageLayoutContext", buffer, size); }

const uint16_t* CPageLayoutContext::ClassTable() { return kPageClassTable.data(); }
const uint16_t* CPageLayoutContext::PrimitiveTable() { return kPagePrimitiveTable.data(); }
const uint16_t* CPageLayoutContext::PropertyTable() { return kPagePropertyTable.data(); }

CContext* CPageLayoutContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) {
  // kApiType is this class's own 625 here. The base method compares with its own constant of the
  // same name, so the object returns itself for either type.
  if (childType == kApiType) return this;
  return CLayoutContext::CreateChild(stack, request, childType, refused);
}

// False is returned only after the content's object has been deleted, so a caller must not touch
// the child after that. The comparison with this keeps the object from deleting itself.
bool CLayoutContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (childType != kChildContent || child == this) return true;
  delete child;
  return false;
}

CBaseLayout* CLayoutContext::GetLayout() const { return CBaseLayout::Of(layout_.Handle()); }

CContext* CLayoutContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  // Tested before the layout is looked up, so the object can select itself even when its layout is
  // not found.
  if (childType == kApiType) return this;
  CBaseLayout* layout = GetLayout();
  if (!layout) return nullptr;
  switch (childType) {
    case kChildStyle: {
      // A layout without a style answers for itself.
      CObjectHandle* style = layout->Style();
      // Create picks the class anew from the style, so the child need not be of the same class as
      // this object.
      return Create(style ? CObjRef(style) : layout_);
    }
    case kChildContent: {
      // The content's API object comes with its kind: a story's or a
      // picture's; other contents have none.
      CObjectHandle* content = layout->GetContentRef();
      if (!content) return nullptr;
      if (CStory::FromHandle(content)) return new (std::nothrow) CStoryContext(CObjRef(content));
      return CFrameContentContext::Create(CObjRef(content));
    }
    case kChildByName: {
      const char* name = nullptr;
      // The name is read from argument 2 here, while the primitives below read theirs from
      // argument 1.
      if (!request.GetArgString(2, &name)) return nullptr;
      CObjectHandle* child = layout->FindChildByName(name);
      // A child that is not a layout is refused here; Create would otherwise wrap it in an object
      // whose requests all fail.
      if (!CBaseLayout::Of(child)) return nullptr;
      return Create(CObjRef(child));
    }
    default:
      return nullptr;
  }
}

RequestStatus CLayoutContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  // The lookup comes before the operation is examined, so without a layout even an unknown
  // operation gives kFailed, not kNotMine.
  CBaseLayout* layout = GetLayout();
  if (!layout) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetProperty:
      return GetProperty(*layout, request);
    case kOpSetProperty:
      return SetProperty(*layout, request);
    default:
      return HandlePrimitive(operation, *layout, request);
  }
}

RequestStatus CLayoutContext::GetProperty(CBaseLayout& layout, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropStyleName:
      // The string from NameOf lives until the end of this full expression, so its c_str() holds
      // through the AnswerText call. Keeping the pointer in a variable for a later statement would
      // leave it dangling.
      return AnswerText(request, layout.Style() ? NameOf(layout.Style()).c_str() : "");
    case kPropName:
      return AnswerText(request, layout.GetName().c_str());
    case kPropTypeName:
      return AnswerText(request, layout.TypeName());
    case kPropContentName: {
      // Only a styled layout has a content to name; any other kind answers with an empty text,
      // just like a styled layout that shows nothing.
      auto* styled = dynamic_cast<CStyledLayout*>(&layout);
      return AnswerText(request, styled && styled->GetContent() ? NameOf(styled->GetContent()).c_str() : "");
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CLayoutContext::SetProperty(CBaseLayout& layout, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // The type name is readable only, so its id drops out here with kNotMine, before the text
  // argument is read.
  if (property != kPropStyleName && property != kPropName && property != kPropContentName) {
    return RequestStatus::kNotMine;
  }
  const char* text = nullptr;
  if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
  if (property == kPropName) {
    layout.SetName(text, CNamedTreeObject::Register::kYes);
    return RequestStatus::kDone;
  }
  CFoundry* foundry = FoundryOf(layout);
  auto* styled = dynamic_cast<CStyledLayout*>(&layout);
  if (property == kPropContentName) {
    // A name that finds no content shows nothing.
    if (!styled) return RequestStatus::kDone;
    // Without a foundry the reference stays empty and takes the same path as a name that finds
    // nothing.
    CObjRef found = foundry ? foundry->FindObject(text) : CObjRef();
    // An object that carries the name but is not a content counts as not found, so null is set in
    // its place.
    styled->SetContent(CContent::Of(found.Handle()) ? found.Handle() : nullptr, true);
    // Cleared whether or not a content was found, so an emptied layout loses the flag too.
    styled->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kStyleOwned, false);
    // The content is read back from the layout, not taken from the search, so the mark goes to
    // what the layout holds after the set.
    if (CContent* content = CContent::Of(styled->GetContent())) content->MarkChanged();
    return RequestStatus::kDone;
  }
  // An empty content that only its new layout changed is not a change.
  if (CContent* shown = styled ? CContent::Of(styled->GetContent()) : nullptr;
      shown && shown->IsEmpty() && (shown->ContentFlags() & CContent::kChanged)) {
    // BeforeModify has to run first, while the content's flags are still as they were.
    shown->BeforeModify();
    shown->ClearContentFlags(CContent::kChanged);
  }
  // A name that finds no layout changes nothing; the set still counts.
  CObjRef style = foundry ? foundry->FindObject(text) : CObjRef();
  // The comparison with the layout itself keeps it from becoming its own style; naming itself
  // leaves the style as it is.
  if (CBaseLayout* found = CBaseLayout::Of(style.Handle()); found && found != &layout) {
    layout.SetStyle(style.Handle(), true, true, true, false);
  }
  return RequestStatus::kDone;
}

RequestStatus CLayoutContext::HandlePrimitive(uint16_t operation, CBaseLayout& layout, CRequest& request) {
  const char* name = nullptr;
  const char* value = nullptr;
  switch (operation) {
    case kPrimChildName: {
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      // Unlike the selection by name in CreateChild, this takes a child of any kind, not just a
      // layout. One that has no name of its own answers with an empty string.
      CObjectHandle* child = layout.FindChildByName(name);
      if (!child) return RequestStatus::kFailed;
      request.AddResultString(NameOf(child).c_str());
      return RequestStatus::kDone;
    }
    case kPrimGetNamedProperty:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      value = layout.GetProperty(name);
      // A property that is not there reads as an empty string and still succeeds, so a host that
      // must tell a missing property from an empty one has to ask kPrimHasNamedProperty.
      request.AddResultString(value ? value : "");
      return RequestStatus::kDone;
    case kPrimSetNamedProperty:
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &value)) return RequestStatus::kFailed;
      return layout.SetProperty(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    case kPrimNamedPropertyNames:
      // Null starts the walk and each name is the key to the next, so the properties must not be
      // changed inside the loop. Each name becomes one result string; a layout without properties
      // succeeds with no results.
      for (const char* at = layout.NextPropertyName(nullptr); at; at = layout.NextPropertyName(at)) {
        request.AddResultString(at);
      }
      return RequestStatus::kDone;
    case kPrimRemoveNamedProperty:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      // An empty name is handed on as null, not as an empty string.
      layout.RemoveProperty(*name ? name : nullptr);
      return RequestStatus::kDone;
    case kPrimHasNamedProperty:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      request.AddResultShort(layout.HasProperty(name) ? 1 : 0);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
