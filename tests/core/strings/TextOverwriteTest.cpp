/*
 * Runs OverwriteTextRange against an in-memory story and compares the records it leaves behind.
 * FakeStory implements the target interface over a vector of records, with position and end as
 * record and offset pairs that its edits keep in step. A test sets the records and the range,
 * calls Overwrite, and reads the outcome through Show as one string. The attributes given to
 * inserted text travel separately, in carried, from the call that takes them to the call that
 * inserts.
 */
#include "core/strings/TextOverwriteTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scx {
namespace {

// A story of one paragraph: records with a kind, bytes (none for other
// elements) and attributes, a moving position, an end that follows edits
// in its record, and an out position.
class FakeStory : public CTextOverwriteTarget {
 public:
  // Kind 2 is the kind that holds text; records of other kinds count as one byte.
  struct Record {
    uint16_t kind;
    std::string text;
    std::string attributes;
    bool deleted = false;
  };
  struct Position {
    size_t record = 0;
    size_t offset = 0;
    // The record decides first, so {1, 0} is after {0, 5}.
    bool operator>(const Position& o) const { return record != o.record ? record > o.record : offset > o.offset; }
  };

  std::vector<Record> records;
  Position position;
  Position end;
  // No test range starts here, so a start that was never recorded shows up.
  Position out{99, 99};
  bool revisions = false;
  // Text inserted before the attributes are reset or taken would show "stale" in the result.
  std::string carried = "stale";

  std::string Show() const {
    std::string s;
    for (const Record& r : records) {
      s += "[" + std::to_string(r.kind) + ":" + r.text + "/" + r.attributes + (r.deleted ? " deleted" : "") + "]";
    }
    return s;
  }

  bool RecordsRevisions() const override { return revisions; }
  // Needs position and end in the same record. With "abcdef" and the range 1 to 4, the record
  // keeps "a", a deleted "bcd" and a plain "ef" follow it, and the range then covers the deleted
  // record, {1, 0} to {1, 3}.
  void DeleteText() override {
    // Marks the range inside its one record as a deletion.
    Record& r = records[position.record];
    Record tail{r.kind, r.text.substr(end.offset), r.attributes};
    Record middle{r.kind, r.text.substr(position.offset, end.offset - position.offset), r.attributes, true};
    // Only after both substr calls, which still read the whole text. The insert below may move the
    // records, so r must not be used after it.
    r.text.resize(position.offset);
    size_t at = position.record + 1;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), {middle, tail});
    end = {at, middle.text.size()};
    position = {at, 0};
  }
  void MoveToEnd() override { position = end; }
  void SetEndToPosition() override { end = position; }
  void RecordStartInOut() override { out = position; }
  void ResetAttributes() override { carried.clear(); }
  void TakeAttributesAtPosition() override { carried = records[position.record].attributes; }
  void MarkAttributesInserted() override { carried += "+inserted"; }
  uint16_t ElementKind() const override { return records[position.record].kind; }
  // Bytes from the position to the end if that is in this record, otherwise to the end of the
  // record. The position must not be past that point, or the unsigned difference wraps.
  uint32_t BytesUntil() const override {
    const Record& r = records[position.record];
    if (r.kind != 2) return 1;
    size_t until = position.record == end.record ? end.offset : r.text.size();
    return static_cast<uint32_t>(until - position.offset);
  }
  bool EndsInThisRecord() const override { return position.record == end.record; }
  // Looks at the offset alone; whether the end is in the current record is a separate question,
  // answered by EndsInThisRecord.
  bool EndAtRecordStart() const override { return end.offset == 0; }
  bool PositionAfterEnd() const override { return position > end; }
  bool NextRecord() override {
    // On the last record the position stays where it is.
    if (position.record + 1 >= records.size()) return false;
    position = {position.record + 1, 0};
    return true;
  }
  bool RemoveElement() override {
    Erase();
    return true;
  }
  void DeleteElementAt() override { Erase(); }
  // Replaces as many bytes as it writes, so the end needs no correction.
  void OverwriteBytes(const char* bytes, uint16_t count) override {
    records[position.record].text.replace(position.offset, count, bytes, count);
    position.offset += count;
  }
  void InsertBytes(const char* bytes, uint16_t count) override {
    records[position.record].text.insert(position.offset, bytes, count);
    // Has to be tested before the position moves. An end exactly at the position moves too: with
    // both at 3, inserting 3 bytes puts both at 6, and the new text lies inside the range.
    if (end.record == position.record && end.offset >= position.offset) end.offset += count;
    position.offset += count;
  }
  void DeleteBytes(uint32_t count) override {
    records[position.record].text.erase(position.offset, count);
    // Takes back no more than the distance to the position, so an end inside the deleted bytes
    // lands on the position instead of before it.
    if (end.record == position.record && end.offset > position.offset)
      end.offset -= std::min<size_t>(count, end.offset - position.offset);
  }
  // Joins the current record only if it is live text with the carried attributes, and then leaves
  // the position in front of the new bytes. Otherwise a new record goes before the current one at
  // offset 0, or after it at a higher offset, and the position goes to its start. The end is not
  // adjusted in either case.
  void InsertText(const char* bytes, uint16_t count) override {
    Record& r = records[position.record];
    if (r.kind == 2 && !r.deleted && r.attributes == carried) {
      r.text.insert(position.offset, bytes, count);
      return;
    }
    size_t at = position.offset == 0 ? position.record : position.record + 1;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), Record{2, std::string(bytes, count), carried});
    position = {at, 0};
  }
  // One byte is one character here. A negative count wraps in the cast, and the unsigned addition
  // wraps back to the right offset.
  void MoveByChars(int32_t count) override { position.offset += static_cast<size_t>(count); }
  void AdvanceByteOffset(uint16_t count) override { position.offset += count; }

 private:
  void Erase() {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(position.record));
    // The next record slides into the erased place, so the position already names it. An end
    // further on shifts down, from 4 to 3 when record 1 goes.
    if (end.record > position.record) --end.record;
  }
};

