// The plain text of a story, read from its start, as tests compare it;
// a new story with a text, and the shape of a story's records.
#ifndef SCX_TESTS_SUPPORT_STORYTEXT_H
#define SCX_TESTS_SUPPORT_STORYTEXT_H

#include <cstring>
#include <string>

#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "text/StoryCursor.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx::testing {

inline std::string TextOf(CStory& story) {
  CTextPosition start;
  start.SetToStoryStart(story, nullptr);
  CDynString text;
  start.AppendPlainText(text, nullptr, true);
  return std::string(text.GetText() ? text.GetText() : "", text.GetLength());
}

// A new story of the foundry holding the text.
inline CObjRef NewTextStory(CFoundry& foundry, const char* text) {
  CObjRef made = foundry.NewStory(nullptr);
  CStory* story = CStory::FromHandle(made.Handle());
  if (const size_t length = std::strlen(text); story && length)
    story->GetCursor(nullptr, true)
        ->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), text, static_cast<uint16_t>(length));
  return made;
}

// The story's records as they stand: "S" and "E" the start and end
// elements of that kind, "|" a paragraph end, text as it is.
inline std::string ShapeOf(CStory& story, uint8_t elementKind) {
  std::string shape;
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  do {
    if (at.Kind()->Code() == elementKind) {
      shape += at.MarkerSide() == 0 ? "S" : "E";
    } else if (at.AtParagraphEnd()) {
      shape += "|";
    } else {
      const uint8_t* record = at.LockRecord();
      const uint16_t from = at.ByteOffset();
      shape += std::string(reinterpret_cast<const char*>(record + from), at.PayloadEnd() - from);
      at.UnlockRecord();
    }
  } while (at.NextRecord());
  return shape;
}

}  // namespace scx::testing

#endif
