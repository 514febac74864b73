// The objects through which a host edits a layout's compound values, in
// process over the layouts' own default values: borders and their lines,
// gutter, background, join, shadow, colours, numeric formats and text
// columns. Requests pass the objects' tables as a host's would.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "apiobjects/format/BackgroundContext.h"
#include "apiobjects/format/BorderContext.h"
#include "apiobjects/format/CharacterBorderContext.h"
#include "apiobjects/format/ColorContext.h"
#include "apiobjects/format/ColumnContext.h"
#include "apiobjects/format/JoinStuffContext.h"
#include "apiobjects/format/LineStyleContext.h"
#include "apiobjects/format/NumericFormatContext.h"
#include "apiobjects/format/ParaBorderContext.h"
#include "apiobjects/format/ShadowContext.h"
#include "layout/HeapAllocated.h"
#include "layout/Layout.h"
#include "layout/LayoutPieces.h"
#include "layout/NumericFormat.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, int32_t, const char*>;

// One point in the fixed point form the values use, with 16 bits for the fraction: 27 * kPoint / 2
// is 0xD8000, or 13.5 points.
constexpr int32_t kPoint = 0x10000;

// Plays the host's part for value contexts without a host: Run builds a request and dispatches it
// to one context, Set and Get wrap the property operations, and Child and EditChild stand for
// select and deselect. Contexts work over values given to them, so an edit in a child object
// counts only once it has reached the parent's value, either written through at once or taken over
// by AbsorbChild.
class LayoutValueContextTest : public ::testing::Test {
 protected:
  // The operation number goes first, then the arguments in order; a variant holds one alternative,
  // so one of the three tests adds it. Pass out to read results, since the local request is gone
  // on return.
  RequestStatus Run(CContext& context, uint16_t operation, std::initializer_list<Arg> args, CRequest* out = nullptr) {
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* l = std::get_if<int32_t>(&arg)) request.AddArgLong(*l);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context.Dispatch(stack_, request, DocumentLock::kUnlocked);
  }
  RequestStatus Set(CContext& context, int16_t id, Arg value) { return Run(context, kOpSetProperty, {id, value}); }
  // The value after the success word of a served get.
  int32_t Get(CContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, {id}, &request), RequestStatus::kDone) << id;
    int16_t ok = 0;
    EXPECT_TRUE(request.GetResultShort(0, &ok));
    EXPECT_EQ(ok, 1);
    int32_t value = 0;
    int16_t shortValue = 0;
    // The long is tried first and the short only when there is none, so callers need not know how
    // a property is answered.
    if (request.GetResultLong(1, &value)) return value;
    EXPECT_TRUE(request.GetResultShort(1, &shortValue)) << id;
    return shortValue;
  }
  std::string GetText(CContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, {id}, &request), RequestStatus::kDone) << id;
    const char* text = nullptr;
    EXPECT_TRUE(request.GetResultString(1, &text));
    // Copied here, while the request that answered is still alive.
    return text ? text : "<none>";
  }
  // A child made by the parent for that type, as a select makes it.
  CContext* Child(CContext& parent, uint16_t childType) {
    // The result is either a new object, which the caller must delete, or the parent itself when
    // asked for a type the parent answers to. Only the first sort may go into a unique_ptr; in the
    // second case the tests compare the bare pointer.
    CRequest select(kRequestSelect);
    return parent.CreateChild(stack_, select, childType, nullptr);
  }
  // Makes the child, lets `edit` change it and hands it back to the parent
  // as a deselect does.
  template <class Edit>
  void EditChild(CContext& parent, uint16_t childType, Edit edit) {
    // Owns the child until the end, so it is deleted after the parent has taken its value. The
    // assertion below leaves just this helper, and the calling test runs on.
    std::unique_ptr<CContext> child(Child(parent, childType));
    ASSERT_NE(child, nullptr) << childType;
    edit(*child);
    EXPECT_TRUE(parent.AbsorbChild(stack_, child.get(), childType));
  }
  static std::string DebugName(CContext& context) {
    char name[64] = {};
    context.GetDebugName(name, sizeof name);
    return name;
  }

  CCommandStack stack_;
};

