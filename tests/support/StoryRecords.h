// The records of a story's first paragraph as short texts, for tests that
// check what text and elements a story holds.
#ifndef SCX_TESTS_SUPPORT_STORYRECORDS_H
#define SCX_TESTS_SUPPORT_STORYRECORDS_H

#include <string>
#include <vector>

#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx::testing {

// One entry a record: the text, "#a,b,c,d" for a paragraph number, "?k"
// for another element of kind k; the paragraph end is left out.
inline std::vector<std::string> StoryRecords(CObjectHandle* storyHandle) {
  std::vector<std::string> out;
  CStory* story = CStory::FromHandle(storyHandle);
  if (!story) return out;
  CTextPosition at;
  at.SetToStoryStart(*story, nullptr);
  do {
    const uint8_t* record = at.LockRecord();
    uint8_t kind = at.Kind()->Code();
    if (kind == CTextElementKind::kText) {
      out.emplace_back(reinterpret_cast<const char*>(record + 4), at.PayloadEnd() - 4);
    } else if (kind == CTextElementKind::kParaNumber) {
      std::string number = "#";
      for (int i = 0; i < 4; ++i)
        number += std::to_string(record[4 + 2 * i] | (record[5 + 2 * i] << 8)) + (i < 3 ? "," : "");
      out.push_back(number);
    } else if (kind != CTextElementKind::kParagraphEnd) {
      out.push_back("?" + std::to_string(kind));
    }
    at.UnlockRecord();
  } while (at.NextRecord());
  return out;
}

}  // namespace scx::testing

#endif
