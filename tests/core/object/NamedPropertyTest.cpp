// Named properties: the list a carrier makes on first use, the 'Prop'
// record and the carrier's stored part, written and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/object/PropertyCarrier.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::RecordingHistory;
using testing::TakeCreation;
using testing::TestOwner;

using Bytes = std::vector<uint8_t>;

// Used in each id that WriteAll hands out. The fixture enters it in the stream's stamp table
// before anything is written.
constexpr uint32_t S = 0x5F5E1000;

// A minimal concrete carrier: it adds a class id, a stream constructor for the creator bound in
// the fixture, and a record form of its own around the inherited fields.
class Carrier : public CPropertyCarrier {
 public:
  // Stands in a registry row that has no creator of its own yet.
  static constexpr uint16_t kClassId = 209;
  Carrier() = default;
  Carrier(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {}
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    // The base is called by its qualified name and with the fields form only. An unqualified call
    // would dispatch back into this override, and this class supplies the record frame itself.
    return WriteRecordPart(stream, form, RecordTag("TblH"), *this,
                           [&] { CPropertyCarrier::Write(stream, WriteForm::kFields); });
  }
};

// The cast is unchecked, so the reference must be non-empty and its object must be a Carrier.
Carrier* CarrierOf(const CObjRef& ref) { return static_cast<Carrier*>(ref.Handle()->GetObject()); }

// Collects the names in walk order. Null asks for the first name, each name found asks for its
// successor, and null ends the walk; a carrier without properties gives an empty vector.
std::vector<std::string> Names(const CPropertyCarrier& carrier) {
  std::vector<std::string> names;
  for (const char* name = carrier.NextPropertyName(nullptr); name; name = carrier.NextPropertyName(name))
    names.emplace_back(name);
  return names;
}

// Runs each test against the stream format given as the parameter. Objects are written into the
// in-memory stream's records, then read back through a manager that took no part in the writing,
// so what a test sees there came from the bytes.
class NamedPropertyTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  NamedPropertyTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    // The registry outlives a single test, so the destructor takes this binding out again.
    BindReadingCreator(Carrier::kClassId, &CreateFromStreamOf<Carrier>);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    // Reading goes through the class registry, which is why the creators must be bound before the
    // first ReadBack.
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~NamedPropertyTest() override { BindReadingCreator(Carrier::kClassId, nullptr); }

  // Selects the expected bytes, since the two layouts differ in record types, link parts and empty
  // references.
  bool Compact() const { return GetParam() >= kFirstCompactFormat; }

  // Gives the carrier and its entries ids and writes them all.
  void WriteAll(const CObjRef& carrier) {
    // Ids are given out before the first write because records refer to other objects by id. The
    // carrier gets 1 and the entries 2, 3 and so on in list order.
    uint16_t high = 1;
    carrier.Handle()->SetId(CObjectId{S, high++});
    std::vector<CObjectHandle*> entries;
    if (const CNamedPropertyList* list = CarrierOf(carrier)->Properties()) {
      for (CObjectHandle* at = list->FirstHandle(); at; at = CLinkedObject::Of(at)->NextHandle()) {
        at->SetId(CObjectId{S, high++});
        entries.push_back(at);
      }
    }
    // Entries go first and the carrier last, so the carrier is records.back(), or records[1] when
    // it has one property. A failed ASSERT leaves only this helper; the calling test continues.
    for (CObjectHandle* entry : entries) ASSERT_EQ(entry->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    ASSERT_EQ(CarrierOf(carrier)->Write(stream, WriteForm::kRecord), kStreamOk);
  }
  CObjRef ReadBack(const CObjRef& carrier) {
    // The new handle shares nothing with the written carrier but its id. GetObject then makes the
    // stream's reader build the object from the record.
    CObjRef read(readManager.FindOrCreateHandle(carrier.Handle()->Id(), &readOwner));
    read.Handle()->GetObject();
    return read;
  }

  ByteStream stream;
  RecordingHistory history{false};
  TestOwner readOwner{&history};
  CObjectManager readManager;
};

