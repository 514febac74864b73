#include "platform/MemFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/FaultInjection.h"

namespace scx::platform {

struct MemFileSystem::Node {
  std::vector<uint8_t> data;
  std::vector<uint8_t> synced;
  int64_t modified = 0;
  bool readOnly = false;
};

namespace {

using Node = MemFileSystem::Node;

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<Node> node, bool writable) : node_(std::move(node)), writable_(writable) {}

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    if (!node_) return EBADF;
    if (ShouldFail(Fault::kRead)) return EIO;
    const std::vector<uint8_t>& data = node_->data;
    if (offset >= data.size()) return 0;
    *got = std::min<uint64_t>(n, data.size() - offset);
    if (*got) std::memcpy(buffer, data.data() + offset, *got);
    return 0;
  }

  int WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    if (!node_) return EBADF;
    if (!writable_) return EBADF;
    if (ShouldFail(Fault::kWrite)) return ENOSPC;
    std::vector<uint8_t>& data = node_->data;
    if (offset + n > data.size()) data.resize(offset + n);
    if (n) std::memcpy(data.data() + offset, bytes, n);
    node_->modified = static_cast<int64_t>(std::time(nullptr));
    return 0;
  }

  int GetSize(uint64_t* size) override {
    if (!node_) return EBADF;
    *size = node_->data.size();
    return 0;
  }

  int SetSize(uint64_t size) override {
    if (!node_ || !writable_) return EBADF;
    if (ShouldFail(Fault::kWrite)) return ENOSPC;
    node_->data.resize(size);
    return 0;
  }

  int Sync() override {
    if (!node_) return EBADF;
    node_->synced = node_->data;
    return 0;
  }

  int Map(size_t, MapAccess, std::unique_ptr<MappedRegion>*) override { return ENOTSUP; }

  int Close() override {
    node_.reset();
    return 0;
  }

 private:
  std::shared_ptr<Node> node_;
  bool writable_;
};

}  // namespace

MemFileSystem::MemFileSystem() = default;
MemFileSystem::~MemFileSystem() = default;

int MemFileSystem::Open(const std::string& path, uint32_t flags, std::unique_ptr<File>* file) {
  if (path.empty()) return ENOENT;
  bool writable = (flags & kOpenReadWrite) != 0;
  auto it = live_.find(path);
  if (it == live_.end()) {
    if (!(flags & kOpenCreate)) return ENOENT;
    it = live_.emplace(path, std::make_shared<Node>()).first;
    it->second->modified = static_cast<int64_t>(std::time(nullptr));
  } else {
    if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return EEXIST;
    if (writable && it->second->readOnly) return EACCES;
    if (flags & kOpenTruncate) it->second->data.clear();
  }
  file->reset(new MemFile(it->second, writable));
  return 0;
}

int MemFileSystem::Stat(const std::string& path, FileInfo* info) {
  auto it = live_.find(path);
  if (it == live_.end()) return ENOENT;
  info->size = it->second->data.size();
  info->modified = it->second->modified;
  info->readOnly = it->second->readOnly;
  info->directory = false;
  return 0;
}

int MemFileSystem::Remove(const std::string& path) { return live_.erase(path) ? 0 : ENOENT; }

int MemFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = live_.find(from);
  if (it == live_.end()) return ENOENT;
  std::shared_ptr<Node> node = it->second;
  live_.erase(it);
  live_[to] = std::move(node);
  return 0;
}

int MemFileSystem::SetReadOnly(const std::string& path, bool readOnly) {
  auto it = live_.find(path);
  if (it == live_.end()) return ENOENT;
  it->second->readOnly = readOnly;
  return 0;
}

int MemFileSystem::SyncDirectory(const std::string& directory) {
  auto inDirectory = [&](const std::string& name) { return DirectoryOf(name) == directory; };
  std::erase_if(durable_, [&](const auto& entry) { return inDirectory(entry.first); });
  for (const auto& [name, node] : live_)
    if (inDirectory(name)) durable_[name] = node;
  return 0;
}

std::optional<std::vector<uint8_t>> MemFileSystem::Contents(const std::string& path) const {
  auto it = live_.find(path);
  if (it == live_.end()) return std::nullopt;
  return it->second->data;
}

void MemFileSystem::PutDurable(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto node = std::make_shared<Node>();
  node->data = bytes;
  node->synced = bytes;
  node->modified = static_cast<int64_t>(std::time(nullptr));
  live_[path] = node;
  durable_[path] = node;
}

void MemFileSystem::SimulateCrash() {
  live_ = durable_;
  for (auto& [name, node] : live_) node->data = node->synced;
}

}  // namespace scx::platform
