// The program a person starts (bin/vantry). It asks the kernel to read the
// app's program and every library the dynamic loader will map for it, all at
// once, and then becomes the app (lib/vantry/vantry, beside its plugins). From
// a cold disk the loader would otherwise read them one library at a time, each
// read waiting for the one before, before the app's first line runs. Plain C
// calls only: the launcher itself maps nothing but the C library.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file up to this size is read whole: running any of its code reads most of
// it. A larger one is read by the segments the loader maps, leaving out a large
// read-only one (ICU's data tables): that is read where it is used.
constexpr off_t kWholeFileLimit = off_t(16) << 20;
constexpr int kMaxFiles = 512;
constexpr int kMaxNeeded = 64;
constexpr int kMaxDirs = 64;

struct File {
  int fd;
  off_t size;
  bool follow;  // its libraries are read too
};

struct Elf {
  Elf64_Ehdr header;
  Elf64_Phdr segments[64];
  int count;
};

bool readAt(int fd, void *to, size_t size, off_t at) { return pread(fd, to, size, at) == ssize_t(size); }

bool readElf(int fd, Elf &elf) {
  if (!readAt(fd, &elf.header, sizeof elf.header, 0) || memcmp(elf.header.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.header.e_ident[EI_CLASS] != ELFCLASS64 || elf.header.e_phentsize != sizeof(Elf64_Phdr))
    return false;
  elf.count = elf.header.e_phnum < 64 ? elf.header.e_phnum : 64;
  return readAt(fd, elf.segments, size_t(elf.count) * sizeof(Elf64_Phdr), off_t(elf.header.e_phoff));
}

off_t fileOffset(const Elf &elf, Elf64_Addr address) {
  for (int i = 0; i < elf.count; ++i) {
    const Elf64_Phdr &s = elf.segments[i];
    if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
      return off_t(s.p_offset + (address - s.p_vaddr));
  }
  return -1;
}

// Starts reading [at, at + size) into the page cache and returns at once. The
// kernel reads at most its read-ahead window for one call (128 KiB by
// default), so a range goes in pieces of that.
void fetchRange(int fd, off_t at, off_t size) {
  constexpr off_t kPiece = 128 << 10;
  for (off_t end = at + size; at < end; at += kPiece)
    posix_fadvise(fd, at, end - at < kPiece ? end - at : kPiece, POSIX_FADV_WILLNEED);
}

// Whether the file's first, middle and last pages are in the page cache: a
// file read before (a warm start) is not asked for again, which would cost a
// look-up of each of its pages. Asked with cachestat (Linux 6.5), which reads
// nothing; an older kernel asks for every file.
bool cached(int fd, off_t size) {
  struct Range {
    uint64_t offset, length;
  };
  struct Stat {
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  };
  constexpr long kCachestat = 451;
  const off_t samples[] = {0, size / 2, size - 1};
  for (const off_t at : samples) {
    Range range{uint64_t(at), 1};
    Stat stat{};
    if (size <= 0 || syscall(kCachestat, fd, &range, &stat, 0) != 0 || stat.cached == 0) return size <= 0;
  }
  return true;
}

void fetchWhole(int fd, off_t size) {
  if (!cached(fd, size)) fetchRange(fd, 0, size);
}

void fetchSegments(int fd, off_t size) {
  Elf elf;
  if (cached(fd, size)) return;
  if (!readElf(fd, elf)) return fetchRange(fd, 0, size);
  for (int i = 0; i < elf.count; ++i) {
    const Elf64_Phdr &s = elf.segments[i];
    const bool bigData = s.p_offset > 0 && !(s.p_flags & (PF_X | PF_W)) && off_t(s.p_filesz) > kWholeFileLimit;
    if (s.p_type == PT_LOAD && !bigData) fetchRange(fd, off_t(s.p_offset), off_t(s.p_filesz));
  }
}

// The libraries `fd` names (DT_NEEDED), into `names`; how many.
int neededLibraries(int fd, char (*names)[NAME_MAX + 1]) {
  Elf elf;
  if (!readElf(fd, elf)) return 0;
  for (int i = 0; i < elf.count; ++i) {
    const Elf64_Phdr &s = elf.segments[i];
    if (s.p_type != PT_DYNAMIC) continue;
    Elf64_Dyn entries[512];
    const size_t count = s.p_filesz / sizeof(Elf64_Dyn) < 512 ? s.p_filesz / sizeof(Elf64_Dyn) : 512;
    if (!readAt(fd, entries, count * sizeof(Elf64_Dyn), off_t(s.p_offset))) return 0;
    Elf64_Addr strings = 0;
    for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e)
      if (entries[e].d_tag == DT_STRTAB) strings = entries[e].d_un.d_ptr;
    const off_t table = fileOffset(elf, strings);
    if (table < 0) return 0;
    // The linker writes the names side by side: one read takes them all.
    Elf64_Xword first = ~Elf64_Xword(0), last = 0;
    for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
      if (entries[e].d_tag != DT_NEEDED) continue;
      first = entries[e].d_un.d_val < first ? entries[e].d_un.d_val : first;
      last = entries[e].d_un.d_val > last ? entries[e].d_un.d_val : last;
    }
    static char block[16 << 10];
    if (first > last || last - first > sizeof block - NAME_MAX - 1) return 0;
    const ssize_t got = pread(fd, block, size_t(last - first) + NAME_MAX, table + off_t(first));
    if (got <= 0) return 0;
    block[got] = '\0';
    int found = 0;
    for (size_t e = 0; e < count && entries[e].d_tag != DT_NULL && found < kMaxNeeded; ++e) {
      if (entries[e].d_tag != DT_NEEDED || ssize_t(entries[e].d_un.d_val - first) >= got) continue;
      const char *name = block + (entries[e].d_un.d_val - first);
      const size_t length = strnlen(name, NAME_MAX + 1);
      if (length == 0 || length > NAME_MAX || strchr(name, '/')) continue;
      memcpy(names[found++], name, length + 1);
    }
    return found;
  }
  return 0;
}

