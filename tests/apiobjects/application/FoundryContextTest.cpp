// The foundry API object as a host drives it: objects made, tested and
// listed by API type, styles discarded and brought back, the foundry's
// properties, its clearing, the children it gives, and what it answers once
// its document is gone.
#include "apiobjects/application/FoundryContext.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ScxApi.h"
#include "core/object/ObjectHandle.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/TextLanguageOverride.h"
#include "format/styles/TextStyle.h"
#include "layout/Content.h"
#include "platform/FaultInjection.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "routing/Request.h"

namespace scx {
namespace {

using Names = std::vector<std::string>;

constexpr intptr_t kFoundry = 84;

// One typed argument of a host call; none when the type is 0.
struct Arg {
  intptr_t value = 0;
  intptr_t type = SCX_TYPE_NONE;
};
Arg S(intptr_t value) { return {value, SCX_TYPE_SHORT}; }
Arg T(const char* text) { return {reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT}; }

class FoundryContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    document_ = SCXSelect(root_, 2);
    foundry_ = document_ ? SCXSelect(document_, kFoundry) : nullptr;
    ASSERT_NE(foundry_, nullptr);
  }
  void TearDown() override {
    SCXRelease(foundry_);
    SCXRelease(document_);
    SCXRelease(root_);
    SCXTerminate();
  }

  // Primitive 21: the status and the name answered.
  std::pair<int32_t, std::string> Create(std::initializer_list<Arg> list) {
    Arg a[4];
    size_t i = 0;
    for (const Arg& arg : list) a[i++] = arg;
    char* name = nullptr;
    int32_t status = SCXPrimitiveWithComplexReturn4(foundry_, 21, &name, a[0].value, a[0].type, a[1].value, a[1].type,
                                                    a[2].value, a[2].type, a[3].value, a[3].type);
    std::string text = name ? name : "<none>";
    SCXFreeString(name);
    return {status, text};
  }
  std::string Made(std::initializer_list<Arg> list) {
    auto [status, name] = Create(list);
    EXPECT_EQ(status, 1);
    return name;
  }
  // Primitive 32: the names, or {"<failed>"}.
  Names List(std::initializer_list<Arg> list) {
    Arg a[8];
    size_t i = 0;
    for (const Arg& arg : list) a[i++] = arg;
    char** texts = nullptr;
    int16_t count = 1000;
    if (SCXPrimitiveWithComplexReturnList8(foundry_, 32, &texts, &count, a[0].value, a[0].type, a[1].value, a[1].type,
                                           a[2].value, a[2].type, a[3].value, a[3].type, a[4].value, a[4].type,
                                           a[5].value, a[5].type, a[6].value, a[6].type, a[7].value, a[7].type) != 1)
      return {"<failed>"};
    Names names(texts, texts + count);
    SCXFreeStringList(texts, count);
    return names;
  }
  static bool Has(const Names& names, const std::string& name) {
    int seen = 0;
    for (const std::string& at : names) seen += at == name ? 1 : 0;
    EXPECT_LE(seen, 1) << name;
    return seen == 1;
  }
  // Primitive 30: -1 when it fails.
  int16_t Exists(intptr_t kind, const char* name, intptr_t hiddenToo = -1) {
    int16_t value = -1;
    int32_t status = hiddenToo < 0 ? SCXPrimitiveWithReturn2(foundry_, 30, &value, SCX_TYPE_SHORT, kind, SCX_TYPE_SHORT,
                                                             reinterpret_cast<intptr_t>(name), SCX_TYPE_TEXT)
                                   : SCXPrimitiveWithReturn3(foundry_, 30, &value, SCX_TYPE_SHORT, kind, SCX_TYPE_SHORT,
                                                             reinterpret_cast<intptr_t>(name), SCX_TYPE_TEXT, hiddenToo,
                                                             SCX_TYPE_SHORT);
    return status == 1 ? value : -1;
  }
  int32_t Property(intptr_t id, intptr_t type = SCX_TYPE_SHORT) {
    int32_t longValue = -1;
    int16_t shortValue = -1;
    if (type == SCX_TYPE_LONG) return SCXGetProperty(foundry_, id, &longValue, SCX_TYPE_LONG) == 1 ? longValue : -2;
    return SCXGetProperty(foundry_, id, &shortValue, SCX_TYPE_SHORT) == 1 ? shortValue : -2;
  }
  std::string Text(intptr_t id) {
    char* text = nullptr;
    if (SCXGetComplexProperty(foundry_, id, &text) != 1) return "<failed>";
    std::string value = text ? text : "";
    SCXFreeString(text);
    return value;
  }
  SCXREF Child(intptr_t type, Arg arg) { return SCXSelect1(foundry_, type, arg.value, arg.type); }

