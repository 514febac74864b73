// The story object's properties: where the cursor stands, what the text
// there carries, facts of the story, and the names and switches editing
// depends on; and the few simple queries that are primitives.
#include <string>

#include "apiobjects/document/StoryContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/fonts/FontTable.h"
#include "format/appliers/ParaAttributeAppliers.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "layout/lists/ListCursor.h"
#include "routing/CommandStack.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextChange.h"

namespace scx {

namespace {

// Properties.
enum Property : uint16_t {
  kPropParagraphStyle = 9,
  kPropCharacterStyle = 39,
  kPropContextFlags = 70,
  kPropElementKind = 141,
  kPropAttributeMask = 711,
  kPropView = 227,
  kPropPendingRevision = 633,
  kPropApiTypeName = 339,
  kPropLocalTabs = 93,
  kPropNextInChain = 249,
  kPropNextInChainToo = 724,
  kPropAtStoryStart = 341,
  kPropAtStoryEnd = 342,
  kPropAtParagraphStart = 343,
  kPropAtParagraphEnd = 344,
  kPropAtRecordStart = 347,
  kPropAtRecordEnd = 348,
  kPropInFirstParagraph = 349,
  kPropInLastParagraph = 350,
  kPropAtWordStart = 481,
  kPropAtWordEnd = 480,
  kPropAlwaysTwo = 542,
  kPropNoLocalProperties = 98,
  kPropContentFlag = 337,
  kPropMainView = 408,
  kPropRecordEditor = 483,
  kPropRevisionFlag = 511,
  kPropLayoutType = 6,
  kPropKeepsEditing = 562,
  kPropParagraphMark = 414,
  kPropBoundedMotion = 37,
  kPropClearMarkOnEdit = 234,
  // Too large for a signed short, where it would read as -32639, so ids have to stay uint16_t.
  kPropParagraphChars = 32897,
  kPropAlwaysOne = 361,
  kPropCursorLanguage = 237,
  kPropKeepEditorIds = 650,
  kPropFirstSwitch = 684,
  kPropSecondSwitch = 685,
  kPropCodePageText = 695,
  kPropFloatingFrame = 702,
  kPropApiTextLength = 364,
  kPropKind = 479,
  kPropLocalFormatting = 22,
  kPropHasLocalFormatting = 634,
  kPropBulletText = 355,
  kPropEmptyOrClickHereOnly = 41,
  kPropTypingState = 570,
  kPropName = 29,
  kPropTypeName = 109,
  kPropEmpty = 411,
  // The same value as kPropEmptyOrClickHereOnly, so only one of the two names can be a case label
  // in a switch.
  kPropEmptyOrClickHere = 41,
  kPropHasSubordinate = 88,
  kPropNextContainerEntry = 126,
  kPropHidden = 444,
  kPropHiddenToo = 725,
};

// Primitives.
constexpr uint16_t kOpOverrideState = 58;
constexpr uint16_t kOpVersion = 178;
constexpr uint16_t kOpToInherited = 65;

constexpr int16_t kVersionAnswer = 15;

// The content flag of property 337.
constexpr uint16_t kContentFlag40 = 0x40;
// Tested in the story flags, whereas the flag above lives in the content flags; the two words are
// read and written by separate calls.
constexpr uint16_t kStoryKeepsEditing = 0x0080;
// The context flag bits property 70 reports.
constexpr uint16_t kReportedFlags = 0x7;
// Style flag of a style made by name on the fly.
constexpr uint16_t kStyleMadeByName = CTextStyle::kDeleted;

// Every field of an override.
constexpr uint16_t kAllFields = 0xFFFF;

// The character class bit of blanks.
constexpr uint32_t kBlankClass = 0x400;

// The ids primitive 58 answers for.
constexpr uint16_t kOverrideStateIds[] = {9, 29, 39, 70, 109, 141, 166};

RequestStatus AnswerBool(CRequest& request, bool value) { return AnswerShort(request, value ? 1 : 0); }

RequestStatus AnswerString(CRequest& request, const std::string& text) { return AnswerText(request, text.c_str()); }

// A handle that yields no style gives an empty name, so the property answers need no check of
// their own.
std::string StyleName(CObjectHandle* handle) {
  CTextStyle* style = CTextStyle::Of(handle);
  return style ? style->GetName() : std::string();
}

}  // namespace

// The common path for putting one applier's value at the cursor as an edit of the story. It does
// nothing, and reports nothing, when there is no story or cursor.
void CStoryContext::ApplyAtCursor(CAttributeApplier& applier) {
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return;
  CTextPosition start(*position);
  CTextPosition end(*position);
  // A paragraph-level value affects more than the cursor's record, so the edit is widened to run
  // from the paragraph's first record to its last. The applier itself still gets the real cursor.
  if (applier.IsParagraphLevel()) {
    start.ToFirstRecord();
    end.ToLastRecord();
  }
  story->BeginEdit(&start, true);
  applier.ApplyAt(*position);
  story->EndEdit(&end, true);
  cursor_->goal = 0;
}

// A paragraph style goes to the cursor's paragraph at once. A character style becomes the typing
// style, and changes existing text only when the cursor is inside a word.
void CStoryContext::ApplyStyle(CCommandStack& stack, const CObjRef& style) {
  CTextStyle* text = CTextStyle::Of(style.Handle());
  CTextPosition* position = Position();
  if (!text || !position) return;
  if (!text->IsCharacterStyle()) {
    CParaStyleApplier applier(style.Handle());
    ApplyAtCursor(applier);
    // The typing attributes are synchronised after the edit, because the paragraph they are used
    // in now has another style.
    SyncTypingAttributes(&stack, false);
    return;
  }
  const CListCursor* view = View();
  // All five tests must hold. Between two letters of a word the style is applied to the text; at
  // either end of the word, at a paragraph edge or before a blank it only affects what is typed
  // next.
  bool insideWord = !position->IsAtParagraphStart() && !position->AtParagraphEnd() && !position->IsAtWordStart(view) &&
                    !position->IsAtWordEnd(view) && !(position->ClassAfter(view) & kBlankClass);
  if (insideWord) {
    CCharStyleApplier applier(style);
    ApplyAtCursor(applier);
  }
  // Runs in both cases, so text typed inside the word gets the style as well.
  SetCharacterStyle(style.Handle());
}

// Finds the style by name in the foundry that owns the story, makes it if there is none, and hands
// it to ApplyStyle. The name must not be null, since its first character is read directly.
RequestStatus CStoryContext::SetStyleByName(CCommandStack& stack, const char* name, bool paragraph) {
  CStory* story = Story();
  CTextPosition* position = Position();
  auto* foundry = story && story->Handle() ? dynamic_cast<CFoundry*>(story->Handle()->Owner()) : nullptr;
  if (!position || !foundry) return RequestStatus::kFailed;
  // An empty name takes the character style away, from the text through an applier without a style
  // and from the typing state. For a paragraph style an empty name has no such meaning.
  if (!paragraph && !*name) {
    CCharStyleApplier applier;
    ApplyAtCursor(applier);
    SetCharacterStyle(nullptr);
    return RequestStatus::kDone;
  }
  if (paragraph) {
    // Comparing name atoms shows whether the paragraph already has this style; if so, no edit is
    // opened.
    CParaStyleApplier current;
    current.ReadAt(*position);
    CTextStyle* style = CTextStyle::Of(current.Style());
    int32_t currentAtom = style ? style->NameAtom() : kNoAtom;
    // The paragraph's numbering is refreshed with its levels.
    if (FindAtom(name) == currentAtom) return RequestStatus::kDone;
  }
  CObjRef style = foundry->FindTextStyle(name);
  if (!style.Handle()) {
    CObjRef made = paragraph ? foundry->NewParagraphStyle(true) : foundry->NewCharacterStyle();
    CTextStyle* fresh = CTextStyle::Of(made.Handle());
    if (!fresh) return RequestStatus::kFailed;
    fresh->SetNameIfFree(name);
    // The style is told of the change before its flags are touched, and it has its name before it
    // is registered.
    fresh->BeforeModify();
    fresh->SetFlags(kStyleMadeByName);
    // The reference is still empty at this point, and ApplyStyle below works from it rather than
    // from the newly made one. If it holds no text style afterwards, ApplyStyle changes nothing.
    foundry->RegisterTextStyle(style, made, false);
  }
  // What happens next depends on the kind of the style found, not on the paragraph argument, which
  // only governs the early returns and the kind of a new style.
  ApplyStyle(stack, style);
  return RequestStatus::kDone;
}

namespace {

// The applier's own value at the position has a field set.
template <class Applier>
bool SetAt(const CTextPosition& position) {
  // Works for appliers whose working value has a mask; one field set at the position is enough.
  // Spacing is asked through HasOverrides instead, which is why it isn't read through this helper.
  Applier applier;
  applier.ReadAt(position);
  return applier.Working().mask.setHere != 0;
}

}  // namespace

// Builds one bit for each sort of local formatting. Font bits come from the typing state,
// paragraph bits from the text at the cursor, and 0x4 from both. A typing font with its own size
// in a paragraph with its own alignment gives 0x2 | 0x10, which is 0x12.
uint32_t CStoryContext::LocalFormattingMask() const {
  CTextPosition* position = Position();
  if (!position) return 0;
  uint32_t mask = 0;
  CFontOverride font;
  // A font id of 0 means there is nothing to look up, so the override stays as it was constructed.
  if (CFontTable* fonts = position->FontTable(); fonts && typing_.fontId) fonts->GetFont(typing_.fontId, font);
  const CFontPart part = font.FontPart();
  const CFontAttributePart attributes = font.AttributePart();
  if (part.set & CFontOverride::kFaceName) mask |= 0x1;
  if (part.set & CFontOverride::kSize) mask |= 0x2;
  CTextLanguage language;
  CTextLanguageOverride ownLanguage;
  position->GetLanguagePair(language, ownLanguage);
  CTextAttributes text;
  CTextAttributeOverride ownText;
  position->GetTextAttributesPair(text, ownText);
  // One bit stands for font attributes, language and text attributes together, and for the latter
  // two it is enough that either the text or the typing state sets something.
  if (attributes.set || attributes.selectorA || ownLanguage.mask.setHere || ownText.mask.setHere ||
      typing_.language.mask.setHere || typing_.textAttributes.mask.setHere) {
    mask |= 0x4;
  }
  // Three font fields share this bit, so a caller can't tell from the mask which of them is set.
  if (part.set & (CFontOverride::kFirstColor | CFontOverride::kFieldB | CFontOverride::kSecondColor)) mask |= 0x8;
  if (SetAt<CAlignmentApplier>(*position)) mask |= 0x10;
  if (SetAt<CIndentApplier>(*position)) mask |= 0x20;
  CSpacingApplier spacing;
  spacing.ReadAt(*position);
  if (spacing.Working().HasOverrides()) mask |= 0x40;
  if (SetAt<CParaBorderApplier>(*position)) mask |= 0x80;
  if (SetAt<CBreaksApplier>(*position)) mask |= 0x100;
  if (SetAt<CBulletApplier>(*position)) mask |= 0x200;
  if (SetAt<CNumberingApplier>(*position)) mask |= 0x400;
  if (SetAt<CTabRackApplier>(*position)) mask |= 0x800;
  if (SetAt<CKinsokuApplier>(*position)) mask |= 0x1000;
  // These last two are read from the text at the position, although typing_ holds a border and an
  // amikake value too.
  if (SetAt<CCharacterBorderApplier>(*position)) mask |= 0x2000;
  if (SetAt<CAmikakeApplier>(*position)) mask |= 0x4000;
  return mask;
}

// Answers from the position, the story, the typing state or the context flags, depending on the
// id. The base class gets ids without a case, and every id when there is no story or cursor.
RequestStatus CStoryContext::GetProperty(uint16_t id, CCommandStack& stack, CRequest& request) {
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position) return CContentContext::Execute(kOpGetProperty, stack, request);
  const CListCursor* view = View();
  switch (id) {
    case kPropAtStoryStart:
      return AnswerBool(request, position->IsAtStoryStart(view));
    case kPropAtStoryEnd:
      return AnswerBool(request, position->IsAtStoryEnd(view, true));
    case kPropAtParagraphStart:
      return AnswerBool(request, position->IsAtParagraphStart());
    case kPropAtParagraphEnd:
      return AnswerBool(request, position->AtParagraphEnd());
    case kPropAtRecordStart:
      return AnswerBool(request, position->AtRecordStart());
    case kPropAtRecordEnd:
      return AnswerBool(request, position->AtRecordEnd());
    case kPropInFirstParagraph:
      return AnswerBool(request, position->IsInFirstParagraph(view));
    case kPropInLastParagraph:
      return AnswerBool(request, position->IsInLastParagraph(view));
    case kPropAtWordStart:
      return AnswerBool(request, position->IsAtWordStart(view));
    case kPropAtWordEnd:
      return AnswerBool(request, position->IsAtWordEnd(view));
    case kPropElementKind:
      return AnswerText(request, position->Kind()->Name());
    case kPropAttributeMask:
      return AnswerShort(request, static_cast<int16_t>(position->AttributeMask()));
    case kPropRevisionFlag:
      // Both revision properties read the same number: this one reduces it to 0 or 1, the next
      // passes it on.
      return AnswerShort(request, position->GetRevision() != 0 ? 1 : 0);
    case kPropPendingRevision:
      return AnswerShort(request, static_cast<int16_t>(position->GetRevision()));
    case kPropRecordEditor: {
      CDocument* root = CDocument::FromRef(story->GetRootDocument());
      uint8_t editor = position->EditorId();
      // Editor id 0 means no editor. That, an id the document doesn't know and a missing document
      // all answer an empty name.
      const CEditor* who = editor && root ? root->GetEditorById(editor) : nullptr;
      return AnswerString(request, who ? who->GetName() : std::string());
    }
    case kPropCursorLanguage:
      return AnswerShort(request, static_cast<int16_t>(cursor_->GetLanguage()));
    case kPropParagraphChars: {
      // This query moves the real cursor to the paragraph's first record and leaves it there. A
      // caller that needs the old place must keep it beforehand.
      position->ToFirstRecord();
      CTextPosition end(*position);
      // The copy walks to the paragraph's end to bound the count; the word total comes out of the
      // same call and is dropped.
      while (!end.AtParagraphEnd() && end.NextRecordInParagraph()) {}
      uint32_t chars = 0;
      uint32_t words = 0;
      position->CountCharsAndWordsTo(view, &end, chars, words);
      return AnswerLong(request, static_cast<int32_t>(chars));
    }
    case kPropParagraphStyle:
      return AnswerString(request, StyleName(position->ParagraphStyleRef()));
    case kPropCharacterStyle:
      // Taken from the typing state, not the text, so it can differ from the style of the
      // characters around the cursor, for instance after ApplyStyle outside a word.
      return AnswerString(request, StyleName(typing_.characterStyle));
    case kPropLocalTabs:
      return AnswerShort(request, position->HasLocalTabs() ? 1 : 0);
    case kPropNoLocalProperties: {
      CParagraph* paragraph = position->Paragraph();
      // Having no paragraph counts as having no local properties.
      return AnswerBool(request, !paragraph || !paragraph->FirstProperty());
    }
    case kPropParagraphMark:
      return AnswerBool(request, position->GetParagraphMark());
    case kPropHasSubordinate:
      return AnswerBool(request, position->HasSubordinate());
    case kPropHidden:
    case kPropHiddenToo:
      return AnswerBool(request, position->IsHiddenAt() != 0);
    case kPropNextContainerEntry:
      // Notes and sections are kept in creation order until they are filed
      // by their containers: no container list names an entry after the
      // cursor yet.
      return AnswerString(request, std::string());
    case kPropLocalFormatting:
      return AnswerLong(request, static_cast<int32_t>(LocalFormattingMask()));
    case kPropHasLocalFormatting:
      return AnswerBool(request, LocalFormattingMask() != 0);
    case kPropBulletText:
      return AnswerBool(request, position->HasTextBullet(view) && position->HasSeparatorAhead());
    case kPropCodePageText:
      return AnswerBool(request, cursor_->ParagraphHasCodePageText());
    case kPropFloatingFrame:
      return AnswerBool(request, cursor_->ParagraphHasFloatingFrame());
    case kPropLayoutType: {
      // Only the first layout is asked. Without one the request fails rather than answering an
      // empty name.
      CObjectHandle* first = story->Layouts().Next(nullptr);
      auto* layout = first ? dynamic_cast<CBaseLayout*>(first->GetObject()) : nullptr;
      if (!layout) return RequestStatus::kFailed;
      return AnswerText(request, layout->TypeName());
    }
    case kPropName:
      return AnswerString(request, story->GetName());
    case kPropTypeName:
      return AnswerText(request, "Story");
    case kPropEmpty:
      return AnswerBool(request, story->IsEmpty() != 0);
    case kPropEmptyOrClickHereOnly:
      return AnswerBool(request, story->IsEmptyOrClickHereOnly() != 0);
    case kPropTypingState:
      return AnswerShort(request, static_cast<int16_t>(typing_.stateByte));
    case kPropNextInChain:
    case kPropNextInChainToo: {
      // A dynamic_cast of a null pointer gives null, so the end of the chain and a successor
      // without a name both answer an empty string.
      auto* next = dynamic_cast<CNamedTreeObject*>(story->NextContent() ? story->NextContent()->GetObject() : nullptr);
      return AnswerString(request, next ? next->GetName() : std::string());
    }
    case kPropContentFlag:
      return AnswerBool(request, (story->ContentFlags() & kContentFlag40) != 0);
    case kPropKeepsEditing:
      return AnswerBool(request, (story->StoryFlags() & kStoryKeepsEditing) != 0);
    case kPropApiTextLength:
      return AnswerLong(request, static_cast<int32_t>(story->ApiTextLength()));
    case kPropKind:
      return AnswerShort(request, 1);
    case kPropAlwaysTwo:
      return AnswerShort(request, 2);
    case kPropAlwaysOne:
      return AnswerShort(request, 1);
    case kPropContextFlags:
      // Reports the low three bits together, while the two switches below report the lowest two
      // singly. With those bits at 5, this answers 5, the first switch 1 and the second 0.
      return AnswerShort(request, static_cast<int16_t>(flags_ & kReportedFlags));
    case kPropFirstSwitch:
      return AnswerBool(request, (flags_ & 0x1) != 0);
    case kPropSecondSwitch:
      return AnswerBool(request, (flags_ & 0x2) != 0);
    case kPropBoundedMotion:
      return AnswerBool(request, (flags_ & kFlagBoundedMotion) != 0);
    case kPropMainView:
      return AnswerBool(request, HasMainView());
    case kPropClearMarkOnEdit:
      // Held by CTextChange for all stories, so the answer isn't particular to this one.
      return AnswerBool(request, CTextChange::ClearMarkOnEdit());
    default:
      return CContentContext::Execute(kOpGetProperty, stack, request);
  }
}

