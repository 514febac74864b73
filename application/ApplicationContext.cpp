/*
 * Answers the host's requests to the application object: its properties, its named properties, the
 * list of document stacks and the choice of the current one, and the making of child API objects.
 * Handle sends each operation to one method, which reads its arguments from the request, acts on
 * application_ or on the engine's stack set, and adds its results to the same request. Child
 * objects for foundries, preferences and file protection come from maker functions that must be
 * installed through SetApplicationChildParts before CreateChild can hand any out. CreateChild also
 * moves the document core, which the foundry makers are then given.
 */
#include "application/ApplicationContext.h"

#include <new>

#include "application/DebugContext.h"
#include "application/PropertyAnswer.h"
#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"

namespace scx {

namespace {

// The release the library reports to hosts.
constexpr uint16_t kReleaseMajor = 97;
constexpr uint16_t kReleaseMinor = 0;

constexpr uint16_t kLocked = kBlockedWhenLocked;

// Primitives 32 and 111 know the open documents' stacks by this selector.
constexpr int16_t kStackSelectorDocuments = 2;

// Shared by every application context. A maker left null makes CreateChild answer null for its
// child types.
ApplicationChildParts g_childParts;

// Null while there is no engine. ListStackKeys then answers an empty list, and MakeStackCurrent
// fails.
CCommandStackSet* StackSet() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? &engine->StackSet() : nullptr;
}

// Help ids live in a resource module outside the library; none are known
// here. The children 165, 70, 217, 218, 31, 670 and 602 and the properties
// 264 and 254 are listed for hosts only: no API object of this library
// answers them, and nothing here gives them a meaning.
// clang-format off
constexpr uint16_t kClassTable[] = {
    CApplicationContext::kApiType,
    kApiTypeApplication, 0, 0,
    kApiTypeFoundry, 0, 0,
    kApiTypeDefaultFoundry, 0, 0,
    kApiTypeScratchFoundry, 0, 0,
    kApiTypeAppPreferences, 0, 0,
    165, 0, 0,
    70, 0, 0,
    217, 0, 0,
    218, 0, 0,
    31, 0, 0,
    670, 1, kTypeLanguage, 0,
    602, 0, 0,
    602, 1, kValueText, 0,
    kApiTypeActiveFoundry, 0, 0,
    kApiTypeFileProtection, 0, 0,
    kApiTypeDocument, 0, 0,
    kApiTypeDebugTrace, 0, 0,
    0};
// clang-format on

// The nine argument types of the content placement are not known; they
// read as 0.
// clang-format off
constexpr uint16_t kPrimitiveTable[] = {
    CApplicationContext::kApiType,
    kOpListStackKeys, 1, kValueShort, 0, 0,
    kOpMakeStackCurrent, 2, kTypeStackSelector, kValueLong, 0, 0,
    kOpContentPlacement, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLocked, 0,
    251, 0, kLocked, 0,
    kOpClearScratchFoundry, 0, kLocked, 0,
    kOpGetNamedProperty, 1, kValueText, 0, 0,
    kOpSetNamedProperty, 2, kValueText, kValueText, kLocked, 0,
    kOpListNamedProperties, 0, 0, 0,
    kOpRemoveNamedProperty, 1, kValueText, kLocked, 0,
    kOpHasNamedProperty, 1, kValueText, kLocked, 0,
    0};
// clang-format on

// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CApplicationContext::kApiType,
    kPropLanguage, kTypeLanguage, kAccessReadWrite, kLocked, 0,
    kPropTargetKind, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropHasDocumentJustRead, kValueShort, kAccessRead, kLocked, 0,
    kPropLibraryFileName, kValueText, kAccessRead, kLocked, 0,
    264, kTypeBoolean, kAccessRead, kLocked, 0,
    kPropCurrentDirectoryAlias, kValueText, kAccessRead, kLocked, 0,
    kPropReleaseMajor, kValueShort, kAccessRead, kLocked, 0,
    kPropReleaseMinor, kValueShort, kAccessRead, kLocked, 0,
    kPropCurrentDirectory, kValueText, kAccessRead, kLocked, 0,
    kPropProgramDirectory, kValueText, kAccessRead, kLocked, 0,
    254, kTypeBoolean, kAccessRead, kLocked, 0,
    kPropWindowsDirectory, kValueText, kAccessRead, kLocked, 0,
    0};
// clang-format on

}  // namespace

// Replaces the whole set at once: a maker that is null in the new parts is lost even if an earlier
// call had installed it.
void SetApplicationChildParts(const ApplicationChildParts& parts) { g_childParts = parts; }

void CApplicationContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CApplicationContext", buffer, size);
}

const uint16_t* CApplicationContext::ClassTable() { return kClassTable; }
const uint16_t* CApplicationContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CApplicationContext::PropertyTable() { return kPropertyTable; }

// The context itself and the debug trace are answered before application_ is tested, so a host can
// reach both without an application. For the other types, null means that no object could be made.
CContext* CApplicationContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType == kApiTypeDebugTrace) return new (std::nothrow) CDebugContext();
  if (!application_) return nullptr;
  // Done before the type is looked at, so the core rests on the default foundry even for a type
  // that ends in null. The scratch and active cases then move it on.
  SetDocumentCore(application_->GetDefaultFoundry());
  switch (childType) {
    case kApiTypeFoundry:
    case kApiTypeDefaultFoundry:
      return g_childParts.newFoundryContext ? g_childParts.newFoundryContext(GetDocumentCore()) : nullptr;
    case kApiTypeScratchFoundry:
      // Must come before the maker call, which reads the foundry back through GetDocumentCore().
      SetDocumentCore(application_->GetScratchFoundry());
      return g_childParts.newFoundryContext ? g_childParts.newFoundryContext(GetDocumentCore()) : nullptr;
    case kApiTypeActiveFoundry: {
      CFoundry* active = application_->ActiveFoundry();
      // Both checks come before the core is moved, so a failure here leaves it on the default
      // foundry.
      if (!active || !g_childParts.newFoundryContext) return nullptr;
      SetDocumentCore(active);
      return g_childParts.newFoundryContext(active);
    }
    case kApiTypeAppPreferences:
      return g_childParts.newAppPrefContext ? g_childParts.newAppPrefContext(&application_->Defaults()) : nullptr;
    case kApiTypeFileProtection:
      return g_childParts.newFileProtectContext ? g_childParts.newFileProtectContext(application_) : nullptr;
    default:
      // A document's API object comes with the document model; the other
      // listed children are answered by no object of this library.
      return nullptr;
  }
}

// Takes any child back without looking at it, so nothing is merged into the application at this
// point.
bool CApplicationContext::AbsorbChild(CCommandStack&, CCommandStackElement*, uint16_t) { return true; }

RequestStatus CApplicationContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpSetProperty:
      return SetProperty(request);
    case kOpGetProperty:
      return GetProperty(request);
    case kOpListStackKeys:
      return ListStackKeys(request);
    case kOpMakeStackCurrent:
      return MakeStackCurrent(request);
    case kOpClearScratchFoundry:
      // With no application, or no scratch foundry made yet, there is nothing to clear and the
      // request still counts as done. Asking through ScratchFoundryIfMade keeps a clear from
      // needing one.
      if (CFoundry* scratch = application_ ? application_->ScratchFoundryIfMade() : nullptr) {
        scratch->Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
      }
      return RequestStatus::kDone;
    case kOpGetNamedProperty:
    case kOpSetNamedProperty:
    case kOpListNamedProperties:
    case kOpRemoveNamedProperty:
    case kOpHasNamedProperty:
      return NamedProperty(operation, request);
    default:
      return RequestStatus::kNotMine;
  }
}

