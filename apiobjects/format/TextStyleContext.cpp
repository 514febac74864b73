/*
 * Presents a character or paragraph style to the host as an API object. Handle finds the style
 * behind the stored reference and routes each request to the plain properties, the named
 * properties or the hooks of the style's kind. Values such as the font and the language are edited
 * through child objects: CreateChild hands one out filled from the style, and AbsorbChild later
 * merges its edits into the style's own override. The descriptor tables of both kinds are built at
 * compile time, and their ids have to stay in step with the switches.
 */
#include "apiobjects/format/TextStyleContext.h"

#include <array>
#include <new>

#include "apiobjects/format/AmikakeContext.h"
#include "apiobjects/format/CharacterBorderContext.h"
#include "apiobjects/format/CharacterStyleContext.h"
#include "apiobjects/format/FontContext.h"
#include "apiobjects/format/ParagraphStyleContext.h"
#include "apiobjects/format/TextAttributeContext.h"
#include "apiobjects/format/TextLanguageContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/styles/TextStyle.h"
#include "routing/ProtocolIds.h"

namespace scx {

namespace {

constexpr uint16_t kPropStyleName = 29;
constexpr uint16_t kPropBasedOnName = 9;
constexpr uint16_t kPropChangeReported = 105;
constexpr uint16_t kPropDeleted = 332;
constexpr uint16_t kPropFlag8 = 337;
constexpr uint16_t kPropValue = 458;
constexpr uint16_t kPropDescription = 162;
constexpr uint16_t kPropKind = 141;

constexpr uint16_t kOpIsStyleDeleted = 30;
constexpr uint16_t kOpPropagate = 44;

constexpr uint16_t kChildFont = CFontContext::kApiType;
constexpr uint16_t kChildAmikake = CAmikakeFamily::kApiType;
constexpr uint16_t kChildCharBorder = CCharacterBorderFamily::kApiType;
constexpr uint16_t kChildLanguage = CTextLanguageContext::kChildApiType;
constexpr uint16_t kChildTextAttributes = CTextAttributeContext::kApiType;

// The kinds as 141 shows them.
constexpr int16_t kKindCharacter = 1;
constexpr int16_t kKindParagraph = 2;

// Ids every style object reads and sets as its based-on style's name.
constexpr uint16_t kBasedOnIds[] = {28, 30, 218, 434};

constexpr uint16_t kTypeFlag = 0x401;
constexpr uint16_t kTypeCharacterKind = 0x8191;
constexpr uint16_t kTypeParagraphKind = 0x8951;
constexpr uint16_t kTypeOutlineKind = 0x8961;

// The paragraph style's own entries.
constexpr uint16_t kParagraphBasedOnIds[] = {76, 118, 146, 174, 254, 255, 355, 414, 432};
// These are child API types, not property ids. Numbers such as 146 and 414 also stand in the list
// above, but the two lists feed different tables and do not meet.
constexpr uint16_t kParagraphChildren[] = {146, 174, 118, 33, 37, 355, 414, 432, 437, 152};

// A descriptor table, built from its entries at compile time.
template <size_t N>
struct CTableWords {
  // Add does not check the capacity, but the tables are constexpr, so running past N stops the
  // build. The largest, the paragraph property table, fills 137 of its 160 words: the leading
  // type, 27 entries of five words and the closing 0.
  std::array<uint16_t, N> words{};
  size_t size = 0;
  constexpr void Add(std::initializer_list<uint16_t> entry) {
    for (uint16_t word : entry) words[size++] = word;
  }
};

// The table opens with the style's own type, goes on with one entry for each child type and ends
// with 0. A further character child needs its number here as well as a case in both
// CreateCharacterChild and AbsorbCharacterChild.
constexpr auto MakeClassTable(bool paragraph) {
  CTableWords<64> table;
  const uint16_t own = paragraph ? CParagraphStyleContext::kApiType : CCharacterStyleContext::kApiType;
  table.Add({own, own, 0, 0});
  for (uint16_t child : {kChildFont, kChildAmikake, kChildCharBorder, kChildLanguage, kChildTextAttributes})
    table.Add({child, 0, 0});
  if (paragraph) {
    for (uint16_t child : kParagraphChildren) table.Add({child, 0, 0});
  }
  table.Add({0});
  return table;
}

// After the operation number comes the count of arguments, then one type for each. Setting a named
// property thus reads 2, text, text. A count that disagrees with the types after it would shift
// the reading of all later words.
constexpr auto MakePrimitiveTable(bool paragraph) {
  CTableWords<64> table;
  table.Add({paragraph ? CParagraphStyleContext::kApiType : CCharacterStyleContext::kApiType});
  table.Add({kOpIsStyleDeleted, 0, kBlockedWhenLocked, 0});
  table.Add({kOpPropagate, 0, kBlockedWhenLocked, 0});
  table.Add({kOpGetNamedProperty, 1, kValueText, 0, 0});
  table.Add({kOpSetNamedProperty, 2, kValueText, kValueText, kBlockedWhenLocked, 0});
  table.Add({kOpListNamedProperties, 0, 0, 0});
  table.Add({kOpRemoveNamedProperty, 1, kValueText, kBlockedWhenLocked, 0});
  table.Add({kOpHasNamedProperty, 1, kValueText, kBlockedWhenLocked, 0});
  if (paragraph) {
    table.Add({CParagraphStyleContext::kOpClearBullet, 0, kBlockedWhenLocked, 0});
    table.Add({CParagraphStyleContext::kOpOutlineSequenceOf, 1, kTypeOutlineKind, kBlockedWhenLocked, 0});
  }
  table.Add({0});
  return table;
}

// Access is declared for each id, not for each value: 9 and 28 both give the based-on style's
// name, yet 9 is read-only and 28 can also be set. SetProperty keeps the same distinction.
constexpr auto MakePropertyTable(bool paragraph) {
  CTableWords<160> table;
  const auto add = [&table](uint16_t id, uint16_t type, uint16_t access) {
    table.Add({id, type, access, kBlockedWhenLocked, 0});
  };
  table.Add({paragraph ? CParagraphStyleContext::kApiType : CCharacterStyleContext::kApiType});
  add(kPropStyleName, kValueText, kAccessReadWrite);
  add(kPropBasedOnName, kValueText, kAccessRead);
  for (uint16_t id : kBasedOnIds) add(id, kValueText, kAccessReadWrite);
  if (paragraph) {
    for (uint16_t id : kParagraphBasedOnIds) add(id, kValueText, kAccessReadWrite);
  }
  add(kPropChangeReported, kTypeFlag, kAccessReadWrite);
  add(kPropDeleted, kTypeFlag, kAccessReadWrite);
  add(kPropFlag8, kTypeFlag, kAccessReadWrite);
  add(kPropValue, kValueLong, kAccessReadWrite);
  add(kPropDescription, kValueText, kAccessReadWrite);
  add(kPropKind, paragraph ? kTypeParagraphKind : kTypeCharacterKind, kAccessRead);
  if (paragraph) {
    for (uint16_t id : {CParagraphStyleContext::kPropNumberingValue, CParagraphStyleContext::kPropNumberingLevel,
                        CParagraphStyleContext::kPropNumberingFlag})
      add(id, kValueShort, kAccessReadWrite);
    add(CParagraphStyleContext::kPropLevelFlag1, kTypeFlag, kAccessReadWrite);
    add(CParagraphStyleContext::kPropLevelFlag16, kTypeFlag, kAccessReadWrite);
    add(CParagraphStyleContext::kPropHasTabRack, kTypeFlag, kAccessRead);
  }
  table.Add({0});
  return table;
}

constexpr auto kCharacterClassTable = MakeClassTable(false);
constexpr auto kParagraphClassTable = MakeClassTable(true);
constexpr auto kCharacterPrimitiveTable = MakePrimitiveTable(false);
constexpr auto kParagraphPrimitiveTable = MakePrimitiveTable(true);
constexpr auto kCharacterPropertyTable = MakePropertyTable(false);
constexpr auto kParagraphPropertyTable = MakePropertyTable(true);

// A style based on none gives an empty name, not a failure.
std::string BasedOnNameOf(const CTextStyle& style) {
  const CTextStyle* parent = style.BasedOnStyle();
  return parent ? parent->GetName() : std::string();
}

}  // namespace

// Gives null both when the handle leads to no text style and when memory runs out, so the caller
// has to check. Any style that is not a character style gets the paragraph object.
CContext* CTextStyleContext::MakeFor(CObjectHandle* handle) {
  CTextStyle* style = CTextStyle::Of(handle);
  if (!style) return nullptr;
  CObjRef ref(handle);
  if (style->IsCharacterStyle()) return new (std::nothrow) CCharacterStyleContext(ref);
  return new (std::nothrow) CParagraphStyleContext(ref);
}

void CTextStyleContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName(OwnApiType() == CParagraphStyleContext::kApiType ? "CParagraphStyleContext" : "CCharacterStyleContext",
                buffer, size);
}

