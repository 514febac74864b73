// The file commands of the command layer: open, insert, close, save as, save
// and the opens through the host's callbacks. They resolve names with the
// file classes, let a file source and the native handler read or write, and
// do everything else by driving API objects along object paths, as a host
// would.
#include "application/FileCommands.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "application/CommandLayer.h"
#include "core/runtime/Directories.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "core/strings/StringFunctions.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/HandleTable.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "routing/ObjectPath.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestCall.h"
#include "storage/CallbackStream.h"
#include "storage/DocumentStorageCache.h"
#include "storage/FileSource.h"
#include "storage/FileStatus.h"
#include "storage/Win32File.h"

namespace scx {

namespace {

// Object paths the commands walk.
constexpr uint16_t kPathFoundry = 2;
constexpr uint16_t kPathCurrentEditor = 42;
constexpr uint16_t kPathVersion = 45;
constexpr uint16_t kPathFileProtection = 48;
constexpr uint16_t kPathEditor = 49;
constexpr uint16_t kPathDocControl = 50;
constexpr uint16_t kPathDocInfo = 52;
constexpr uint16_t kPathCurrentVersion = 58;
constexpr uint16_t kPathFoundryLayout = 107;
constexpr uint16_t kPathUIRoot = 110;
constexpr uint16_t kPathDivisionInfo = 117;
constexpr uint16_t kPathVersionManager = 200;

// API types the commands select beside the paths.
constexpr uint16_t kApiTypeDivision = 522;
constexpr uint16_t kApiTypeDivOpts = 131;
constexpr uint16_t kApiTypeDivOptsPart = 462;
constexpr uint16_t kApiTypeLayoutOverride = 544;
constexpr uint16_t kApiTypeStoryPart = 196;

// List kinds of the list primitive.
constexpr uint16_t kListOpenDirectories = 9;
constexpr uint16_t kListInsertDirectories = 2;
constexpr uint16_t kListQualifier = 359;
constexpr uint16_t kListPageLayouts = 6;
constexpr uint16_t kListRevisions = 106;

// Primitives.
constexpr uint16_t kOpFinishReading = 3;
constexpr uint16_t kOpApplyLayoutOverride = 7;
// The same number as the next constant. Primitive ids count per API type: 21 sent to the document
// adopts what was read, 21 sent to the version manager makes a version. A primitive therefore
// means something only while the right object is selected.
constexpr uint16_t kOpAdoptDocument = 21;
constexpr uint16_t kOpNewVersion = 21;
constexpr uint16_t kOpClearStack = 22;
constexpr uint16_t kOpReadProtection = 24;
constexpr uint16_t kOpAroundSave = 43;
constexpr uint16_t kOpAcceptRevision = 55;
constexpr uint16_t kOpRefreshContents = 103;
constexpr uint16_t kOpAfterFileCommand = 134;
constexpr uint16_t kOpAfterOpen = 137;
constexpr uint16_t kOpRecordReviser = 162;
constexpr uint16_t kOpNameAfterEditor = 195;
constexpr uint16_t kOpPushProtectSettings = 220;
constexpr uint16_t kOpPopProtectSettings = 221;

// Properties.
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropInitials = 51;
constexpr uint16_t kPropMarked = 53;
constexpr uint16_t kPropResumeRecording = 48;
constexpr uint16_t kPropKeepBackup = 46;
constexpr uint16_t kPropNotNewFlag = 71;
constexpr uint16_t kPropLayoutKind = 109;
constexpr uint16_t kPropChanged = 110;
constexpr uint16_t kPropFirstDivision = 115;
constexpr uint16_t kPropEditorShow = 130;
// Property ids are shared between object types too: 141 is a file type on the document record and
// a state on a story part, and 149, 196, 249 and 483 also appear twice in this list.
constexpr uint16_t kPropFileType = 141;
constexpr uint16_t kPropStoryState = 141;
constexpr uint16_t kPropLastDivision = 149;
constexpr uint16_t kPropLatestVersion = 149;
constexpr uint16_t kPropListCursors = 196;
constexpr uint16_t kPropRevisionCount = 196;
constexpr uint16_t kPropRevisionInitials = 202;
constexpr uint16_t kPropRevisionTime = 211;
constexpr uint16_t kPropDivisionOption = 237;
constexpr uint16_t kPropVersionCounter = 249;
constexpr uint16_t kPropNextDivision = 249;
constexpr uint16_t kPropFileName = 281;
constexpr uint16_t kPropStoredPath = 284;
constexpr uint16_t kPropOpenMode = 291;
constexpr uint16_t kPropFirstRequirement = 323;
constexpr uint16_t kPropInitialised = 358;
constexpr uint16_t kPropEditorName = 483;
constexpr uint16_t kPropUserText = 483;
constexpr uint16_t kPropEditorFlags = 520;
constexpr uint16_t kPropProtectionSetting = 526;
constexpr uint16_t kPropProtectionText = 527;
constexpr uint16_t kPropVersionOnOpen = 528;
constexpr uint16_t kPropVersionTime = 531;
constexpr uint16_t kPropSecondFileType = 32865;
constexpr uint16_t kPropLayoutName = 9;
constexpr uint16_t kPropPageLayoutName = 6;

constexpr uint16_t kEditorReadOnlyBit = 0x10;
constexpr int16_t kProtectionNeedsText = 3;
// Control value 1, a version at each open, has no constant and is tested as a plain number in
// VersionDueOnOpen and VersionOnOpenMode.
constexpr int16_t kVersionOnOpenEveryDay = 2;
constexpr int16_t kVersionOnOpenEveryWeek = 3;

// The resources of a module outside this library, supplied here: the
// initials a template save stamps and the name of an automatic version.
constexpr char kTemplateInitials[] = "TPL";
constexpr char kAutomaticVersionFormat[] = "Automatic Version %lu";

// A division walk that meets a loop stops after this many divisions.
constexpr unsigned kMostDivisions = 65536;

std::string ResourceText(uint32_t id) {
  CDynString text;
  LoadResourceString(id, text);
  return std::string(text.GetText(), text.GetLength());
}

std::string CurrentFileType() { return ResourceText(kStringCurrentFileType); }

// The 32-bit value that names the current command stack's document.
uint32_t CurrentDocumentValue() {
  // 0 stands for having no engine or no current stack. The file sources receive this value as the
  // document to read into or save from.
  CCommandEngine* engine = CCommandEngine::Instance();
  CEngineCommandStack* stack = engine ? engine->StackSet().CurrentStack() : nullptr;
  return stack ? stack->KeyValue() : 0;
}

// The passes over what an open left for transfer work on the foundry of the
// document being worked on (path 2). Nothing here marks one, so for the
// passes it is the current stack's document, unless one is marked.
class ActiveFoundryScope {
 public:
  ActiveFoundryScope() : application_(GetApplication()) {
    // A foundry that is already marked is left alone and marked_ stays false, so an inner scope
    // never removes the mark of an outer one.
    if (!application_ || application_->ActiveFoundry()) return;
    CCommandEngine* engine = CCommandEngine::Instance();
    CEngineCommandStack* stack = engine ? engine->StackSet().CurrentStack() : nullptr;
    CDocument* document = stack ? CDocument::FromRef(stack->Key()) : nullptr;
    if (!document || !document->GetFoundry()) return;
    application_->SetActiveFoundry(document->GetFoundry());
    marked_ = true;
  }
  ~ActiveFoundryScope() {
    // Clearing to null is enough to restore the earlier state, because the constructor marks only
    // when nothing was marked.
    if (marked_) application_->SetActiveFoundry(nullptr);
  }
  ActiveFoundryScope(const ActiveFoundryScope&) = delete;
  ActiveFoundryScope& operator=(const ActiveFoundryScope&) = delete;

