// Dynamic values: a client type whose handlers sit over the values of that type.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "CMApi.h"
#include "support/HostHandlers.h"

namespace {

// The "Shout" type: new values take a text and a number, reading answers the
// base value's bytes in upper case, and its size asks itself again when told to.
struct ShoutState {
  // What ShoutNew unpacked from the creation data, kept so that a test can compare it with the
  // arguments it passed.
  std::string newText;
  int32_t newNumber = 0;
  // Counts layers being set up, not uses of a value: a second CMUseValue on a value already in use
  // does not raise it.
  int uses = 0;
  int releases = 0;
  // Makes ShoutSize call the size operation on its own layer; the code of that inner call ends up
  // in nestedError.
  bool sizeAsksAgain = false;
  CMErrorNbr nestedError = 0;
} shout;

// Reads from the base value, since reading the layer would come straight back into this handler.
// Only the bytes actually read are changed, and the cast to unsigned char keeps toupper defined
// for bytes above 127.
CMSize ShoutRead(CMValue layer, CMPtr buffer, CMCount offset, CMSize maxSize) {
  CMSize got = CMReadValueData(CMGetBaseValue(layer), buffer, offset, maxSize);
  char* text = static_cast<char*>(buffer);
  for (CMSize i = 0; i < got; ++i) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  return got;
}

// The inner call is guarded, so its failure stops there and the handler still returns the base
// value's size.
CMSize ShoutSize(CMValue layer) {
  if (shout.sizeAsksAgain) CMWGetValueSize(&shout.nestedError, layer);
  return CMGetValueSize(CMGetBaseValue(layer));
}

// There is nothing to free, because the layer's refCon is the static shout; the count shows when
// the last use ended.
void ShoutRelease(CMValue) { ++shout.releases; }

// Handlers of different signatures go out through one pointer type, so the compiler can't check
// them: a handler's parameters must match the operation it is returned for.
CMHandlerAddr ShoutOperations(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:CMReadValueData")) return reinterpret_cast<CMHandlerAddr>(&ShoutRead);
  if (!std::strcmp(op, "CMLib:CMGetValueSize")) return reinterpret_cast<CMHandlerAddr>(&ShoutSize);
  if (!std::strcmp(op, "CMLib:CMReleaseValue")) return reinterpret_cast<CMHandlerAddr>(&ShoutRelease);
  return nullptr;
}

// Tells the library how to pack the extra arguments of CMNewValue: a text, then an integer.
// ShoutNew relies on this exact order, so the two must change together.
const char* ShoutMetaData(CMType) { return "%s %i"; }

// The data is the text with its ending zero, followed directly by the number. For "hello" the
// number starts at 5 + 1 = 6, which is not aligned for an int32_t, hence the memcpy. Only the text
// goes into the base value, so the stored size is 5 and the number is not in the file.
CMBoolean ShoutNew(CMValue base, CMType, CMPtr data) {
  const char* text = static_cast<const char*>(data);
  shout.newText = text;
  std::memcpy(&shout.newNumber, text + shout.newText.size() + 1, 4);
  CMWriteValueData(base, const_cast<char*>(text), 0, static_cast<CMSize>(shout.newText.size()));
  return 1;
}

// Runs for a new value as well as for the first use of a stored one, and hands the library the
// layer's operations and its refCon.
CMBoolean ShoutUse(CMValue, CMType, CMMetaHandler* operations, CMRefCon* refCon) {
  ++shout.uses;
  *operations = &ShoutOperations;
  *refCon = &shout;
  return 1;
}

CMHandlerAddr ShoutMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:UseValue")) return reinterpret_cast<CMHandlerAddr>(&ShoutUse);
  if (!std::strcmp(op, "CMLib:NewValue")) return reinterpret_cast<CMHandlerAddr>(&ShoutNew);
  if (!std::strcmp(op, "CMLib:DefineMetaData")) return reinterpret_cast<CMHandlerAddr>(&ShoutMetaData);
  return nullptr;
}

// strcmp gives 0 on a match, so the null branch covers all names but UseValue. With no NewValue
// handler, a value of this type can't be created.
CMHandlerAddr UseOnlyMetaHandler(CMType, const char* op) {
  return std::strcmp(op, "CMLib:UseValue") ? nullptr : reinterpret_cast<CMHandlerAddr>(&ShoutUse);
}

class DynamicValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Reset();
    // shout is a global, so counts and flags from the previous test would otherwise carry over.
    shout = ShoutState{};
    path_ = (std::filesystem::temp_directory_path() / ("cm_dynamic_" + std::to_string(getpid()))).string();
    session_ = host::StartSession();
    // Metahandlers are tied to type names in the session, before a test registers a type of that
    // name in the container.
    CMSetMetaHandler(session_, "Shout", &ShoutMetaHandler);
    CMSetMetaHandler(session_, "UseOnly", &UseOnlyMetaHandler);
    a_.path = path_;
    container_ = CMOpenNewContainer(session_, &a_, host::kTypeName, 0, 1, 0);
    object_ = CMNewObject(container_);
    property_ = CMRegisterProperty(container_, "P");
  }
  void TearDown() override {
    CMErrorNbr error = 0;
    // Also closes the container when a test leaves it open, so it comes before the leak check and
    // before the file is removed.
    CMWEndSession(&error, session_, 1);
    EXPECT_EQ(host::state.liveBlocks, 0);
    std::remove(path_.c_str());
  }

  std::string path_;
  host::Attachment a_;
  CMSession session_ = nullptr;
  CMContainer container_ = nullptr;
  CMObject object_ = nullptr;
  CMProperty property_ = nullptr;
};

