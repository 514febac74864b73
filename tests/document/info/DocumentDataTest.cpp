// The document data record: options, information with authors, the control
// record and the editor list, in bytes at formats 15 and 12, read back (also
// with extension blocks), and the current editor a new or read record picks.
#include "document/info/DocumentData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/values/DatePicture.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/info/DocInfoFieldList.h"
#include "platform/Clock.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t S = 0x5F5E1000;
constexpr uint32_t T = 0x12345678;

// A text as the record holds it: the length plus two, the length, then the characters, so "Ann"
// gives 05 00 03 00 41 6E 6E. The high length bytes are fixed at 0, which limits this helper to
// 253 characters.
Bytes Text(const std::string& text) {
  Bytes out{static_cast<uint8_t>(text.size() + 2), 0, static_cast<uint8_t>(text.size()), 0};
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class DocumentDataTest : public ::testing::Test {
 protected:
  // The clock asks for the member "now" at each reading, so a test moves time by assigning to it.
  DocumentDataTest() : clock([this] { return now; }) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocumentData::kClassId, &CDocumentData::Read);
    application = std::make_unique<CApplication>();
    // Set before a document is created, because a new record takes its author and current editor
    // from these defaults.
    application->Defaults().UserName().Set("Ann");
    application->Defaults().UserInitials().Set("AL");
  }
  // The reading application is a pointer shared by all reads and must be reset before the
  // application goes.
  ~DocumentDataTest() override {
    CDocumentData::SetReadingApplication(nullptr);
    BindReadingCreator(CDocumentData::kClassId, nullptr);
    application.reset();
  }

  CDocumentData* Data(const CObjRef& ref) { return static_cast<CDocumentData*>(ref.Handle()->GetObject()); }

  // Writes the record; the field list gets an id of the stream's stamp.
  Bytes Written(CDocumentData& data, ByteStream& stream) {
    stream.stamps.FindOrAdd(S);
    data.Handle()->SetId(CObjectId{S, 1});
    // The body holds a reference to the field list, and that reference needs an id whose stamp the
    // stream knows.
    if (CObjectHandle* list = data.Info().FieldListRef().Get()) list->SetId(CObjectId{S, 2});
    EXPECT_EQ(data.Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }

  // A manager of its own each time, so that the record is read again.
  CObjRef ReadBack(ByteStream& stream, const CObjectId& id) {
    // The managers stay in the fixture because the returned references go on using their objects
    // after this call.
    managers.push_back(std::make_unique<CObjectManager>());
    CObjectManager& readManager = *managers.back();
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    return CObjRef(readManager.FindOrCreateHandle(id, &readOwner));
  }

  // The flags, four empty texts and the values 0, 0 and 45. An empty text still has an outer
  // length of 2, for its inner length word.
  static Bytes OptionsBytes() {
    Bytes b{0x01, 0x00};
    for (int i = 0; i < 4; ++i) Append(b, {0x02, 0, 0, 0});
    Append(b, {0, 0, 0, 0, 0x2D, 0});
    return b;
  }

  int64_t now = T;
  platform::ScopedClock clock;
  std::unique_ptr<CApplication> application;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  std::vector<std::unique_ptr<CObjectManager>> managers;
};