// Separates the two numbers a border object has: GetApiType gives 553 for the whole family, while
// the first entry of the class table gives the type of the class itself. Asking for either returns
// the same object. Colour type 53 is refused, because colours belong to the lines.
TEST_F(LayoutValueContextTest, BorderObjectsAnswerTheirFamilyAndMakeTheLineOfEachSide) {
  const CBorderSides border = DefaultLayoutBorder();
  struct Member {
    std::unique_ptr<CBorderBaseContext> context;
    uint16_t ownType;
    const char* name;
  };
  Member members[] = {
      {std::make_unique<CBorderBaseContext>(border, 0), 553, "CBorderBaseContext"},
      {std::make_unique<CBorderContext>(border, 0), 76, "CBorderContext"},
      {std::make_unique<CBorder2Context>(border, 0), 464, "CBorder2Context"},
      {std::make_unique<CBorder3Context>(border, 0), 677, "CBorder3Context"},
      {std::make_unique<CGutterContext>(DefaultLayoutGutter(), 0), 125, "CGutterContext"},
  };
  for (Member& m : members) {
    CBorderBaseContext& context = *m.context;
    EXPECT_EQ(context.GetApiType(), 553) << m.name;
    EXPECT_EQ(context.ClassTable()[0], m.ownType) << m.name;
    EXPECT_EQ(DebugName(context), m.name);
    EXPECT_EQ(Child(context, m.ownType), &context) << m.name;
    EXPECT_EQ(Child(context, 553), &context) << m.name;
    EXPECT_EQ(Child(context, 53), nullptr) << m.name;
  }

  // The lines: each kind edits its sides, and the bottom's object goes by
  // the top's name.
  struct Line {
    uint16_t type;
    const char* name;
    uint16_t mask;
  };
  // Relies on the CBorderContext being second in the array above; reordering the members would
  // make this cast wrong.
  CBorderContext& context = static_cast<CBorderContext&>(*members[1].context);
  // The masks are single bits, left 1, right 2, top 4 and bottom 8, and the line for all sides has
  // their sum, 15.
  for (Line line : {Line{383, "CLineStyleAllContext", 15},
                    {384, "CLineStyleLeftContext", 1},
                    {385, "CLineStyleTopContext", 4},
                    {386, "CLineStyleRightContext", 2},
                    {387, "CLineStyleTopContext", 8}}) {
    std::unique_ptr<CContext> child(Child(context, line.type));
    ASSERT_NE(child, nullptr) << line.type;
    auto& style = static_cast<LineStyleContext&>(*child);
    EXPECT_EQ(style.GetApiType(), 382) << line.type;
    EXPECT_EQ(style.ClassTable()[0], line.type);
    EXPECT_EQ(DebugName(style), line.name) << line.type;
    EXPECT_EQ(style.GetSideMask(), line.mask) << line.type;
    EXPECT_EQ(Child(style, 382), &style);
    EXPECT_EQ(Child(style, line.type), &style);
  }
}

TEST_F(LayoutValueContextTest, BorderMasksKeepTheirFourSideBitsAndLinesEditOnlyTheirSides) {
  CBorderContext border(DefaultLayoutBorder(), 0);
  ASSERT_EQ(Set(border, 100, int16_t{0x1F}), RequestStatus::kDone);
  // 0x1F has a fifth bit set; only the low four name sides, so 0x1F is kept as 0xF. Property 189
  // below does not cut its value and gives 0x13 back whole.
  EXPECT_EQ(border.GetBorder().GetPresenceMask(), 0xF);
  EXPECT_EQ(Get(border, 100), 15);
  ASSERT_EQ(Set(border, 100, int16_t{5}), RequestStatus::kDone);
  EXPECT_EQ(Get(border, 100), 5);
  // The set mask is kept as the host gives it.
  ASSERT_EQ(Set(border, 189, int16_t{0x13}), RequestStatus::kDone);
  EXPECT_EQ(Get(border, 189), 0x13);
  EXPECT_EQ(Set(border, 100, "five"), RequestStatus::kFailed);
  // The refused text left the mask at 5.
  EXPECT_EQ(Get(border, 100), 5);
  // Property 42 belongs to a line. The border passes it on as not its own, which is a different
  // answer from a failed request.
  EXPECT_EQ(Run(border, kOpGetProperty, {int16_t{42}}), RequestStatus::kNotMine);

  // The top line changes the side with bit 4 and the right one the side
  // with bit 2; the other sides keep theirs.
  std::unique_ptr<CContext> top(Child(border, 385));
  // Two lines are held over the same border at once. Their sets reach the border's value directly,
  // without a hand back, so neither may work on a private copy that would undo the other.
  std::unique_ptr<CContext> right(Child(border, 386));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(Set(*top, 42, int16_t{20}), RequestStatus::kDone);
  ASSERT_EQ(Set(*top, 11, int32_t{2 * kPoint}), RequestStatus::kDone);
  ASSERT_EQ(Set(*right, 42, int16_t{21}), RequestStatus::kDone);
  // This reference is read again after the sets further down, so it must refer to the border's
  // live value.
  const CBorderSides& value = border.GetBorder();
  EXPECT_EQ(value.GetStyle(kSideTop), 20);
  EXPECT_EQ(value.GetStyle(kSideRight), 21);
  EXPECT_EQ(value.GetStyle(kSideLeft), 0);
  EXPECT_EQ(value.GetStyle(kSideBottom), 0);
  EXPECT_EQ(value.GetWidth(kSideTop), 2 * kPoint);
  EXPECT_EQ(value.GetWidth(kSideRight), 0);
  EXPECT_EQ(Get(*top, 11), 2 * kPoint);

  // Styles 36 and 37 are stored but read as none; codes outside 20 to 50
  // are stored as none. A style with a width of its own keeps it.
  struct StyleCase {
    int16_t set;
    uint16_t stored;
    int32_t read;
  };
  // Style 44 has to stay last, because the width checks below depend on it being the one in force.
  // 36 shows the split between storing and reading: GetStyle gives 36 while the host reads 0. 19
  // and 51 lie just outside the range and 50 on its edge.
  for (StyleCase c : {StyleCase{36, 36, 0}, {37, 37, 0}, {19, 0, 0}, {51, 0, 0}, {50, 50, 50}, {44, 44, 44}}) {
    ASSERT_EQ(Set(*top, 42, c.set), RequestStatus::kDone) << c.set;
    EXPECT_EQ(value.GetStyle(kSideTop), c.stored) << c.set;
    EXPECT_EQ(Get(*top, 42), c.read) << c.set;
  }
  // 0xCC000 is 12.75 points, the width that comes with style 44. It replaces the 2 points set
  // earlier, and the set below is accepted but does not change what is read.
  EXPECT_EQ(Get(*top, 11), 0xCC000);
  ASSERT_EQ(Set(*top, 11, int32_t{kPoint}), RequestStatus::kDone);
  EXPECT_EQ(Get(*top, 11), 0xCC000);
  EXPECT_TRUE(border.AbsorbChild(stack_, top.get(), 385));
}