// The pointers lead into compile-time tables with static storage, so they outlive this object. The
// type is asked at each call because one implementation serves both kinds.
const uint16_t* CTextStyleContext::ClassTable() {
  return OwnApiType() == CParagraphStyleContext::kApiType ? kParagraphClassTable.words.data()
                                                           : kCharacterClassTable.words.data();
}
const uint16_t* CTextStyleContext::PrimitiveTable() {
  return OwnApiType() == CParagraphStyleContext::kApiType ? kParagraphPrimitiveTable.words.data()
                                                           : kCharacterPrimitiveTable.words.data();
}
const uint16_t* CTextStyleContext::PropertyTable() {
  return OwnApiType() == CParagraphStyleContext::kApiType ? kParagraphPropertyTable.words.data()
                                                           : kCharacterPropertyTable.words.data();
}

// The style is looked up afresh at each call and can be null, which is why Handle, CreateChild and
// AbsorbChild each test it before going on.
CTextStyle* CTextStyleContext::Style() const { return CTextStyle::Of(style_.Handle()); }

// The second list counts for paragraph styles only. Id 254 is a based-on name there, while on a
// character style it falls through to the hooks of the kind.
bool CTextStyleContext::IsBasedOnId(uint16_t id) const {
  for (uint16_t entry : kBasedOnIds) {
    if (entry == id) return true;
  }
  if (OwnApiType() != CParagraphStyleContext::kApiType) return false;
  for (uint16_t entry : kParagraphBasedOnIds) {
    if (entry == id) return true;
  }
  return false;
}

