// scx: the example host. It drives the engine through the public interface
// only, as any host would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <string>

#include "LocaleText.h"
#include "ScxApi.h"

namespace {

constexpr intptr_t kGetAllProperties = 75;

constexpr intptr_t kPropReleaseMajor = 713;
constexpr intptr_t kPropReleaseMinor = 714;

struct KnownProperty {
  intptr_t id;
  const char* name;
};

// Properties of the application object a host can read as 16-bit values.
// clang-format off
constexpr KnownProperty kApplicationProperties[] = {
    {84, "target kind"},
    {237, "language"},
    {351, "document just read"},
    {kPropReleaseMajor, "release major"},
    {kPropReleaseMinor, "release minor"},
};
// clang-format on

// Exit codes: done, the engine refused, the command line was not understood.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: scx new FILE [TEXT | -]   make a document holding TEXT (or standard input, a paragraph a line)\n"
    "       scx cat FILE              print the text of the document's stories\n"
    "       scx open FILE             print its divisions, information, versions and editors\n"
    "       scx info                  print what the engine's root object offers\n"
    "       scx --help | --version\n"
    "Text is read and written in the locale's encoding. Exit status: 0 done, 1 the engine refused, 2 usage.\n";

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

// A time in seconds, printed in ISO form in local time.
void PrintDate(SCXREF ref, intptr_t property, const char* label) {
  int32_t value = 0;
  char text[32] = "";
  if (ref && SCXGetProperty(ref, property, &value, SCX_TYPE_LONG) == 1) {
    std::time_t seconds = value;
    std::tm local{};
    if (localtime_r(&seconds, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  std::printf("  %-16s %s\n", label, text[0] ? text : "(not available)");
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

// Request error codes the file commands leave.
constexpr uint16_t kErrorNoSuchDirectory = 52;
constexpr uint16_t kErrorFileNotFound = 53;
constexpr uint16_t kErrorTooManyOpenFiles = 67;
constexpr uint16_t kErrorNotWritable = 70;
constexpr uint16_t kErrorAccessDenied = 75;
constexpr uint16_t kErrorCannotResolve = 76;
constexpr uint16_t kErrorCannotOpen = 101;
constexpr uint16_t kErrorProtected = 7004;
constexpr uint16_t kErrorContainerRefused = 7009;

// A document file starts with its header stream's text: a file that has it
// but that the container refuses is a document cut short or damaged.
bool LooksLikeDocument(const char* file) {
  static constexpr char kMark[] = "Scrivex";
  char start[sizeof kMark - 1] = {};
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  bool marked = std::fread(start, 1, sizeof start, f) == sizeof start && std::memcmp(start, kMark, sizeof start) == 0;
  std::fclose(f);
  return marked;
}

// What a person can do something about: the file as the system sees it
// first, then what the engine found in it.
std::string Problem(const char* file, uint16_t error, bool reading) {
  struct stat st {};
  if (reading) {
    if (stat(file, &st) != 0) return errno == EACCES ? "permission denied" : "no such file";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    int fd = open(file, O_RDONLY);
    if (fd < 0) return errno == EACCES ? "permission denied" : std::strerror(errno);
    close(fd);
  } else {
    // A save refused for its directory leaves no error number.
    if (stat(file, &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    std::string name = file;
    size_t slash = name.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no such directory";
    if (access(directory.c_str(), W_OK) != 0) return "permission denied";
  }
  switch (error) {
    case kErrorNoSuchDirectory:
      return "no such directory";
    case kErrorFileNotFound:
    case kErrorCannotResolve:
      return "no such file";
    case kErrorTooManyOpenFiles:
      return "too many open files";
    case kErrorNotWritable:
    case kErrorAccessDenied:
      return "permission denied";
    case kErrorProtected:
      return "the document is protected";
    case kErrorContainerRefused:
      return LooksLikeDocument(file) ? "damaged document file" : "not a document file";
    case kErrorCannotOpen:
      return reading ? "damaged document file, or a newer format than this engine reads" : "cannot be written";
    default:
      return reading ? "cannot be read" : "cannot be written";
  }
}

int Refused(const char* file, SCXREF ref, bool reading) {
  uint16_t error = ErrorOf(ref);
  std::fprintf(stderr, "scx: %s: %s (error %u)\n", file, Problem(file, error, reading).c_str(), error);
  return kExitRefused;
}

bool IsAscii(char16_t c) { return c > 0 && c < 0x80; }
// A 16-bit character crosses as text only when neither of its bytes is zero:
// the argument ends at its first zero byte.
bool BothBytesSet(char16_t c) { return (c & 0xFF) && (c >> 8); }
bool HighByteZero(char16_t c) { return c > 0 && c < 0x100; }

bool Insert(SCXREF story, const std::string& bytes, intptr_t encoding) {
  return SCXPrimitive3(story, kPrimitiveInsertText, Text(bytes.c_str()), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, encoding,
                       SCX_TYPE_SHORT) == 1;
}

constexpr intptr_t kEncodingUnicode = 0;
constexpr intptr_t kEncodingText = 1;
constexpr intptr_t kEncodingCodePage = 5;
// Well below the longest text an argument takes.
constexpr size_t kMostBytesACall = 32000;

// Types one paragraph's 16-bit text. A line of ASCII goes as 8-bit text,
// the same in every code page. Any other line goes as 16-bit text, where a
// character whose high byte is zero can only come last (the argument's
// terminating zero is that byte), so ASCII and Latin-1 take a call each; a
// character whose low byte is zero cannot cross as 16-bit text at all and
// goes in the system code page when that has it. One kind of text for the
// whole line keeps the paragraph to few records.
bool TypeLine(SCXREF story, const std::u16string& line, const char* file) {
  bool ascii = std::all_of(line.begin(), line.end(), IsAscii);
  for (size_t i = 0; i < line.size();) {
    std::string bytes;
    intptr_t encoding = kEncodingUnicode;
    char16_t c = line[i];
    if (ascii) {
      encoding = kEncodingText;
      while (i < line.size() && bytes.size() < kMostBytesACall) bytes += static_cast<char>(line[i++]);
    } else if (c & 0xFF) {
      while (i < line.size() && BothBytesSet(line[i]) && bytes.size() < kMostBytesACall) {
        bytes += static_cast<char>(line[i] & 0xFF);
        bytes += static_cast<char>(line[i++] >> 8);
      }
      if (i < line.size() && HighByteZero(line[i])) bytes += static_cast<char>(line[i++]);
    } else if (std::optional<std::string> local = scxtool::ToSystemCodePage(c)) {
      encoding = kEncodingCodePage;
      bytes = *local;
      ++i;
    } else {
      std::fprintf(stderr,
                   "scx: %s: U+%04X cannot be typed: its 16-bit form does not cross the interface and the "
                   "system code page lacks it\n",
                   file, static_cast<unsigned>(c));
      return false;
    }
    if (!Insert(story, bytes, encoding)) {
      std::fprintf(stderr, "scx: %s: the engine refused the text (error %u)\n", file, ErrorOf(story));
      return false;
    }
  }
  return true;
}

// Types the lines into a new story of the document, a paragraph a line.
bool TypeStory(SCXREF document, const std::u16string& text, const char* file) {
  Selected foundry(document, kApiFoundry);
  char* name = nullptr;
  if (!foundry.Get() ||
      SCXPrimitiveWithComplexReturn1(foundry.Get(), kPrimitiveNewObject, &name, kApiStory, SCX_TYPE_SHORT) != 1 ||
      !name) {
    std::fprintf(stderr, "scx: %s: no new story (error %u)\n", file, ErrorOf(foundry.Get() ? foundry.Get() : document));
    return false;
  }
  Selected story(foundry.Get(), kApiStory, Text(name), SCX_TYPE_TEXT);
  SCXFreeString(name);
  if (!story.Get()) return false;
  for (size_t start = 0;;) {
    size_t end = text.find(u'\n', start);
    if (!TypeLine(story.Get(), text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start),
                  file)) {
      return false;
    }
    if (end == std::u16string::npos) return true;
    if (SCXPrimitive(story.Get(), kPrimitiveSplit) != 1) {
      std::fprintf(stderr, "scx: %s: the engine refused a paragraph end (error %u)\n", file, ErrorOf(story.Get()));
      return false;
    }
    start = end + 1;
  }
}

int NewDocument(const char* file, const std::u16string* text) {
  return WithEngine([&](SCXREF root) {
    if (SCXPrimitive(root, kPrimitiveNewDocument) != 1) {
      std::fprintf(stderr, "scx: no new document (error %u)\n", ErrorOf(root));
      return kExitRefused;
    }
    if (text) {
      Selected document(root, kApiDocument);
      if (!TypeStory(document.Get(), *text, file)) return kExitRefused;
    }
    int16_t status = -1;
    if (SCXCommandWithReturn3(root, kCommandSave, &status, SCX_TYPE_SHORT, Text(file), SCX_TYPE_TEXT, Text(kFileType),
                              SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) != 1) {
      return Refused(file, root, false);
    }
    std::printf("new document saved as %s\n", file);
    return kExitDone;
  });
}

// The story's text, a line a paragraph, read as 16-bit text.
std::u16string StoryText(SCXREF story) {
  std::u16string text;
  SCXPrimitive2(story, kPrimitiveBackward, kUnitStory, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
  for (;;) {
    char* wide = nullptr;
    if (SCXPrimitiveWithComplexReturn1(story, kPrimitiveWideText, &wide, kWideTextBuffer, SCX_TYPE_LONG) != 1 ||
        !wide) {
      break;
    }
    // The text ends in a 16-bit zero: two zero bytes at an even offset.
    const auto* units = reinterpret_cast<const unsigned char*>(wide);
    size_t bytes = 0;
    for (; units[bytes] || units[bytes + 1]; bytes += 2) {
      text += static_cast<char16_t>(units[bytes] | units[bytes + 1] << 8);
    }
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
    if (SCXCommand1(root, kCommandOpen, Text(file), SCX_TYPE_TEXT) != 1) return Refused(file, root, true);
    Selected document(root, kApiDocument);
    Selected foundry(document.Get(), kApiFoundry);
    char** names = nullptr;
    int16_t count = INT16_MAX;
    if (!foundry.Get() || SCXPrimitiveWithComplexReturnList1(foundry.Get(), kPrimitiveList, &names, &count, kApiStory,
                                                             SCX_TYPE_SHORT) != 1) {
      std::fprintf(stderr, "scx: %s: the stories cannot be listed\n", file);
      return kExitRefused;
    }
    for (int16_t i = 0; i < count; ++i) {
      Selected story(foundry.Get(), kApiStory, Text(names[i]), SCX_TYPE_TEXT);
      if (story.Get()) std::fputs(scxtool::ToLocale(StoryText(story.Get())).c_str(), stdout);
    }
    if (count > 0) SCXFreeStringList(names, count);
    return kExitDone;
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
    if (SCXCommand1(root, kCommandOpen, Text(file), SCX_TYPE_TEXT) != 1) return Refused(file, root, true);
    std::printf("opened %s\n", file);
    Selected document(root, kApiDocument);
    PrintDivisions(document.Get());
    std::printf("document information:\n");
    Selected info(document.Get(), kApiDocInfo);
    PrintText(info.Get(), 29, "name");
    PrintText(info.Get(), 523, "author");
    PrintDate(info.Get(), 198, "created");
    PrintDate(info.Get(), 211, "revised");
    PrintVersions(document.Get());
    PrintEditors(document.Get());
    return 0;
  });
}

}  // namespace

// The package's version, and the engine's release as the library reports it.
int Version() {
  std::printf("scx %s\n", SCX_VERSION);
  return WithEngine([](SCXREF root) {
    int16_t major = 0;
    int16_t minor = 0;
    if (SCXGetProperty(root, 713, &major, SCX_TYPE_SHORT) == 1 &&
        SCXGetProperty(root, 714, &minor, SCX_TYPE_SHORT) == 1)
      std::printf("engine release %d.%d\n", major, minor);
    return kExitDone;
  });
}

// Reads standard input whole.
std::string ReadInput() { return std::string(std::istreambuf_iterator<char>(std::cin), {}); }

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return kExitDone;
  }
  if (command == "--version" && argc == 2) return Version();
  if (command == "info" && argc == 2) return Info();
  if (command == "new" && (argc == 3 || argc == 4)) {
    if (argc == 3) return NewDocument(argv[2], nullptr);
    std::string input = std::strcmp(argv[3], "-") == 0 ? ReadInput() : argv[3];
    // Standard input ends its last line with a newline, which starts no paragraph.
    if (std::strcmp(argv[3], "-") == 0 && !input.empty() && input.back() == '\n') input.pop_back();
    std::optional<std::u16string> text = scxtool::FromLocale(input);
    if (!text) {
      std::fprintf(stderr, "scx: the text is not valid %s, the locale's encoding\n", scxtool::LocaleEncoding());
      return kExitUsage;
    }
    return NewDocument(argv[2], &*text);
  }
  if (command == "open" && argc == 3) return OpenDocument(argv[2]);
  if (command == "cat" && argc == 3) return CatDocument(argv[2]);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}