TEST_F(LayoutValueContextTest, LineColourGoesOnTheLinesSidesWithTheBordersWord) {
  // Only the bottom gets a colour, so reading blue as 3 proves that the line object looked at its
  // own side.
  CBorderSides sides = DefaultLayoutBorder();
  sides.SetColor(CColor(1, 2, 3), kSideBottom);
  CBorderContext border(sides, CBaseColorContext::kInherited);
  std::unique_ptr<CContext> bottom(Child(border, 387));
  ASSERT_NE(bottom, nullptr);
  EditChild(*bottom, 53, [&](CContext& color) {
    EXPECT_EQ(Get(color, 79), 3);
    CRequest asked(kRequestPrimitive);
    ASSERT_EQ(Run(color, kOpIsOverridden, {}, &asked), RequestStatus::kDone);
    int16_t state = 0;
    ASSERT_TRUE(asked.GetResultShort(1, &state));
    // The state word given to the border is passed down through the line to the colour object,
    // where it is asked for.
    EXPECT_EQ(state, CBaseColorContext::kInherited);
    ASSERT_EQ(Set(color, 77, int16_t{0x7000}), RequestStatus::kDone);
  });
  // One channel was edited, so the bottom keeps its blue of 3 and the top keeps its red of 0. The
  // line was not handed back, yet the border already has the colour.
  EXPECT_EQ(border.GetBorder().GetColor(kSideBottom).GetRed(), 0x7000);
  EXPECT_EQ(border.GetBorder().GetColor(kSideBottom).GetBlue(), 3);
  EXPECT_EQ(border.GetBorder().GetColor(kSideTop).GetRed(), 0);

  // The line of all sides colours all four.
  std::unique_ptr<CContext> all(Child(border, 383));
  ASSERT_NE(all, nullptr);
  EditChild(*all, 53, [&](CContext& color) {
    // This operation sets red, green and blue together, here to 9, 8 and 7.
    ASSERT_EQ(Run(color, 32918, {int16_t{9}, int16_t{8}, int16_t{7}}), RequestStatus::kDone);
  });
  for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom}) {
    EXPECT_EQ(border.GetBorder().GetColor(side).GetRed(), 9) << side;
  }
}

// A parent that owns a border value as a layout does and takes the border
// object's copy back, so that a select, deselect and select again runs as
// it does for a host.
class BorderOwner : public CTransientContext {
 public:
  const uint16_t* ClassTable() override { return kTable; }
  CContext* CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) override {
    // The new object works on a copy of the border, so its edits are lost unless AbsorbChild takes
    // them. Whoever asked for the child becomes its owner.
    return childType == CBorderContext::kApiType ? new CBorderContext(border, 0) : nullptr;
  }
  bool AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t) override {
    // The cast accepts any object of the border family and passes over other children. The value
    // is copied out and the child itself is left for the caller to dispose of.
    if (auto* edited = dynamic_cast<CBorderBaseContext*>(child)) border = edited->GetBorder();
    return true;
  }

  CBorderSides border = DefaultLayoutBorder();

 private:
  static constexpr uint16_t kTable[] = {7, 7, 0, 0, CBorderContext::kApiType, 0, 0, 0};
};

