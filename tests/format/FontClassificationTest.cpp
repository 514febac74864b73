#include "format/fonts/FontClassification.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "format/fonts/FontTable.h"
#include "resources/PanoseResources.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

const CPanose kTimesNewRoman = {2, 2, 6, 3, 5, 4, 5, 2, 3, 4};
const CPanose kArial = {2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
const CPanose kCourier = {2, 7, 6, 9, 2, 2, 5, 2, 4, 4};
// The oblique face, as the installed font is asked in italic.
const CPanose kDejaVuSans = {0x02, 0x0B, 0x06, 0x03, 0x03, 0x03, 0x04, 0x0B, 0x02, 0x04};
// Ten different digits, so that reading them from a shifted position can't give the same result by
// chance.
const CPanose kFixtureFace = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
// The answer for a face that was looked for and found nowhere. It is a real result and is cached,
// unlike the all-zero one below.
const CPanose kNone = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The answer while the service can't be made: nothing is known yet, and the name must be asked
// again later.
const CPanose kNotYet = {};

// Stores the low byte first, so 0x6512 becomes 12 65. Positions are not checked, so the buffer
// must already be large enough.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A database file of 7 buckets of kBucketSize bytes; only the name's bucket
// is stored, at 36: an unused entry, then the name.
constexpr size_t kBucketAt = 36;
// The header takes 20 bytes and the table of 7 two-byte slots 14, which ends at 34; the bucket
// starts at 36 because slots hold offsets divided by 4. With one bucket of 128 bytes the file is
// 164 bytes long.
constexpr size_t kBucketSize = 128;
Bytes FixtureFile(const std::string& name = "Fixture Face") {
  // The buffer starts as zeros, which also supply the name's terminator. Names begin 34 bytes into
  // the bucket, so at most 93 characters leave room for it.
  Bytes f(kBucketAt + kBucketSize);
  Put16(f, 0, 0x6512);
  Put16(f, 2, 4);
  Put16(f, 6, 1);
  Put16(f, 8, kBucketSize);
  Put32(f, 12, 20);
  Put16(f, 16, 14);
  Put16(f, 18, 7);
  // The slot is chosen by the hash of the normalised name. For "Fixture Face" that is 63979 % 7 =
  // 6, so the value 36 / 4 = 9 goes to offset 20 + 12 = 32.
  Put16(f, 20 + 2 * (HashPanoseName(NormalisePanoseName(name)) % 7), kBucketAt / 4);
  // Two entries of 16 bytes follow this count, each with its name offset first and its digits 6
  // bytes in. They end at 2 + 32 = 34, where the name is placed.
  Put16(f, kBucketAt, 2);
  std::fill_n(f.begin() + kBucketAt + 2 + 6, 10, 9);  // the unused entry's digits
  Put16(f, kBucketAt + 18, 34);
  std::copy(kFixtureFace.begin(), kFixtureFace.end(), f.begin() + kBucketAt + 18 + 6);
  std::copy(name.begin(), name.end(), f.begin() + kBucketAt + 34);
  return f;
}

// A database resource of one row, "Arial".
Bytes ArialDatabase() {
  // A 24-byte header and one 16-byte row, so the string area starts at 40. The row's name offset
  // stays 0, meaning the area's first byte, and the area is 6 bytes long: "Arial" and its
  // terminator.
  Bytes d(24 + 16);
  Put16(d, 0, 0x6512);
  Put16(d, 2, 4);
  Put16(d, 6, 1);
  Put16(d, 20, 6);
  Put16(d, 22, 40);
  std::copy(kArial.begin(), kArial.end(), d.begin() + 24 + 6);
  for (char c : std::string("Arial")) d.push_back(static_cast<uint8_t>(c));
  d.push_back(0);
  return d;
}

// The resources the service sees while a test stands its own in: the
// library's own, less the hidden one, with the database replaced when set.
struct StandIn {
  Bytes database;
  bool replaceDatabase = false;
  uint16_t hiddenType = 0;
  uint16_t hiddenId = 0;
  int databaseLoads = 0;
};
// Global because the lookup is installed as a bare function, which has no other way to reach the
// test's settings.
StandIn g_standIn;

std::span<const uint8_t> StandInResource(uint16_t type, uint16_t id) {
  // Counted before the check for hiding, so a failed attempt to load the database is counted too.
  if (type == kPanoseDatabaseType) ++g_standIn.databaseLoads;
  // An empty span is how a resource is reported as absent.
  if (type == g_standIn.hiddenType && id == g_standIn.hiddenId) return {};
  if (type == kPanoseDatabaseType && g_standIn.replaceDatabase) return g_standIn.database;
  return PanoseResource(type, id);
}

class FontClassificationTest : public ::testing::Test {
 protected:
  void SetUp() override { StartOver(); }
  void TearDown() override {
    StartOver();
    std::filesystem::remove_all(dir_);
  }
  void StartOver() {
    unsetenv("SCX_PANOSE_FILE");
    SetPanoseResourceLookup(nullptr);
    g_standIn = StandIn{};
    // Drops the service and the cached answers, so the next ask builds them from whatever database
    // and file are set by then.
    ResetFontClassification();
  }
  void UseStandIn() { SetPanoseResourceLookup(&StandInResource); }
  void UseFile(const Bytes& bytes) {
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "faces.dat").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the variable names it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    setenv("SCX_PANOSE_FILE", path.c_str(), 1);
  }
  static CPanose Ask(const char* name) {
    CPanose out;
    // Filled with a value no test expects, so an answer that was never written can't pass for
    // kNotYet or kNone. The call returns true in those two cases as well.
    out.fill(0xEE);
    EXPECT_TRUE(GetPanoseForFace(name, out)) << name;
    return out;
  }

  // The process id keeps test processes running at the same time from sharing a directory.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("scx_panose_" + std::to_string(getpid()));
};