TEST_P(NamedPropertyTest, LonePropertyRecord) {
  CObjRef carrier = TakeCreation(new Carrier);
  CarrierOf(carrier)->SetProperty("k", "v");
  WriteAll(carrier);
  ASSERT_EQ(stream.records.size(), 2u);
  const ByteStream::Record& prop = stream.records[0];
  EXPECT_EQ(prop.header.type, Compact() ? 165u : RecordTag("Prop"));
  const Bytes fields{0x03, 0x00, 0x01, 0x00, 0x6B, 0x03, 0x00, 0x01, 0x00, 0x76, 0x00, 0x00};
  // Only the part before the fields depends on the format. With the 12 field bytes the body is 14
  // + 12 = 26 bytes in the compact form and 4 + 12 = 16 in the older one.
  const size_t linkedPart = Compact() ? 14 : 4;
  ASSERT_EQ(prop.body.size(), linkedPart + fields.size());
  EXPECT_EQ(Bytes(prop.body.begin(), prop.body.begin() + static_cast<long>(linkedPart)),
            Compact() ? Bytes(14, 0) : Bytes(4, 0xFF));
  EXPECT_EQ(Bytes(prop.body.begin() + static_cast<long>(linkedPart), prop.body.end()), fields);

  // The carrier's part after its named tree part: a byte 1 and the entry.
  const Bytes& body = stream.records[1].body;
  Bytes tail = Compact() ? Bytes{1, 1, 2, 0, 0, 0} : Bytes{};
  // The carrier's tail is compared in the compact form only; for the older one the expected bytes
  // stay empty and unused.
  if (Compact()) { EXPECT_EQ(Bytes(body.end() - 6, body.end()), tail); }

  CObjRef read = ReadBack(carrier);
  EXPECT_TRUE(CarrierOf(read)->HasProperty("k"));
  EXPECT_FALSE(CarrierOf(read)->Properties()->Find("k").IsEmpty());
  EXPECT_STREQ(CarrierOf(read)->GetProperty("k"), "v");
  EXPECT_EQ(Names(*CarrierOf(read)), std::vector<std::string>{"k"});
}

TEST_P(NamedPropertyTest, CarrierWithoutProperties) {
  CObjRef carrier = TakeCreation(new Carrier);
  WriteAll(carrier);
  // With no property list WriteAll writes the carrier alone, so the last record is also the only
  // one.
  const Bytes& body = stream.records.back().body;
  Bytes tail = Compact() ? Bytes{0, 0, 0} : Bytes{0xFF, 0xFF, 0, 0};
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(Bytes(body.end() - static_cast<long>(tail.size()), body.end()), tail);
  CObjRef read = ReadBack(carrier);
  // Reading must not create an empty list: Properties() stays null, and HasProperty has to cope
  // with that.
  EXPECT_EQ(CarrierOf(read)->Properties(), nullptr);
  EXPECT_FALSE(CarrierOf(read)->HasProperty("k"));
}

TEST_P(NamedPropertyTest, RoundTripKeepsEveryPropertyInOrder) {
  CObjRef carrier = TakeCreation(new Carrier);
  Carrier& c = *CarrierOf(carrier);
  c.SetProperty("alpha", "1");
  c.SetProperty("beta", "");
  c.SetProperty("gamma", "three");
  WriteAll(carrier);
  CObjRef read = ReadBack(carrier);
  Carrier& r = *CarrierOf(read);
  // A new property goes to the front, so the walk yields the reverse of the order of setting, and
  // the round trip must keep that order.
  EXPECT_EQ(Names(r), (std::vector<std::string>{"gamma", "beta", "alpha"}));
  EXPECT_STREQ(r.GetProperty("alpha"), "1");
  // An empty value is still a value: it comes back as an empty string, while the missing delta
  // gives null.
  EXPECT_STREQ(r.GetProperty("beta"), "");
  EXPECT_STREQ(r.GetProperty("gamma"), "three");
  EXPECT_EQ(r.GetProperty("delta"), nullptr);
}

// Each TEST_P above runs twice, with format 10 and with the current format.
INSTANTIATE_TEST_SUITE_P(Formats, NamedPropertyTest, ::testing::Values(uint16_t{10}, kCurrentFormat));

