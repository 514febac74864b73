/*
 * Serves a paragraph's bullet: a scheme chosen by name, three flags, and children for the scheme
 * and for the bullet's text. The scheme requests that the shared value code can't answer from its
 * table are caught first in Handle, and the rest fall through to it. Edits gather in edited_,
 * where the scheme's mask bit decides whether its handle counts or the resolved one does. Text
 * edited through the story child becomes a bullet only when AbsorbChild takes that story back.
 */
#include "apiobjects/format/BulletContext.h"

#include <new>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/format/SilverBulletContext.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/SilverBullet.h"
#include "layout/Content.h"

namespace scx {

namespace {

using Entry = CBulletFamily::Property;
using O = CBulletOverride;
using P = CBullet;

constexpr uint16_t kTypeFlag = 0x81E1;
constexpr uint16_t kTypeClear = 0x8121;
constexpr uint16_t kPropSchemeName = 29;
constexpr uint16_t kPropHasBullet = 189;
// 58 and 65 take the bullet text's id for the scheme.
constexpr uint16_t kAskText = 18;
constexpr uint16_t kChildStory = CStoryContext::kApiType;

// No scheme reads as the empty name, which matches SetSchemeName, where the empty name sets none.
std::string SchemeName(CObjectHandle* handle) {
  CSilverBullet* scheme = CSilverBullet::Of(handle);
  return scheme ? scheme->GetName() : std::string();
}

// clang-format off
constexpr Entry kProperties[] = {
    {kPropSchemeName, kTypeText, kAccessReadWrite, ValueRule::kText, O::kScheme, kAskClear, 0, nullptr, nullptr,
     nullptr, [](const O& v, std::string& out) { out = SchemeName(v.Scheme()); },
     [](const P& v, std::string& out) { out = SchemeName(v.scheme); }},
    {16, kTypeFlag, kAccessReadWrite, ValueRule::kTriFlag, O::kFlag1, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kFlag1>},
    {248, kTypeFlag, kAccessReadWrite, ValueRule::kTriFlag, O::kFlag2, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kFlag2>},
    {502, kTypeFlag, kAccessReadWrite, ValueRule::kTriFlag, O::kFlag3, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kFlag3>},
    {kPropHasBullet, kTypeFlag, kAccessRead, ValueRule::kResolvedOnly, 0, kAskNone, 0, nullptr,
     [](const P& v) -> int32_t { return v.scheme ? 1 : 0; }},
};

constexpr uint16_t kClassTable[] = {
    CBulletFamily::kApiType,
    CBulletFamily::kApiType, 0, 0,
    CSilverBulletContext::kApiType, 0, 0,
    kChildStory, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CBulletFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CBulletFamily::kApiType, kProperties);

}  // namespace

std::span<const CBulletFamily::Property> CBulletFamily::Properties() { return kProperties; }
const uint16_t* CBulletFamily::ClassTable() { return kClassTable; }
const uint16_t* CBulletFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CBulletFamily::PropertyTable() { return kPropertyTable.data(); }

CObjectHandle* CBulletContext::CurrentScheme() const {
  // The mask bit decides, not the handle: an override that sets no scheme yields null here and
  // does not fall back to the resolved scheme.
  return (edited_.mask.setHere & O::kScheme) ? edited_.Scheme() : resolved_.scheme;
}

// A name the document's schemes do not hold fails and changes nothing;
// the empty name sets no scheme.
RequestStatus CBulletContext::SetSchemeName(CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(2, &name) || !name) return RequestStatus::kFailed;
  CObjRef scheme;
  if (*name) {
    CFoundry* foundry = GetDocumentCore();
    if (!foundry) return RequestStatus::kFailed;
    // Has to come before the lookup, so that a name among the default bullets can be found in a
    // document that did not have them yet.
    foundry->BulletSchemes().CreateDefaultSilverBullets(*foundry);
    scheme = foundry->BulletSchemes().FindSilverBulletByName(name);
    if (scheme.IsEmpty()) return RequestStatus::kFailed;
  }
  // For the empty name the reference is still empty at this point. Turning the mask bit on
  // afterwards makes that an explicit choice of no scheme, which differs from inheriting one.
  edited_.SetBullet(scheme.Handle(), true);
  edited_.mask.SetBits(O::kScheme, COverrideMask::kOn);
  return RequestStatus::kDone;
}