// Argument 1 is the id and argument 2 the value. Values travel as signed shorts and are stored
// unsigned, so a host's -1 is passed on as 65535. A missing id fails before the application is
// tested, while an id that cannot be set here is not mine.
RequestStatus CApplicationContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  int16_t value = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  switch (static_cast<uint16_t>(id)) {
    case kPropLanguage:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetStoredLanguage(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    case kPropTargetKind:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetTargetKind(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

namespace {

// A path of length 0 is answered as an empty text, without calling GetText on it.
RequestStatus AnswerDirectory(CRequest& request, uint16_t kind) {
  CDynString path;
  GetDirectoryPath(path, kind);
  return AnswerText(request, path.GetLength() ? path.GetText() : "");
}

}  // namespace

// Number properties leave the switch with value set and share the short answer at the end; text
// properties return from their own case. A number above 32767 reaches the host as negative: 40000
// becomes -25536.
RequestStatus CApplicationContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  uint16_t value = 0;
  switch (static_cast<uint16_t>(id)) {
    case kPropTargetKind:
      value = application_->TargetKind();
      break;
    case kPropHasDocumentJustRead:
      value = application_->HasDocumentJustRead() ? 1 : 0;
      break;
    case kPropLanguage:
      value = application_->StoredLanguage();
      break;
    case kPropReleaseMajor:
      value = kReleaseMajor;
      break;
    case kPropReleaseMinor:
      value = kReleaseMinor;
      break;
    case kPropProgramDirectory:
      return AnswerDirectory(request, kProgramDirectory);
    case kPropCurrentDirectory:
    case kPropCurrentDirectoryAlias:
      return AnswerDirectory(request, kCurrentDirectory);
    case kPropWindowsDirectory:
      return AnswerDirectory(request, kWindowsDirectory);
    case kPropLibraryFileName: {
      char path[kPathBufferSize] = {};
      // On failure the buffer is cut to an empty text, so that nothing half written is answered.
      if (!GetProgramModulePath(path, sizeof path)) path[0] = 0;
      return AnswerText(request, path);
    }
    default:
      return RequestStatus::kNotMine;
  }
  return AnswerShort(request, static_cast<int16_t>(value));
}

// Adds one long per stack, in the set's own order. Having no stacks is not an error: the request
// is done with no results.
RequestStatus CApplicationContext::ListStackKeys(CRequest& request) {
  int16_t selector = 0;
  if (!request.GetArgShort(1, &selector)) return RequestStatus::kFailed;
  if (selector != kStackSelectorDocuments) return RequestStatus::kNotMine;
  if (CCommandStackSet* set = StackSet()) {
    for (CEngineCommandStack* stack = set->FirstStack(); stack; stack = stack->NextStack()) {
      // A key value of 0 is skipped, so stacks keyed 5, 0 and 9 are listed as 5 and 9.
      if (stack->KeyValue()) request.AddResultLong(static_cast<int32_t>(stack->KeyValue()));
    }
  }
  return RequestStatus::kDone;
}

// Takes a key as ListStackKeys gives it out. The casts there and here undo each other: 0xFFFFFFFE
// is listed as -2 and turned back before the search. Both arguments are read before the selector
// is judged, so a missing key fails even with a foreign selector.
RequestStatus CApplicationContext::MakeStackCurrent(CRequest& request) {
  int16_t selector = 0;
  int32_t key = 0;
  if (!request.GetArgShort(1, &selector) || !request.GetArgLong(2, &key)) return RequestStatus::kFailed;
  if (selector != kStackSelectorDocuments) return RequestStatus::kNotMine;
  CCommandStackSet* set = StackSet();
  CEngineCommandStack* stack = set ? set->FindStackByKeyValue(static_cast<uint32_t>(key)) : nullptr;
  // A stack is found only through a set, so set cannot be null once stack has been tested.
  if (!stack || !set->SetCurrentStack(stack->Key())) return RequestStatus::kFailed;
  return RequestStatus::kDone;
}

RequestStatus CApplicationContext::NamedProperty(uint16_t operation, CRequest& request) {
  if (!application_) return RequestStatus::kNotMine;
  // Listing takes no argument, so it must be handled before the name is read below.
  if (operation == kOpListNamedProperties) {
    // Null starts the walk, and each name found is the key to the next, so the names must not
    // change while it runs.
    for (const char* name = application_->NextNamedPropertyName(nullptr); name;
         name = application_->NextNamedPropertyName(name)) {
      request.AddResultString(name);
    }
    return RequestStatus::kDone;
  }
  const char* name = nullptr;
  if (!request.GetArgString(1, &name) || !name) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetNamedProperty: {
      const char* value = application_->GetNamedProperty(name);
      // An unknown name is answered as an empty text, not as a failure. A host that must tell it
      // from an empty value asks kOpHasNamedProperty.
      request.AddResultString(value ? value : "");
      return RequestStatus::kDone;
    }
    case kOpSetNamedProperty: {
      const char* value = nullptr;
      if (!request.GetArgString(2, &value) || !value) return RequestStatus::kFailed;
      return application_->SetNamedProperty(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpRemoveNamedProperty:
      // Done is answered whatever the removal found.
      application_->RemoveNamedProperty(name);
      return RequestStatus::kDone;
    // Stands for kOpHasNamedProperty, the one operation left of the five that Handle sends here. A
    // further operation routed to this method needs its own case, or it would be answered as this
    // question.
    default:
      request.AddResultShort(application_->HasNamedProperty(name) ? 1 : 0);
      return RequestStatus::kDone;
  }
}

// Appends a single short 0 to the results already in the request, whether or not there is an
// application.
RequestStatus CApplicationContext::AfterDescribe(CCommandStack&, CRequest& request) {
  request.AddResultShort(0);
  return RequestStatus::kDone;
}

// Both leave the decision open for every id, so a property or primitive is neither allowed nor
// blocked by the state of the application here.
Decision CApplicationContext::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }
Decision CApplicationContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

}  // namespace scx
