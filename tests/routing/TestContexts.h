// Contexts that log what reaches them, for tests of the walk, the dispatch
// order and the table checks.
#ifndef SCX_TESTS_API_TESTCONTEXTS_H
#define SCX_TESTS_API_TESTCONTEXTS_H

#include <map>
#include <string>
#include <vector>

#include "routing/CommandStack.h"
#include "routing/Context.h"

namespace scx::testing {

std::vector<std::string>& EventLog();

constexpr uint16_t kTestApiType = 900;
constexpr uint16_t kChildPlain = 901;
constexpr uint16_t kChildKeyed = 902;  // one 16-bit key
constexpr uint16_t kChildOther = 903;
constexpr uint16_t kChildRefused = 904;
constexpr uint16_t kOpRun = 500;         // logs "run <name>" and answers 1
constexpr uint16_t kOpLockedRun = 501;   // the same, blocked while locked
constexpr uint16_t kOpTexts = 502;       // answers texts and a number
constexpr uint16_t kOpNotInTable = 503;  // Handle would run it
constexpr uint16_t kOpRecordArgs = 504;  // logs every argument
constexpr uint16_t kPropLocked = 600;
constexpr uint16_t kPropFree = 601;
constexpr uint16_t kPropRefused = 603;  // listed, but the handler refuses it

// A transient context named after the child type (and key) it was made for.
class LoggingContext : public CTransientContext {
 public:
  explicit LoggingContext(std::string name) : name_(std::move(name)) {}

  // While set, no child can be selected.
  static bool& RefuseSelects();

  const std::string& Name() const { return name_; }
  std::map<uint16_t, int16_t>& Properties() { return properties_; }

  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  void OnSelectHook(CCommandStack& stack, CRequest& request) override;
  void OnDeselectHook(CCommandStack& stack, CRequest& request) override;

 private:
  std::string name_;
  std::map<uint16_t, int16_t> properties_;
};

// An element that logs its name and answers a fixed status to everything.
class AnsweringElement : public CContext {
 public:
  AnsweringElement(std::string name, RequestStatus answer, bool persistent = false)
      : name_(std::move(name)), answer_(answer), persistent_(persistent) {}
  RequestStatus Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock) override;
  bool IsPersistent() override { return persistent_; }

 private:
  std::string name_;
  RequestStatus answer_;
  bool persistent_;
};

}  // namespace scx::testing

#endif