TEST_F(FontClassificationTest, NamesAreNormalisedAndHashedAsTheFileExpects) {
  struct Case {
    const char* name;
    const char* normalised;
    uint16_t hash;
  };
  const Case cases[] = {
      {"Fixture Face", "FIXTUREFACE", 63979},
      {"times-new roman", "TIMESNEWROMAN", HashPanoseName("TIMESNEWROMAN")},
      // Only ASCII letters change case; other bytes count as signed.
      {"\xE9t\xE9", "\xE9T\xE9", HashPanoseName("\xE9T\xE9")},
      {"\xE9", "\xE9", 65513},
      {" - ", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalisePanoseName(c.name), c.normalised) << c.name;
    // Bytes above 127 add as negative numbers: 0xE9 is -23, which wraps to 65536 - 23 = 65513.
    // Reading them as unsigned would give another hash and thus possibly another bucket.
    EXPECT_EQ(HashPanoseName(NormalisePanoseName(c.name)), c.hash) << c.name;
  }
  // The damage test below writes straight into slot 6, so the fixture's name has to fall into that
  // bucket.
  EXPECT_EQ(63979 % 7, 6);
}

TEST_F(FontClassificationTest, FacesComeFromTheDatabaseThenTheInstalledFontElseNone) {
  struct Case {
    const char* name;
    CPanose expected;
  };
  // The three spellings of Times New Roman normalise to one name. The DejaVu row relies on that
  // family being installed on the machine that runs the test.
  const Case cases[] = {
      {"Times New Roman", kTimesNewRoman},
      {"times-new-roman", kTimesNewRoman},
      {"TimesNewRoman", kTimesNewRoman},
      {"Arial", kArial},
      {"Courier", kCourier},
      {"", kNone},
      {"DejaVu Sans", kDejaVuSans},
      // The installed family must be named byte for byte.
      {"dejavu sans", kNone},
      {"NoSuchFace", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.name), c.expected) << c.name;
  // Asked again, each comes from the cache alike.
  for (const Case& c : cases) EXPECT_EQ(Ask(c.name), c.expected) << c.name;
}

TEST_F(FontClassificationTest, TheDatabaseFileClassifiesWhatTheDatabaseLacks) {
  UseFile(FixtureFile());
  EXPECT_EQ(Ask("Fixture Face"), kFixtureFace);
  EXPECT_EQ(Ask("fixture-face"), kFixtureFace);
  // The file does not stand in front of the database.
  EXPECT_EQ(Ask("Arial"), kArial);
  EXPECT_EQ(Ask("Other Face"), kNone);
}