  SCXREF root_ = nullptr;
  SCXREF document_ = nullptr;
  SCXREF foundry_ = nullptr;
};

// Each set of the state already in force changes nothing: a second
// resumption must not leave a suspension owed, a second suspension must not
// need a second resumption.
TEST_F(FoundryContextTest, EditRecordingFollowsTheLastSet) {
  struct Step {
    intptr_t set;
    int32_t reads;
  } steps[] = {{1, 1}, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 1}};
  for (const Step& step : steps) {
    ASSERT_EQ(SCXSetProperty(foundry_, 48, step.set, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(Property(48), step.reads) << step.set;
  }
}

TEST_F(FoundryContextTest, NamedStylesAreMadeOnceAndListedByKind) {
  EXPECT_EQ(Made({S(9), T("H1"), S(35)}), "H1");
  EXPECT_EQ(Made({S(9), T("H1"), S(35)}), "H1");
  EXPECT_EQ(Made({S(9), T("E1"), S(39)}), "E1");
  struct Case {
    intptr_t type;
    bool h1;
    bool e1;
  } cases[] = {{9, true, false}, {547, false, true}, {646, true, true}};
  for (const Case& c : cases) {
    Names listed = List({S(c.type)});
    EXPECT_EQ(Has(listed, "H1"), c.h1) << c.type;
    EXPECT_EQ(Has(listed, "E1"), c.e1) << c.type;
  }
  // An unnamed header style answers the text form of its object id (a
  // 16-bit value is no name).
  const std::string header = Made({S(9), S(0), S(107)});
  EXPECT_EQ(header.size(), 13u);
  EXPECT_EQ(header[0], '\x01');
  EXPECT_TRUE(Has(List({S(651)}), header));
  // A kind that names no style makes nothing and answers one empty text.
  EXPECT_EQ(Create({S(9), T("X"), S(77)}), std::make_pair(1, std::string()));
}

// A new paragraph style is based on the default paragraph style and holds
// what it inherits as its own.
TEST_F(FoundryContextTest, ANewStyleTakesOverWhatItInherits) {
  CFoundry* foundry = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key())->GetFoundry();
  CObjRef base = foundry->GetDefaultParagraphStyle();
  CTextLanguageOverride language;
  language.SetLanguage(0x409);
  CTextStyle::Of(base.Handle())->SetLanguage(language);
  Made({S(9), T("H9"), S(35)});
  CTextStyle* made = CTextStyle::Of(foundry->FindTextStyle("H9").Handle());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->BasedOn(), base.Handle());
  uint16_t own = 0;
  made->GetLanguage(own, false);
  EXPECT_EQ(own, 0x409);
}

