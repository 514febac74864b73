// The fixture of the container tests: a session with the host's handlers and
// a scratch folder, checked for leaks and open streams at the end, and the
// helpers that make, read and describe values.
#ifndef SCX_TESTS_PUBLIC_CONTAINER_CONTAINERTEST_H
#define SCX_TESTS_PUBLIC_CONTAINER_CONTAINERTEST_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CMApi.h"
#include "support/ContainerFiles.h"
#include "support/HostHandlers.h"

namespace host {

// A test body runs between a SetUp that resets the host state, makes the folder and starts the
// session, and a TearDown that ends the session before it reads the counters. Create and Open use
// guarded calls, so a refused call comes back as a null container plus a code, and Codes gives the
// reported errors in order. The free functions need no fixture: NewValueWith fills a container,
// and Describe turns one into text through ReadAll, so two containers can be compared as strings.
class ContainerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // Process ID and test name together keep tests that run at the same time out of one another's
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("cm_test_" + std::to_string(getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    session_ = StartSession();
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
    // session_ for null.
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    CMErrorNbr error = 0;
    // The session has to end before the counters are read, because it holds memory of its own
    // until then. The 1 asks it to close containers a test left open.
    if (session_) CMWEndSession(&error, session_, 1);
    EXPECT_EQ(state.liveBlocks, 0) << "the library leaked memory";
    EXPECT_EQ(state.openStreams, 0) << "the library left a stream open";
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const char* name) { return (dir_ / name).string(); }

  // Callers that look only at the returned container may leave error null; the local word then
  // takes the code.
  CMContainer Create(Attachment& a, CMErrorNbr* error = nullptr) {
    CMErrorNbr local = 0;
    return CMWOpenNewContainer(error ? error : &local, session_, &a, kTypeName, 0, 1, 0);
  }
  CMContainer Open(Attachment& a, CMErrorNbr* error = nullptr, CMContainerUseMode flags = 0) {
    CMErrorNbr local = 0;
    return CMWOpenContainer(error ? error : &local, session_, &a, kTypeName, flags);
  }

  std::vector<CMErrorNbr> Codes() const {
    std::vector<CMErrorNbr> codes;
    for (const Report& r : state.reports) codes.push_back(r.code);
    return codes;
  }

  std::filesystem::path dir_;
  CMSession session_ = nullptr;
};

// With empty data nothing is written and the value keeps size 0. If the value could not be made,
// the null goes back to the caller and the write is skipped.
inline CMValue NewValueWith(CMContainer c, CMObject o, const char* property, const char* type,
                            const std::string& data) {
  CMValue v = CMNewValue(o, CMRegisterProperty(c, property), CMRegisterType(c, type));
  if (v && !data.empty()) CMWriteValueData(v, const_cast<char*>(data.data()), 0, static_cast<CMSize>(data.size()));
  return v;
}

inline std::string ReadAll(CMValue v) {
  std::string s(CMGetValueSize(v), '\0');
  // Cutting the string to the count really read makes a short read show up as shorter text instead
  // of trailing zero bytes.
  if (!s.empty()) s.resize(CMReadValueData(v, s.data(), 0, static_cast<CMSize>(s.size())));
  return s;
}

// Every object, property, type, value and reference a client can see, in ID
// order. The TOC object is left out: its values describe the file itself.
inline std::string Describe(CMContainer c) {
  // The map sorts by ID, so the text doesn't depend on the order in which the library walks its
  // objects.
  std::map<CMObjectID, CMObject> objects;
  for (CMObject o = CMGetNextObject(c, nullptr); o; o = CMGetNextObject(c, o)) objects[CMGetObjectID(o)] = o;
  std::string out;
  for (auto [id, o] : objects) {
    if (id == 1) continue;
    out += "object " + std::to_string(id);
    if (CMGlobalName name = CMGetGlobalName(o)) out += std::string(" named ") + name;
    out += CMIsType(o) ? " type" : CMIsProperty(o) ? " property" : "";
    out += "\n";
    for (CMProperty p = CMGetNextObjectProperty(o, nullptr); p; p = CMGetNextObjectProperty(o, p)) {
      for (CMValue v = CMGetNextValue(o, p, nullptr); v; v = CMGetNextValue(o, p, v)) {
        CMType type = nullptr;
        CMGeneration generation = 0;
        CMGetValueInfo(v, nullptr, nullptr, nullptr, &type, &generation);
        out += "  " + std::to_string(CMGetObjectID(p)) + "/" + std::to_string(CMGetObjectID(type)) + " gen " +
               std::to_string(generation) + " size " + std::to_string(CMGetValueSize(v));
        out += " data " + ReadAll(v);
        CMReference key = {};
        // The same key buffer goes into each call, which moves on from the reference it holds. A
        // reference whose object isn't found prints as ref->0.
        for (uint8_t* k = CMGetNextReference(v, key); k; k = CMGetNextReference(v, key)) {
          CMObject target = CMGetReferencedObject(v, key);
          out += " ref->" + std::to_string(target ? CMGetObjectID(target) : 0);
        }
        out += "\n";
      }
    }
  }
  return out;
}

}  // namespace host

#endif
