// Files that are not regular files, in the place of a settings file: a FIFO
// (whose opening for reading waits for a writer), a folder, a device.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace sondrel::settings::test {

inline bool isFifo(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Runs `work`, which must not wait on the FIFO. When it is still running after
// a few seconds, it is: the test fails, and the FIFO is opened for writing
// and closed again, which ends the wait and so lets the test end.
inline void finishesWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "still waiting for a writer on " << fifo;
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  done.get();
}

}  // namespace sondrel::settings::test