TEST_F(FontClassificationTest, LongNamesAreComparedWhole) {
  const std::string name(60, 'L');
  UseFile(FixtureFile(name));
  EXPECT_EQ(Ask(name.c_str()), kFixtureFace);
  // The same first 59 letters and the same bucket: the last letter tells.
  auto bucket = [](const std::string& n) { return HashPanoseName(NormalisePanoseName(n)) % 7; };
  // The other name must share the bucket, since a name from an empty bucket would be turned down
  // without its letters ever being compared. The loop changes the last letter until the bucket
  // matches, skipping the name itself.
  std::string other = name;
  for (other.back() = 'A'; bucket(other) != bucket(name) || other == name; ++other.back()) {
  }
  EXPECT_EQ(Ask(other.c_str()), kNone) << other;
}

TEST_F(FontClassificationTest, ADamagedDatabaseFileIsUnusedOrItsBucketFindsNothing) {
  struct Case {
    const char* fault;
    std::function<void(Bytes&)> damage;
  };
  // Each fault breaks one bound of the 164-byte file. A bucket of 200 bytes at 36 would end at
  // 236, and 128 / 16 = 8 entries would need 2 + 128 = 130 bytes of a 128-byte bucket.
  const Case cases[] = {
      {"bad magic", [](Bytes& f) { Put16(f, 0, 0x6513); }},
      {"bucket table past the end", [](Bytes& f) { Put32(f, 12, static_cast<uint32_t>(f.size() - 4)); }},
      {"bucket table size not twice the count", [](Bytes& f) { Put16(f, 16, 12); }},
      {"bucket past the end", [](Bytes& f) { Put16(f, 20 + 2 * 6, 0xFFFF); }},
      {"bucket size past the end", [](Bytes& f) { Put16(f, 8, 200); }},
      {"entry count past the bucket", [](Bytes& f) { Put16(f, kBucketAt, kBucketSize / 16); }},
      {"name offset past the bucket", [](Bytes& f) { Put16(f, kBucketAt + 18, kBucketSize); }},
      {"name without terminator", [](Bytes& f) { std::fill(f.begin() + kBucketAt + 34, f.end(), 'X'); }},
  };
  for (const Case& c : cases) {
    StartOver();
    Bytes file = FixtureFile();
    c.damage(file);
    UseFile(file);
    EXPECT_EQ(Ask("Fixture Face"), kNone) << c.fault;
    // A damaged file must not disturb the built-in database, which still answers for its own
    // faces.
    EXPECT_EQ(Ask("Arial"), kArial) << c.fault;
  }
}

TEST_F(FontClassificationTest, ADamagedDatabaseIsRefusedOrFindsNothing) {
  struct Case {
    const char* fault;
    std::function<void(Bytes&)> damage;
    CPanose expected;
  };
  // The intact resource is 46 bytes long. Three rows would end at 24 + 48 = 72, and a string area
  // at 60 starts past the end. An area cut to 5 bytes loses the terminator of "Arial", and offset
  // 6 is just past its last byte.
  const Case cases[] = {
      {"intact", [](Bytes&) {}, kArial},
      // Refused: the service cannot be made, and nothing is classified yet.
      {"string area past the end", [](Bytes& d) { Put16(d, 22, 60); }, kNotYet},
      {"entries past the end", [](Bytes& d) { Put16(d, 6, 3); }, kNotYet},
      {"shorter than its header", [](Bytes& d) { d.resize(20); }, kNotYet},
      // Found nothing.
      {"name offset past the string area", [](Bytes& d) { Put16(d, 24, 7); }, kNone},
      {"name without terminator", [](Bytes& d) { Put16(d, 20, 5); }, kNone},
      {"name at the area's end", [](Bytes& d) { Put16(d, 24, 6); }, kNone},
  };
  for (const Case& c : cases) {
    StartOver();
    g_standIn.database = ArialDatabase();
    g_standIn.replaceDatabase = true;
    // The damage is done before the lookup is installed, so the service reads the finished bytes
    // on its first ask.
    c.damage(g_standIn.database);
    UseStandIn();
    EXPECT_EQ(Ask("Arial"), c.expected) << c.fault;
  }
}

