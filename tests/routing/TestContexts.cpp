/*
 * Supplies scripted contexts and stack elements for the routing tests. LoggingContext describes
 * itself through three static tables, creates children of its own kind and answers a small set of
 * operations, while AnsweringElement replies to any request with one preset status. Both append to
 * the shared EventLog, from which a test can read what ran and in which order. The log and the
 * RefuseSelects switch are static and are not reset here, so their content carries over from one
 * test to the next.
 */
#include "routing/TestContexts.h"

#include "core/object/ObjRef.h"

namespace scx::testing {

namespace {

constexpr uint16_t kClassTable[] = {kTestApiType,  kChildPlain, 0, 0, kChildKeyed, 1, 1, 0, kChildOther, 0, 0,
                                    kChildRefused, 0,           0, 0};
// Each row takes four words after the leading API type, and a 0 closes the table. The kOpLockedRun
// row differs from the others by the 1 in its third word. kOpNotInTable has no row although Handle
// answers it.
constexpr uint16_t kPrimitiveTable[] = {kTestApiType,  kOpRun, 0, 0, 0, kOpLockedRun, 0, 1, 0, kOpTexts, 0, 0, 0,
                                        kOpRecordArgs, 0,      0, 0, 0};
// Rows are five words long. kPropRefused is listed as readable, yet Handle turns it down, which
// gives tests a property that is in the table but has no answer.
constexpr uint16_t kPropertyTable[] = {kTestApiType,
                                       kPropLocked,
                                       1,
                                       kAccessReadWrite,
                                       1,
                                       0,
                                       kPropFree,
                                       1,
                                       kAccessReadWrite,
                                       0,
                                       0,
                                       kPropRefused,
                                       1,
                                       kAccessRead,
                                       0,
                                       0,
                                       0};

// Puts the type number in front of the value, so a short 7 and a long 7 read as 1:7 and 2:7. The
// casts make negative numbers print with their sign.
std::string DescribeValue(const CRequestValueList& list, size_t index) {
  const uint8_t* bytes = nullptr;
  if (!list.GetEntry(index, &bytes)) return "none";
  CRequestValue value(bytes);
  switch (value.Type()) {
    case kValueShort:
      return "1:" + std::to_string(static_cast<int16_t>(value.ShortValue()));
    case kValueLong:
      return "2:" + std::to_string(static_cast<int32_t>(value.LongValue()));
    case kValueText:
      return std::string("3:") + value.Text();
    case kValueRef:
      // A reference is logged by its count at that moment, which shows whether the request holds
      // one; a null target prints 0.
      return "6:count " + std::to_string(value.RefTarget() ? value.RefTarget()->RefCount() : 0);
    default:
      return "?";
  }
}

}  // namespace

std::vector<std::string>& EventLog() {
  static std::vector<std::string> log;
  return log;
}

bool& LoggingContext::RefuseSelects() {
  static bool refuse = false;
  return refuse;
}

const uint16_t* LoggingContext::ClassTable() { return kClassTable; }
const uint16_t* LoggingContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* LoggingContext::PropertyTable() { return kPropertyTable; }

CContext* LoggingContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool* refused) {
  // Returns null without setting the refused flag, whereas kChildRefused below sets it. Callers
  // can tell the two cases apart.
  if (RefuseSelects()) return nullptr;
  if (childType == kChildRefused) {
    *refused = true;
    return nullptr;
  }
  if (childType != kChildPlain && childType != kChildKeyed && childType != kChildOther) return nullptr;
  std::string name = std::to_string(childType);
  int16_t key = 0;
  // Argument 2 is the key, and only a short one joins the name: child 902 with key 7 is called
  // 902:7, but with a long or text key it stays 902.
  if (request.GetArgShort(2, &key)) name += ":" + std::to_string(key);
  return new LoggingContext(name);
}

RequestStatus LoggingContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  int16_t id = 0;
  switch (operation) {
    case kOpRun:
    case kOpLockedRun:
    case kOpNotInTable:
      EventLog().push_back("run " + name_);
      return RequestStatus::kDone;
    case kOpTexts:
      request.AddResultString("alpha");
      request.AddResultString("beta");
      // The short sits between the texts on purpose of order: results 0, 1 and 3 are texts and
      // result 2 is not, so a reader of texts meets another type midway.
      request.AddResultShort(5);
      request.AddResultString("gamma");
      return RequestStatus::kDone;
    case kOpRecordArgs:
      for (size_t i = 0; i < request.GetArgCount(); ++i) EventLog().push_back(DescribeValue(request.Args(), i));
      return RequestStatus::kDone;
    case kOpSetProperty: {
      int16_t value = 0;
      // Argument 1 is the property and argument 2 its value. If either is not a short, the set
      // fails outright, while a get without a readable property answers kNotMine.
      if (!request.GetArgShort(1, &id) || !request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      // Tested before the log and the store, so a refused set leaves no trace in either.
      if (id == kPropRefused) return RequestStatus::kNotMine;
      EventLog().push_back("set " + std::to_string(id) + "=" + std::to_string(value));
      properties_[static_cast<uint16_t>(id)] = value;
      return RequestStatus::kDone;
    }
    case kOpGetProperty:
      if (!request.GetArgShort(1, &id) || id == kPropRefused) return RequestStatus::kNotMine;
      request.AddResultShort(1);
      // The value is the second result, after the short 1. A property that was not set before
      // reads as 0.
      request.AddResultShort(properties_[static_cast<uint16_t>(id)]);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

void LoggingContext::OnSelectHook(CCommandStack&, CRequest&) { EventLog().push_back("select " + name_); }
void LoggingContext::OnDeselectHook(CCommandStack&, CRequest&) { EventLog().push_back("deselect " + name_); }

RequestStatus AnsweringElement::Dispatch(CCommandStack&, CRequest&, DocumentLock) {
  EventLog().push_back(name_);
  return answer_;
}

}  // namespace scx::testing