RequestStatus CBulletContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  int16_t id = 0;
  switch (operation) {
    case kOpSetProperty:
      // The name's table entry carries no text writer, so the write must be taken here before the
      // shared code sees it.
      if (request.GetArgShort(1, &id) && id == kPropSchemeName) return SetSchemeName(request);
      break;
    case kOpGetProperty:
      if (request.GetArgShort(1, &id) && id == kPropHasBullet) {
        const bool editedHas = (edited_.mask.setHere & O::kScheme) && edited_.Scheme();
        return AnswerShort(request, editedHas || resolved_.scheme ? 1 : 0);
      }
      break;
    case kOpIsOverridden:
      // This id is not in the property table, so it is answered here from the scheme's bit. Either
      // mask is enough: a bit found earlier counts even if nothing has been edited.
      if (request.GetArgShort(1, &id) && id == kAskText) {
        const bool set = ((edited_.mask.setHere | found_.mask.setHere) & O::kScheme) != 0;
        return AnswerShort(request, set ? kValueOverridden : kValueInherited);
      }
      break;
    case kOpClearOverride:
      // The count is checked first because the request may come without an id; that form goes on
      // to the shared code.
      if (request.GetArgCount() > 1 && request.GetArgShort(1, &id) && id == kAskText) {
        edited_.mask.SetBits(O::kScheme, COverrideMask::kInherit);
        return RequestStatus::kDone;
      }
      break;
    default:
      break;
  }
  return CValueContext::Handle(operation, stack, request);
}

CContext* CBulletContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) {
  // The scheme child follows CurrentScheme, so it shows an edited scheme before the resolved one.
  if (childType == CSilverBulletContext::kApiType) return CSilverBulletContext::Create(CObjRef(CurrentScheme()));
  if (childType == kChildStory) {
    CObjRef story = BulletTextStory();
    return story.IsEmpty() ? nullptr : new (std::nothrow) CStoryContext(story);
  }
  return CValueContext::CreateChild(stack, request, childType, refused);
}

// Tries three sources in turn: the edited scheme's own story, a copy of the resolved scheme's
// story, and a new story. Without a document core only the first can succeed; otherwise the result
// is empty and CreateChild answers null.
CObjRef CBulletContext::BulletTextStory() {
  CSilverBullet* edited = (edited_.mask.setHere & O::kScheme) ? CSilverBullet::Of(edited_.Scheme()) : nullptr;
  if (edited && edited->Story()) return CObjRef(edited->Story());
  CFoundry* foundry = GetDocumentCore();
  if (!foundry) return CObjRef();
  CSilverBullet* resolved = CSilverBullet::Of(resolved_.scheme);
  CContent* text = resolved ? CContent::Of(resolved->Story()) : nullptr;
  // Copied so that editing the child does not alter the text of the resolved scheme.
  if (text) return text->CopyToFoundry(*foundry);
  return foundry->NewStory();
}

// The stack does not deselect a child its parent deleted.
bool CBulletContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // Other children, and this object itself when it was handed out as its own child, are left alone
  // and must not be deleted here.
  if (childType != kChildStory || child == this) return true;
  auto* story = dynamic_cast<CStoryContext*>(child);
  CFoundry* foundry = GetDocumentCore();
  if (story && foundry) {
    // The story is taken before the child that refers to it is deleted. The mask bit makes the new
    // bullet the current scheme from then on.
    edited_.SetBulletCopy(*foundry, story->GetObjectRef());
    edited_.mask.SetBits(O::kScheme, COverrideMask::kOn);
  }
  // The child is deleted even when its story could not be taken, and the false result goes with
  // that: the caller must not touch the child again.
  delete child;
  return false;
}

}  // namespace scx