// Without a style every operation fails. For the two property operations argument 1 is the id and
// argument 2 the new value; for the named ones argument 1 is the name. Operations not listed go to
// KindPrimitive.
RequestStatus CTextStyleContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CTextStyle* style = Style();
  if (!style) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return operation == kOpGetProperty ? GetProperty(*style, static_cast<uint16_t>(id), request)
                                         : SetProperty(*style, static_cast<uint16_t>(id), request);
    }
    case kOpIsStyleDeleted:
      // Read as the reference layer reads 30: the flag 1, then the answer.
      return AnswerShort(request, style->HasFlag(CTextStyle::kDeleted) ? 1 : 0);
    case kOpPropagate:
      style->PropagateToDivisions();
      return RequestStatus::kDone;
    case kOpGetNamedProperty:
    case kOpSetNamedProperty:
    case kOpListNamedProperties:
    case kOpRemoveNamedProperty:
    case kOpHasNamedProperty:
      return NamedProperty(*style, operation, request);
    default:
      return KindPrimitive(*style, operation, request);
  }
}

RequestStatus CTextStyleContext::GetProperty(CTextStyle& style, uint16_t id, CRequest& request) {
  // Id 9 is added here by hand because IsBasedOnId leaves it out, which keeps it from being set
  // through SetProperty.
  if (id == kPropBasedOnName || IsBasedOnId(id)) return AnswerText(request, BasedOnNameOf(style).c_str());
  switch (id) {
    case kPropStyleName:
      return AnswerText(request, style.GetName().c_str());
    case kPropChangeReported:
      return AnswerShort(request, style.HasFlag(CTextStyle::kMarked) ? 1 : 0);
    case kPropDeleted:
      return AnswerShort(request, style.HasFlag(CTextStyle::kDeleted) ? 1 : 0);
    case kPropFlag8:
      return AnswerShort(request, style.HasFlag(CTextStyle::kInternal) ? 1 : 0);
    case kPropValue:
      return AnswerLong(request, static_cast<int32_t>(style.ExtensionValue()));
    case kPropDescription: {
      const char* description = style.GetDescription();
      // A style with no description answers empty text, so the host cannot tell it from an empty
      // one.
      return AnswerText(request, description ? description : "");
    }
    case kPropKind:
      return AnswerShort(request, style.IsCharacterStyle() ? kKindCharacter : kKindParagraph);
    default:
      return GetKindProperty(style, id, request);
  }
}

