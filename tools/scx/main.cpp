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

int NewDocument(const char* file) {
  return WithEngine([&](SCXREF root) {
    if (SCXPrimitive(root, kPrimitiveNewDocument) != 1) {
      std::fprintf(stderr, "scx: no new document (error %u)\n", ErrorOf(root));
      return 1;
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

void PrintDivisions(SCXREF document) {
  std::printf("divisions:\n");
  bool ok = false;
  std::string name = TextOf(document, 115, &ok);
  std::string last = TextOf(document, 149);
  if (!ok) {
    std::printf("  (not available)\n");
    return;
  }
  for (int shown = 0; !name.empty() && shown < 1000; ++shown) {
    std::printf("  %s\n", name.c_str());
    if (name == last) break;
    Selected division(document, kApiDivision, Text(name.c_str()), SCX_TYPE_TEXT);
    std::string next = TextOf(division.Get(), 249);
    if (next == name) break;
    name = next;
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
  if (command == "new" && argc == 3) return NewDocument(argv[2]);
  if (command == "open" && argc == 3) return OpenDocument(argv[2]);
  std::fprintf(stderr, "usage: scx info | scx new FILE | scx open FILE\n");
  return 2;
}
