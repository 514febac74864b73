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

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "info";
  if (command == "info") return Info();
  std::fprintf(stderr, "usage: scx info\n");
  return 2;
}