TEST_F(LayoutValueContextTest, ALineKeptByAHostEditsTheValueOfTheBorderObjectSelectedUnderIt) {
  BorderOwner owner;
  // Selects through Dispatch, so the child is recorded on the command stack. The pointer comes
  // from that record and must not be used after the next deselectAll; the test fetches new ones in
  // each round.
  auto select = [&](CContext& parent, int16_t type) {
    CRequest request(kRequestSelect);
    request.AddArgShort(static_cast<int16_t>(kOpSelect));
    request.AddArgShort(type);
    EXPECT_EQ(parent.Dispatch(stack_, request, DocumentLock::kUnlocked), RequestStatus::kDone) << type;
    return stack_.NewestSelectRecord()->child->AsContext();
  };
  auto deselectAll = [&] {
    CRequest request(kRequestSelect);
    owner.DeselectAll(stack_, request);
  };
  // The host selects the right line, sets it, calls the layout (which
  // deselects both) and comes back to the line, which is selected again.
  CContext* right = select(*select(owner, 76), 386);
  ASSERT_EQ(Set(*right, 42, int16_t{44}), RequestStatus::kDone);
  deselectAll();
  // No record is left, so the style found in the owner can only have come by way of AbsorbChild.
  EXPECT_EQ(stack_.SelectRecordCount(), 0u);
  EXPECT_EQ(owner.border.GetStyle(kSideRight), 44);
  // The second round starts from what the first one handed back, so a value lost on the way out or
  // in shows up at its reads.
  for (int round = 0; round < 2; ++round) {
    CContext* border = select(owner, 76);
    right = select(*border, 386);
    EXPECT_EQ(Get(*right, 42), 44);
    EXPECT_EQ(Get(*right, 11), 0xCC000);
    // Accepted but without effect on the read width, as style 44 brings its own; the next round
    // reads 0xCC000 again.
    ASSERT_EQ(Set(*right, 11, int32_t{kPoint}), RequestStatus::kDone);
    // Set on the border object after its line was edited. Both edits must end up in one value, so
    // a line with its own stale copy would overwrite this mask.
    ASSERT_EQ(Set(*border, 100, int16_t{2}), RequestStatus::kDone);
    deselectAll();
  }
  EXPECT_EQ(owner.border.GetPresenceMask(), 2);
  EXPECT_EQ(owner.border.GetStyle(kSideRight), 44);
}

TEST_F(LayoutValueContextTest, JoinKindsBringThePresetSizesAndFlag) {
  CJoinStuff start = DefaultLayoutJoin();
  // Small odd sizes that no preset uses, so a kept size can be told from one that a kind brought.
  start.SetWidths(7, 8);
  struct KindCase {
    int16_t set;
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t preset;
  };
  // Kind 13 brings 42 by 33 points and the flag. Kinds 12, 16, 17 and 19 bring equal sides, for
  // example 13.5 points for 12. Kind 5 is kept but has no preset, so 7 and 8 remain. 0, 11 and 20
  // are not taken as they are and become kind 1, also with the sizes kept.
  for (KindCase c : {KindCase{13, 13, 42 * kPoint, 33 * kPoint, 1},
                     {11, 1, 7, 8, 0},
                     {0, 1, 7, 8, 0},
                     {20, 1, 7, 8, 0},
                     {5, 5, 7, 8, 0},
                     {12, 12, 27 * kPoint / 2, 27 * kPoint / 2, 1},
                     {16, 16, 63 * kPoint / 2, 63 * kPoint / 2, 1},
                     {17, 17, 36 * kPoint, 36 * kPoint, 1},
                     {19, 19, 42 * kPoint, 42 * kPoint, 1}}) {
    // A fresh object for each case; with a shared one, the preset sizes of one kind would still be
    // there for the next.
    CJoinStuffContext join(start);
    ASSERT_EQ(Set(join, 42, c.set), RequestStatus::kDone) << c.set;
    EXPECT_EQ(Get(join, 42), c.kind) << c.set;
    EXPECT_EQ(Get(join, 11), c.width) << c.set;
    EXPECT_EQ(Get(join, 12), c.height) << c.set;
    EXPECT_EQ(Get(join, 268), c.preset) << c.set;
    // Only 1 sets the flag, also over a preset kind.
    ASSERT_EQ(Set(join, 268, int16_t{2}), RequestStatus::kDone);
    EXPECT_FALSE(join.GetJoin().HasPresetFlag()) << c.set;
  }
  CJoinStuffContext join(start);
  EXPECT_EQ(Get(join, 157), 15);
  ASSERT_EQ(Set(join, 157, int16_t{0x13}), RequestStatus::kDone);
  // 0x13 is cut to its four side bits and becomes 3, as with the border's presence mask.
  EXPECT_EQ(join.GetJoin().GetSideMask(), 3);
  // A negative value must come back with its sign.
  ASSERT_EQ(Set(join, 135, int16_t{-4}), RequestStatus::kDone);
  EXPECT_EQ(Get(join, 135), -4);
  ASSERT_EQ(Set(join, 268, int16_t{1}), RequestStatus::kDone);
  EXPECT_EQ(Get(join, 268), 1);
  // A property without a value fails and leaves the width alone.
  EXPECT_EQ(Run(join, kOpSetProperty, {int16_t{11}}), RequestStatus::kFailed);
  EXPECT_EQ(Child(join, 83), &join);
  EXPECT_EQ(Child(join, 53), nullptr);
}