// Where the loader looks for a library by name, in its order: LD_LIBRARY_PATH,
// then the system's folders.
int searchFolders(const char **folders) {
  void *self = dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size;
  if (!self || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) return 0;
  auto *info = static_cast<Dl_serinfo *>(malloc(size.dls_size));
  if (!info) return 0;
  info->dls_size = size.dls_size;
  info->dls_cnt = size.dls_cnt;
  if (dlinfo(self, RTLD_DI_SERINFO, info) != 0) return 0;
  int count = 0;
  for (unsigned i = 0; i < info->dls_cnt && count < kMaxDirs; ++i) folders[count++] = info->dls_serpath[i].dls_name;
  return count;  // `info` holds the names for the launcher's life
}

class Prefetch {
 public:
  Prefetch() { folderCount_ = searchFolders(folders_); }

  void add(const char *path, bool follow) {
    if (count_ == kMaxFiles) return;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return;
    }
    // The launcher's own reads of headers read nothing ahead: ahead of a read
    // the kernel marks where to read on, and the loader's first touch there
    // would read megabytes of a file nobody needs (ICU's tables).
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    files_[count_++] = {fd, st.st_size, follow};
  }

  // Reads what was added and the libraries they need, one level of the tree
  // at a time: every read of a level is asked for before the first of them is
  // waited on. Large files (the app's program) come last, so the many small
  // reads the loader waits on first are not queued behind them.
  void run() {
    int large[kMaxFiles];
    int largeCount = 0;
    while (next_ < count_) {
      const int begin = next_, end = count_;
      next_ = end;
      for (int i = begin; i < end; ++i)
        if (files_[i].size <= kWholeFileLimit) fetchWhole(files_[i].fd, files_[i].size);
      for (int i = begin; i < end; ++i) {
        if (files_[i].follow) addNeeded(files_[i].fd);
        if (files_[i].size <= kWholeFileLimit) close(files_[i].fd);
        else large[largeCount++] = i;
      }
    }
    for (int i = 0; i < largeCount; ++i) {
      fetchSegments(files_[large[i]].fd, files_[large[i]].size);
      close(files_[large[i]].fd);
    }
  }

 private:
  void addNeeded(int fd) {
    static char names[kMaxNeeded][NAME_MAX + 1];
    const int count = neededLibraries(fd, names);
    for (int n = 0; n < count; ++n) {
      if (seen(names[n])) continue;
      for (int d = 0; d < folderCount_; ++d) {
        char path[PATH_MAX];
        if (snprintf(path, sizeof path, "%s/%s", folders_[d], names[n]) >= int(sizeof path)) continue;
        const int before = count_;
        add(path, true);
        if (count_ > before) break;
      }
    }
  }

  bool seen(const char *name) {
    for (int i = 0; i < seenCount_; ++i)
      if (strcmp(seen_[i], name) == 0) return true;
    if (seenCount_ < kMaxFiles) seen_[seenCount_++] = strdup(name);
    return false;
  }

  File files_[kMaxFiles];
  int count_ = 0;
  int next_ = 0;
  const char *folders_[kMaxDirs];
  int folderCount_ = 0;
  char *seen_[kMaxFiles];
  int seenCount_ = 0;
};

