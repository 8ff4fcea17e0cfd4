/*
 * Examines a SQLite database file, its folder and the files SQLite keeps beside it, using plain
 * system calls before and around opening it, and turns each problem into a sentence for the user.
 * Paths are resolved through symbolic links wherever SQLite itself would follow them, since it
 * keeps its journal beside the target. The header's first 100 bytes are read with pread and
 * decoded as big-endian fields. The checks report through *why and their return value: false with
 * a reason, true otherwise.
 */
#include "framework/database/sqlite/FileCheck.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "framework/database/sqlite/Handles.h"

namespace fw::sqlite {

namespace {
// Comparing sizeof kMagic bytes includes the terminating NUL, so exactly the header's first 16
// bytes are checked.
constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
constexpr size_t kHeaderSize = 100;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

struct Header {
  unsigned char bytes[kHeaderSize];
  size_t got = 0;
  // Big-endian 32-bit value at byte offset `at`, e.g. bytes 00 00 01 00 give 256; `at` + 3 must
  // stay below 100.
  uint32_t At32(int at) const {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
  }
  uint32_t PageSize() const {
    const uint32_t page = (uint32_t{bytes[16]} << 8) | bytes[17];
    // The page size is two big-endian bytes at offset 16, e.g. 0x10 0x00 gives 4096. The value 1
    // stands for 65536, which does not fit in 16 bits.
    return page == 1 ? 65536 : page;
  }
};

// Reads up to the header's size from the start of the file.
void ReadHeader(int fd, Header* h) {
  // Loops over short reads and stops at end of file or on an error, leaving got below 100, which
  // callers take as too short.
  while (h->got < kHeaderSize) {
    const ssize_t n = pread(fd, h->bytes + h->got, kHeaderSize - h->got, static_cast<off_t>(h->got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    h->got += static_cast<size_t>(n);
  }
}

// Where SQLite puts the file's companions: beside the file that a symbolic
// link leads to.
std::string RealPath(const std::string& path) {
  // On failure (a missing file, for instance) the path is used as given.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string resolved(real);
  free(real);
  return resolved;
}

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Why a companion of the user's own cannot be used; "" when it can.
std::string CompanionProblem(const std::string& companion, const struct stat& st) {
  // Only a regular file owned by the effective user passes. Callers use lstat, so a symbolic link
  // counts as not regular.
  if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) return {};
  return "the file " + Quoted(companion) + " beside it " +
         (S_ISREG(st.st_mode) ? "belongs to another user" : "is not a regular file");
}

// Whether we may create and delete files in the folder (SQLite's journal).
bool FolderWritable(const std::string& folder, std::string* why) {
  // AT_EACCESS checks with the effective ids. Write and search permission are both needed to
  // create and remove entries.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  if (errno == EROFS) {
    *why = "the folder " + Quoted(folder) + " that holds it is on a read-only file system, so no change could be saved";
  } else if (errno == EACCES || errno == EPERM) {
    *why = "the folder " + Quoted(folder) + " that holds it cannot be written (permission denied), so no change " +
           "could be saved";
  } else {
    *why = "the folder " + Quoted(folder) + " that holds it cannot be used (" + std::strerror(errno) + ")";
  }
  return false;
}
}  // namespace

// Examples: "db" gives ".", "/db" gives "/", "a/b/db" gives "a/b".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool CheckBeforeOpening(const std::string& path, std::string* why) {
  // What a symbolic link leads to is told apart before it is opened.
  struct stat named {};
  // If stat fails, the open below words the error.
  if (stat(path.c_str(), &named) == 0) {
    if (S_ISDIR(named.st_mode)) {
      *why = "it is a folder, not a file";
      return false;
    }
    if (!S_ISREG(named.st_mode)) {
      *why = "it is not a regular file";
      return false;
    }
  }
  // The path may change between stat and open, so the type is checked again below on the opened
  // descriptor. O_NONBLOCK keeps a FIFO swapped in meanwhile from blocking the open.
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) {
      *why = "the file does not exist";
    } else if (errno == EACCES) {
      *why = "the file cannot be read (permission denied)";
    } else {
      *why = std::string("the file cannot be opened (") + std::strerror(errno) + ")";
    }
    return false;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    *why = std::string("the file cannot be examined (") + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = "it is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "it is not a regular file";
    return false;
  }
  if (st.st_uid != geteuid()) {
    *why = "the file belongs to another user";
    return false;
  }
  if (st.st_size == 0) {
    *why = "the file is empty, not a SQLite database";
    return false;
  }
  Header h;
  ReadHeader(fd.get(), &h);
  // A file shorter than 100 bytes fails here too.
  if (h.got < kHeaderSize || std::memcmp(h.bytes, kMagic, sizeof kMagic) != 0) {
    *why = "the file is not a SQLite database";
    return false;
  }
  const uint32_t page = h.PageSize();
  // Must be a power of two from 512 to 65536: 4096 passes, while 1000 fails because 1000 & 999 is
  // 992.
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) {
    *why = "its header is damaged (invalid page size)";
    return false;
  }
  return FolderWritable(FolderOf(RealPath(path)), why);
}

