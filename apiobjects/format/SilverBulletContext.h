// The API object of a bullet scheme (API type 491). Unlike the value
// objects it acts on the live scheme: every change reaches the scheme at
// once and marks it changed.
#ifndef SCX_APIOBJECTS_FORMAT_SILVERBULLETCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_SILVERBULLETCONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CSilverBullet;

class CSilverBulletContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 491;

  // The flag bit a level flag id stands for; 0 for an unknown id.
  static uint8_t LevelFlagBit(uint16_t flagId);

  explicit CSilverBulletContext(const CObjRef& scheme) : scheme_(scheme) {}
  // None when the reference names no scheme.
  static CSilverBulletContext* Create(const CObjRef& scheme);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The bullet text's story object: the scheme is marked changed.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CSilverBullet* Scheme() const;

 private:
  RequestStatus GetProperty(CSilverBullet& scheme, uint16_t id, CRequest& request) const;
  RequestStatus SetProperty(CSilverBullet& scheme, uint16_t id, CRequest& request);
  RequestStatus LevelFlag(CSilverBullet& scheme, uint16_t operation, CRequest& request);

  CObjRef scheme_;
};

}  // namespace scx

#endif
