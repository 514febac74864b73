// The main road as a host travels it: a new document, text typed into a
// story, saved, the engine ended and started again, the file opened and the
// same text read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

constexpr char kType[] = "Orvel Scrivex 97";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// 16-bit text as the engine hands it out: little-endian units.
using Wide = std::u16string;

Wide WideOf(const std::string& latin) {
  Wide wide;
  for (unsigned char c : latin) wide += static_cast<char16_t>(c);
  return wide;
}

// Bytes of 16-bit text for a type-3 argument; none of the characters used
// has a zero byte.
std::string BytesOf(const Wide& wide) {
  std::string bytes;
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Paragraphs "Paragraph 0" to "Paragraph n-1", and the text they read back as.
void TypeParagraphs(SCXREF story, int n) {
  for (int i = 0; i < n; ++i) {
    std::string line = "Paragraph " + std::to_string(i);
    SCXPrimitive1(story, 5, Text(line.c_str()), SCX_TYPE_TEXT);
    if (i + 1 < n) SCXPrimitive(story, 35);
  }
}

Wide ParagraphsTyped(int n) {
  Wide text;
  for (int i = 0; i < n; ++i) text += WideOf("Paragraph " + std::to_string(i) + "\n");
  return text;
}

class MainRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Made());
    file_ = dir_.Path("road.sx");
  }
  void TearDown() override { ASSERT_TRUE(dir_.Remove()); }

  // Makes a document with one story, runs the typing, saves and ends.
  template <typename Typing>
  void Write(Typing typing) {
    ASSERT_EQ(SCXInitialize(), 1);
    SCXREF root = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root, 21), 1);
    SCXREF document = SCXSelect(root, 2);
    SCXREF foundry = SCXSelect(document, 84);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry, 21, &name, 18, SCX_TYPE_SHORT), 1);
    SCXREF story = SCXSelect1(foundry, 18, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    ASSERT_NE(story, nullptr);
    typing(story);
    SCXRelease(story);
    SCXRelease(foundry);
    SCXRelease(document);
    int16_t status = -1;
    ASSERT_EQ(SCXCommandWithReturn3(root, 21, &status, SCX_TYPE_SHORT, Text(file_.c_str()), SCX_TYPE_TEXT, Text(kType),
                                    SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
              1);
    EXPECT_EQ(status, 0);
    SCXRelease(root);
    ASSERT_EQ(SCXTerminate(), 1);
  }

  // Opens the file and reads the 16-bit text of its one story; the steps
  // run after the open and after the read, with the engine's root.
  Wide Read() {
    return Read(file_, [](SCXREF) {}, [](SCXREF) {});
  }
  template <typename AfterOpen, typename AfterRead>
  Wide Read(const std::string& file, AfterOpen afterOpen, AfterRead afterRead) {
    Wide text;
    EXPECT_EQ(SCXInitialize(), 1);
    SCXREF root = SCXGetRefId();
    EXPECT_EQ(SCXCommand1(root, 1, Text(file.c_str()), SCX_TYPE_TEXT), 1);
    afterOpen(root);
    SCXREF document = SCXSelect(root, 2);
    SCXREF foundry = SCXSelect(document, 84);
    char** names = nullptr;
    int16_t count = 4;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry, 32, &names, &count, 18, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(count, 1);
    SCXREF story = count > 0 ? SCXSelect1(foundry, 18, Text(names[0]), SCX_TYPE_TEXT) : nullptr;
    if (count > 0) SCXFreeStringList(names, count);
    EXPECT_NE(story, nullptr);
    SCXPrimitive2(story, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
    for (int calls = 0; story && calls < 1000000; ++calls) {
      char* wide = nullptr;
      if (SCXPrimitiveWithComplexReturn1(story, 303, &wide, 60000, SCX_TYPE_LONG) != 1 || !wide) break;
      size_t units = 0;
      const auto* bytes = reinterpret_cast<const unsigned char*>(wide);
      for (; bytes[2 * units] || bytes[2 * units + 1]; ++units) {
        text += static_cast<char16_t>(bytes[2 * units] | bytes[2 * units + 1] << 8);
      }
      SCXFreeString(wide);
      int16_t moved = 0;
      SCXPrimitiveWithReturn2(story, 38, &moved, SCX_TYPE_SHORT, 39, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT);
      if (units == 0 || moved == 0) break;
    }
    SCXRelease(story);
    SCXRelease(foundry);
    SCXRelease(document);
    afterRead(root);
    SCXRelease(root);
    EXPECT_EQ(SCXTerminate(), 1);
    return text;
  }

  scx::testing::ScratchDirectory dir_{"scx-road"};
  std::string file_;
};

TEST_F(MainRoadTest, ThreeParagraphsComeBackAsTheyWereTyped) {
  // Kana, Cyrillic and Greek: characters code page 1252 lacks.
  const Wide kana = u"\u3042\u3044\u3046";
  const Wide mixed = u"\u041f\u0440\u0438\u0432\u0435\u0442\u03b1\u03b2\u03b3";
  Write([&](SCXREF story) {
    ASSERT_EQ(SCXPrimitive1(story, 5, Text("Caf\xE9 au lait"), SCX_TYPE_TEXT), 1);
    ASSERT_EQ(SCXPrimitive(story, 35), 1);
    std::string bytes = BytesOf(kana);
    ASSERT_EQ(SCXPrimitive3(story, 5, Text(bytes.c_str()), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
    bytes = BytesOf(mixed);
    ASSERT_EQ(SCXPrimitive3(story, 5, Text(bytes.c_str()), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
  });
  EXPECT_EQ(Read(), WideOf("Caf\xE9 au lait\n") + kana + u"\n" + mixed + u"\n");
}

TEST_F(MainRoadTest, AHundredThousandParagraphsComeBack) {
  constexpr int kParagraphs = 100000;
  Write([&](SCXREF story) { TypeParagraphs(story, kParagraphs); });
  const Wide expected = ParagraphsTyped(kParagraphs);
  Wide got = Read();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// An opened document reads its objects from the engine's own copy: the file
// deleted under it, every paragraph still reads, and a save under another
// name writes the whole document.
TEST_F(MainRoadTest, ADocumentWhoseFileIsDeletedReadsAndSavesWhole) {
  constexpr int kParagraphs = 3000;
  Write([&](SCXREF story) { TypeParagraphs(story, kParagraphs); });
  const Wide expected = ParagraphsTyped(kParagraphs);
  const std::string other = dir_.Path("other.sx");
  const Wide read = Read(
      file_, [&](SCXREF) { ASSERT_EQ(unlink(file_.c_str()), 0); },
      [&](SCXREF root) {
        int16_t status = -1;
        ASSERT_EQ(SCXCommandWithReturn3(root, 21, &status, SCX_TYPE_SHORT, Text(other.c_str()), SCX_TYPE_TEXT,
                                        Text(kType), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
                  1);
        EXPECT_EQ(status, 0);
      });
  EXPECT_TRUE(read == expected);
  EXPECT_TRUE(Read(other, [](SCXREF) {}, [](SCXREF) {}) == expected);
}

// An opened document loads its paragraphs from the engine's own copy as
// they are first read: whatever another program does to the file before
// any paragraph is read, a save under another name writes every paragraph,
// and the document still reads whole after it.
TEST_F(MainRoadTest, AFileChangedUnderADocumentNotYetReadSavesWhole) {
  constexpr int kParagraphs = 3000;
  const Wide expected = ParagraphsTyped(kParagraphs);
  const std::string moved = dir_.Path("moved.sx");
  struct Case {
    const char* what;
    void (*change)(const std::string& file, const std::string& moved);
  };
  const Case cases[] = {
      {"deleted", [](const std::string& file, const std::string&) { ASSERT_EQ(unlink(file.c_str()), 0); }},
      {"renamed",
       [](const std::string& file, const std::string& to) { ASSERT_EQ(rename(file.c_str(), to.c_str()), 0); }},
      {"emptied", [](const std::string& file, const std::string&) { ASSERT_EQ(truncate(file.c_str(), 0), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write([&](SCXREF story) { TypeParagraphs(story, kParagraphs); });
    const std::string other = dir_.Path("other.sx");
    const Wide read = Read(
        file_,
        [&](SCXREF root) {
          c.change(file_, moved);
          int16_t status = -1;
          ASSERT_EQ(SCXCommandWithReturn3(root, 21, &status, SCX_TYPE_SHORT, Text(other.c_str()), SCX_TYPE_TEXT,
                                          Text(kType), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
                    1);
          EXPECT_EQ(status, 0);
        },
        [](SCXREF) {});
    EXPECT_TRUE(read == expected);
    EXPECT_TRUE(Read(other, [](SCXREF) {}, [](SCXREF) {}) == expected);
    for (const std::string& path : {file_, moved, other}) std::remove(path.c_str());
  }
}

// The engine's own copy of an opened file goes with the document: closed,
// or left open when the engine ends, it leaves no temporary file behind.
TEST_F(MainRoadTest, AnOpenedDocumentLeavesNoTemporaryFile) {
  constexpr int kParagraphs = 300;
  Write([&](SCXREF story) { TypeParagraphs(story, kParagraphs); });
  const std::string temporary = dir_.Path("temporary");
  ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close);
    const Wide read = Read(
        file_, [](SCXREF) {},
        [&](SCXREF root) {
          if (close) {
            EXPECT_EQ(SCXCommand(root, 4), 1);
          }
        });
    EXPECT_TRUE(read == ParagraphsTyped(kParagraphs));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
  }
  if (saved)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// The user-interface record goes into the file with its stored flag only:
// the marked and frozen flags a host set read back clear.
TEST_F(MainRoadTest, TheUserInterfaceRecordKeepsOnlyItsStoredFlag) {
  Write([&](SCXREF) {
    SCXREF root = SCXGetRefId();
    SCXREF ui = SCXSelect(root, 101);
    SCXREF record = SCXSelect(ui, 32795);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(SCXSetProperty(record, 53, 1, SCX_TYPE_SHORT), 1);
    ASSERT_EQ(SCXSetProperty(record, 26, 1, SCX_TYPE_SHORT), 1);
    int16_t value = 0;
    ASSERT_EQ(SCXGetProperty(record, 53, &value, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(value, 1);
    SCXRelease(record);
    SCXRelease(ui);
    SCXRelease(root);
  });
  ASSERT_EQ(SCXInitialize(), 1);
  SCXREF root = SCXGetRefId();
  ASSERT_EQ(SCXCommand1(root, 1, Text(file_.c_str()), SCX_TYPE_TEXT), 1);
  SCXREF ui = SCXSelect(root, 101);
  SCXREF record = SCXSelect(ui, 32795);
  ASSERT_NE(record, nullptr);
  int16_t value = -1;
  ASSERT_EQ(SCXGetProperty(record, 53, &value, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(value, 0);
  // Not frozen: a set takes.
  ASSERT_EQ(SCXSetProperty(record, 141, Text("Other"), SCX_TYPE_TEXT), 1);
  char* text = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(record, 141, &text), 1);
  EXPECT_STREQ(text, "Other");
  SCXFreeString(text);
  SCXRelease(record);
  SCXRelease(ui);
  SCXRelease(root);
  EXPECT_EQ(SCXTerminate(), 1);
}

}  // namespace
