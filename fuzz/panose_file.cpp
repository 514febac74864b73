// Opens arbitrary bytes as a font classification database file, and reads
// them as the database's resource form too, and looks up random names in
// both. Input: one byte n, then n bytes of names separated by newlines, then
// the database bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/fonts/FontClassification.h"
#include "platform/FileSystem.h"
#include "platform/MemFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  if (size == 0) return 0;
  const size_t namesSize = std::min<size_t>(data[0], size - 1);
  const std::string_view names(reinterpret_cast<const char*>(data + 1), namesSize);
  const std::vector<uint8_t> bytes(data + 1 + namesSize, data + size);

  std::vector<std::string> queries;
  for (size_t start = 0; start <= names.size();) {
    size_t end = names.find('\n', start);
    if (end == std::string_view::npos) end = names.size();
    queries.push_back(NormalisePanoseName(names.substr(start, end - start)));
    start = end + 1;
  }

  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped(fs);
  fs.PutDurable("/faces.dat", bytes);
  CPanoseDatabaseFile file;
  CPanoseDatabase database;
  const bool opened = file.Open("/faces.dat");
  const bool loaded = database.Load(bytes);
  for (const std::string& query : queries) {
    CPanose out{};
    if (opened) file.Find(query, out);
    if (loaded) database.Find(query, out);
  }
  if (opened != file.IsOpen()) std::abort();
  return 0;
}
