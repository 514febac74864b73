// A fixture for in-process tests of text objects: a new document with its
// foundry, one story, and a reader for records written back.
#ifndef SCX_TESTS_SUPPORT_INPROCESSDOCUMENT_H
#define SCX_TESTS_SUPPORT_INPROCESSDOCUMENT_H

#include <gtest/gtest.h>

#include <cstdint>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "support/RecordReadBack.h"
#include "support/StoryText.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx::testing {

class InProcessDocumentTest : public ::testing::Test {
 protected:
  InProcessDocumentTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    CFoundry::BindReadingCreators();
    document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    foundry = CDocument::FromRef(document)->GetFoundry();
  }
  // The objects read back and the story go before their document.
  ~InProcessDocumentTest() override {
    reader.Reset();
    story = CObjRef();
    document = CObjRef();
  }
  CObjRef NewStory(const char* text) { return NewTextStory(*foundry, text); }
  CStory& S() { return *CStory::FromHandle(story.Handle()); }
  // The position that many characters into the story.
  CTextPosition At(uint16_t chars) {
    CTextPosition at;
    at.SetToStoryStart(S(), nullptr);
    at.MoveByChars(nullptr, chars, 0);
    return at;
  }

  CObjRef document;
  CFoundry* foundry = nullptr;
  CObjRef story;
  RecordReadBack reader;
};

}  // namespace scx::testing

#endif