bool CheckCompanions(const std::string& path, std::string* why) {
  const std::string real = RealPath(path);
  for (const char* suffix : kCompanions) {
    const std::string companion = real + suffix;
    struct stat st {};
    // A companion that does not exist is skipped.
    if (lstat(companion.c_str(), &st) != 0) continue;
    *why = CompanionProblem(companion, st);
    if (!why->empty()) return false;
  }
  return true;
}

bool NarrowCompanions(const std::string& path, std::string* why) {
  struct stat file {};
  // Without the database file there are no permissions to narrow to.
  if (stat(path.c_str(), &file) != 0) return true;
  const std::string real = RealPath(path);
  for (const char* suffix : kCompanions) {
    const std::string companion = real + suffix;
    struct stat named {};
    if (lstat(companion.c_str(), &named) != 0) continue;
    *why = CompanionProblem(companion, named);
    if (!why->empty()) return false;
    const mode_t mode = named.st_mode & 07777;
    // Keeps only the permission bits the database itself grants, and drops setuid, setgid and
    // sticky bits. E.g. a companion at 0664 beside a file at 0640 becomes 0640.
    const mode_t allowed = mode & (file.st_mode & 0777);
    if (allowed == mode) continue;
    // O_NOFOLLOW makes a link swapped in fail rather than be followed. The device and inode are
    // then compared with those from lstat.
    const FileDescriptor fd(open(companion.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd && errno == ENOENT) continue;  // SQLite's own, gone meanwhile
    struct stat opened {};
    if (!fd || fstat(fd.get(), &opened) != 0) {
      *why = "the permissions of the file " + Quoted(companion) + " beside it cannot be narrowed (" +
             std::strerror(errno) + ")";
      return false;
    }
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      *why = "the file " + Quoted(companion) + " beside it was replaced while it was looked at";
      return false;
    }
    if (fchmod(fd.get(), allowed) != 0) {
      *why = "the permissions of the file " + Quoted(companion) + " beside it cannot be narrowed (" +
             std::strerror(errno) + ")";
      return false;
    }
  }
  // On success *why is always left empty.
  why->clear();
  return true;
}

bool CheckPages(const std::string& path, std::string* why) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  // Failing to open or examine the file passes here.
  if (!fd || fstat(fd.get(), &st) != 0) return true;  // CheckBeforeOpening has spoken about these
  Header h;
  ReadHeader(fd.get(), &h);
  if (h.got < kHeaderSize) {
    *why = "the file is truncated or damaged (it is shorter than its header)";
    return false;
  }
  // Rollback-journal files (format bytes 1, 1) always hold whole pages, and
  // when the header's page count is current (offset 92 matches the change
  // counter at 24) the file holds that many. A WAL file may keep pages in its
  // log. Under the read lock SQLite has already rolled back a transaction that
  // a crashed writer left in a journal.
  if (h.bytes[18] != 1 || h.bytes[19] != 1) return true;
  const uint64_t page = h.PageSize();
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t pages = h.At32(28);
  // The size must be a whole number of pages. The page count at offset 28 is trusted only when
  // offset 92 equals the change counter at 24. E.g. with 4096-byte pages, a count of 10 and a size
  // of 36864, the message reads "holds 9 of 10 pages".
  if (size % page != 0 || (h.At32(92) == h.At32(24) && size < pages * page)) {
    *why = "the file is truncated or damaged (it holds " + std::to_string(size / page) + " of " +
           std::to_string(pages) + " pages)";
    return false;
  }
  return true;
}

bool HeaderWritten(const std::string& path) {
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char h[sizeof kMagic];
  // False also for a file whose first 16 bytes are not yet written.
  return pread(fd.get(), h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && std::memcmp(h, kMagic, sizeof h) == 0;
}

std::string FolderProblem(const std::string& folder, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "the folder " + Quoted(folder) + " cannot be written (permission denied)";
    case EROFS:
      return "the folder " + Quoted(folder) + " is on a read-only file system";
    case ENOSPC:
    case EDQUOT:
      return "there is no room left on the disk of the folder " + Quoted(folder);
    case ENOTDIR:
      return Quoted(folder) + " is not a folder";
    case ENOENT: {
      // Which folder is missing, and why it was not made: the first one up the
      // path that exists is where the making failed.
      std::string up = folder;
      struct stat st {};
      while (up != "/" && up != "." && stat(up.c_str(), &st) != 0) up = FolderOf(up);
      // When the folder itself exists the walk leaves up equal to folder, and the plain message
      // follows. The errno tested here is the one set by faccessat.
      if (up != folder && faccessat(AT_FDCWD, up.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
          (errno == EACCES || errno == EPERM || errno == EROFS)) {
        return "the folder " + Quoted(folder) + " does not exist and cannot be made: " + Quoted(up) +
               (errno == EROFS ? " is on a read-only file system" : " cannot be written (permission denied)");
      }
      return "the folder " + Quoted(folder) + " does not exist";
    }
    default:
      return "the file cannot be made in the folder " + Quoted(folder) + " (" + std::strerror(error) + ")";
  }
}

}  // namespace fw::sqlite