TEST_F(FoundryContextTest, NameTestsAskTextStylesThenLayoutStyles) {
  Made({S(9), T("H1"), S(35)});
  // Listing header and page styles makes their defaults.
  EXPECT_TRUE(Has(List({S(651)}), "Default Header"));
  EXPECT_TRUE(Has(List({S(650)}), "Default Page"));
  struct Case {
    intptr_t kind;
    const char* name;
    int16_t exists;
  } cases[] = {
      {9, "H1", 1},
      {9, "nope", 0},
      // Header styles are not asked for kind 9; any object counts for 18.
      {9, "Default Header", 0},
      {18, "Default Header", 1},
      {18, "H1", 0},
      {9, "Default Page", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Exists(c.kind, c.name), c.exists) << c.kind << " " << c.name;
  EXPECT_EQ(Exists(77, "H1"), -1);
}

TEST_F(FoundryContextTest, TheListingFilterHidesChangedStyles) {
  Made({S(9), T("H1"), S(35)});
  struct Case {
    intptr_t filter;
    bool listed;
  } cases[] = {{2, false}, {1, true}, {0, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(SCXSetProperty(foundry_, 402, c.filter, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(Has(List({S(9)}), "H1"), c.listed) << c.filter;
  }
}

TEST_F(FoundryContextTest, ADiscardedStyleIsHiddenUntilMadeAgain) {
  const intptr_t page = 7;
  Made({S(9), T("H1"), S(35)});
  Made({S(9), T("P1"), S(page)});
  Made({S(9), T("P2"), S(page)});
  // A page layout based on P1 keeps it in use.
  SCXREF layout = Child(6, T(Made({S(6), S(page)}).c_str()));
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(SCXSetProperty(layout, 9, T("P1").value, SCX_TYPE_TEXT), 1);
  SCXRelease(layout);
  struct Case {
    intptr_t kind;
    const char* name;
    intptr_t listing;
    // A layout style in use is only marked; an unused one goes.
    int16_t kept;
  } cases[] = {{35, "H1", 9, 1}, {page, "P1", 650, 1}, {page, "P2", 650, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(SCXPrimitive3(foundry_, 144, 9, SCX_TYPE_SHORT, c.kind, SCX_TYPE_SHORT, T(c.name).value, SCX_TYPE_TEXT),
              1);
    EXPECT_FALSE(Has(List({S(c.listing)}), c.name)) << c.name;
    EXPECT_EQ(Exists(9, c.name), 0) << c.name;
    EXPECT_EQ(Exists(9, c.name, 1), c.kept) << c.name;
    EXPECT_EQ(Made({S(9), T(c.name), S(c.kind)}), c.name);
    EXPECT_TRUE(Has(List({S(c.listing)}), c.name)) << c.name;
    EXPECT_EQ(Exists(9, c.name), 1) << c.name;
  }
  // A name that finds nothing is done; a missing name is not.
  EXPECT_EQ(SCXPrimitive3(foundry_, 144, 9, SCX_TYPE_SHORT, 35, SCX_TYPE_SHORT, T("nope").value, SCX_TYPE_TEXT), 1);
  EXPECT_NE(SCXPrimitive2(foundry_, 144, 9, SCX_TYPE_SHORT, 35, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive2(foundry_, 144, 491, SCX_TYPE_SHORT, T("nope").value, SCX_TYPE_TEXT), 1);
}

// Each creator's object answers its name and is listed under its type.
TEST_F(FoundryContextTest, ObjectsAreMadeAndListedByType) {
  struct Case {
    intptr_t type;
    intptr_t listing;
  } cases[] = {{18, 18}, {150, 150}, {126, 126}, {13, 126}, {601, 601}, {616, 616}, {429, 551}, {531, 551}};
  for (const Case& c : cases) {
    const std::string name = Made({S(c.type)});
    EXPECT_FALSE(name.empty()) << c.type;
    EXPECT_TRUE(Has(List({S(c.listing)}), name)) << c.type;
  }
  // A section lists its name and then its text, empty in a new one.
  Names sections = List({S(126)});
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[1], "");
  EXPECT_EQ(sections[3], "");
  // A note without an anchor is not listed.
  const std::string note = Made({S(228), S(3)});
  EXPECT_FALSE(Has(List({S(228)}), note));
  // The content walk of any kind or of one, from the first or after one,
  // up to the first name, and past empty stories (every new one is).
  Made({S(18)});
  const Names stories = List({S(18)});
  ASSERT_GE(stories.size(), 2u);
  EXPECT_EQ(List({S(106), T("Story")}), stories);
  EXPECT_EQ(List({S(106), T("Story"), S(0), S(1)}), Names{stories[0]});
  EXPECT_EQ(List({S(106), T("Story"), T(stories[0].c_str())}), Names(stories.begin() + 1, stories.end()));
  EXPECT_EQ(List({S(106), T("Story"), S(0), S(0), S(1)}), Names{});
  EXPECT_TRUE(Has(List({S(106)}), stories[0]));
  EXPECT_FALSE(Has(List({S(106), T("Graphic")}), stories[0]));
}

// A new document lists both default bullet schemes and the default outline
// sequence; a scheme a host makes is named by its id and not listed with
// the named ones.
TEST_F(FoundryContextTest, DefaultSchemesAndSequenceAreListed) {
  const Names schemes = List({S(491)});
  EXPECT_EQ(schemes.size(), 2u);
  EXPECT_TRUE(Has(schemes, "Default Outline"));
  EXPECT_TRUE(Has(schemes, "Legal Numbering"));
  EXPECT_EQ(List({S(616)}), Names{"Default Headings"});
  const std::string scheme = Made({S(491)});
  EXPECT_EQ(scheme.size(), 13u);
  EXPECT_EQ(List({S(491)}), schemes);
}

// A sequence made before any listing is the foundry's only one: no default
// is made beside it.
TEST_F(FoundryContextTest, ASequenceMadeFirstIsTheOnlyOne) {
  const std::string sequence = Made({S(616)});
  EXPECT_EQ(List({S(616)}), Names{sequence});
}

TEST_F(FoundryContextTest, ClickHereBlocksAreNumberedByTheFoundry) {
  EXPECT_EQ(Made({S(608)}), "ClickHere1");
  EXPECT_EQ(Made({S(608)}), "ClickHere2");
  EXPECT_EQ(Property(549, SCX_TYPE_LONG), 2);
  struct Case {
    intptr_t type;
    Names listed;
  } cases[] = {{317, {"ClickHere1", "ClickHere2"}}, {608, {"ClickHere1", "ClickHere2"}}, {540, {}}, {624, {}}};
  for (const Case& c : cases) EXPECT_EQ(List({S(c.type)}), c.listed) << c.type;
  // Any object of the name counts for kind 317.
  EXPECT_EQ(Exists(317, "ClickHere2"), 1);
}

TEST_F(FoundryContextTest, TransferListsTakeOnlyTheirFamilyAndClearAlone) {
  const std::string story = Made({S(18)});
  const std::string layout = Made({S(6)});
  ASSERT_EQ(SCXPrimitive2(foundry_, 187, 6, SCX_TYPE_SHORT, T(story.c_str()).value, SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitive2(foundry_, 187, 106, SCX_TYPE_SHORT, T(layout.c_str()).value, SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List({S(359), S(6)}), Names{});
  EXPECT_EQ(List({S(359), S(106)}), Names{});
  ASSERT_EQ(SCXPrimitive2(foundry_, 187, 6, SCX_TYPE_SHORT, T(layout.c_str()).value, SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitive2(foundry_, 187, 106, SCX_TYPE_SHORT, T(story.c_str()).value, SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List({S(359), S(6)}), Names{layout});
  // 359 empties the transfer lists and nothing else.
  ASSERT_EQ(SCXPrimitive1(foundry_, 62, 359, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(List({S(359), S(6)}), Names{});
  EXPECT_EQ(List({S(359), S(106)}), Names{});
  EXPECT_TRUE(Has(List({S(6)}), layout));
  EXPECT_TRUE(Has(List({S(18)}), story));
  // Without an argument the whole foundry is emptied.
  ASSERT_EQ(SCXPrimitive(foundry_, 62), 1);
  EXPECT_FALSE(Has(List({S(6)}), layout));
  EXPECT_FALSE(Has(List({S(18)}), story));
  EXPECT_EQ(SCXPrimitive(foundry_, 47), 1);
}

TEST_F(FoundryContextTest, PropertiesOfTheFoundry) {
  EXPECT_EQ(Property(549, SCX_TYPE_LONG), 0);
  EXPECT_EQ(Text(230), "");
  EXPECT_EQ(Text(452), "");
  EXPECT_EQ(Property(639), 0);
  // The first content in chain order with the flag names itself.
  CDocument* document = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
  ASSERT_NE(document, nullptr);
  CFoundry* foundry = document->GetFoundry();
  const std::string first = Made({S(18)});
  const std::string second = Made({S(18)});
  const std::string third = Made({S(18)});
  auto flag = [&](const std::string& name, uint16_t bits) {
    CContent::Of(foundry->FindObject(name.c_str()).Handle())->SetContentFlags(bits);
  };
  flag(second, 0x4000);
  flag(third, 0x4000 | 0x2000);
  EXPECT_EQ(Text(230), second);
  EXPECT_EQ(Text(452), third);
  ASSERT_FALSE(foundry->NewOleObject().IsEmpty());
  EXPECT_EQ(Property(639), 1);
}

TEST_F(FoundryContextTest, ChildrenOfTheRightFamilyOnly) {
  const std::string story = Made({S(18)});
  EXPECT_TRUE(Has(List({S(650)}), "Default Page"));
  struct Case {
    intptr_t type;
    Arg name;
    bool given;
  } cases[] = {
      {6, T(story.c_str()), false},   {18, T("Default Page"), false},
      {18, T(story.c_str()), true},   {650, T("Default Page"), true},
      {647, T("Default Page"), true}, {94, S(309), false},
      {650, T("nope"), false},        {6, S(3), false},
  };
  for (const Case& c : cases) {
    SCXREF child = Child(c.type, c.name);
    EXPECT_EQ(child != nullptr, c.given) << c.type;
    SCXRelease(child);
  }
  SCXREF self = SCXSelect(foundry_, kFoundry);
  EXPECT_NE(self, nullptr);
  SCXRelease(self);
}

TEST_F(FoundryContextTest, ALayoutKindAsTextSaturates) {
  struct Case {
    const char* kind;
    const char* type;
  } cases[] = {{"7", "Page"}, {" +7", "Page"}, {"99999999999", "Frame"}, {"-70000", "Frame"}, {"676", "DropCap"}};
  for (const Case& c : cases) {
    const std::string name = Made({S(6), T(c.kind)});
    SCXREF layout = Child(6, T(name.c_str()));
    ASSERT_NE(layout, nullptr) << c.kind;
    char* type = nullptr;
    ASSERT_EQ(SCXGetComplexProperty(layout, 109, &type), 1);
    EXPECT_STREQ(type, c.type) << c.kind;
    SCXFreeString(type);
    SCXRelease(layout);
  }
  EXPECT_EQ(Create({S(6), T("page")}).first, 0);
}

// The application's foundry of the active document: once the document is
// closed the reference answers 0.
TEST_F(FoundryContextTest, TheActiveFoundryGoesWithItsDocument) {
  CApplication* application = GetApplication();
  ASSERT_NE(application, nullptr);
  CDocument* document = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
  ASSERT_NE(document, nullptr);
  application->SetActiveFoundry(document->GetFoundry());
  SCXREF app = SCXSelect(root_, 1);
  SCXREF active = app ? SCXSelect(app, 522) : nullptr;
  ASSERT_NE(active, nullptr);
  const std::string story = Made({S(18)});
  int16_t found = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn2(active, 30, &found, SCX_TYPE_SHORT, 18, SCX_TYPE_SHORT, T(story.c_str()).value,
                                    SCX_TYPE_TEXT),
            1);
  EXPECT_EQ(found, 1);
  application->SetActiveFoundry(nullptr);
  ASSERT_EQ(SCXPrimitive(document_, 22), 1);
  int16_t value = -1;
  EXPECT_EQ(SCXGetProperty(active, 48, &value, SCX_TYPE_SHORT), 0);
  SCXRelease(active);
  SCXRelease(app);
}

// The object over a document's foundry, driven in process.
class FoundryContextInProcessTest : public ::testing::Test {
 protected:
  using Value = std::variant<int16_t, const char*>;

  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    context_ = new CFoundryContext(CDocument::FromRef(document_)->GetFoundry());
  }
  void TearDown() override {
    delete context_;
    if (CDocument* document = CDocument::FromRef(document_)) document->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  RequestStatus Run(uint16_t operation, const std::vector<Value>& args, std::string* text = nullptr) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Value& arg : args) {
      if (auto* value = std::get_if<int16_t>(&arg)) request.AddArgShort(*value);
      if (auto* given = std::get_if<const char*>(&arg)) request.AddArgString(*given);
    }
    RequestStatus status = context_->Handle(operation, stack_, request);
    const char* answer = nullptr;
    if (text) *text = request.GetResultString(0, &answer) && answer ? answer : "<none>";
    return status;
  }

  CObjRef document_;
  CFoundryContext* context_ = nullptr;
  CCommandStack stack_;
};

// What the object leaves to the objects further down the stack.
TEST_F(FoundryContextInProcessTest, LeavesWhatItDoesNotKnow) {
  const std::pair<uint16_t, std::vector<Value>> cases[] = {
      {21, {int16_t{999}}},
      {32, {int16_t{999}}},
      {30, {int16_t{77}, "x"}},
      {81, {}},
      {144, {int16_t{9}, int16_t{50}, "x"}},
      {144, {int16_t{77}}},
      {187, {int16_t{7}, "x"}},
      {kOpGetProperty, {int16_t{106}}},
      {kOpSetProperty, {int16_t{106}, int16_t{1}}},
      {kOpSetProperty, {int16_t{549}, int16_t{1}}},
      {kOpGetProperty, {int16_t{999}}},
  };
  for (const auto& [operation, args] : cases) EXPECT_EQ(Run(operation, args), RequestStatus::kNotMine) << operation;
}

// A creator that cannot make its object answers 0 and an empty name, and
// nothing runs on the object it did not make.
TEST_F(FoundryContextInProcessTest, AFailedCreatorAnswersNothing) {
  for (int16_t type : {126, 13, 228, 429, 430, 531}) {
    bool failed = false;
    for (uint64_t nth = 1; nth < 400; ++nth) {
      std::string name;
      RequestStatus status;
      {
        platform::ScopedFault fault(platform::Fault::kAllocation, nth);
        status = Run(21, {type}, &name);
        if (platform::FaultHitCount(platform::Fault::kAllocation) == 0) break;
      }
      if (status == RequestStatus::kDone) continue;
      EXPECT_EQ(status, RequestStatus::kFailed) << type;
      EXPECT_EQ(name, "") << type << " " << nth;
      failed = true;
    }
    EXPECT_TRUE(failed) << type;
    // The foundry still makes the object once memory is there.
    std::string name;
    EXPECT_EQ(Run(21, {type}, &name), RequestStatus::kDone) << type;
    EXPECT_NE(name, "") << type;
  }
}

// The object holds its document: once the document has let its data go it
// answers 0 and touches nothing.
TEST_F(FoundryContextInProcessTest, AnswersNothingOnceItsDocumentIsGone) {
  EXPECT_EQ(Run(21, {int16_t{18}}), RequestStatus::kDone);
  CDocument::FromRef(document_)->ReleaseOwnData();
  document_.Release();
  EXPECT_EQ(context_->Foundry(), nullptr);
  EXPECT_EQ(Run(21, {int16_t{18}}), RequestStatus::kFailed);
  EXPECT_EQ(Run(kOpGetProperty, {int16_t{48}}), RequestStatus::kFailed);
  EXPECT_EQ(Run(32, {int16_t{18}}), RequestStatus::kFailed);
}

}  // namespace
}  // namespace scx