FakeStory Plain(const std::string& text, size_t from, size_t to) {
  FakeStory story;
  story.records = {{2, text, "bold"}};
  story.position = {0, from};
  story.end = {0, to};
  return story;
}

// The count is 16 bits wide, so the text must be shorter than 65536 bytes.
void Overwrite(FakeStory& story, const std::string& text) {
  OverwriteTextRange(story, text.data(), static_cast<uint16_t>(text.size()));
}

TEST(TextOverwriteTest, TextRecordsTakeWhatFits) {
  struct Case {
    size_t from, to;
    const char* text;
    const char* expected;
  } cases[] = {
      {1, 4, "XYZ", "[2:aXYZef/bold]"},       // 3 over 3 keeps the record and its attributes
      {1, 3, "VWXYZ", "[2:aVWXYZdef/bold]"},  // 5 over 2 inserts 3 in it
      {0, 5, "PQ", "[2:PQf/bold]"},           // 2 over 5 deletes 3
  };
  for (const Case& c : cases) {
    FakeStory story = Plain("abcdef", c.from, c.to);
    Overwrite(story, c.text);
    EXPECT_EQ(story.Show(), c.expected) << c.text;
    EXPECT_EQ(story.out.offset, c.from);
    // The end follows the new text, not the old range: from 1, five bytes over two leave it at 6.
    EXPECT_EQ(story.end.offset, c.from + std::string(c.text).size()) << c.text;
  }
}

// Kinds 4 and 9 are removed and kind 0 stays, but none of them uses up a character, so YZ lands in
// the last record.
TEST(TextOverwriteTest, ElementKindsDecide) {
  FakeStory story;
  story.records = {{2, "ab", "plain"}, {4, "", ""}, {0, "", ""}, {9, "", ""}, {2, "cd", "italic"}};
  story.position = {0, 0};
  story.end = {4, 2};
  Overwrite(story, "WXYZ");
  EXPECT_EQ(story.Show(), "[2:WX/plain][0:/][2:YZ/italic]");
}

TEST(TextOverwriteTest, CharactersLeftOverGoInWithTheLastAttributesTaken) {
  FakeStory story;
  story.records = {{2, "ab", "plain"}, {2, "cd", "italic"}, {2, "ef", "under"}};
  story.position = {0, 0};
  story.end = {1, 0};  // the end at the start of the second record
  Overwrite(story, "12345");
  // The rest carries the attributes of the text it replaced.
  EXPECT_EQ(story.Show(), "[2:12/plain][2:345/plain][2:cd/italic][2:ef/under]");
}

// The blank is used up by the record of kind 10, which stays as it is; "zw" then replaces "cd".
TEST(TextOverwriteTest, KindTenTakesABlank) {
  FakeStory story;
  story.records = {{2, "ab", "plain"}, {10, "", ""}, {2, "cd", "plain"}};
  story.position = {0, 0};
  story.end = {2, 2};
  Overwrite(story, "xy zw");
  EXPECT_EQ(story.Show(), "[2:xy/plain][10:/][2:zw/plain]");
}

TEST(TextOverwriteTest, RevisionsKeepTheOldTextAsADeletion) {
  FakeStory story = Plain("abcdef", 1, 4);
  story.revisions = true;
  Overwrite(story, "XY");
  EXPECT_EQ(story.Show(), "[2:a/bold][2:bcd/bold deleted][2:XY/bold+inserted][2:ef/bold]");
  // The new text is its own record behind the deletion, and the range has closed up at its end,
  // after X and Y.
  EXPECT_EQ(story.position.record, 2u);
  EXPECT_EQ(story.position.offset, 2u);
  EXPECT_EQ(story.end.record, 2u);
  EXPECT_EQ(story.end.offset, 2u);
}

}  // namespace
}  // namespace scx