std::string ReadAll(CMValue v) {
  std::string s(CMGetValueSize(v), '\0');
  s.resize(CMReadValueData(v, s.data(), 0, static_cast<CMSize>(s.size())));
  return s;
}

// Follows one value through creation, its last release, closing and reopening, checking at each
// stage whether the layer is there.
TEST_F(DynamicValueTest, LayerTakesReadsOverTheStoredValue) {
  CMValue v = CMNewValue(object_, property_, CMRegisterType(container_, "Shout"), "hello", 7);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(shout.newText, "hello");
  EXPECT_EQ(shout.newNumber, 7);
  EXPECT_EQ(ReadAll(v), "HELLO");
  CMErrorNbr error = 0;
  EXPECT_EQ(CMWGetValueSize(&error, v), 5u);

  EXPECT_EQ(CMReleaseValue(v), 0u);
  EXPECT_EQ(shout.releases, 1);
  CMCloseContainer(container_);

  // Reopened, the stored bytes are the base value's; first use makes the layer again.
  container_ = CMOpenContainer(session_, &a_, host::kTypeName, 0);
  ASSERT_NE(container_, nullptr);
  // 65536 is the ID object_ received in SetUp as the first object a client made in the container.
  CMObject o = CMGetObject(container_, 65536);
  CMType t = CMRegisterType(container_, "Shout");
  CMValue back = CMUseValue(o, CMRegisterProperty(container_, "P"), t);
  // One use came from the creation above, the second from this CMUseValue on the reopened file.
  EXPECT_EQ(shout.uses, 2);
  EXPECT_EQ(ReadAll(back), "HELLO");
  // The walk returns the same value and counts as another use, so two releases follow; the last of
  // them reaches ShoutRelease and brings the total to 2.
  EXPECT_EQ(CMGetNextValue(o, CMRegisterProperty(container_, "P"), nullptr), back);
  CMReleaseValue(back);
  CMReleaseValue(back);
  EXPECT_EQ(shout.releases, 2);
}

// The client never releases the value, so the single release counted here comes from the abort.
TEST_F(DynamicValueTest, AbortReleasesValuesStillInUse) {
  CMNewValue(object_, property_, CMRegisterType(container_, "Shout"), "kept", 1);
  CMAbortContainer(container_);
  EXPECT_EQ(shout.releases, 1);
}

// "Derived" has no metahandler of its own; both the creation arguments and the upper-case reading
// come from its base type.
TEST_F(DynamicValueTest, BaseTypesBringTheirLayers) {
  CMType derived = CMRegisterType(container_, "Derived");
  CMAddBaseType(derived, CMRegisterType(container_, "Shout"));
  CMValue v = CMNewValue(object_, property_, derived, "quiet", 1);
  EXPECT_EQ(ReadAll(v), "QUIET");
  CMReleaseValue(v);
}

TEST_F(DynamicValueTest, HandlerRulesReportTheirCodes) {
  CMErrorNbr error = 0;
  CMValue v = CMWNewValue(&error, object_, property_, CMRegisterType(container_, "Shout"), "abc", 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(CMWGetValueSize(&error, v), 3u);
  EXPECT_EQ(CMGetBaseValue(v), nullptr);  // only a running handler may ask
  EXPECT_EQ(host::state.reports.back().code, 75);
  // Using the value again returns the same handle with two uses. The release after it leaves one,
  // which the delete check further down depends on.
  EXPECT_EQ(CMWUseValue(&error, object_, property_, CMRegisterType(container_, "Shout")), v);
  CMWReleaseValue(&error, v);

  // The same operation of the same layer called from inside itself.
  shout.sizeAsksAgain = true;
  // The outer call still gets 3, the base value's size, while the inner one is refused with 85.
  EXPECT_EQ(CMWGetValueSize(&error, v), 3u);
  EXPECT_EQ(shout.nestedError, 85);
  shout.sizeAsksAgain = false;

  // A type that can be used but not made new.
  EXPECT_EQ(CMWNewValue(&error, object_, property_, CMRegisterType(container_, "UseOnly")), nullptr);
  EXPECT_EQ(error, 58);
  // The refused creation must leave no half-made value on the object.
  EXPECT_EQ(CMCountValues(object_, property_, CMRegisterType(container_, "UseOnly")), 0u);

  // A dynamic value's object cannot be deleted while the value is in use.
  CMWDeleteObject(&error, object_);
  EXPECT_EQ(error, 122);
  // Releasing still works after the refused delete, so the refusal left the value intact.
  CMWReleaseValue(&error, v);
  EXPECT_EQ(error, kCMNoError);
}

}  // namespace