TEST_F(LayoutValueContextTest, BackgroundAndShadowTakeTheirColoursBack) {
  CBackgroundContext background(CLayoutBackgroundPiece::DefaultValue());
  EXPECT_EQ(Get(background, 42), 1);
  ASSERT_EQ(Set(background, 42, int16_t{0x1234}), RequestStatus::kDone);
  EXPECT_EQ(background.GetFill().GetPattern(), 0x1234);
  // Child 99 is the same class as 53, over the second colour.
  EditChild(background, 99, [&](CContext& color) {
    EXPECT_EQ(DebugName(color), "CColorContext");
    // The table names type 53 although the child was asked for as 99, so the parent has to go by
    // the type given to AbsorbChild to know which of the two colours to replace.
    EXPECT_EQ(color.ClassTable()[0], 53);
    ASSERT_EQ(Set(color, 78, int16_t{0x4400}), RequestStatus::kDone);
  });
  EXPECT_EQ(background.GetFill().Second().GetGreen(), 0x4400);
  EXPECT_EQ(background.GetFill().First().GetGreen(), CLayoutBackgroundPiece::DefaultValue().First().GetGreen());
  // A colour of kind none is not taken into a fill.
  const CColor first = background.GetFill().First();
  // Kind 100 is the one meant here. The hand back itself still succeeds, since EditChild expects
  // true; the fill just keeps its old first colour. Kind 6, tried next, is taken.
  EditChild(background, 53, [&](CContext& color) { ASSERT_EQ(Set(color, 80, int16_t{100}), RequestStatus::kDone); });
  EXPECT_TRUE(background.GetFill().First().Equals(first));
  EditChild(background, 53, [&](CContext& color) { ASSERT_EQ(Set(color, 80, int16_t{6}), RequestStatus::kDone); });
  EXPECT_EQ(background.GetFill().First().GetKind(), 6);

  CShadowValue value;
  value.SetOffsets(3, 4);
  CShadowContext shadow(value);
  // Property 89 is the first offset and 90 the second. Setting one must leave the other, so the
  // first is still 3 afterwards.
  EXPECT_EQ(Get(shadow, 89), 3);
  ASSERT_EQ(Set(shadow, 90, int32_t{5 * kPoint}), RequestStatus::kDone);
  EXPECT_EQ(shadow.GetShadow().GetSecondOffset(), 5 * kPoint);
  EXPECT_EQ(shadow.GetShadow().GetFirstOffset(), 3);
  // Operation 65 takes no arguments and leaves the colour with kind 99, which a shadow accepts.
  EditChild(shadow, 53, [&](CContext& color) { ASSERT_EQ(Run(color, 65, {}), RequestStatus::kDone); });
  EXPECT_EQ(shadow.GetShadow().Color().GetKind(), 99);
  // A shadow has a single colour, so the background's second colour type finds nothing here.
  EXPECT_EQ(Child(shadow, 99), nullptr);
}

TEST_F(LayoutValueContextTest, ColourKindsAndChannelsFollowTheLastSet) {
  CColorContext color(CColor(0x1100, 0x2200, 0x3300), 0);
  struct KindCase {
    int16_t kind;
    int32_t red;
  };
  // Kind 0 keeps the channels; any other kind clears them.
  for (KindCase c : {KindCase{0, 0x1100}, {99, 0}}) {
    // Kind 0 has to be tried first: once 99 has cleared the channels, there would be no red left
    // to show that 0 keeps it.
    ASSERT_EQ(Set(color, 80, c.kind), RequestStatus::kDone);
    EXPECT_EQ(Get(color, 80), c.kind);
    EXPECT_EQ(Get(color, 77), c.red) << c.kind;
  }
  // Setting a single channel turns the colour back from kind 99 to kind 0.
  ASSERT_EQ(Set(color, 79, int16_t{0x5600}), RequestStatus::kDone);
  EXPECT_EQ(Get(color, 80), 0);
  // All three channels or none.
  EXPECT_EQ(Run(color, 32918, {int16_t{1}, int16_t{2}}), RequestStatus::kFailed);
  // Two channels were given and the request failed; blue still has its old value, so nothing was
  // written before the count was found short.
  EXPECT_EQ(Get(color, 79), 0x5600);
  ASSERT_EQ(Run(color, 32918, {int16_t{0x1200}, int16_t{0x3400}, int16_t{0x5600}}), RequestStatus::kDone);
  CRequest ref(kRequestPrimitive);
  ASSERT_EQ(Run(color, 32935, {}, &ref), RequestStatus::kDone);
  int32_t windows = 0;
  ASSERT_TRUE(ref.GetResultLong(0, &windows));
  // The high byte of each 16-bit channel is used, with red lowest: 0x1200, 0x3400 and 0x5600 give
  // 0x12, 0x34 and 0x56, packed as 0x563412. The answer is at position 0, as this is not a
  // property get.
  EXPECT_EQ(windows, 0x563412);
  EXPECT_EQ(Run(color, 66, {}), RequestStatus::kNotMine);

  // A select-edit-deselect cycle of either class reuses its spare block.
  delete new CColorContext(CColor(), 0);
  delete new CColorContext2(CColor(), 0);
  // Counted only after one object of each class was made and deleted, so that the first
  // allocation, which may miss, is not held against the loop.
  const size_t misses = CColorContext::Misses();
  const size_t misses2 = CColorContext2::Misses();
  for (int i = 0; i < 3; ++i) {
    delete new CColorContext(CColor(), 0);
    // Taking turns shows that the classes do not spoil each other's spare block.
    delete new CColorContext2(CColor(), 0);
  }
  EXPECT_EQ(CColorContext::Misses(), misses);
  EXPECT_EQ(CColorContext2::Misses(), misses2);
}