TEST_F(DocumentDataTest, NewRecordInBytes) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  CDocumentData& data = *Data(ref);
  ByteStream stream(15);
  Bytes body = Written(data, stream);

  // The record is compared in two parts, before and after the field list's reference; the
  // reference is checked by its size alone.
  Bytes head = OptionsBytes();
  Append(head, {0, 0});
  Append(head, {0x02, 0, 0, 0, 0x02, 0, 0, 0});
  Append(head, Text("Ann"));
  Append(head, U32(T));
  Append(head, U32(T));
  Append(head, U32(0));
  Bytes tail{0x01, 0x00};
  Append(tail, Text("Ann"));
  Append(tail, {0, 0});
  Append(tail, Text("AL"));
  Append(tail, {0, 0, 0, 0});
  Append(tail, {0x02, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0});
  Append(tail, {0x01, 0x00});
  // The entry for everyone else is stored under this fixed name, though the editor reads as "All
  // Others".
  Append(tail, Text("UNIVERSAL_ALL_OTHERS_EDITOR"));
  Append(tail, Text("OTR"));
  Append(tail, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0x00});
  size_t markups = tail.size();
  // These 100 bytes are checked for their length but not their content: the same range is zeroed
  // in the written body before comparing.
  tail.resize(markups + 100);
  Append(tail, {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Append(tail, {0, 0});

  // Guards the iterator arithmetic below, which would leave a shorter body.
  ASSERT_GT(body.size(), head.size() + tail.size());
  EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<long>(head.size())), head);
  Bytes end(body.end() - static_cast<long>(tail.size()), body.end());
  std::fill(end.begin() + static_cast<long>(markups), end.begin() + static_cast<long>(markups) + 100, 0);
  EXPECT_EQ(end, tail);
  // What stands between is the field list's reference.
  ByteStream refs(15);
  refs.stamps.FindOrAdd(S);
  refs.WriteRef(data.Info().FieldListRef());
  EXPECT_EQ(body.size(), head.size() + refs.WriteBody().size() + tail.size());

  // The current editor stands apart from the list with the next id.
  ASSERT_NE(data.GetCurrentEditor(), nullptr);
  EXPECT_STREQ(data.GetCurrentEditor()->GetName(), "Ann");
  // Id 2 is taken although the current editor is not in the list, so the next editor added gets 3.
  EXPECT_EQ(data.GetCurrentEditor()->GetId(), 2);
  EXPECT_EQ(data.Editors().Count(), 1);
  EXPECT_EQ(data.Editors().FindOrAdd(application->Defaults(), "Bob", "B")->GetId(), 3);
}

TEST_F(DocumentDataTest, FormatTwelveCarriesTwoEmptyCharacterLists) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  ByteStream older(12);
  Bytes body12 = Written(*Data(ref), older);
  ByteStream current(15);
  Bytes body15 = Written(*Data(ref), current);
  // The two empty lists take four bytes each. The ten zero bytes after the options are these eight
  // and the two that follow the options in format 15 as well.
  ASSERT_EQ(body12.size(), body15.size() + 8);
  Bytes options = OptionsBytes();
  EXPECT_EQ(Bytes(body12.begin(), body12.begin() + static_cast<long>(options.size())), options);
  EXPECT_EQ(Bytes(body12.begin() + static_cast<long>(options.size()),
                  body12.begin() + static_cast<long>(options.size()) + 10),
            Bytes(10, 0));

  older.OpenRecord(0);
  CObjRef read = CDocumentData::ReadStandalone(older, nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(Data(read)->Options().GetValue(2), 45);
}

TEST_F(DocumentDataTest, ReadsBackEqualAlsoWithExtensionBlocks) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  CDocumentData& data = *Data(ref);
  // Bit 0x80 does not come back, and of the control flags 0xC1FF only 0x01FF does. Since writing
  // the read object gives the same bytes, the dropped bits are not in the record.
  data.Options().SetFlags(0x7F | 0x80);
  data.Options().SetFourthText("Fourth");
  data.Options().SetValue(0, 2);
  data.Info().SetDescription("Letter");
  data.Info().AddAuthor("Bob", "B");
  data.Control().text2.SetText("secret");
  data.Control().text3.SetText(std::string(70, 'x').c_str());
  data.Control().flags = 0xC1FF;
  data.Control().protection = 2;
  data.Editors().FindOrAdd(application->Defaults(), "Cy\\Sales", "C")->showValue = 0;
  ByteStream stream(15);
  Bytes body = Written(data, stream);

  for (bool extended : {false, true}) {
    ByteStream in(15);
    in.stamps.FindOrAdd(S);
    in.records.push_back(stream.records.back());
    if (extended) {
      Bytes& b = in.records.back().body;
      b.insert(b.end() - 2, {0x03, 0x00, 0xAA, 0xBB, 0xCC});
    }
    // The record is read ten minutes after it was written, and the editing time is still 0: it
    // counts from the reading, not from the creation.
    now = T + 600;
    CObjRef read = ReadBack(in, CObjectId{S, 1});
    auto* back = dynamic_cast<CDocumentData*>(read.Handle()->GetObject());
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->ReadOk()) << extended;
    EXPECT_EQ(back->Options().GetFlags(), 0x7F);
    EXPECT_STREQ(back->Options().GetText(3), "Fourth");
    EXPECT_STREQ(back->Info().GetDescription(), "Letter");
    EXPECT_EQ(back->Info().AuthorCount(), 2);
    EXPECT_STREQ(back->Control().text2.GetText(), "secret");
    EXPECT_EQ(std::string(back->Control().text3.GetText()), std::string(70, 'x'));
    EXPECT_EQ(back->Control().flags, 0x01FF);
    EXPECT_EQ(back->Control().protection, 2);
    // "All Others" and the one added here. The current editor is not listed, as no reading
    // application is set in this test.
    EXPECT_EQ(back->Editors().Count(), 2);
    EXPECT_EQ(back->Info().GetTotalEditMinutes(), 0u);
    EXPECT_EQ(back->Info().StaleFlags(), CDocInfo::kAllStale);
    ByteStream again(15);
    again.stamps.FindOrAdd(S);
    back->Info().FieldListRef();
    EXPECT_EQ(back->Write(again, WriteForm::kRecord), kStreamOk);
    // Holds for the extended record too, so extension blocks are skipped and not written again.
    EXPECT_EQ(again.records.back().body, body) << extended;
    now = T;
  }
}