// Names and references are handled first. The numeric properties then pass a list of known ids
// before their value is read, and a last switch stores it.
RequestStatus CStoryContext::SetProperty(uint16_t id, CCommandStack& stack, CRequest& request) {
  CStory* story = Story();
  if (!story || !Position()) return RequestStatus::kNotMine;
  switch (id) {
    case kPropParagraphStyle:
    case kPropCharacterStyle: {
      const char* name = nullptr;
      if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
      return SetStyleByName(stack, name, id == kPropParagraphStyle);
    }
    case kPropName: {
      const char* name = nullptr;
      if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
      story->SetName(name, CNamedTreeObject::Register::kYes);
      return RequestStatus::kDone;
    }
    case kPropView: {
      // Anything but a list cursor counts as no view wherever the text
      // store reads it.
      CObjRef view;
      if (!request.GetArgRef(2, view)) return RequestStatus::kFailed;
      SetDocumentRef(view);
      return RequestStatus::kDone;
    }
    default:
      break;
  }
  int32_t value = 0;
  bool known = true;
  // A new numeric property needs an entry here and a case in the switch further down. Without the
  // entry it is answered kNotMine; without the case it is accepted and does nothing.
  switch (id) {
    case kPropContentFlag:
    case kPropKeepsEditing:
    case kPropParagraphMark:
    case kPropBulletText:
    case kPropClearMarkOnEdit:
    case kPropBoundedMotion:
    case kPropMainView:
    case kPropKeepEditorIds:
    case kPropAlwaysOne:
    case kPropTypingState:
      break;
    default:
      known = false;
      break;
  }
  if (!known) return RequestStatus::kNotMine;
  // Read only once the id is known, so a property of someone else's is passed on instead of
  // failing over its argument.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  switch (id) {
    case kPropContentFlag:
      // Once set the flag stays: a zero changes nothing.
      if (value && !(story->ContentFlags() & kContentFlag40)) {
        // The story is told of the change only when there is one, and always before the flag is
        // written.
        story->BeforeModify();
        story->SetContentFlags(kContentFlag40);
      }
      return RequestStatus::kDone;
    case kPropKeepsEditing: {
      uint16_t flags = story->StoryFlags();
      // With flags 0x0081 a zero value gives 0x0001 and a nonzero one leaves 0x0081, in which case
      // nothing is written and the story isn't told of a modification.
      uint16_t wanted = value ? static_cast<uint16_t>(flags | kStoryKeepsEditing)
                              : static_cast<uint16_t>(flags & ~kStoryKeepsEditing);
      if (wanted != flags) {
        story->BeforeModify();
        story->SetStoryFlags(wanted);
      }
      return RequestStatus::kDone;
    }
    case kPropParagraphMark:
      Position()->SetParagraphMark(value != 0);
      return RequestStatus::kDone;
    case kPropBulletText: {
      CTextPosition* position = Position();
      // Nonzero turns the bullet into text and zero turns text back into a bullet. The cursor
      // moves to the paragraph's start only if something was converted.
      uint16_t changed = value ? position->BulletToText(View()) : position->TextToBullet(View());
      if (changed) {
        position->ToFirstRecord();
        SyncTypingAttributes(&stack, false);
      }
      return RequestStatus::kDone;
    }
    case kPropClearMarkOnEdit:
      CTextChange::SetClearMarkOnEdit(value != 0);
      return RequestStatus::kDone;
    case kPropKeepEditorIds:
      // Like kPropClearMarkOnEdit, this is a setting of the class and so reaches every story, not
      // just this one.
      CTextPosition::SetKeepEditorStamps(value != 0);
      return RequestStatus::kDone;
    case kPropTypingState:
      // Only the low 16 bits of the value are kept.
      typing_.stateByte = static_cast<uint16_t>(value);
      return RequestStatus::kDone;
    case kPropBoundedMotion:
      if (value) {
        flags_ |= kFlagBoundedMotion;
      } else {
        flags_ &= static_cast<uint16_t>(~kFlagBoundedMotion);
        // The hint is dropped together with the bound, so none is carried over when bounded motion
        // is switched on again.
        divisionHint_.Release();
      }
      return RequestStatus::kDone;
    case kPropMainView: {
      CDocument* document = CDocument::FromRef(story->GetRootDocument());
      // The main view can be chosen directly only if the document has a main list cursor; a zero
      // value or a document without one goes on to the fallback below.
      if (value && document && document->GetMainListCursor()) {
        SetMainView(true);
        return RequestStatus::kDone;
      }
      // Otherwise the view is the one of the context on top of the stack.
      auto* top = dynamic_cast<CCommandStackElement*>(stack.GetTop());
      // If the top context is a story context showing the main view, this one follows it, even
      // when the value was zero.
      if (auto* other = dynamic_cast<CStoryContext*>(top); other && other->mainView_) {
        SetMainView(true);
      } else {
        // Otherwise the top element's document reference is taken over. No element or no slot
        // gives the null reference, which means no view.
        CObjRef* slot = top ? top->GetDocumentRefSlot() : nullptr;
        SetDocumentRef(slot ? *slot : NullObjRef());
      }
      return RequestStatus::kDone;
    }
    default:
      // Reached by kPropAlwaysOne, which accepts a value and ignores it, in keeping with its fixed
      // answer in GetProperty.
      return RequestStatus::kDone;
  }
}