TEST_F(LayoutValueContextTest, NumericFormatTypesMapOneHigherFromPercent) {
  struct MapCase {
    uint16_t engine;
    uint16_t api;
  };
  // Types up to 45 are the same on both sides; from 46 the host's number is one higher, so 51
  // becomes 52. Engine types 0 and 52 have no counterpart and give 0.
  for (MapCase c : {MapCase{1, 1}, {45, 45}, {46, 47}, {49, 50}, {51, 52}, {0, 0}, {52, 0}}) {
    EXPECT_EQ(CNumericFormatContext::TypeToApi(c.engine), c.api) << c.engine;
    // The way back is checked only for real counterparts, as 0 is the answer for more than one
    // engine type.
    if (c.api) { EXPECT_EQ(CNumericFormatContext::TypeFromApi(c.api), c.engine) << c.api; }
  }
  // 46 is the number the shift leaves unused on the host's side, and 53 lies past the end.
  EXPECT_EQ(CNumericFormatContext::TypeFromApi(46), 0);
  EXPECT_EQ(CNumericFormatContext::TypeFromApi(53), 0);

  CNumericFormat fifteen;
  fifteen.SetType(15);
  CNumericFormatContext format(fifteen);
  EXPECT_EQ(Get(format, 11), 0);
  ASSERT_EQ(Set(format, 11, int16_t{4}), RequestStatus::kDone);
  ASSERT_EQ(Set(format, 141, int16_t{43}), RequestStatus::kDone);
  // The 4 was set while the type was 15 and must survive the change to 43.
  EXPECT_EQ(Get(format, 11), 4);
  ASSERT_EQ(Set(format, 141, int16_t{50}), RequestStatus::kDone);
  // The host's 50 is stored as 49, one lower, and reads back as 50.
  EXPECT_EQ(format.GetFormat().GetType(), CNumericFormat::kPercentType);
  EXPECT_EQ(Get(format, 141), 50);
  // The unused number is not refused: the set succeeds and stores type 0.
  ASSERT_EQ(Set(format, 141, int16_t{46}), RequestStatus::kDone);
  EXPECT_EQ(format.GetFormat().GetType(), 0);
  EXPECT_EQ(Get(format, 141), 0);
}

TEST_F(LayoutValueContextTest, ASubsetTakenBackPutsItInUseOnlyWhenItDiffers) {
  using Sign = CNumericFormatSubsetContext::Sign;
  {
    // Nothing is edited here, so handing back the zero and negative subsets must not put them in
    // use. Otherwise just selecting them would change the format.
    CNumericFormatContext fresh{CNumericFormat()};
    EditChild(fresh, 20, [](CContext&) {});
    EditChild(fresh, 21, [](CContext&) {});
    EXPECT_EQ(fresh.GetFormat().Flags() & (CNumericFormat::kZeroInUse | CNumericFormat::kNegativeInUse), 0);
  }
  CNumericFormatContext format{CNumericFormat()};
  EditChild(format, 19, [&](CContext& positive) {
    EXPECT_EQ(Child(positive, 433), &positive);
    // A subset object answers to more than its own type, so asking it for another subset type
    // gives the same object and not a nested one.
    EXPECT_EQ(Child(positive, 21), &positive);
    ASSERT_EQ(Set(positive, 292, "+"), RequestStatus::kDone);
  });
  EXPECT_EQ(format.GetFormat().GetPositiveSubset().GetLeadingText(45, 1), "+");
  // The zero object shows the positive subset; unchanged, it still differs
  // from the stored zero subset.
  EditChild(format, 20, [&](CContext& zero) { EXPECT_EQ(GetText(zero, 292), "+"); });
  EXPECT_NE(format.GetFormat().Flags() & CNumericFormat::kZeroInUse, 0);
  EXPECT_EQ(format.GetFormat().GetZeroSubset().GetLeadingText(45, 0), "+");
  // Only the subset handed back is affected; the negative one was not selected and stays out of
  // use.
  EXPECT_EQ(format.GetFormat().Flags() & CNumericFormat::kNegativeInUse, 0);

  // A dollar format's negative subset reads its parenthesis and symbol.
  CNumericFormat dollars;
  dollars.SetType(43);
  // The object works on its own copy of the subset. The type and the sign are passed in because
  // the texts depend on both: for type 43 the negative object reads "($" and the other "$".
  CNumericFormatSubsetContext negative(dollars.GetNegativeSubset(), 43, Sign::kNegative);
  EXPECT_EQ(GetText(negative, 292), "($");
  CNumericFormatSubsetContext positive(dollars.GetPositiveSubset(), 43, Sign::kNotNegative);
  EXPECT_EQ(GetText(positive, 292), "$");
  ASSERT_EQ(Set(negative, 387, ")!"), RequestStatus::kDone);
  EXPECT_EQ(GetText(negative, 387), ")!");
  // A short in place of the text is refused.
  EXPECT_EQ(Set(negative, 387, int16_t{1}), RequestStatus::kFailed);

  // A colour set without 111 stays out of use; the colour object shows
  // black while it is.
  EditChild(negative, 53, [&](CContext& color) {
    EXPECT_EQ(Get(color, 80), CColor::kBlack);
    // The colour is stored, but its use is a separate switch, property 111, which this set does
    // not touch.
    ASSERT_EQ(Set(color, 77, int16_t{0x7F00}), RequestStatus::kDone);
  });
  CNumericFormat edited = dollars;
  edited.SetNegativeSubset(negative.GetSubset());
  CColor shown;
  // False means that the number gets no colour of its own, even though the subset now carries one.
  EXPECT_FALSE(edited.GetColorForNumber(-1, shown));
  EXPECT_EQ(Get(negative, 111), 0);
  ASSERT_EQ(Set(negative, 111, int16_t{1}), RequestStatus::kDone);
  EXPECT_EQ(Get(negative, 111), 1);
  // The format took a copy before 111 was set, so the subset has to be given to it again.
  edited.SetNegativeSubset(negative.GetSubset());
  ASSERT_TRUE(edited.GetColorForNumber(-1, shown));
  EXPECT_EQ(shown.GetRed(), 0x7F00);
  // With the colour in use, the object shows the stored red in place of black.
  EditChild(negative, 53, [&](CContext& color) { EXPECT_EQ(Get(color, 77), 0x7F00); });

  // 103 gives the type's texts back.
  CNumericFormatContext reset(edited);
  ASSERT_EQ(Run(reset, 103, {}), RequestStatus::kDone);
  // After the reset the negative subset is no longer in use, although the format was built from
  // one where it had been edited.
  EXPECT_EQ(reset.GetFormat().Flags() & CNumericFormat::kNegativeInUse, 0);
}