TEST_F(DocumentDataTest, DamagedRecordsFailTheRead) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  ByteStream stream(15);
  Bytes body = Written(*Data(ref), stream);
  // Tries prefixes in steps of seven bytes, beginning with the empty one; each must give no object
  // instead of a half-filled one.
  for (size_t cut = 0; cut < body.size(); cut += 7) {
    ByteStream in(15);
    in.stamps.FindOrAdd(S);
    in.OpenBody(Bytes(body.begin(), body.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(CDocumentData::ReadStandalone(in, nullptr)) << cut;
  }
}

TEST_F(DocumentDataTest, CurrentEditorOfARead) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  ByteStream stream(15);
  Written(*Data(ref), stream);
  // From here on reads choose a current editor from this application's defaults.
  CDocumentData::SetReadingApplication(application.get());
  // The add flag adds the user-name editor to the list once.
  for (int round = 0; round < 2; ++round) {
    stream.OpenRecord(stream.records.size() - 1);
    CObjRef read = CDocumentData::ReadStandalone(stream, application.get());
    ASSERT_TRUE(read);
    CDocumentData& back = *Data(read);
    EXPECT_EQ(back.Editors().Count(), 2);
    ASSERT_NE(back.GetCurrentEditor(), nullptr);
    EXPECT_STREQ(back.GetCurrentEditor()->GetName(), "Ann");
    EXPECT_EQ(back.GetCurrentEditor()->GetId(), 2);
    back.ChooseCurrentEditor(*application, true);
    EXPECT_EQ(back.Editors().Count(), 2);
    // The second round reads a record that already lists "Ann". It must find her there and keep
    // the count at 2.
    stream.records.clear();
    Written(back, stream);
  }
  // The settings' third text names the editor to take.
  application->TopFileProtectSettings()->SetThirdText("all others");
  CObjRef data = CDocumentData::Create(*application, nullptr);
  // The name matches "All Others" regardless of case, so the listed editor with id 1 is taken and
  // no new one is made.
  EXPECT_EQ(Data(data)->GetCurrentEditor()->GetId(), 1);
}

TEST_F(DocumentDataTest, RegisteringTheCurrentEditor) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  CDocumentData& data = *Data(ref);
  // Registering puts the current editor into the list under the id it already had.
  EXPECT_EQ(data.RegisterCurrentEditor(), 2);
  EXPECT_EQ(data.Editors().Count(), 2);
  EXPECT_STREQ(data.GetEditorById(2)->GetName(), "Ann");
  // An unknown id gives the editor for everyone else, not null.
  EXPECT_STREQ(data.GetEditorById(77)->GetName(), "All Others");
  // A listed editor of another name holds the current editor's id.
  data.Editors().FindById(2)->SetName("Zed");
  // Id 2 now belongs to "Zed", so "Ann" is listed under the next id, 3, and the other entry stays
  // as it is.
  EXPECT_EQ(data.RegisterCurrentEditor(), 3);
  EXPECT_STREQ(data.GetEditorById(3)->GetName(), "Ann");
  EXPECT_STREQ(data.GetEditorById(2)->GetName(), "Zed");
  // Removing.
  EXPECT_EQ(data.RemoveEditor("All Others", false), 0);
  EXPECT_EQ(data.RemoveEditor("ALL OTHERS", false), 0);
  EXPECT_EQ(data.RemoveEditor("Nobody", false), 0);
  // With true the listed editor stays and 0 is returned; the same call with false removes it.
  EXPECT_EQ(data.RemoveEditor("Zed", true), 0);
  EXPECT_EQ(data.RemoveEditor("Zed", false), 1);
  EXPECT_EQ(data.Editors().FindByName("Zed"), nullptr);
}

