/*
 * Loads size-limited regular files into a string and measures bracket depth in JSON text without
 * parsing it. Type and size are checked on the open descriptor before the read, and the size again
 * as data arrives. Failures leave the output empty, the reason in words and errno set.
 */
#include "platform/core/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pf {

std::string SizeText(size_t bytes) {
  // Uses a larger unit only when it divides exactly: 1572864 gives "1536 KB" and 1500 gives "1500
  // bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

ReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved first because building the message or closing the descriptor may change errno.
    int err = errno;
    why = std::strerror(err);
    errno = err;
    return err == ENOENT || err == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    why = std::strerror(err);
    ::close(fd);
    errno = err;
    return ReadStatus::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    errno = EINVAL;
    return ReadStatus::NotRegular;
  }
  if (size_t(st.st_size) > maxBytes) {
    why = "is larger than " + SizeText(maxBytes);
    ::close(fd);
    errno = EFBIG;
    return ReadStatus::TooBig;
  }
  // The file may grow while it is read: stop one byte past the limit.
  out.reserve(size_t(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came, so try again.
      if (errno == EINTR) continue;
      int err = errno;
      why = std::strerror(err);
      ::close(fd);
      out.clear();
      errno = err;
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
    if (out.size() > maxBytes) {
      why = "is larger than " + SizeText(maxBytes);
      ::close(fd);
      out.clear();
      errno = EFBIG;
      return ReadStatus::TooBig;
    }
  }
  ::close(fd);
  return ReadStatus::Ok;
}

// Counts brackets without matching their kinds. With limit 2, "[[[[" returns 3 at the third
// bracket, so a result above the limit means "too deep", not the true depth.
int JsonNesting(const std::string& text, int limit) {
  int depth = 0, deepest = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '"') {
      // Skips the character after a backslash, so an escaped quote does not end the string and
      // brackets inside it stay uncounted.
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      // Lands on the closing slash, which the loop's own increment then passes. An unclosed
      // comment ends the scan.
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if (c == ']' || c == '}') {
      // Stray closers must not push the depth below zero, or they would hide later nesting.
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

}  // namespace pf