// The text borders hand their lines (and the paragraph's shadow) to the
// same objects; what comes back is set in the edits.
TEST_F(LayoutValueContextTest, TextBordersEditTheirLinesAndShadowThroughTheLayoutsObjects) {
  CParaBorder resolved;
  // A style on one side and a shadow offset in the resolved value let the test see later what the
  // edits started from.
  resolved.lines.SetStyle(20, kSideLeft);
  resolved.shadow.SetOffsets(kPoint, kPoint);
  CParaBorderContext paragraph(resolved);
  // The colour state says whether the edits set the lines: inherited first.
  auto colourState = [&](CContext& border) {
    std::unique_ptr<CContext> line(Child(border, 384));
    // Each step depends on the one before, so a missing line gives kFailed in the check below
    // instead of a null being used.
    std::unique_ptr<CContext> color(line ? Child(*line, 53) : nullptr);
    CRequest asked(kRequestPrimitive);
    EXPECT_EQ(color ? Run(*color, kOpIsOverridden, {}, &asked) : RequestStatus::kFailed, RequestStatus::kDone);
    int16_t state = 0;
    asked.GetResultShort(1, &state);
    return state;
  };
  EditChild(paragraph, 76, [&](CContext& border) {
    // With no edits yet, the border object shows the resolved lines.
    EXPECT_EQ(Get(border, 100), resolved.lines.GetPresenceMask());
    EXPECT_EQ(colourState(border), CBaseColorContext::kInherited);
    // The line is deleted without being handed back; its set has already reached the border
    // object, which EditChild then gives to the paragraph.
    std::unique_ptr<CContext> bottom(Child(border, 387));
    ASSERT_EQ(Set(*bottom, 42, int16_t{22}), RequestStatus::kDone);
  });
  // A reference, because the shadow edit further down is checked through it as well.
  const CParaBorderOverride& edits = *paragraph.GetEditedValue();
  EXPECT_NE(edits.mask.setHere & CParaBorderOverride::kLines, 0);
  EXPECT_EQ(edits.lines.GetStyle(kSideBottom), 22);
  // The lines are taken over as a whole: setting the bottom also brings the resolved left style,
  // 20, into the edits. The shadow has its own bit and is still unset.
  EXPECT_EQ(edits.lines.GetStyle(kSideLeft), 20);
  EXPECT_EQ(edits.mask.setHere & CParaBorderOverride::kShadow, 0);
  // Now over the edits, which set the lines.
  EditChild(paragraph, 76, [&](CContext& border) {
    EXPECT_EQ(colourState(border), CBaseColorContext::kSetHere);
    // The temporary owner lives until the end of the full expression, so the line is still there
    // while Get uses it.
    EXPECT_EQ(Get(*std::unique_ptr<CContext>(Child(border, 387)), 42), 22);
  });
  EditChild(paragraph, 82, [&](CContext& shadow) {
    // The shadow object starts from the resolved offsets, as the edits hold no shadow yet. That is
    // why the first offset ends up in the edits as one point, though only the second was set.
    EXPECT_EQ(Get(shadow, 89), kPoint);
    ASSERT_EQ(Set(shadow, 90, int32_t{3 * kPoint}), RequestStatus::kDone);
  });
  EXPECT_NE(edits.mask.setHere & CParaBorderOverride::kShadow, 0);
  EXPECT_EQ(edits.shadow.GetSecondOffset(), 3 * kPoint);
  EXPECT_EQ(edits.shadow.GetFirstOffset(), kPoint);
  EXPECT_EQ(Child(paragraph, 37), &paragraph);

  CCharacterBorderContext characters{CCharacterBorder()};
  // Character borders have no shadow to edit.
  EXPECT_EQ(Child(characters, 82), nullptr);
  EditChild(characters, 76, [&](CContext& border) {
    // The state here is 0 before any edit, where the paragraph's lines say inherited.
    EXPECT_EQ(colourState(border), 0);
    std::unique_ptr<CContext> all(Child(border, 383));
    ASSERT_EQ(Set(*all, 42, int16_t{21}), RequestStatus::kDone);
  });
  EXPECT_NE(characters.GetEditedValue()->mask.setHere & CCharacterBorderOverride::kLines, 0);
  EXPECT_EQ(characters.GetEditedValue()->lines.GetStyle(kSideTop), 21);
}