// Works in two passes. The first switch finishes the text ids and passes unknown ones to
// SetKindProperty. The four numeric ids break out of it to share one read of argument 2, so a
// value that cannot be read fails before anything is changed.
RequestStatus CTextStyleContext::SetProperty(CTextStyle& style, uint16_t id, CRequest& request) {
  if (IsBasedOnId(id)) return SetBasedOn(style, request);
  const char* text = nullptr;
  int32_t value = 0;
  switch (id) {
    case kPropStyleName:
      if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
      return style.SetNameIfFree(text) ? RequestStatus::kDone : RequestStatus::kFailed;
    case kPropDescription:
      if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
      style.SetDescription(text);
      return RequestStatus::kDone;
    case kPropChangeReported:
    case kPropDeleted:
    case kPropFlag8:
    case kPropValue:
      break;
    default:
      return SetKindProperty(style, id, request);
  }
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  switch (id) {
    case kPropChangeReported:
      // The two directions differ: a nonzero value goes through NotifyDocument, while zero just
      // clears the flag that GetProperty reads for this id.
      if (value)
        style.NotifyDocument();
      else
        style.ClearFlags(CTextStyle::kMarked);
      break;
    case kPropDeleted:
      if (value)
        style.SetFlags(CTextStyle::kDeleted);
      else
        style.ClearFlags(CTextStyle::kDeleted);
      break;
    case kPropFlag8:
      if (value)
        style.SetFlags(CTextStyle::kInternal);
      else
        style.ClearFlags(CTextStyle::kInternal);
      // Runs whether the flag was set or cleared; the other ids handled in this switch make no
      // such call here.
      style.MarkChanged(true);
      break;
    default:
      // Only 458 can arrive here, as the first switch let just four ids through. The casts keep
      // the bits: -1 is handed on as 0xFFFFFFFF, and GetProperty's cast turns that back into -1.
      style.SetExtensionValue(static_cast<uint32_t>(value));
      break;
  }
  return RequestStatus::kDone;
}

// The name is looked up among the styles of this style's own kind; one
// that none has, or one whose chain holds this style, changes nothing.
RequestStatus CTextStyleContext::SetBasedOn(CTextStyle& style, CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(2, &name) || !name) return RequestStatus::kFailed;
  CFoundry* foundry = style.Foundry();
  if (!foundry) return RequestStatus::kFailed;
  // The kind picks the lookup, so a paragraph style's name given to a character style is not found
  // unless a character style bears it too.
  CObjRef parent = style.IsCharacterStyle() ? foundry->FindCharacterStyle(name) : foundry->FindParagraphStyle(name);
  if (parent.IsEmpty()) return RequestStatus::kFailed;
  style.SetBasedOn(parent.Handle());
  // SetBasedOn's outcome is judged by reading the link back. If the style did not take the new
  // parent, the handles differ and the host gets a failure; naming the parent it already has
  // counts as done.
  return style.BasedOn() == parent.Handle() ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CTextStyleContext::NamedProperty(CTextStyle& style, uint16_t operation, CRequest& request) {
  const char* name = nullptr;
  const char* value = nullptr;
  if (operation == kOpListNamedProperties) {
    // Null starts the walk and each name leads to the next, so the properties must not change
    // while it runs. Each name becomes one result; a style with none is done with no results.
    for (const char* at = style.NextPropertyName(nullptr); at; at = style.NextPropertyName(at)) {
      request.AddResultString(at);
    }
    return RequestStatus::kDone;
  }
  // Listing had to be dealt with above, since it takes no argument and would fail this check.
  if (!request.GetArgString(1, &name) || !name) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetNamedProperty:
      value = style.GetProperty(name);
      // A missing property and an empty one both answer empty text; kOpHasNamedProperty is the way
      // to tell them apart.
      request.AddResultString(value ? value : "");
      return RequestStatus::kDone;
    case kOpSetNamedProperty:
      if (!request.GetArgString(2, &value) || !value) return RequestStatus::kFailed;
      return style.SetProperty(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    case kOpRemoveNamedProperty:
      // An empty name is passed on as null, so RemoveProperty is told that there is no name
      // instead of being given an empty one to look for.
      style.RemoveProperty(*name ? name : nullptr);
      return RequestStatus::kDone;
    default:
      request.AddResultShort(style.HasProperty(name) ? 1 : 0);
      return RequestStatus::kDone;
  }
}

// The style's own type gives this same object, a case AbsorbChild has to recognise later. Other
// types are tried as character values first and then by the kind. A character child that could not
// be allocated also comes back null and so goes on to CreateKindChild.
CContext* CTextStyleContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == OwnApiType()) return this;
  CTextStyle* style = Style();
  if (!style) return nullptr;
  if (CContext* child = CreateCharacterChild(*style, childType)) return child;
  return CreateKindChild(*style, childType);
}