// Turns the typing state back to inheriting: a cleared font override is entered in the font table
// for its id, and the four masks are set to inherit in every field. The typing character style is
// left alone.
void CStoryContext::InheritTypingAttributes() {
  CStory* story = Story();
  auto* foundry = story && story->Handle() ? dynamic_cast<CFoundry*>(story->Handle()->Owner()) : nullptr;
  // Without a foundry or font table there is nowhere to enter the cleared font, so the font id
  // stays and only the masks change.
  if (CFontTable* fonts = foundry ? foundry->FontTable() : nullptr) {
    CFontOverride font;
    font.ClearAll();
    typing_.fontId = fonts->AddFont(font);
  }
  typing_.language.mask.SetBits(kAllFields, COverrideMask::kInherit);
  typing_.textAttributes.mask.SetBits(kAllFields, COverrideMask::kInherit);
  typing_.border.mask.SetBits(kAllFields, COverrideMask::kInherit);
  typing_.amikake.mask.SetBits(kAllFields, COverrideMask::kInherit);
}

// Puts an inheriting value on the cursor's paragraph for each of the nine kinds that
// LocalFormattingMask reports as 0x10 to 0x1000. A new kind of paragraph formatting has to be
// added in both places. Each one goes through ApplyAtCursor and is therefore an edit of its own.
void CStoryContext::InheritParagraphValues() {
  // ApplyAtCursor takes a plain reference, which a temporary can't bind to; inside this lambda the
  // applier has a name, so the temporaries below can be passed.
  auto apply = [this](auto&& applier) { ApplyAtCursor(applier); };
  // Works on a copy, so one helper serves all override types that have a mask.
  auto inherited = [](auto value) {
    value.mask.SetBits(kAllFields, COverrideMask::kInherit);
    return value;
  };
  // Spacing and border are emptied with ClearAll instead of going through the mask helper.
  CSpacingOverride spacing;
  spacing.ClearAll();
  CParaBorderOverride border;
  border.ClearAll();
  apply(CAlignmentApplier(inherited(CAlignmentOverride())));
  apply(CIndentApplier(inherited(CIndentOverride())));
  apply(CSpacingApplier(spacing));
  apply(CParaBorderApplier(border));
  apply(CBreaksApplier(inherited(CBreaksOverride())));
  apply(CBulletApplier(inherited(CBulletOverride())));
  apply(CNumberingApplier(inherited(CNumberingOverride())));
  apply(CTabRackApplier(inherited(CTabRackOverride())));
  apply(CKinsokuApplier(inherited(CKinsokuOverride())));
}

