// The story object's value children: each reads its value at the cursor
// through the value's applier, and the edits come back through the same
// applier (paragraph values, applied to the cursor's paragraph at once) or
// into the typing attributes (character values, for text typed next).
#include <new>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/format/AlignmentContext.h"
#include "apiobjects/format/AmikakeContext.h"
#include "apiobjects/format/BreaksContext.h"
#include "apiobjects/format/BulletContext.h"
#include "apiobjects/format/CharacterBorderContext.h"
#include "apiobjects/format/FontContext.h"
#include "apiobjects/format/IndentContext.h"
#include "apiobjects/format/KinsokuContext.h"
#include "apiobjects/format/NumberingContext.h"
#include "apiobjects/format/ParaBorderContext.h"
#include "apiobjects/format/SpacingContext.h"
#include "apiobjects/format/TabRackOverrideContext.h"
#include "apiobjects/format/TextAttributeContext.h"
#include "apiobjects/format/TextLanguageContext.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/appliers/ParaAttributeAppliers.h"
#include "format/fonts/FontTable.h"

namespace scx {

namespace {

// Builds the child object for one kind of formatting value at the story's cursor, and later takes
// the edited child back. MakeValueChild and AbsorbValueChild switch over the same child types and
// do nothing without a cursor. Edits to paragraph kinds become a heap applier that runs through
// ApplyAtCursor and is then deleted. Font, amikake, character border, language and text attribute
// edits are merged into typing_ instead, leaving existing text alone. A new kind needs a case in
// both switches, and its constant must differ from the others or the switch won't compile.
constexpr uint16_t kChildFont = CFontContext::kApiType;
constexpr uint16_t kChildRelativeIndent = CRelativeIndentContext::kApiType;
constexpr uint16_t kChildAmikake = CAmikakeFamily::kApiType;
constexpr uint16_t kChildCharBorder = CCharacterBorderFamily::kApiType;
constexpr uint16_t kChildIndent = CIndentFamily::kApiType;
constexpr uint16_t kChildAlignment = CAlignmentFamily::kApiType;
constexpr uint16_t kChildSpacing = CSpacingFamily::kApiType;
constexpr uint16_t kChildBreaks = CBreaksFamily::kApiType;
constexpr uint16_t kChildKinsoku = CKinsokuFamily::kApiType;
constexpr uint16_t kChildLanguage = CTextLanguageContext::kChildApiType;
constexpr uint16_t kChildTextAttributes = CTextAttributeContext::kApiType;
constexpr uint16_t kChildParaBorder = CParaBorderFamily::kApiType;
constexpr uint16_t kChildTabRack = CTabRackFamily::kApiType;
constexpr uint16_t kChildBullet = CBulletFamily::kApiType;
constexpr uint16_t kChildNumbering = CNumberingFamily::kApiType;

// A font child made with this second argument leaves the typing
// attributes out.
constexpr int16_t kFontWithoutTyping = 1;

// The value context of an applier's kind, over what it read at the cursor.
template <class Context, class Applier>
CContext* ReadInto(const CTextPosition& position) {
  // The applier lives only for this call, so the Context constructor has to take what it needs
  // from Working() while it runs; a kept pointer would dangle.
  Applier applier;
  applier.ReadAt(position);
  return new (std::nothrow) Context(applier.Resolved(), &applier.Working());
}

// Context is named by the caller and Applier is deduced from the pointer passed in. On true the
// caller owns the new applier and must delete it; on false there is nothing to delete, provided
// the pointer came in null.
template <class Context, class Applier>
bool ApplyEdits(CCommandStackElement* child, Applier*& made) {
  // A null child or one of another class gives null here, so the caller drops the edits without
  // touching the paragraph.
  auto* context = dynamic_cast<Context*>(child);
  if (!context) return false;
  made = new (std::nothrow) Applier(*context->GetEditedValue());
  return made != nullptr;
}

}  // namespace

// The result is a new object that nothing here keeps. Null means no cursor, a child type not
// handled here, or a failed allocation. Only the font case reads the request.
CContext* CStoryContext::MakeValueChild(CRequest& request, uint16_t childType) {
  CTextPosition* position = Position();
  if (!position) return nullptr;
  switch (childType) {
    case kChildFont: {
      // Unlike the other kinds, a font is not read from the text at the cursor. These defaults and
      // the empty override stand when argument 2 is 1, when there is no font table, or when
      // typing_.fontId is 0.
      CFontInfo resolved = DefaultFontInfo();
      CFontOverride found;
      CFontTable* fonts = position->FontTable();
      int16_t without = 0;
      request.GetArgShort(2, &without);
      if (without != kFontWithoutTyping && fonts && typing_.fontId) {
        fonts->GetFont(typing_.fontId, found);
        found.GetFontInfo(resolved);
      }
      auto* font = new (std::nothrow) CFontContext(resolved, &found);
      if (font) font->SetFontTable(fonts);
      return font;
    }
    case kChildRelativeIndent: {
      CIndentApplier indent;
      // The relative value needs the view as well as the position. Both appliers read the same
      // position, but the override handed on comes from the plain indent alone.
      CRelativeIndentApplier relative(View());
      indent.ReadAt(*position);
      relative.ReadAt(*position);
      return new (std::nothrow) CRelativeIndentContext(indent.Resolved(), &indent.Working(), relative.Resolved());
    }
    case kChildIndent:
      return ReadInto<CIndentContext, CIndentApplier>(*position);
    case kChildAlignment:
      return ReadInto<CAlignmentContext, CAlignmentApplier>(*position);
    case kChildSpacing:
      return ReadInto<CSpacingContext, CSpacingApplier>(*position);
    case kChildBreaks:
      return ReadInto<CBreaksContext, CBreaksApplier>(*position);
    case kChildKinsoku:
      return ReadInto<CKinsokuContext, CKinsokuApplier>(*position);
    case kChildParaBorder:
      return ReadInto<CParaBorderContext, CParaBorderApplier>(*position);
    case kChildTabRack:
      return ReadInto<CTabRackOverrideContext, CTabRackApplier>(*position);
    case kChildBullet:
      return ReadInto<CBulletContext, CBulletApplier>(*position);
    case kChildNumbering:
      return ReadInto<CNumberingContext, CNumberingApplier>(*position);
    case kChildAmikake:
      return ReadInto<CAmikakeContext, CAmikakeApplier>(*position);
    case kChildCharBorder:
      return ReadInto<CCharacterBorderContext, CCharacterBorderApplier>(*position);
    case kChildLanguage: {
      // The resolved value comes from the text at the cursor, while the override is the pending
      // one in typing_, so language edits absorbed earlier are passed to the next child. Text
      // attributes work the same way.
      CTextLanguageApplier applier;
      applier.ReadAt(*position);
      return new (std::nothrow) CTextLanguageContext(applier.Resolved(), &typing_.language);
    }
    case kChildTextAttributes: {
      CTextAttributeApplier applier;
      applier.ReadAt(*position);
      return new (std::nothrow) CTextAttributeContext(applier.Resolved(), &typing_.textAttributes);
    }
    default:
      return nullptr;
  }
}

// A case either finishes its work on typing_ and returns, or sets applier and breaks to the shared
// end. The child is only read and is not deleted here.
void CStoryContext::AbsorbValueChild(CCommandStackElement* child, uint16_t childType) {
  CTextPosition* position = Position();
  if (!position) return;
  CAttributeApplier* applier = nullptr;
  switch (childType) {
    case kChildFont: {
      auto* font = dynamic_cast<CFontBaseContext*>(child);
      CFontTable* fonts = position->FontTable();
      if (!font || !fonts) return;
      // Starting from the current typing font keeps the attributes the child did not edit. With
      // fontId 5, merged is filled from font 5, takes the child's edits, and the id AddFont
      // returns replaces 5. With fontId 0 the edits go onto an empty override.
      CFontOverride merged;
      if (typing_.fontId) fonts->GetFont(typing_.fontId, merged);
      font->EditedOverride().MergeIntoUnmarked(merged);
      typing_.fontId = fonts->AddFont(merged);
      return;
    }
    // Both indent kinds share the absolute indent's applier, so a relative child is absorbed only
    // if it is also a CIndentContext.
    case kChildRelativeIndent:
    case kChildIndent: {
      // The pointer has the concrete type because ApplyEdits deduces the applier class from it; a
      // CAttributeApplier pointer would make it try to create the base class.
      CIndentApplier* indent = nullptr;
      if (!ApplyEdits<CIndentContext>(child, indent)) return;
      applier = indent;
      break;
    }
    case kChildAlignment: {
      CAlignmentApplier* made = nullptr;
      if (!ApplyEdits<CAlignmentContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildSpacing: {
      CSpacingApplier* made = nullptr;
      if (!ApplyEdits<CSpacingContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildBreaks: {
      CBreaksApplier* made = nullptr;
      if (!ApplyEdits<CBreaksContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildKinsoku: {
      CKinsokuApplier* made = nullptr;
      if (!ApplyEdits<CKinsokuContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildParaBorder: {
      CParaBorderApplier* made = nullptr;
      if (!ApplyEdits<CParaBorderContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildTabRack: {
      CTabRackApplier* made = nullptr;
      if (!ApplyEdits<CTabRackOverrideContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildBullet: {
      CBulletApplier* made = nullptr;
      if (!ApplyEdits<CBulletContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildNumbering: {
      CNumberingApplier* made = nullptr;
      if (!ApplyEdits<CNumberingContext>(child, made)) return;
      applier = made;
      break;
    }
    case kChildAmikake:
      if (auto* value = dynamic_cast<CAmikakeContext*>(child)) value->GetEditedValue()->MergeInto(typing_.amikake);
      return;
    case kChildCharBorder:
      if (auto* value = dynamic_cast<CCharacterBorderContext*>(child))
        value->GetEditedValue()->MergeInto(typing_.border);
      return;
    case kChildLanguage:
      if (auto* value = dynamic_cast<CTextLanguageBaseContext*>(child))
        value->GetEditedValue()->MergeInto(typing_.language);
      return;
    case kChildTextAttributes:
      if (auto* value = dynamic_cast<CTextAttributeBaseContext*>(child))
        value->GetEditedValue()->MergeInto(typing_.textAttributes);
      return;
    default:
      return;
  }
  // Only the cases that break get here, and each has returned already if ApplyEdits failed, so
  // applier is not null.
  ApplyAtCursor(*applier);
  // The applier is deleted through its base class, which therefore needs a virtual destructor, and
  // ApplyAtCursor must not hold on to the reference.
  delete applier;
}

}  // namespace scx