 private:
  CApplication* application_;
  bool marked_ = false;
};

// Request arguments.
bool TextArg(const CRequest& request, size_t index, std::string* out) {
  // False covers both a failure and an argument that was not given, and the output then keeps what
  // it held. That is why callers carry a separate flag to tell an absent text from an empty one.
  const char* text = nullptr;
  if (!request.GetArgString(index, &text)) return false;
  out->assign(text);
  return true;
}

// A file name that could not be a path is refused whole, never cut.
bool NameFits(const std::string& name) { return name.size() <= kFileNameBytes; }
// Strictly less, unlike the test for names: a type also has to fit with its terminating zero into
// char arrays of kFileTypeBytes, such as the one in SaveToSource.
bool TypeFits(const std::string& type) { return type.size() < kFileTypeBytes; }

// The name argument and the optional text after it. A name that could not
// be a path fails with 101.
struct NameArguments {
  std::string name;
  std::string optionalText;
  bool hasOptional = false;
  const std::string* Optional() const { return hasOptional ? &optionalText : nullptr; }
};

bool ReadNameArguments(CRequest& request, size_t optionalIndex, NameArguments* out) {
  // A missing name fails without an error code; only a name that is too long sets one. A missing
  // optional text is no failure.
  if (!TextArg(request, 1, &out->name)) return false;
  if (!NameFits(out->name)) {
    request.SetError(kErrorCannotOpen);
    return false;
  }
  out->hasOptional = TextArg(request, optionalIndex, &out->optionalText);
  return true;
}

// Sets the file type (both of its properties) on the user-interface
// document record, and the file name when one is given.
void RecordFileType(const std::string& type, const std::string* name) {
  CObjectPathWalker record(kPathUserInterfaceDocument);
  // The writes below go to whatever object was selected last. Without this test they would land on
  // some other object when the record cannot be selected.
  if (!record.IsSelected()) return;
  if (name) SetTextProperty(kPropFileName, name->c_str());
  SetTextProperty(kPropFileType, type.c_str());
  SetTextProperty(kPropSecondFileType, type.c_str());
}

// Sends a nested open (18 or 251) with its first argument, the type, the
// optional text or 0, and the values 0 and 1; the nested error comes back.
bool SendNestedOpen(uint16_t command, const std::function<void(CRequest&)>& first, const std::string& type,
                    const std::string* optional, uint16_t* error) {
  CCommandCall nested(command);
  CRequest* inner = nested.GetRequest();
  if (!inner) return false;
  // Only this argument differs between the callers: RunInsert adds a file name as text,
  // RunCallbackOpen a table handle as a long. RunOpenInto then finds the type at position 2 and
  // the optional text at position 3.
  first(*inner);
  inner->AddArgString(type.c_str());
  if (optional) {
    inner->AddArgString(optional->c_str());
  } else {
    // The long holds the place of the missing text, so that the two shorts after it keep positions
    // 4 and 5.
    inner->AddArgLong(0);
  }
  inner->AddArgShort(0);
  inner->AddArgShort(1);
  bool opened = nested.Send();
  *error = inner->GetError();
  return opened;
}

// Properties along paths; a failed read leaves the default.
std::string GetText(uint16_t path, uint16_t property, const char* key = nullptr) {
  CDynString text;
  if (!GetStringPropertyOnPath(path, property, text, key)) return {};
  return std::string(text.GetText(), text.GetLength());
}

bool GetTextOfNewest(uint16_t property, std::string* out) {
  // Reads from the object selected last, so a call has to stand inside the scope of the selector
  // it is meant for. The text is copied out before the call object ends.
  const char* text = nullptr;
  CPrimitiveCall call(kOpGetProperty);
  if (!call.GetText(property, &text) || !text) return false;
  out->assign(text);
  return true;
}

bool SendPrimitiveWithTexts(uint16_t primitive, const char* first, const char* second) {
  CPrimitiveCall call(primitive);
  CRequest* request = call.GetRequest();
  if (!request || !request->AddArgString(first ? first : "") || !request->AddArgString(second ? second : "")) {
    return false;
  }
  return call.Send();
}

bool IsRegularFile(const std::string& name) {
  platform::FileInfo info;
  return platform::CurrentFileSystem().Stat(name, &info) == 0 && !info.directory;
}

// Tries the file in one directory; the joined name on success.
bool OpensIn(const char* directory, const std::string& fileName, std::string* joined) {
  CDynString path;
  if (!JoinPath(path, directory, fileName.c_str())) return false;
  // The length is tested after joining, since a directory and a file name that each fit can be too
  // long together. The output is written only when the file was found.
  std::string candidate(path.GetText(), path.GetLength());
  if (!NameFits(candidate) || !FileOpens(candidate)) return false;
  *joined = candidate;
  return true;
}

// Revision data of the document information and of the latest version.
struct RevisionSnapshot {
  // This time belongs to the document information, the other values to the latest version. The
  // count and the version's time mean something only when hasVersion is set.
  int32_t infoTime = 0;
  bool hasVersion = false;
  int32_t versionNumber = 0;
  int32_t revisionCount = 0;
  int32_t revisionTime = 0;
};

bool LatestVersionNumber(int32_t* number) {
  CObjectPathWalker walker(kPathVersionManager);
  if (!walker.IsSelected()) return false;
  return CPrimitiveCall(kOpGetProperty).GetLong(kPropLatestVersion, number);
}

bool GetVersionLong(int32_t number, uint16_t property, int32_t* out) {
  // Selects the version by its number, so the values come from that version even when another one
  // is the current one.
  CObjectPathWalker walker(kPathVersion, SelectKey::Long(number));
  return walker.IsSelected() && CPrimitiveCall(kOpGetProperty).GetLong(property, out);
}

RevisionSnapshot TakeRevisionSnapshot() {
  // Has to be taken before RunSave writes the new revision, because WriteRevision overwrites the
  // very values that a failed save or a copy puts back.
  RevisionSnapshot snapshot;
  GetLongPropertyOnPath(kPathDocInfo, kPropRevisionTime, &snapshot.infoTime, nullptr);
  if (LatestVersionNumber(&snapshot.versionNumber)) {
    snapshot.hasVersion = true;
    GetVersionLong(snapshot.versionNumber, kPropRevisionCount, &snapshot.revisionCount);
    GetVersionLong(snapshot.versionNumber, kPropRevisionTime, &snapshot.revisionTime);
  }
  return snapshot;
}

// Writes the document information's revision time, records the reviser and,
// with a version, that version's count, time and initials.
void WriteRevision(int32_t infoTime, bool hasVersion, int32_t number, int32_t count, int32_t time,
                   const std::string& name, const std::string& initials) {
  {
    // The block ends this selection before the version is selected along a path of its own.
    CObjectPathWalker walker(kPathDocInfo);
    if (walker.IsSelected()) {
      SetLongProperty(kPropRevisionTime, infoTime);
      SendPrimitiveWithTexts(kOpRecordReviser, name.c_str(), initials.c_str());
    }
  }
  if (!hasVersion) return;
  CObjectPathWalker walker(kPathVersion, SelectKey::Long(number));
  if (!walker.IsSelected()) return;
  SetLongProperty(kPropRevisionCount, count);
  SetLongProperty(kPropRevisionTime, time);
  SetTextProperty(kPropRevisionInitials, initials.c_str());
}

void ReviserTexts(bool isTemplate, std::string* name, std::string* initials) {
  // RunSave asks once with the real flag before saving, and once with false when it puts the
  // revision data back.
  if (isTemplate) {
    *name = ResourceText(kStringTemplateStamp);
    *initials = kTemplateInitials;
    return;
  }
  *name = GetText(kPathCurrentEditor, kPropName);
  *initials = GetText(kPathCurrentEditor, kPropInitials);
}

// Visits the divisions of the document's group, writing back the division
// option that reads 0 so that each division stores it.
void TouchDivisions() {
  CObjectSelector document(kApiTypeDocument);
  if (!document.IsSelected()) return;
  std::string name;
  std::string last;
  if (!GetTextOfNewest(kPropFirstDivision, &name)) return;
  GetTextOfNewest(kPropLastDivision, &last);
  // The walk ends at the last division, at a division that cannot be selected, at one without a
  // next name and at one that names itself. A longer loop, such as A to B and back to A, passes
  // those tests when the last name is not in it, and then the count ends it.
  for (unsigned visited = 0; !name.empty() && visited < kMostDivisions; ++visited) {
    CObjectSelector division(kApiTypeDivision, SelectKey::Text(name.c_str()));
    if (!division.IsSelected()) return;
    CObjectSelector options(kApiTypeDivOpts);
    // The part is looked for only below the options. When these are not selected, type 0 is passed
    // instead of the part's type, so that the part is not sought under some other object.
    CObjectSelector part(options.IsSelected() ? kApiTypeDivOptsPart : 0);
    if (part.IsSelected()) {
      int16_t value = 0;
      if (CPrimitiveCall(kOpGetProperty).GetShort(kPropDivisionOption, &value) && value == 0) {
        SetShortProperty(kPropDivisionOption, value);
      }
    }
    if (name == last) return;
    std::string next;
    if (!GetTextOfNewest(kPropNextDivision, &next) || next == name) return;
    name = next;
  }
}

// Which of the two open modes: 2 adds a stored version first.
bool IsBeforeThisWeek(const platform::LocalTimeFields& last, const platform::LocalTimeFields& today) {
  // Days since Monday; Sunday counts as the sixth.
  int sinceMonday = today.dayOfWeek == 0 ? 6 : today.dayOfWeek - 1;
  std::tm monday{};
  // Year and month are copied unchanged, so LocalTimeFields has to count them as std::tm does.
  monday.tm_year = today.year;
  monday.tm_mon = today.month;
  // May be zero or negative, which mktime puts right. On Wednesday the 2nd, dayOfWeek is 3 and
  // sinceMonday 2, so the day becomes 0, and mktime turns that into the last day of the month
  // before. It also fills in tm_yday, which the comparison below needs.
  monday.tm_mday = today.day - sinceMonday;
  // Noon keeps a daylight saving change from pushing the result onto a neighbouring day.
  monday.tm_hour = 12;
  monday.tm_isdst = -1;
  std::mktime(&monday);
  // The year decides first. A version from day 360 of last year lies before a Monday on day 5 of
  // this year, although 360 is greater than 5.
  if (last.year != monday.tm_year) return last.year < monday.tm_year;
  // A version made on the Monday itself is not before the week, since equal days give false.
  return last.dayOfYear < monday.tm_yday;
}

bool IsLaterDay(const platform::LocalTimeFields& last, const platform::LocalTimeFields& today) {
  // Compares calendar days and not spans of 24 hours: a version made at 23:59 is a day old two
  // minutes later. When the clock has gone back to an earlier day, the answer is false.
  if (today.year != last.year) return today.year > last.year;
  return today.dayOfYear > last.dayOfYear;
}

}  // namespace

uint16_t OpenStatusError(uint16_t status) {
  // The number is a FileStatus carried as 16 bits. An empty name is reported as a missing
  // directory, and a status not listed here, kFailed among them, becomes the general error of a
  // file that cannot be opened.
  switch (static_cast<FileStatus>(status)) {
    case FileStatus::kDone:
      return 0;
    case FileStatus::kEmptyName:
      return kErrorNoSuchDirectory;
    case FileStatus::kNotFound:
      return kErrorFileNotFound;
    case FileStatus::kTooManyOpenFiles:
      return kErrorTooManyOpenFiles;
    case FileStatus::kAccessDenied:
      return kErrorAccessDenied;
    case FileStatus::kContainerOpenFailed:
      return kErrorContainerRefused;
    default:
      return kErrorCannotOpen;
  }
}

uint16_t SaveStatusError(uint16_t status) {
  // Named as the open path names them, but what a save could not do is write.
  const uint16_t error = OpenStatusError(status);
  if (error == kErrorCannotOpen || error == kErrorContainerRefused) return kErrorCannotWrite;
  return error;
}

bool VersionDueOnOpen(int16_t control, int64_t lastVersion, int64_t now) {
  // Needs no times, so it holds even when the last version's time is unusable.
  if (control == 1) return true;
  if (control != kVersionOnOpenEveryDay && control != kVersionOnOpenEveryWeek) return false;
  platform::LocalTimeFields last;
  platform::LocalTimeFields today;
  // A time that cannot be converted counts as not due, so no version is added on the strength of a
  // broken date.
  if (!platform::ToLocalTime(lastVersion, &last) || !platform::ToLocalTime(now, &today)) return false;
  return control == kVersionOnOpenEveryDay ? IsLaterDay(last, today) : IsBeforeThisWeek(last, today);
}

bool IsTemplateFileType(const std::string& type) { return type == ResourceText(kStringTemplateFileType); }

uint16_t ChooseSaveMode(uint16_t modeFlag, const std::string& name, const std::string& type,
                        const std::string& recordedName, const std::string& recordedType) {
  // A nonzero flag wins over the names and gives mode 3, which covers copies and templates.
  // Otherwise a name or type that differs from the record gives 2, and the same file gives 1.
  // Saving b.doc when the record says a.doc gives 2. The comparison is exact, so a difference in
  // letter case alone also gives 2.
  if (modeFlag != 0) return 3;
  return name != recordedName || type != recordedType ? 2 : 1;
}

bool FileOpens(const std::string& name) {
  if (name.empty()) return false;
  CWin32File file(name);
  // Both tests have to pass: the name must open in the existence test, and Stat must not report a
  // directory.
  return IsDone(file.Open(kStreamTestExists)) && IsRegularFile(name);
}

std::string DirectoryPartOf(const std::string& name) {
  CDynString directory;
  // A failure gives the same empty text as a name without a directory part, and callers then take
  // the name as one in the current directory.
  if (!GetDirectoryPart(name.c_str(), directory)) return {};
  return std::string(directory.GetText(), directory.GetLength());
}

bool CCommandLayer::FindFile(std::string& name, uint16_t path, uint16_t listKind) {
  // An empty name counts as found and stays empty. RunOpen relies on this to open a document
  // without a file.
  if (name.empty()) return true;
  std::string directory = DirectoryPartOf(name);
  if (!directory.empty()) {
    // A name whose directory or file is missing is not given up here: its file part alone is then
    // looked for in the listed directories, so a file asked for in one directory may be found in
    // another.
    if (IsDirectoryPath(directory.c_str()) && FileOpens(name)) return true;
  } else if (FileOpens(name)) {
    // A name without a directory part is first a name in the current directory.
    return true;
  }
  char fileName[kMaxPathLength + 1] = "";
  if (!GetFileNamePart(name.c_str(), fileName, sizeof fileName) || !*fileName) return false;
  // The walker has to outlive the loop below, because the list call works on the object it
  // selects.
  CObjectPathWalker walker(path);
  if (!walker.IsSelected()) return false;
  CListCall list(listKind);
  if (!list.Send()) return false;
  const char* listed = nullptr;
  while (list.NextText(&listed)) {
    std::string joined;
    // The first directory that holds the file wins, and the caller's name changes only then. After
    // a failed search it is still what the host gave.
    if (listed && OpensIn(listed, fileName, &joined)) {
      name = joined;
      return true;
    }
  }
  return false;
}

bool CCommandLayer::CheckFileProtection(const std::string& name, const std::string* optional) {
  CObjectPathWalker walker(kPathFileProtection);
  // The pushed settings stay pushed on each return below. OpenFromSource takes them off when its
  // open is over.
  if (!walker.IsSelected() || !SendPrimitive(kOpPushProtectSettings)) return false;
  CPrimitiveCall read(kOpReadProtection);
  CRequest* request = read.GetRequest();
  // The request carries the id of the wanted setting and the file name, and the setting that the
  // file needs comes back as result 0.
  if (!request || !request->AddArgShort(static_cast<int16_t>(kPropProtectionSetting)) ||
      !request->AddArgString(name.c_str()) || !read.Send()) {
    return false;
  }
  SetShortProperty(kPropFirstRequirement, 0);
  SetShortProperty(kPropNotNewFlag, 0);
  int16_t setting = 0;
  request->GetResultShort(0, &setting);
  if (setting == kProtectionNeedsText) {
    // A file with setting 3 cannot be read without a text. The check fails here when none was
    // given or it is empty, and OpenFromSource then reports a protection error without trying a
    // file source.
    if (!optional || optional->empty()) return false;
    SetTextProperty(kPropProtectionText, optional->c_str());
  }
  return SetShortProperty(kPropProtectionSetting, setting);
}

uint16_t CCommandLayer::OpenFromSource(const std::string& name, const std::string& type, const std::string* optional,
                                       uint16_t flags, uint16_t* error) {
  // The settings record the check pushes serves this open only.
  struct PopSettings {
    // Runs on each way out of the function, after a failed check as well as after the open, so the
    // settings stay in place for as long as the source reads.
    ~PopSettings() { SendPrimitiveOnPath(kPathFileProtection, kOpPopProtectSettings, nullptr); }
  } pop;
  if (!CheckFileProtection(name, optional)) {
    *error = kErrorProtectionCheck;
    return static_cast<uint16_t>(FileStatus::kAccessDenied);
  }
  std::string user = GetText(kPathAppPreferences, kPropName);
  SetTextPropertyOnPath(kPathFileProtection, kPropUserText, user.c_str(), nullptr);
  if (name.empty()) {
    *error = OpenStatusError(static_cast<uint16_t>(FileStatus::kEmptyName));
    return static_cast<uint16_t>(FileStatus::kEmptyName);
  }
  auto open = [&](uint16_t openFlags) {
    std::unique_ptr<CFileSource> source;
    // The flag and not the name chooses the source: the callback source is built from the type
    // alone.
    if (openFlags & kOpenFromCallbacks) {
      source = std::make_unique<CCallbackFileSource>(type, 0);
    } else {
      source = std::make_unique<CNamedFileSource>(name, type, 0);
    }
    return source->OpenDocument(CurrentDocumentValue(), openFlags, 0, 0, 0, 0);
  };
  FileStatus status = open(flags);
  // One more attempt, with the retry bit added, and only for access denied. An open that already
  // carried the bit is not repeated. The error then describes the last attempt.
  if (status == FileStatus::kAccessDenied && !(flags & kOpenRetry)) status = open(flags | kOpenRetry);
  *error = OpenStatusError(static_cast<uint16_t>(status));
  return static_cast<uint16_t>(status);
}

bool CCommandLayer::AdoptReadDocument() {
  // A document that is waiting to be adopted is taken over whole, and both transfer passes below
  // are skipped.
  if (ReadShortPropertyOnPath(kPathApplication, kPropHasDocumentJustRead, nullptr) != 0) {
    CObjectSelector document(kApiTypeDocument);
    if (!document.IsSelected()) return false;
    CPrimitiveCall adopt(kOpAdoptDocument);
    if (!adopt.Send()) return false;
    int32_t key = 0;
    adopt.GetRequest()->GetResultLong(0, &key);
    return true;
  }
  // Has to live to the end of the function, since both passes look up the foundry along a path
  // that depends on the mark.
  ActiveFoundryScope active;
  // Page-layout pass.
  {
    CObjectPathWalker foundry(kPathFoundry);
    if (!foundry.IsSelected()) return false;
    CListCall layouts(kListQualifier, kListPageLayouts);
    if (!layouts.Send()) return false;
    const char* listed = nullptr;
    while (layouts.NextText(&listed)) {
      if (!listed) continue;
      // Copied because further requests run before the name is used for the last time.
      std::string layoutName(listed);
      std::string kind;
      {
        // The layout is selected only to read its kind. The block ends that selection before the
        // division's objects are addressed.
        CObjectSelector layout(kApiTypeLayout, SelectKey::Text(layoutName.c_str()));
        if (layout.IsSelected()) GetTextOfNewest(kPropLayoutKind, &kind);
      }
      // For a page layout, the division's page layout name is the key that picks the target and
      // the listed name is the value written to it. Other kinds go to the override, and so does a
      // layout whose kind could not be read.
      if (kind == "Page") {
        std::string pageLayout = GetText(kPathDivisionInfo, kPropPageLayoutName);
        SetTextPropertyOnPath(kPathFoundryLayout, kPropLayoutName, layoutName.c_str(), pageLayout.c_str());
      } else {
        CObjectSelector info(kApiTypeDivisionInfo);
        CObjectSelector override(info.IsSelected() ? kApiTypeLayoutOverride : 0);
        if (override.IsSelected()) SendPrimitiveWithText(kOpApplyLayoutOverride, layoutName.c_str());
      }
    }
  }
  // Revision pass.
  CObjectPathWalker foundry(kPathFoundry);
  if (!foundry.IsSelected()) return false;
  CListCall revisions(kListQualifier, kListRevisions);
  if (!revisions.Send()) return false;
  // The list can only be read forwards, while the revisions are accepted from the last to the
  // first, so the names are gathered before the first one is accepted.
  std::vector<std::string> names;
  const char* listed = nullptr;
  while (revisions.NextText(&listed)) {
    if (listed) names.emplace_back(listed);
  }
  // Having no revisions is a success, and the story's state is not touched.
  if (names.empty()) return true;
  CObjectSelector story(kApiTypeStory);
  if (!story.IsSelected()) return false;
  // The state is 0 while the revisions are accepted and 3 afterwards, whatever it was before. The
  // function answers with the success of that last write, so a single revision that is not
  // accepted does not make it fail.
  SetShortPropertyOfChild(kApiTypeStoryPart, kPropStoryState, 0, nullptr);
  for (auto it = names.rbegin(); it != names.rend(); ++it) SendPrimitiveWithText(kOpAcceptRevision, it->c_str());
  return SetShortPropertyOfChild(kApiTypeStoryPart, kPropStoryState, 3, nullptr);
}

uint16_t CCommandLayer::VersionOnOpenMode() {
  std::string editor = GetText(kPathDocument, kPropEditorName);
  // Used when the editor cannot be selected or the property cannot be read. Only a value of 2 asks
  // for a version, so in doubt none is asked for here.
  int16_t show = 3;
  {
    CObjectPathWalker walker(kPathEditor, SelectKey::Text(editor.c_str()));
    if (walker.IsSelected()) {
      int16_t value = 0;
      if (CPrimitiveCall(kOpGetProperty).GetShort(kPropEditorShow, &value)) show = value;
    }
  }
  // What the editor asks for is the fallback whenever the document's control does not decide. With
  // show 2 and the weekly control, a version made this week still leads to mode 2, because the
  // control can add a version but not prevent one.
  uint16_t mode = show == 2 ? 2 : 1;
  int16_t control = ReadShortPropertyOnPath(kPathDocControl, kPropVersionOnOpen, nullptr);
  if (control == 1) return 2;
  if (control != kVersionOnOpenEveryDay && control != kVersionOnOpenEveryWeek) return mode;
  int32_t lastTime = 0;
  if (!GetLongPropertyOnPath(kPathCurrentVersion, kPropVersionTime, &lastTime, nullptr)) return mode;
  // The time is stored in 32 bits and widened as unsigned, so a stored -1 is read as 4294967295
  // and not as a moment before 1970.
  return VersionDueOnOpen(control, static_cast<uint32_t>(lastTime), platform::CurrentTimeSeconds()) ? 2 : mode;
}

bool CCommandLayer::AddAutomaticVersion() {
  CObjectPathWalker walker(kPathVersionManager);
  if (!walker.IsSelected()) return false;
  int32_t counter = 0;
  CPrimitiveCall(kOpGetProperty).GetLong(kPropVersionCounter, &counter);
  char name[kFileTypeBytes];
  // The counter is printed as unsigned, so the result has at most 28 characters: 18 of text and 10
  // digits. Counter 7 gives the name Automatic Version 7, and a counter that cannot be read gives
  // 0.
  std::snprintf(name, sizeof name, kAutomaticVersionFormat, static_cast<unsigned long>(static_cast<uint32_t>(counter)));
  return SendPrimitiveWithText(kOpNewVersion, name);
}

bool CCommandLayer::AfterOpen() {
  // The version is added before the open mode and the lock are set. If it cannot be added, the
  // steps below do not run and the open answers as failed.
  if (VersionOnOpenMode() == 2 && !AddAutomaticVersion()) return false;
  int16_t editorFlags = ReadShortPropertyOnPath(kPathCurrentEditor, kPropEditorFlags, nullptr);
  // Flags of 0x12 contain the bit and lead to open mode 1, flags of 0x02 do not and lead to 0.
  if (static_cast<uint16_t>(editorFlags) & kEditorReadOnlyBit) {
    SetShortPropertyOnPath(kPathDocument, kPropOpenMode, 1, nullptr);
  } else {
    CObjectPathWalker document(kPathDocument);
    if (document.IsSelected()) {
      int16_t cursors = 0;
      CPrimitiveCall(kOpGetProperty).GetShort(kPropListCursors, &cursors);
      SetShortProperty(kPropOpenMode, 0);
      // Written only when it is on, so a document that has it off gets no needless write.
      if (cursors != 0) SetShortProperty(kPropListCursors, 0);
    }
  }
  int16_t show = 0;
  // The lock needs a successful read of 0. ReadShortPropertyOnPath would not tell a failed read
  // from 0, and a document whose editor cannot be read would end up locked.
  if (GetShortPropertyOnPath(kPathCurrentEditor, kPropEditorShow, &show, nullptr) && show == 0) {
    SetShortPropertyOnPath(kPathDocument, kPropDocumentLocked, 1, nullptr);
  }
  return true;
}

bool CCommandLayer::OpenDocument(const std::string& name, const std::string& type, const std::string* optional,
                                 uint16_t flags, uint16_t* error) {
  SendPrimitive(kOpRefreshContents);
  // An open that is not nested carries the retry bit from the start, so OpenFromSource tries it
  // once. A nested open without the bit is tried plainly first and a second time only when access
  // is denied.
  if (!(flags & (kOpenNested | kOpenRetry))) flags |= kOpenRetry;
  if (OpenFromSource(name, type, optional, flags, error) != 0) return false;
  // The error is 0 from here on, so when one of these two steps fails the caller gets false
  // without a code. RunOpen and RunOpenInto therefore test the error before they set it.
  if (!AdoptReadDocument()) return false;
  return AfterOpen();
}

RequestStatus CCommandLayer::RunOpen(CRequest& request) {
  NameArguments args;
  if (!ReadNameArguments(request, 2, &args)) return RequestStatus::kFailed;
  std::string type = CurrentFileType();
  if (!FindFile(args.name, kPathPreferences, kListOpenDirectories)) {
    request.SetError(kErrorCannotResolve);
    return RequestStatus::kFailed;
  }
  // With an empty name no file is read and no version is added, but the steps after this block
  // still run on the current document.
  if (!args.name.empty()) {
    uint16_t error = 0;
    if (!OpenDocument(args.name, type, args.Optional(), kOpenRun, &error)) {
      if (error) request.SetError(error);
      return RequestStatus::kFailed;
    }
    // Stores the name as FindFile resolved it, which may differ from the one the host sent.
    SetTextPropertyOnPath(kPathUserInterfaceDocument, kPropStoredPath, args.name.c_str(), nullptr);
    if (error) request.SetError(error);
  }
  // The record names the file the document came from, so that a save under
  // that name is told from a save under another one.
  RecordFileType(type, args.name.empty() ? nullptr : &args.name);
  SendPrimitiveOnPath(kPathDocument, kOpNameAfterEditor, nullptr);
  // The information and the shown version of a document read from a file
  // are its own: only a document opened without a file starts afresh.
  if (args.name.empty()) {
    SendPrimitiveOnPath(kPathDocInfo, kOpAfterOpen, nullptr);
    SendPrimitiveOnPath(kPathCurrentVersion, kOpAfterOpen, nullptr);
  }
  SendPrimitiveToChild(kApiTypeDocument, kOpAfterFileCommand, nullptr);
  return RequestStatus::kDone;
}

// After a nested open: recording resumes, and a document opened read-only
// marks its record.
void CCommandLayer::FollowNestedOpen(bool opened) {
  if (!opened) return;
  SetShortPropertyOfChild(kApiTypeDocument, kPropResumeRecording, 1, nullptr);
  // RunOpenInto writes this preference back as 1 after a successful open that found it nonzero, so
  // it can still be read here. The mark set below later makes RunSaveAs refuse to write over the
  // document's own file.
  if (ReadShortPropertyOnPath(kPathPreferences, kPropOpenMode, nullptr) != 0) {
    SetShortPropertyOnPath(kPathUserInterfaceDocument, kPropMarked, 1, nullptr);
  }
}

RequestStatus CCommandLayer::RunInsert(CRequest& request) {
  NameArguments args;
  if (!ReadNameArguments(request, 2, &args)) return RequestStatus::kFailed;
  std::string directory = DirectoryPartOf(args.name);
  // Stricter than RunOpen: a name with a missing directory is refused before the search, so
  // FindFile cannot answer it with a file of the same name from a listed directory.
  if (!directory.empty() && !IsDirectoryPath(directory.c_str())) {
    request.SetError(kErrorNoSuchDirectory);
    return RequestStatus::kFailed;
  }
  if (!FindFile(args.name, kPathPreferences, kListInsertDirectories)) {
    request.SetError(kErrorFileNotFound);
    return RequestStatus::kFailed;
  }
  // Also catches the empty name, which FindFile lets through and FileOpens refuses.
  if (!FileOpens(args.name)) {
    request.SetError(kErrorCannotOpen);
    return RequestStatus::kFailed;
  }
  uint16_t error = 0;
  bool opened = SendNestedOpen(
      kCommandOpenInto, [&](CRequest& inner) { inner.AddArgString(args.name.c_str()); }, CurrentFileType(),
      args.Optional(), &error);
  FollowNestedOpen(opened);
  request.SetError(error);
  return opened ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CCommandLayer::RunCallbackOpen(CRequest& request) {
  int32_t tableHandle = 0;
  int32_t valueHandle = 0;
  if (!request.GetArgLong(1, &tableHandle)) return RequestStatus::kFailed;
  // Not tested, since the host's value is optional: without it the handle stays 0. The table's
  // handle before it is required.
  request.GetArgLong(2, &valueHandle);
  // The table and the host's value come as handles of the host's words.
  auto& handles = platform::HandleTable::Instance();
  const auto* callbacks = handles.ResolveAs<const SCXStreamCallbacks>(static_cast<platform::Handle32>(tableHandle),
                                                                      platform::HandleKind::kHostWord);
  if (!callbacks) return RequestStatus::kFailed;
  auto hostValue = reinterpret_cast<intptr_t>(
      handles.Resolve(static_cast<platform::Handle32>(valueHandle), platform::HandleKind::kHostWord));
  std::string optionalText;
  const bool hasOptional = TextArg(request, 3, &optionalText);
  // Has to happen before the nested open. That command carries the table's handle, but RunOpenInto
  // does not read it for a callback open, so the stream gets the table only through this call.
  SetCallbackStreamHandlers(callbacks, hostValue);
  uint16_t error = 0;
  bool opened = SendNestedOpen(
      kCommandCallbackOpenInto, [&](CRequest& inner) { inner.AddArgLong(tableHandle); }, CurrentFileType(),
      hasOptional ? &optionalText : nullptr, &error);
  FollowNestedOpen(opened);
  request.SetError(error);
  // The host's table is good for this command only.
  SetCallbackStreamHandlers(nullptr, 0);
  return opened ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CCommandLayer::RunOpenInto(CRequest& request, uint16_t openFlags) {
  std::string name;
  std::string type;
  // Argument 1 holds a table handle in this case and not a name, so it is not read and a fixed
  // name takes its place.
  if (openFlags & kOpenFromCallbacks) {
    name = kCallbackStreamName;
  } else if (!TextArg(request, 1, &name) || name.empty()) {
    return RequestStatus::kFailed;
  }
  if (!TextArg(request, 2, &type) || !TypeFits(type)) return RequestStatus::kFailed;
  if (!NameFits(name)) {
    request.SetError(kErrorCannotOpen);
    return RequestStatus::kFailed;
  }
  std::string optionalText;
  const bool hasOptional = TextArg(request, 3, &optionalText);
  bool retryAdded = false;
  // A nonzero preference puts the retry bit into the first attempt. The flag remembers this, so
  // that the preference can be written again once the document is open.
  if (ReadShortPropertyOnPath(kPathPreferences, kPropOpenMode, nullptr) != 0) {
    openFlags |= kOpenRetry;
    retryAdded = true;
  }
  uint16_t error = 0;
  bool opened = OpenDocument(name, type, hasOptional ? &optionalText : nullptr, openFlags | kOpenNested, &error);
  // Recorded only after success, so a failed open leaves the record with its earlier file. For a
  // callback open the fixed stream name is recorded.
  if (opened) RecordFileType(type, &name);
  if (error) request.SetError(error);
  // The value written is 1 and not the one that was read: a preference of 2 comes out as 1.
  if (opened && retryAdded) SetShortPropertyOnPath(kPathPreferences, kPropOpenMode, 1, nullptr);
  return opened ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CCommandLayer::RunClose(CRequest&) {
  CObjectSelector document(kApiTypeDocument);
  if (!document.IsSelected()) return RequestStatus::kFailed;
  if (SendPrimitive(kOpClearStack)) {
    // The document's API object went with its stack: nothing to deselect.
    document.ForgetSelection();
    return RequestStatus::kDone;
  }
  document.Deselect();
  return RequestStatus::kFailed;
}

RequestStatus CCommandLayer::RunSaveAs(CRequest& request) {
  std::string name;
  std::string type;
  if (!TextArg(request, 1, &name)) return RequestStatus::kFailed;
  if (!TextArg(request, 2, &type)) type = CurrentFileType();
  // Only the current and the previous file type are accepted. The refusals here answer as failed
  // without setting an error.
  if (!TypeFits(type) || (type != CurrentFileType() && type != ResourceText(kStringPreviousFileType)) || name.empty()) {
    return RequestStatus::kFailed;
  }
  if (!NameFits(name)) {
    request.SetError(kErrorCannotOpen);
    return RequestStatus::kFailed;
  }
  std::string directory = DirectoryPartOf(name);
  if (!directory.empty() && !IsDirectoryPath(directory.c_str())) return RequestStatus::kFailed;

  std::string current = GetText(kPathUserInterfaceDocument, kPropFileName);
  // A record without a file name also makes the target count as another one below, since the given
  // name is not empty.
  if (current.empty()) SendPrimitiveOnPath(kPathDocument, kOpFinishReading, nullptr);
  // Letter case is ignored, so Report.doc and REPORT.DOC are the same target.
  const bool otherTarget = CompareTextNoCase(name.c_str(), current.c_str()) != 0;
  if (otherTarget) {
    // Added to the incoming request itself, not to the nested save: 1 for another target, 0 for
    // the recorded file.
    request.AddArgShort(1);
    if (FileOpens(name)) {
      CWin32File target(name);
      // The file is opened only to learn whether it can be written, and is closed again at once
      // because the save opens it for itself.
      bool writable = target.IsOrdinaryFile() && IsDone(target.Open(kStreamShareWrite | 0x2));
      target.Close();
      if (!writable) {
        request.SetError(kErrorCannotWrite);
        return RequestStatus::kFailed;
      }
    } else {
      // A new file needs a directory it may be written in; a name without a
      // directory part lies in the current one.
      std::string in = directory.empty() ? platform::CurrentDirectory() : directory;
      if (!IsWritableDirectory(in.c_str())) return RequestStatus::kFailed;
    }
  } else {
    request.AddArgShort(0);
    // A marked document may be saved under another name, but not over the file it came from.
    if (ReadShortPropertyOnPath(kPathUserInterfaceDocument, kPropMarked, nullptr) != 0) {
      request.SetError(kErrorCannotWrite);
      return RequestStatus::kFailed;
    }
  }

  // The result is kept so that the closing call with 0 is sent only when this one with 1 went
  // through, which keeps the two paired.
  const bool aroundSent = SendPrimitiveToChildWithShort(kApiTypeDocument, kOpAroundSave, 1);
  int16_t marked = 0;
  // The mark stops a document from being saved over its own file, so it is lifted when the target
  // is another one. If the save fails, the old value is written back to the record below; after a
  // success it stays off.
  const bool hadMark = otherTarget && GetShortPropertyOnPath(kPathUserInterfaceDocument, kPropMarked, &marked, nullptr);
  if (hadMark && marked) SetShortPropertyOnPath(kPathUserInterfaceDocument, kPropMarked, 0, nullptr);
  CCommandCall save(kCommandSave);
  bool saved = false;
  if (CRequest* inner = save.GetRequest()) {
    inner->AddArgString(name.c_str());
    inner->AddArgString(type.c_str());
    // A mode flag of 0 makes this a plain save: RunSave then takes the name over as the document's
    // own, and ChooseSaveMode compares it with the recorded one.
    inner->AddArgShort(0);
    saved = save.Send();
    // Status and error are handed on to the caller's request after a failed save too, since that
    // is when the host needs them.
    int16_t status = 0;
    if (inner->GetResultShort(0, &status)) request.AddResultShort(status);
    if (inner->GetError()) request.SetError(inner->GetError());
  }
  {
    CObjectPathWalker record(kPathUserInterfaceDocument);
    if (record.IsSelected()) {
      SetTextProperty(kPropFileType, type.c_str());
      SetTextProperty(kPropSecondFileType, type.c_str());
      if (!saved && hadMark && marked) SetShortProperty(kPropMarked, marked);
    }
  }
  if (aroundSent) {
    SetShortPropertyOnPath(kPathUIRoot, kPropInitialised, 1, nullptr);
    SendPrimitiveToChildWithShort(kApiTypeDocument, kOpAroundSave, 0);
  }
  return saved ? RequestStatus::kDone : RequestStatus::kFailed;
}

bool CCommandLayer::SendPrimitiveToChildWithShort(uint16_t apiType, uint16_t primitive, int16_t value) {
  CObjectSelector selector(apiType);
  if (!selector.IsSelected()) return false;
  CPrimitiveCall call(primitive);
  return call.GetRequest() && call.GetRequest()->AddArgShort(value) && call.Send();
}

uint16_t CCommandLayer::SaveToSource(const std::string& name, const std::string& type, uint16_t modeFlag,
                                     bool isTemplate) {
  std::string recordedName;
  char recordedType[kFileTypeBytes] = "";
  {
    CObjectPathWalker record(kPathUserInterfaceDocument);
    if (!record.IsSelected()) return static_cast<uint16_t>(FileStatus::kFailed);
    // A record that was never opened from or saved to a file has no name.
    GetTextOfNewest(kPropFileName, &recordedName);
    // The recorded type is required, unlike the name. Without a name the comparison sees an empty
    // text, which differs from the name to save, so a plain save gets mode 2.
    if (!CPrimitiveCall(kOpGetProperty).GetTextCopy(kPropFileType, recordedType, sizeof recordedType)) {
      return static_cast<uint16_t>(FileStatus::kFailed);
    }
  }
  uint16_t mode = ChooseSaveMode(modeFlag, name, type, recordedName, recordedType);
  uint32_t sourceFlags =
      ReadShortPropertyOnPath(kPathPreferences, kPropKeepBackup, nullptr) != 0 ? CFileSource::kKeepBackupFlag : 0;
  CNamedFileSource source(name, type, sourceFlags);
  return static_cast<uint16_t>(source.SaveDocument(mode, isTemplate ? 1 : 0, CurrentDocumentValue(), -1));
}

RequestStatus CCommandLayer::RunSave(CRequest& request) {
  std::string name;
  std::string type;
  int16_t modeFlag = 0;
  if (!TextArg(request, 1, &name) || name.empty() || !TextArg(request, 2, &type) ||
      !request.GetArgShort(3, &modeFlag) || !TypeFits(type)) {
    return RequestStatus::kFailed;
  }
  if (!NameFits(name)) {
    request.SetError(kErrorCannotOpen);
    return RequestStatus::kFailed;
  }
  const bool isTemplate = IsTemplateFileType(type);
  // Forces mode 3 in SaveToSource, whatever flag the request carried.
  if (isTemplate) modeFlag = 1;
  const int16_t changed = ReadShortPropertyOnPath(kPathDocument, kPropChanged, nullptr);

  const RevisionSnapshot before = TakeRevisionSnapshot();
  // The seconds are cut to their low 32 bits, so a time of 2147483648 or later is stored as a
  // negative number.
  const auto now = static_cast<int32_t>(static_cast<uint32_t>(platform::CurrentTimeSeconds()));
  std::string reviser;
  std::string initials;
  ReviserTexts(isTemplate, &reviser, &initials);
  int32_t number = 0;
  int32_t count = 0;
  const bool hasVersion = LatestVersionNumber(&number);
  if (hasVersion) GetVersionLong(number, kPropRevisionCount, &count);
  // Written before the save so that the file itself contains the new revision. A version with
  // count 4 goes into the file with 5 and gets its 4 back if the save fails. Without a version
  // only the document information is written.
  WriteRevision(now, hasVersion, number, count + 1, now, reviser, initials);

  TouchDivisions();
  // Puts back the value read before the revision and the divisions were written, so those writes
  // do not show in the state that is saved.
  SetShortPropertyOnPath(kPathDocument, kPropChanged, changed, nullptr);

  const uint16_t status = SaveToSource(name, type, static_cast<uint16_t>(modeFlag), isTemplate);
  // A template save has mode flag 1 but still belongs here. What is left for the other branch is
  // each failed save and a copy, which is a save with a nonzero flag of a type other than the
  // template type.
  if (status == 0 && (modeFlag == 0 || isTemplate)) {
    // A plain save makes the file the document's own; a template save leaves
    // the document under its old name and records the template's.
    const uint16_t recorded = isTemplate ? kPropStoredPath : kPropFileName;
    SetTextPropertyOnPath(kPathUserInterfaceDocument, recorded, name.c_str(), nullptr);
    SetShortPropertyOnPath(kPathDocument, kPropChanged, 0, nullptr);
  } else {
    // A failed save, or a copy, leaves the revision data as it was.
    std::string oldName;
    std::string oldInitials;
    // Asked with false even after a failed template save, so that the editor's own name and
    // initials replace the template's stamp.
    ReviserTexts(false, &oldName, &oldInitials);
    WriteRevision(before.infoTime, before.hasVersion, before.versionNumber, before.revisionCount, before.revisionTime,
                  oldName, oldInitials);
    // Writing the revision data back may mark the document as changed. Only a document that was
    // unchanged before needs this put right.
    if (changed == 0) SetShortPropertyOnPath(kPathDocument, kPropChanged, 0, nullptr);
  }
  // The raw status is a result in each case, 0 included, while the error is set only for a failure
  // and in the terms of a write.
  request.AddResultShort(static_cast<int16_t>(status));
  if (status != 0) request.SetError(SaveStatusError(status));
  return status == 0 ? RequestStatus::kDone : RequestStatus::kFailed;
}

}  // namespace scx
