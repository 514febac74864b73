// What the tests, benchmarks and fuzz targets of the API share: filling the
// request pool, so that a lease that is not given back shows as a missing
// cached request, and a document API object that hands out a user-interface
// record, until documents do.
#ifndef SCX_TESTS_SUPPORT_APIDOUBLES_H
#define SCX_TESTS_SUPPORT_APIDOUBLES_H

#include <cstdint>

#include "platform/HandleTable.h"
#include "routing/Context.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestPool.h"

namespace scx::testing {

// Leases as many requests as the pool caches and gives them back.
inline void FillRequestPool() {
  PooledRequest held[CRequestPool::kCacheEntries];
  for (PooledRequest& request : held) request = AcquireRequest(kRequestSelect);
}

inline bool RequestPoolIsFull() { return CRequestPool::CachedCount() == CRequestPool::kCacheEntries; }

// Selected as API type 2; answers property 101 with the record's handle.
class RecordDocument : public CContext {
 public:
  explicit RecordDocument(platform::Handle32 record) : record_(record) {}
  // A document hands out a new record only once its old handle is released.
  void SetRecord(platform::Handle32 record) { record_ = record; }
  const uint16_t* ClassTable() override { return kClasses; }
  const uint16_t* PropertyTable() override { return kProperties; }
  CContext* CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) override {
    return childType == kApiTypeDocument ? this : nullptr;
  }
  RequestStatus Handle(uint16_t operation, CCommandStack&, CRequest& request) override {
    if (operation != kOpGetProperty) return RequestStatus::kNotMine;
    request.AddResultShort(1);
    request.AddResultLong(static_cast<int32_t>(record_));
    return RequestStatus::kDone;
  }

 private:
  static constexpr uint16_t kClasses[] = {kApiTypeDocument, kApiTypeDocument, 0, 0, 0};
  static constexpr uint16_t kProperties[] = {kApiTypeDocument, kPropUIDocData, kValueLong, kAccessRead, 0, 0};
  platform::Handle32 record_;
};

}  // namespace scx::testing

#endif
