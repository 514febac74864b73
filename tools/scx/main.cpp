// scx: the example host. Until the document interface is exported it loads
// the library and lists the functions the library offers to hosts.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Names of the defined, global functions in the library's dynamic symbol table.
std::vector<std::string> ExportedFunctions(const char* path) {
  std::vector<std::string> names;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return names;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
    close(fd);
    return names;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return names;
  const auto* base = static_cast<const unsigned char*>(map);
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
  bool ok = std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
            eh->e_shoff + static_cast<size_t>(eh->e_shnum) * sizeof(Elf64_Shdr) <= size;
  if (ok) {
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
      if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
      const Elf64_Shdr& strs = sh[sh[i].sh_link];
      if (sh[i].sh_offset + sh[i].sh_size > size || strs.sh_offset + strs.sh_size > size) break;
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
      size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
      for (size_t s = 0; s < count; ++s) {
        if (syms[s].st_shndx == SHN_UNDEF || ELF64_ST_TYPE(syms[s].st_info) != STT_FUNC) continue;
        if (syms[s].st_name >= strs.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(base + strs.sh_offset + syms[s].st_name);
        names.emplace_back(name, strnlen(name, strs.sh_size - syms[s].st_name));
      }
    }
  }
  munmap(map, size);
  return names;
}

int Info() {
  void* lib = dlopen(SCX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "scx: cannot load the library: %s\n", dlerror());
    return 1;
  }
  std::vector<std::string> names = ExportedFunctions(SCX_LIBRARY_PATH);
  std::printf("library: %s\n", SCX_LIBRARY_PATH);
  std::printf("exported functions: %zu\n", names.size());
  for (const std::string& name : names) std::printf("  %s\n", name.c_str());
  dlclose(lib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "info";
  if (command == "info") return Info();
  std::fprintf(stderr, "usage: scx info\n");
  return 2;
}