TEST(NamedPropertyListTest, SetRemoveAndWalk) {
  InitAtomTable();
  CObjRef carrier = TakeCreation(new Carrier);
  Carrier& c = *CarrierOf(carrier);
  // Queries and removal must work on a carrier that has not had a property set yet.
  EXPECT_FALSE(c.HasProperty("a"));
  EXPECT_EQ(c.NextPropertyName(nullptr), nullptr);
  EXPECT_FALSE(c.RemoveProperty("a"));

  c.SetProperty("a", "1");
  c.SetProperty("b", "2");
  // Setting an existing name replaces the value where it stands. The order therefore stays b, a; a
  // removal and new insertion would give a, b.
  c.SetProperty("a", "3");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"b", "a"}));
  EXPECT_STREQ(c.GetProperty("a"), "3");
  // A name that is not in the list ends the walk instead of starting it over.
  EXPECT_EQ(c.NextPropertyName("zz"), nullptr);

  // Names compare exactly.
  EXPECT_FALSE(c.HasProperty("A"));
  // Looking up a name that no property has leaves the atom table as it was.
  EXPECT_EQ(c.GetProperty("never set"), nullptr);
  EXPECT_FALSE(c.HasProperty("never set"));
  EXPECT_FALSE(c.RemoveProperty("never set"));
  EXPECT_EQ(FindAtom("never set"), kNoAtom);
  // A name or value too long for an atom is refused and changes nothing.
  std::string tooLong(0x10000, 'n');
  EXPECT_FALSE(c.SetProperty(tooLong.c_str(), "1"));
  EXPECT_FALSE(c.SetProperty("a", tooLong.c_str()));
  // The value is refused here although the name is acceptable, so no entry called new may remain;
  // the list of names below would show it.
  EXPECT_FALSE(c.SetProperty("new", tooLong.c_str()));
  EXPECT_FALSE(c.HasProperty(tooLong.c_str()));
  EXPECT_EQ(Names(c), (std::vector<std::string>{"b", "a"}));
  EXPECT_STREQ(c.GetProperty("a"), "3");

  // The list is now c, b, a, so the removals cover a middle entry first and then the head.
  c.SetProperty("c", "4");
  EXPECT_TRUE(c.RemoveProperty("b"));
  EXPECT_FALSE(c.RemoveProperty("b"));
  EXPECT_EQ(Names(c), (std::vector<std::string>{"c", "a"}));
  EXPECT_TRUE(c.RemoveProperty("c"));
  EXPECT_EQ(Names(c), std::vector<std::string>{"a"});

  c.SetProperty("d", "5");
  // Null as the name removes all properties at once, here d and a.
  EXPECT_TRUE(c.RemoveProperty(nullptr));
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_FALSE(c.HasProperty(name)) << name;
  EXPECT_EQ(c.NextPropertyName(nullptr), nullptr);
}

TEST(NamedPropertyListTest, CopyAndBorrow) {
  InitAtomTable();
  CObjRef from = TakeCreation(new Carrier);
  CObjRef to = TakeCreation(new Carrier);
  CarrierOf(from)->SetProperty("x", "1");
  CarrierOf(from)->SetProperty("y", "2");
  CarrierOf(to)->SetProperty("x", "old");
  CarrierOf(from)->CopyPropertiesTo(to);
  // The x that the target already had is overwritten, not doubled, and the order matches the
  // source's y, x.
  EXPECT_EQ(Names(*CarrierOf(to)), (std::vector<std::string>{"y", "x"}));
  EXPECT_STREQ(CarrierOf(to)->GetProperty("x"), "1");

  // A borrowing copy sees the entries without counting them; changing it
  // makes entries of its own and leaves the lent ones alone.
  CObjRef copy = TakeCreation(new Carrier);
  CarrierOf(copy)->InitCopy(*CarrierOf(from));
  EXPECT_STREQ(CarrierOf(copy)->GetProperty("y"), "2");
  CarrierOf(copy)->SetProperty("z", "3");
  EXPECT_EQ(Names(*CarrierOf(copy)), (std::vector<std::string>{"z", "y", "x"}));
  CObjRef second = TakeCreation(new Carrier);
  CarrierOf(second)->InitCopy(*CarrierOf(from));
  // Removing is tried as the first change to a borrowing copy, where the copy above began with a
  // set. In both cases the source must keep its own x and y.
  EXPECT_TRUE(CarrierOf(second)->RemoveProperty("x"));
  CarrierOf(second)->SetProperty("y", "changed");
  EXPECT_EQ(Names(*CarrierOf(second)), std::vector<std::string>{"y"});
  EXPECT_STREQ(CarrierOf(from)->GetProperty("y"), "2");
  CarrierOf(copy)->Destroy();
  EXPECT_EQ(Names(*CarrierOf(from)), (std::vector<std::string>{"y", "x"}));
  copy.Release();
  // The target of CopyPropertiesTo still has its values after the source is released, so that copy
  // does not depend on the source's life as a borrowing one does.
  from.Release();
  EXPECT_STREQ(CarrierOf(to)->GetProperty("y"), "2");
}

}  // namespace
}  // namespace scx
