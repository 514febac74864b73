// The user-name providers and the fallback between them.
#include <gtest/gtest.h>

#include <string>

#include "core/runtime/Directories.h"
#include "core/runtime/UserNameSources.h"
#include "core/strings/DynString.h"
#include "platform/UserName.h"

namespace scx {
namespace {

// Plays the host's side of the property reader. The reader is installed as a plain function
// without an object, so its name and call count live in function-local statics and outlast a
// single test.
struct HostName {
  static std::string& Name() {
    static std::string name;
    return name;
  }
  static int& Asked() {
    static int asked = 0;
    return asked;
  }
  static void Read(CDynString& out, uint16_t path, uint16_t property) {
    ++Asked();
    // Other paths and properties are counted too but leave the output as it was.
    if (path == 1 && property == 29) out.AssignText(Name().c_str());
  }
};

class UserNameSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The statics still hold what the previous test left, so they are reset before the reader is
    // installed.
    HostName::Name().clear();
    HostName::Asked() = 0;
    SetStringPropertyReader(&HostName::Read);
  }
  void TearDown() override { SetStringPropertyReader(nullptr); }
  CUserNameSources sources_;
};

TEST_F(UserNameSourcesTest, ProvidersInOrder) {
  ASSERT_EQ(sources_.Count(), 2);
  auto* host = static_cast<CUserNameProvider*>(sources_.GetAt(0));
  // The position is part of the contract: host first, login second.
  auto* login = static_cast<CUserNameProvider*>(sources_.GetAt(1));
  EXPECT_EQ(host->GetType(), kUserNameHost);
  EXPECT_EQ(host->GetDescriptionId(), 13696);
  EXPECT_EQ(login->GetType(), kUserNameLogin);
  EXPECT_EQ(login->GetDescriptionId(), 13695);
  EXPECT_EQ(InitializeHook(), 1);
}

TEST_F(UserNameSourcesTest, FallbackStopsAtTheFirstProviderThatAnswers) {
  HostName::Name() = "Host Person";
  CDynString name;
  {
    platform::ScopedLoginName login(std::string(""));
    // Type 2 has no provider: the login provider answers, and its failure is final.
    EXPECT_FALSE(FindUserName(sources_, kUserNameMail, UserNameFallback::kYes, name));
    EXPECT_EQ(HostName::Asked(), 0);
  }
  {
    platform::ScopedLoginName login(std::nullopt);
    EXPECT_FALSE(FindUserName(sources_, kUserNameLogin, UserNameFallback::kYes, name));
    // The host has a name to give, yet its count stays 0: fallback does not lead from the login
    // provider back to the host.
    EXPECT_EQ(HostName::Asked(), 0);
  }
  platform::ScopedLoginName login(std::string("worker"));
  EXPECT_TRUE(FindUserName(sources_, kUserNameMail, UserNameFallback::kYes, name));
  EXPECT_STREQ(name.GetText(), "worker");
  // The same request succeeded just above with fallback; without it, a type that has no provider
  // fails although a login name is available.
  EXPECT_FALSE(FindUserName(sources_, kUserNameMail, UserNameFallback::kNo, name));
  EXPECT_TRUE(FindUserName(sources_, kUserNameHost, UserNameFallback::kNo, name));
  EXPECT_STREQ(name.GetText(), "Host Person");
  // Of all the lookups in this test, the one for the host type is the single one that reached the
  // reader.
  EXPECT_EQ(HostName::Asked(), 1);
}

TEST_F(UserNameSourcesTest, HostTypeWithoutAHostNameFails) {
  platform::ScopedLoginName login(std::string("worker"));
  // The old text must be gone after the failure. A login name is available and fallback is
  // allowed, but a host lookup without a host name still fails.
  CDynString name("stale");
  EXPECT_FALSE(FindUserName(sources_, kUserNameHost, UserNameFallback::kYes, name));
  EXPECT_STREQ(name.GetText(), "");
  SetStringPropertyReader(nullptr);
  EXPECT_FALSE(FindUserName(sources_, kUserNameHost, UserNameFallback::kYes, name));
}

TEST_F(UserNameSourcesTest, LongLoginNameArrivesWhole) {
  const std::string forty(40, 'n');
  platform::ScopedLoginName login(forty);
  CDynString name;
  // The string starts without a buffer, so room for the 40 characters has to be made during the
  // lookup.
  ASSERT_EQ(name.GetCapacity(), 0);
  ASSERT_TRUE(FindUserName(sources_, kUserNameLogin, UserNameFallback::kNo, name));
  EXPECT_EQ(std::string(name.GetText()), forty);
  EXPECT_EQ(name.GetLength(), 40);
}

}  // namespace
}  // namespace scx
