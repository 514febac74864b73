// A host's session over arbitrary file bytes, through the exported SCX
// functions only: the bytes are opened with command 1, every story is read
// to its end through the story object, the document is saved under another
// name with command 21, closed, opened again from what was saved and closed,
// and the engine terminates. Before that the bytes are opened once for a
// stretch of every story alone (an open loads objects on first use), saved
// so, and what was saved read to its end. Nothing may crash or leak, a read of a story
// must come to its end, a saved file must open again, and no temporary
// file may stay behind.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScxApi.h"

namespace {

constexpr char kType[] = "Orvel Scrivex 97";

constexpr intptr_t kCommandOpen = 1;
constexpr intptr_t kCommandClose = 4;
constexpr intptr_t kCommandSave = 21;
constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiFoundry = 84;
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kPrimitiveList = 32;
constexpr intptr_t kPrimitiveReadUnit = 24;
constexpr intptr_t kPrimitiveForward = 38;
constexpr intptr_t kPrimitiveBackward = 39;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitChar = 39;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class Selected {
 public:
  Selected(SCXREF parent, intptr_t apiType) : ref_(parent ? SCXSelect(parent, apiType) : nullptr) {}
  Selected(SCXREF parent, intptr_t apiType, const char* key)
      : ref_(parent ? SCXSelect1(parent, apiType, Text(key), SCX_TYPE_TEXT) : nullptr) {}
  ~Selected() {
    if (ref_) SCXRelease(ref_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  SCXREF Get() const { return ref_; }

 private:
  SCXREF ref_;
};

// Reads the story a paragraph at a time from its start. A move of no
// characters answers 0 only at the story's end; a story that never gets
// there within the bound (more paragraphs than the file's bytes can hold)
// has a read that does not advance.
// A bound of 0 reads only the story's first paragraphs.
void ReadToTheEnd(SCXREF story, size_t bound) {
  constexpr size_t kStretch = 3;
  SCXPrimitive2(story, kPrimitiveBackward, kUnitStory, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
  for (size_t steps = 0;; ++steps) {
    if (bound == 0 && steps == kStretch) return;
    if (bound != 0 && steps > bound) std::abort();
    char* text = nullptr;
    const bool read = SCXPrimitiveWithComplexReturn2(story, kPrimitiveReadUnit, &text, kUnitParagraph, SCX_TYPE_SHORT,
                                                     1, SCX_TYPE_SHORT) == 1;
    if (text) SCXFreeString(text);
    int16_t moved = 0;
    if (SCXPrimitiveWithReturn2(story, kPrimitiveForward, &moved, SCX_TYPE_SHORT, kUnitChar, SCX_TYPE_SHORT, 0,
                                SCX_TYPE_SHORT) != 1 ||
        moved == 0 || !read) {
      return;
    }
  }
}

void ReadEveryStory(SCXREF root, size_t bound) {
  Selected document(root, kApiDocument);
  Selected foundry(document.Get(), kApiFoundry);
  if (!foundry.Get()) return;
  char** names = nullptr;
  int16_t count = 256;
  if (SCXPrimitiveWithComplexReturnList1(foundry.Get(), kPrimitiveList, &names, &count, kApiStory, SCX_TYPE_SHORT) !=
      1) {
    return;
  }
  for (int16_t i = 0; i < count; ++i) {
    Selected story(foundry.Get(), kApiStory, names[i]);
    if (story.Get()) ReadToTheEnd(story.Get(), bound);
  }
  if (count > 0) SCXFreeStringList(names, count);
}

// The files of one directory of this process's own, made once: the file
// commands resolve their names against the real directories.
const std::string& Directory() {
  static const std::string made = [] {
    char name[] = "/tmp/scx-host-session-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return made;
}

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Directory() + "/in.scx";
  const std::string saved = Directory() + "/saved.scx";
  const char* kInput = input.c_str();
  const char* kSaved = saved.c_str();
  if (FILE* file = std::fopen(kInput, "wb")) {
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
  } else {
    std::abort();
  }
  // Paragraph records take tens of bytes, and the compressed stream packs a
  // run of equal bytes hundreds of times over.
  const size_t bound = 1024 + size * 64;

  if (SCXInitialize() != 1) std::abort();
  SCXREF root = SCXGetRefId();
  if (!root) std::abort();
  for (const size_t first : {size_t{0}, bound}) {
    if (SCXCommand1(root, kCommandOpen, Text(kInput), SCX_TYPE_TEXT) != 1) break;
    ReadEveryStory(root, first);
    int16_t status = -1;
    const bool written = SCXCommandWithReturn3(root, kCommandSave, &status, SCX_TYPE_SHORT, Text(kSaved), SCX_TYPE_TEXT,
                                             Text(kType), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) == 1;
    SCXCommand(root, kCommandClose);
    if (written) {
      // What the engine wrote it must read.
      if (SCXCommand1(root, kCommandOpen, Text(kSaved), SCX_TYPE_TEXT) != 1) std::abort();
      ReadEveryStory(root, bound);
      SCXCommand(root, kCommandClose);
    }
    std::remove(kSaved);
  }
  SCXRelease(root);
  if (SCXTerminate() != 1) std::abort();
  for (const std::string& name : FilesIn(Directory())) {
    if (name != "in.scx" && name != "saved.scx") std::abort();
  }
  std::remove(kSaved);
  std::remove(kInput);
  return 0;
}
