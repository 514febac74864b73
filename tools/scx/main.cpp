// scx: the example host. It drives the engine through the public interface
// only, as any host would.
#include <cstdio>
#include <cstring>
#include <string>

#include "ScxApi.h"

namespace {

constexpr intptr_t kGetAllProperties = 75;

struct KnownProperty {
  intptr_t id;
  const char* name;
};

// Properties of the application object a host can read as 16-bit values.
// clang-format off
constexpr KnownProperty kApplicationProperties[] = {
    {84, "target kind"},
    {237, "stored value 237"},
    {351, "document just read"},
    {713, "property 713"},
    {714, "property 714"},
};
// clang-format on

int Info() {
  if (SCXInitialize() != 1) {
    std::fprintf(stderr, "scx: the engine did not initialise\n");
    return 1;
  }
  int status = 0;
  SCXREF root = SCXGetRefId();
  if (!root) {
    std::fprintf(stderr, "scx: no root reference\n");
    status = 1;
  } else {
    std::printf("engine initialised; root reference obtained\n");
    // Get-all answers three values for each property the object lists.
    char** texts = nullptr;
    int16_t count = INT16_MAX;
    if (SCXPrimitiveWithComplexReturnList(root, kGetAllProperties, &texts, &count) == 1) {
      std::printf("properties listed by the root object: %d\n", count / 3);
      if (count > 0) SCXFreeStringList(texts, count);
    } else {
      std::printf("properties listed by the root object: unavailable\n");
    }
    std::printf("application properties:\n");
    for (const KnownProperty& property : kApplicationProperties) {
      int16_t value = 0;
      if (SCXGetProperty(root, property.id, &value, SCX_TYPE_SHORT) == 1) {
        std::printf("  %3ld %-20s %d\n", static_cast<long>(property.id), property.name, value);
      } else {
        uint16_t error = 0;
        SCXGetError(root, &error);
        std::printf("  %3ld %-20s (not available, error %u)\n", static_cast<long>(property.id), property.name, error);
      }
    }
    SCXRelease(root);
  }
  if (SCXTerminate() != 1) {
    std::fprintf(stderr, "scx: the engine did not terminate\n");
    status = 1;
  }
  std::printf("engine terminated\n");
  return status;
}

// The current document file type.
constexpr char kFileType[] = "Orvel Scrivex 97";

constexpr intptr_t kCommandOpen = 1;
constexpr intptr_t kCommandSave = 21;
constexpr intptr_t kPrimitiveNewDocument = 21;

constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiFoundry = 84;
constexpr intptr_t kApiStory = 18;

// Story primitives and units.
constexpr intptr_t kPrimitiveNewObject = 21;
constexpr intptr_t kPrimitiveList = 32;
constexpr intptr_t kPrimitiveInsertText = 5;
constexpr intptr_t kPrimitiveSplit = 35;
constexpr intptr_t kPrimitiveForward = 38;
constexpr intptr_t kPrimitiveBackward = 39;
constexpr intptr_t kPrimitiveWideText = 303;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitChar = 39;
constexpr intptr_t kWideTextBuffer = 60000;
constexpr intptr_t kApiDocInfo = 210;
constexpr intptr_t kApiVersionManager = 494;
constexpr intptr_t kApiVersion = 492;
constexpr intptr_t kApiEditorManager = 505;
constexpr intptr_t kApiCurrentEditor = 506;
constexpr intptr_t kApiDivision = 522;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

uint16_t ErrorOf(SCXREF ref) {
  uint16_t error = 0;
  SCXGetError(ref, &error);
  SCXClearError(ref);
  return error;
}

// Runs the body between initialise and terminate; 1 when either fails.
template <typename Body>
int WithEngine(Body body) {
  if (SCXInitialize() != 1) {
    std::fprintf(stderr, "scx: the engine did not initialise\n");
    return 1;
  }
  SCXREF root = SCXGetRefId();
  int status = root ? body(root) : 1;
  if (root) SCXRelease(root);
  if (SCXTerminate() != 1) {
    std::fprintf(stderr, "scx: the engine did not terminate\n");
    status = 1;
  }
  return status;
}

std::string TextOf(SCXREF ref, intptr_t property, bool* ok = nullptr) {
  char* text = nullptr;
  bool got = ref && SCXGetComplexProperty(ref, property, &text) == 1;
  std::string value = got && text ? text : "";
  if (text) SCXFreeString(text);
  if (ok) *ok = got;
  return value;
}

void PrintText(SCXREF ref, intptr_t property, const char* label) {
  bool ok = false;
  std::string value = TextOf(ref, property, &ok);
  if (ok) {
    std::printf("  %-16s %s\n", label, value.c_str());
  } else {
    std::printf("  %-16s (not available)\n", label);
  }
}

void PrintLong(SCXREF ref, intptr_t property, const char* label) {
  int32_t value = 0;
  if (ref && SCXGetProperty(ref, property, &value, SCX_TYPE_LONG) == 1) {
    std::printf("  %-16s %ld\n", label, static_cast<long>(value));
  } else {
    std::printf("  %-16s (not available)\n", label);
  }
}

// A child selected for the life of the scope.
class Selected {
 public:
  Selected(SCXREF parent, intptr_t apiType) : ref_(parent ? SCXSelect(parent, apiType) : nullptr) {}
  Selected(SCXREF parent, intptr_t apiType, intptr_t key, intptr_t keyType)
      : ref_(parent ? SCXSelect1(parent, apiType, key, keyType) : nullptr) {}
  ~Selected() {
    if (ref_) SCXRelease(ref_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  SCXREF Get() const { return ref_; }

 private:
  SCXREF ref_;
};

// Types the text into a new story of the document: a paragraph a line, in
// the system code page.
bool TypeStory(SCXREF document, const std::string& text) {
  Selected foundry(document, kApiFoundry);
  char* name = nullptr;
  if (!foundry.Get() ||
      SCXPrimitiveWithComplexReturn1(foundry.Get(), kPrimitiveNewObject, &name, kApiStory, SCX_TYPE_SHORT) != 1 ||
      !name) {
    return false;
  }
  Selected story(foundry.Get(), kApiStory, Text(name), SCX_TYPE_TEXT);
  SCXFreeString(name);
  if (!story.Get()) return false;
  for (size_t start = 0;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && SCXPrimitive1(story.Get(), kPrimitiveInsertText, Text(line.c_str()), SCX_TYPE_TEXT) != 1) {
      return false;
    }
    if (end == std::string::npos) return true;
    if (SCXPrimitive(story.Get(), kPrimitiveSplit) != 1) return false;
    start = end + 1;
  }
}

int NewDocument(const char* file, const char* text) {
  return WithEngine([&](SCXREF root) {
    if (SCXPrimitive(root, kPrimitiveNewDocument) != 1) {
      std::fprintf(stderr, "scx: no new document (error %u)\n", ErrorOf(root));
      return 1;
    }
    if (text) {
      Selected document(root, kApiDocument);
      if (!TypeStory(document.Get(), text)) {
        std::fprintf(stderr, "scx: the text did not go in\n");
        return 1;
      }
    }
    int16_t status = -1;
    if (SCXCommandWithReturn3(root, kCommandSave, &status, SCX_TYPE_SHORT, Text(file), SCX_TYPE_TEXT, Text(kFileType),
                              SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) != 1) {
      std::fprintf(stderr, "scx: %s was not saved (status %d, error %u)\n", file, status, ErrorOf(root));
      return 1;
    }
    std::printf("new document saved as %s\n", file);
    return 0;
  });
}

// Appends 16-bit characters to UTF-8 text.
void AppendUtf8(std::string& out, const unsigned char* wide, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint32_t c = static_cast<uint32_t>(wide[i] | wide[i + 1] << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes) {
      uint32_t low = static_cast<uint32_t>(wide[i + 2] | wide[i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// The story's text as UTF-8, a line a paragraph, read as 16-bit text.
std::string StoryText(SCXREF story) {
  std::string text;
  SCXPrimitive2(story, kPrimitiveBackward, kUnitStory, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
  for (;;) {
    char* wide = nullptr;
    if (SCXPrimitiveWithComplexReturn1(story, kPrimitiveWideText, &wide, kWideTextBuffer, SCX_TYPE_LONG) != 1 ||
        !wide) {
      break;
    }
    // The text ends in a 16-bit zero: two zero bytes at an even offset.
    size_t bytes = 0;
    const auto* units = reinterpret_cast<const unsigned char*>(wide);
    while (units[bytes] || units[bytes + 1]) bytes += 2;
    AppendUtf8(text, units, bytes);
    SCXFreeString(wide);
    // A move of no characters answers 0 only at the story's end.
    int16_t moved = 0;
    if (bytes == 0 ||
        SCXPrimitiveWithReturn2(story, kPrimitiveForward, &moved, SCX_TYPE_SHORT, kUnitChar, SCX_TYPE_SHORT, 0,
                                SCX_TYPE_SHORT) != 1 ||
        moved == 0) {
      break;
    }
  }
  return text;
}

int CatDocument(const char* file) {
  return WithEngine([&](SCXREF root) {
    if (SCXCommand1(root, kCommandOpen, Text(file), SCX_TYPE_TEXT) != 1) {
      std::fprintf(stderr, "scx: %s did not open (error %u)\n", file, ErrorOf(root));
      return 1;
    }
    Selected document(root, kApiDocument);
    Selected foundry(document.Get(), kApiFoundry);
    char** names = nullptr;
    int16_t count = INT16_MAX;
    if (!foundry.Get() || SCXPrimitiveWithComplexReturnList1(foundry.Get(), kPrimitiveList, &names, &count, kApiStory,
                                                             SCX_TYPE_SHORT) != 1) {
      std::fprintf(stderr, "scx: the stories of %s cannot be listed\n", file);
      return 1;
    }
    for (int16_t i = 0; i < count; ++i) {
      Selected story(foundry.Get(), kApiStory, Text(names[i]), SCX_TYPE_TEXT);
      if (story.Get()) std::fputs(StoryText(story.Get()).c_str(), stdout);
    }
    if (count > 0) SCXFreeStringList(names, count);
    return 0;
  });
}

// The divisions of the document's group (115 to 149, each naming the next
// with 249), else its child divisions (307, each naming its next sibling
// with 99).
void PrintDivisions(SCXREF document) {
  std::printf("divisions:\n");
  bool ok = false;
  std::string name = TextOf(document, 115, &ok);
  std::string last = TextOf(document, 149);
  intptr_t next = 249;
  if (name.empty()) {
    name = TextOf(document, 307, &ok);
    last = TextOf(document, 309);
    next = 99;
  }
  if (!ok) {
    std::printf("  (not available)\n");
    return;
  }
  for (int shown = 0; !name.empty() && shown < 1000; ++shown) {
    std::printf("  %s\n", name.c_str());
    if (name == last) break;
    Selected division(document, kApiDivision, Text(name.c_str()), SCX_TYPE_TEXT);
    std::string following = TextOf(division.Get(), next);
    if (following == name) break;
    name = following;
  }
}

void PrintVersions(SCXREF document) {
  std::printf("versions:\n");
  Selected manager(document, kApiVersionManager);
  int32_t latest = 0;
  if (!manager.Get() || SCXGetProperty(manager.Get(), 149, &latest, SCX_TYPE_LONG) != 1) {
    std::printf("  (not available)\n");
    return;
  }
  for (int32_t number = 1; number <= latest; ++number) {
    Selected version(manager.Get(), kApiVersion, number, SCX_TYPE_LONG);
    if (!version.Get()) continue;
    int32_t revisions = 0;
    SCXGetProperty(version.Get(), 196, &revisions, SCX_TYPE_LONG);
    std::printf("  %ld %s (revisions %ld)\n", static_cast<long>(number), TextOf(version.Get(), 29).c_str(),
                static_cast<long>(revisions));
  }
}

void PrintEditors(SCXREF document) {
  std::printf("editors:\n");
  Selected manager(document, kApiEditorManager);
  char** names = nullptr;
  int16_t count = 256;
  if (manager.Get() &&
      SCXPrimitiveWithComplexReturnList1(manager.Get(), 32, &names, &count, 501, SCX_TYPE_SHORT) == 1) {
    for (int16_t i = 0; i < count; ++i) std::printf("  %s\n", names[i] ? names[i] : "");
    if (count > 0) SCXFreeStringList(names, count);
  } else {
    std::printf("  (not available)\n");
  }
  Selected current(manager.Get(), kApiCurrentEditor);
  PrintText(current.Get(), 29, "current");
}

int OpenDocument(const char* file) {
  return WithEngine([&](SCXREF root) {
    if (SCXCommand1(root, kCommandOpen, Text(file), SCX_TYPE_TEXT) != 1) {
      std::fprintf(stderr, "scx: %s did not open (error %u)\n", file, ErrorOf(root));
      return 1;
    }
    std::printf("opened %s\n", file);
    Selected document(root, kApiDocument);
    PrintDivisions(document.Get());
    std::printf("document information:\n");
    Selected info(document.Get(), kApiDocInfo);
    PrintText(info.Get(), 29, "name");
    PrintText(info.Get(), 523, "author");
    PrintLong(info.Get(), 198, "created");
    PrintLong(info.Get(), 211, "revised");
    PrintVersions(document.Get());
    PrintEditors(document.Get());
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "info";
  if (command == "info") return Info();
  if (command == "new" && (argc == 3 || argc == 4)) return NewDocument(argv[2], argc == 4 ? argv[3] : nullptr);
  if (command == "open" && argc == 3) return OpenDocument(argv[2]);
  if (command == "cat" && argc == 3) return CatDocument(argv[2]);
  std::fprintf(stderr, "usage: scx info | scx new FILE [TEXT] | scx open FILE | scx cat FILE\n");
  return 2;
}