// The character values start from the style's own settings; the font from
// the one in effect along the chain. The edits start empty and collect
// only the host's changes.
CContext* CTextStyleContext::CreateCharacterChild(CTextStyle& style, uint16_t childType) {
  switch (childType) {
    case kChildFont: {
      CFontOverride chain;
      // True takes in the based-on chain, while the other values below pass false. The default
      // font is filled in first and the chain laid over it, so the child starts from a complete
      // font even when no style in the chain sets anything.
      style.GetFontOverride(chain, true);
      CFontInfo resolved = DefaultFontInfo();
      chain.GetFontInfo(resolved);
      auto* font = new (std::nothrow) CFontContext(resolved, nullptr);
      // The font table comes from the style and has to be set before the child is handed out, as
      // the constructor is not given it.
      if (font) font->SetFontTable(style.FontTable());
      return font;
    }
    case kChildAmikake: {
      CAmikake value;
      style.GetAmikake(value, false);
      return new (std::nothrow) CAmikakeContext(value);
    }
    case kChildCharBorder: {
      CCharacterBorder value;
      style.GetCharacterBorder(value, false);
      return new (std::nothrow) CCharacterBorderContext(value);
    }
    case kChildLanguage: {
      CTextLanguage value;
      style.GetLanguage(value.language, false);
      return new (std::nothrow) CTextLanguageContext(value);
    }
    case kChildTextAttributes: {
      CTextAttributes value;
      style.GetTextAttributes(value, false);
      return new (std::nothrow) CTextAttributeContext(value);
    }
    default:
      return nullptr;
  }
}

// Answers true on every path, even when nothing was taken. A child equal to this object comes from
// CreateChild returning itself and holds no separate edits to merge. The kind's hook is tried only
// if the character values did not take the child, and dependents are flattened only after one of
// the two did.
bool CTextStyleContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  CTextStyle* style = Style();
  if (!style || child == this) return true;
  if (!AbsorbCharacterChild(*style, child, childType) && !AbsorbKindChild(*style, child, childType)) return true;
  if (FlattensAfter(childType)) style->FlattenDependents();
  return true;
}

// Each value's edits are merged into the style's own override of it:
// touched fields only, so the fields the host left alone keep the style's
// settings.
bool CTextStyleContext::AbsorbCharacterChild(CTextStyle& style, CCommandStackElement* child, uint16_t childType) {
  switch (childType) {
    case kChildFont: {
      // The type number alone does not settle the class. An object of another class gives false
      // here, which leaves the style untouched and lets AbsorbKindChild try it.
      auto* font = dynamic_cast<CFontBaseContext*>(child);
      if (!font) return false;
      CFontOverride own;
      // False leaves the based-on chain out, although the child was filled with it. With the chain
      // included, inherited settings would be written back as the style's own and would stop
      // following the parent. So if the host changes one field, just that field is added to what
      // the style already set.
      style.GetFontOverride(own, false);
      font->EditedOverride().MergeInto(own);
      style.SetFont(own);
      return true;
    }
    case kChildAmikake: {
      auto* value = dynamic_cast<CAmikakeContext*>(child);
      if (!value) return false;
      CAmikakeOverride own;
      // The override starts empty and first takes the style's own settings, then the host's edits.
      // The order matters: the later merge has to be the host's, or the old settings would win
      // over the new ones.
      style.MergeAmikakeInto(own, false);
      value->GetEditedValue()->MergeInto(own);
      style.SetAmikake(own);
      return true;
    }
    case kChildCharBorder: {
      auto* value = dynamic_cast<CCharacterBorderContext*>(child);
      if (!value) return false;
      CCharacterBorderOverride own;
      style.MergeCharacterBorderInto(own, false);
      value->GetEditedValue()->MergeInto(own);
      style.SetCharacterBorder(own);
      return true;
    }
    case kChildLanguage: {
      auto* value = dynamic_cast<CTextLanguageBaseContext*>(child);
      if (!value) return false;
      // This is a copy, so the merge does not touch the style itself; the change takes effect only
      // through SetLanguage. The text attributes below follow the same pattern.
      CTextLanguageOverride own = style.Language();
      value->GetEditedValue()->MergeInto(own);
      style.SetLanguage(own);
      return true;
    }
    case kChildTextAttributes: {
      // The cast is to the base class, so an object made for 461 would be accepted as well as the
      // 463 one that CreateCharacterChild makes.
      auto* value = dynamic_cast<CTextAttributeBaseContext*>(child);
      if (!value) return false;
      CTextAttributeOverride own = style.TextAttributes();
      value->GetEditedValue()->MergeInto(own);
      style.SetTextAttributes(own);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace scx