// A layout of three text columns that keeps what its column setters are
// given.
class ColumnsLayout : public CLayout {
 public:
  uint16_t GetColumnCount() const override { return count; }
  // Only notes the call and leaves count alone, so the test alone decides how many columns the
  // layout has.
  void SetColumnCount(uint16_t n) override { recounts.push_back(n); }
  // No range check: index must be below 3, the size of the arrays. The column object is expected
  // to check against GetColumnCount before it calls.
  int32_t GetColumnWidth(uint16_t index) const override { return widths[index]; }
  int32_t GetColumnGapAt(uint16_t index) const override { return gaps[index]; }
  void SetColumnWidth(uint16_t index, int32_t width, ColumnKeep keep) override {
    widths[index] = width;
    keeps.push_back(keep);
  }
  void SetColumnGapAt(uint16_t index, int32_t gap, ColumnKeep keep) override {
    gaps[index] = gap;
    keeps.push_back(keep);
  }

  uint16_t count = 3;
  int32_t widths[3] = {10, 20, 30};
  int32_t gaps[3] = {1, 2, 3};
  std::vector<uint16_t> recounts;
  std::vector<ColumnKeep> keeps;
};

TEST_F(LayoutValueContextTest, AColumnObjectAddressesOneColumnWhileTheLayoutHasIt) {
  CObjRef made = CreateHeapObject<ColumnsLayout>();
  // A borrowed pointer to the object that made keeps alive, used to look at what the setters
  // received.
  auto* layout = static_cast<ColumnsLayout*>(CBaseLayout::Of(made.Handle()));
  ASSERT_NE(layout, nullptr);
  // Numbers run from 1 to the column count, so 0 and 4 are the nearest misses. 65536 would turn
  // into 0 if it were cut to 16 bits.
  for (int32_t number : {0, 4, -1, 65536}) EXPECT_EQ(CColumnContext::Create(made, number), nullptr) << number;
  std::unique_ptr<CColumnContext> third(CColumnContext::Create(made, 3));
  ASSERT_NE(third, nullptr);
  // The host's number 3 is index 2.
  EXPECT_EQ(third->Index(), 2);
  EXPECT_EQ(Get(*third, 11), 30);
  EXPECT_EQ(Get(*third, 68), 3);
  ASSERT_EQ(Set(*third, 11, int32_t{300}), RequestStatus::kDone);
  ASSERT_EQ(Set(*third, 68, int32_t{33}), RequestStatus::kDone);
  EXPECT_EQ(layout->widths[2], 300);
  EXPECT_EQ(layout->gaps[2], 33);
  EXPECT_EQ(layout->widths[1], 20);
  // Two sets were made, and each one also set the column count again to its present value, 3.
  EXPECT_EQ(layout->recounts, (std::vector<uint16_t>{3, 3}));
  EXPECT_EQ(layout->keeps, (std::vector<ColumnKeep>{ColumnKeep::kTakeOver, ColumnKeep::kTakeOver}));
  EXPECT_EQ(Run(*third, kOpSetProperty, {int16_t{11}}), RequestStatus::kFailed);
  // Width 11 and gap 68 are served, but 12 is not a column's property. The failed set just above
  // differs: its property is known, but the value is missing.
  EXPECT_EQ(Run(*third, kOpGetProperty, {int16_t{12}}), RequestStatus::kNotMine);
  EXPECT_EQ(Child(*third, 43), third.get());

  // Once the layout has fewer columns the object answers 0 and changes
  // nothing.
  layout->count = 2;
  EXPECT_EQ(Run(*third, kOpGetProperty, {int16_t{11}}), RequestStatus::kFailed);
  EXPECT_EQ(Set(*third, 11, int32_t{1}), RequestStatus::kFailed);
  // The width is still 300 and no third recount was noted, so the column check comes before any
  // setter is called.
  EXPECT_EQ(layout->widths[2], 300);
  EXPECT_EQ(layout->recounts.size(), 2u);

  // A plain layout has one column: its inner width and the default gap.
  CObjRef plain = CLayout::Create();
  std::unique_ptr<CColumnContext> first(CColumnContext::Create(plain, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Get(*first, 11), CBaseLayout::Of(plain.Handle())->GetInnerWidth());
  // 0xC3D70 is about 12.24 points.
  EXPECT_EQ(Get(*first, 68), 0xC3D70);
  EXPECT_EQ(CColumnContext::Create(plain, 2), nullptr);
}

}  // namespace
}  // namespace scx