TEST_F(FontClassificationTest, WithoutItsDataTheServiceIsAskedForAgainAndNothingIsKept) {
  struct Case {
    uint16_t type;
    uint16_t id;
    bool made;
  };
  // The first three resources are required to make the service; without the substitute pairs it
  // still works.
  const Case cases[] = {
      {kPanoseDatabaseType, kPanoseDatabaseId, false},
      {kRawDataResourceType, kPanoseDefaultFaceId, false},
      {kRawDataResourceType, kPanoseNamePairsId, false},
      {kRawDataResourceType, kPanoseSubstitutePairsId, true},
  };
  for (const Case& c : cases) {
    StartOver();
    g_standIn.hiddenType = c.type;
    g_standIn.hiddenId = c.id;
    UseStandIn();
    EXPECT_EQ(Ask("Arial"), c.made ? kArial : kNotYet) << c.id;
    EXPECT_EQ(Ask("Courier"), c.made ? kCourier : kNotYet) << c.id;
    // An answer given without the service must not enter the cache, or the name would keep it
    // after the data came back.
    EXPECT_EQ(CPanoseCache::Instance().Holds("Arial"), c.made) << c.id;
    // Two names are asked. A service that was made loads the database once for both, while a
    // failed one tries again for each, which gives 2.
    EXPECT_EQ(g_standIn.databaseLoads, c.made ? 1 : 2) << c.id;
  }
  // The data back, the next ask classifies.
  g_standIn.hiddenType = 0;
  EXPECT_EQ(Ask("Arial"), kArial);
}

TEST_F(FontClassificationTest, AFontTableFaceAskedWithoutTheServiceIsAskedAgainLater) {
  InitAtomTable();
  CFontTable table;
  const uint16_t face = table.FindOrAddFaceName("Arial", nullptr, true);
  ASSERT_NE(face, 0);
  g_standIn.hiddenType = kPanoseDatabaseType;
  g_standIn.hiddenId = kPanoseDatabaseId;
  UseStandIn();
  EXPECT_EQ(table.GetFacePanose(face), kNotYet);
  // The font table keeps the all-zero digits as not yet known, so its next ask goes to the service
  // again and stores the real ones.
  EXPECT_EQ(table.StoredPanose(face), kNotYet);
  g_standIn.hiddenType = 0;
  EXPECT_EQ(table.GetFacePanose(face), kArial);
  EXPECT_EQ(table.StoredPanose(face), kArial);
  table.Destroy();
}

TEST_F(FontClassificationTest, TheCacheKeepsTheThreeHundredNamesMostRecentlyAsked) {
  CPanoseCache& cache = CPanoseCache::Instance();
  auto name = [](int i) { return "Face " + std::to_string(i); };
  for (int i = 0; i < 300; ++i) Ask(name(i).c_str());
  // None of these names is known anywhere, yet each takes a place: a face found nowhere is cached
  // like any other.
  EXPECT_EQ(cache.Count(), 300);
  // A hit moves the name to the front, so the next new name pushes out the
  // least recently asked.
  Ask(name(0).c_str());
  // After name 0 was asked again, name 1 is the oldest, so name 300 takes its place. Asking for
  // name 1 afterwards pushes out name 2 in turn.
  Ask(name(300).c_str());
  EXPECT_EQ(cache.Count(), 300);
  EXPECT_TRUE(cache.Holds(name(0).c_str()));
  EXPECT_FALSE(cache.Holds(name(1).c_str()));
  EXPECT_TRUE(cache.Holds(name(300).c_str()));
  // A name pushed out is fetched anew, in the place of the next oldest.
  EXPECT_EQ(Ask(name(1).c_str()), kNone);
  EXPECT_TRUE(cache.Holds(name(1).c_str()));
  EXPECT_FALSE(cache.Holds(name(2).c_str()));
  EXPECT_EQ(cache.Count(), 300);
}

}  // namespace
}  // namespace scx