// Holds the operations that need no cursor check here. An id, unit or operation it doesn't
// recognise is answered kNotMine before anything is changed.
RequestStatus CStoryContext::SimpleQuery(uint16_t operation, CRequest& request) {
  switch (operation) {
    case kOpOverrideState: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      for (uint16_t known : kOverrideStateIds) {
        if (known == static_cast<uint16_t>(id)) {
          // A listed id gets the fixed pair 1 and 0; no state of the story is looked at.
          request.AddResultShort(1);
          request.AddResultShort(0);
          return RequestStatus::kDone;
        }
      }
      return RequestStatus::kNotMine;
    }
    case kOpVersion:
      request.AddResultShort(kVersionAnswer);
      return RequestStatus::kDone;
    case kOpToInherited: {
      int16_t unit = 0;
      if (!request.GetArgShort(1, &unit)) return RequestStatus::kFailed;
      if (unit != kUnitChar && unit != kUnitParagraph) return RequestStatus::kNotMine;
      // Editing in progress is finished first, before the typing attributes it may depend on are
      // replaced.
      FinishEditing();
      InheritTypingAttributes();
      // The paragraph unit includes the character part: the typing state is reset for both units,
      // the paragraph values only for this one.
      if (unit == kUnitParagraph) InheritParagraphValues();
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