TEST_F(DocumentDataTest, EditingMinutesAndAuthors) {
  CObjRef ref = CDocumentData::Create(*application, nullptr);
  CDocInfo& info = Data(ref)->Info();
  struct Case {
    int64_t at;
    uint32_t minutes;
  };
  // Only whole minutes count, so 59 seconds give 0 and 60 give 1. A clock set back by an hour
  // gives 0 and does not wrap to a huge number.
  for (const Case& c : {Case{T, 0}, Case{T + 59, 0}, Case{T + 60, 1}, Case{T - 3600, 0}}) {
    now = c.at;
    EXPECT_EQ(info.GetTotalEditMinutes(), c.minutes) << c.at;
  }
  now = T;
  // Dates and times are appended in the local short forms.
  info.SetRevisionTime(static_cast<uint32_t>(T + 86400));
  CDynString text;
  text.AssignText("at ");
  info.FormatCreationDate(text);
  CDynString expected;
  expected.AssignText("at ");
  // The expected text comes from the same formatting functions, so the test does not depend on the
  // local date form.
  FormatShortDate(expected, T);
  EXPECT_STREQ(text.GetText(), expected.GetText());
  CDynString revised;
  CDynString revisedExpected;
  info.FormatRevisionDate(revised);
  info.FormatRevisionTime(revised);
  FormatShortDate(revisedExpected, T + 86400);
  FormatTime(revisedExpected, T + 86400);
  EXPECT_STREQ(revised.GetText(), revisedExpected.GetText());
  // A name never interned matches nothing: appended.
  size_t before = info.AuthorCount();
  info.AddAuthor("Never Seen Before", "AL");
  EXPECT_EQ(info.AuthorCount(), before + 1);
  // A known author is found and returned, not added a second time.
  EXPECT_EQ(info.AddAuthor("Ann", "AL"), info.FirstAuthor());
  EXPECT_EQ(info.AuthorCount(), before + 1);
  // Replaces the whole author list, unlike AddAuthor.
  info.SetAuthor("Dee", "D");
  EXPECT_EQ(info.AuthorCount(), 1);
  EXPECT_STREQ(info.GetAuthor(), "Dee");
  ASSERT_NE(info.GetFieldList(), nullptr);
  EXPECT_EQ(info.GetFieldList()->GetMask(), CDocInfoFieldList::kNewMask);
  // A copy copies the field list into a list of its own.
  info.GetFieldList()->AddField("Client", "ACME", 1);
  CObjRef copy = Data(ref)->Copy(nullptr);
  CDocInfoFieldList* copied = Data(copy)->Info().GetFieldList();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, info.GetFieldList());
  EXPECT_STREQ(copied->FindByName("Client")->GetValue(), "ACME");
  EXPECT_STREQ(Data(copy)->GetCurrentEditor()->GetName(), "Ann");
}

TEST(DocControlTest, ScramblingRoundTrips) {
  InitAtomTable();
  for (const std::string& text : {std::string(), std::string("a"), std::string(49, 'q'), std::string(120, 'z')}) {
    std::vector<uint8_t> block = CDocControl::Scramble(text.c_str());
    // An empty text gives an empty block. Others are padded to at least 50 bytes and get two more:
    // 1 and 49 characters both give 52 bytes, 120 give 122.
    EXPECT_EQ(block.size(), text.empty() ? 0 : std::max<size_t>(text.size(), 50) + 2);
    std::vector<char> back;
    ASSERT_TRUE(CDocControl::Unscramble(block, back));
    // The result must end in a zero, also for the empty block, because it is read as a C string.
    EXPECT_EQ(std::string(back.data()), text);
  }
  EXPECT_EQ(CDocControl::HashText("A"), 0x41);
  // A character adds its code to the hash so far shifted right by 3 and the hash times 33: 66 + 8
  // + 2145 = 2219, or 0x08AB.
  EXPECT_EQ(CDocControl::HashText("AB"), static_cast<uint16_t>(0x42 + (0x41 >> 3) + 0x41 * 33));
  std::vector<char> back;
  EXPECT_TRUE(CDocControl::Unscramble({0x00, 0x00}, back));
  EXPECT_EQ(back[0], 0);
  // One byte cannot hold the two-byte length, so this fails, while two zero bytes are a valid
  // empty text.
  EXPECT_FALSE(CDocControl::Unscramble({0x05}, back));
}

}  // namespace
}  // namespace scx
