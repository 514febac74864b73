// The plain text of a story, read from its start, as tests compare it.
#ifndef SCX_TESTS_SUPPORT_STORYTEXT_H
#define SCX_TESTS_SUPPORT_STORYTEXT_H

#include <string>

#include "core/strings/DynString.h"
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

}  // namespace scx::testing

#endif