// Qt reads every plugin of the folders its platform and input methods load
// from and maps the platform's plugin, with its own libraries, before a window
// shows: from QT_PLUGIN_PATH's folders, then its own.
void addQtPlugins(Prefetch &prefetch) {
  const char *platform = getenv("QT_QPA_PLATFORM");
  char plugin[NAME_MAX + 1];
  // The platform asked for (its first choice, without options), else X11's.
  const size_t length = platform && *platform ? strcspn(platform, ";:") : 0;
  snprintf(plugin, sizeof plugin, "libq%.*s.so", length ? int(length) : 3, length ? platform : "xcb");
  char roots[4096];
  const char *path = getenv("QT_PLUGIN_PATH");
  snprintf(roots, sizeof roots, "%s%s%s", path ? path : "", path && *path ? ":" : "", VANTRY_QT_PLUGIN_DIR);
  for (char *root = strtok(roots, ":"); root; root = strtok(nullptr, ":")) {
    static const char *const kinds[] = {"platforms", "platforminputcontexts"};
    for (const char *kind : kinds) {
      char folder[PATH_MAX];
      snprintf(folder, sizeof folder, "%s/%s", root, kind);
      DIR *dir = opendir(folder);
      if (!dir) continue;
      while (const dirent *entry = readdir(dir)) {
        const size_t n = strlen(entry->d_name);
        if (n < 3 || strcmp(entry->d_name + n - 3, ".so") != 0) continue;
        char file[PATH_MAX];
        if (snprintf(file, sizeof file, "%s/%s", folder, entry->d_name) >= int(sizeof file)) continue;
        prefetch.add(file, strcmp(entry->d_name, plugin) == 0);
      }
      closedir(dir);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  (void)argc;
  char self[PATH_MAX];
  if (!realpath("/proc/self/exe", self)) {
    perror("vantry: /proc/self/exe");
    return 127;
  }
  char program[PATH_MAX];
  const char *slash = strrchr(self, '/');
  snprintf(program, sizeof program, "%.*s/%s", int(slash - self), self, VANTRY_PROGRAM_FROM_LAUNCHER);
  {
    Prefetch prefetch;
    prefetch.add(program, true);
    prefetch.run();
    addQtPlugins(prefetch);
    prefetch.run();
  }
  // The app registers this program, not itself, for links and timed starts.
  setenv("VANTRY_LAUNCHER", self, 1);
  execv(program, argv);
  fprintf(stderr, "vantry: cannot start %s: %s\n", program, strerror(errno));
  return 127;
}
