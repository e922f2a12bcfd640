#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace sondrel::test {
namespace {

enum ChildExit { kPassed = 0, kFailed = 1, kCannotDrop = 2 };

bool dropRoot() {
  if (geteuid() != 0) return true;
  // Groups first: once the user id is gone, so is the right to change them.
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0 &&
         geteuid() == kUnprivilegedId;
}

[[noreturn]] void leave(ChildExit code) {
  std::fflush(nullptr);
  // Not exit(): the parent's objects (temporary folders among them) must not
  // be destroyed a second time by the child.
  _exit(code);
}

}  // namespace

bool runAsUnprivileged(const std::function<bool()>& check) {
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return false;
  }
  if (child == 0) {
    if (!dropRoot()) leave(kCannotDrop);
    const bool passed = check();
    leave(passed && !testing::Test::HasFailure() ? kPassed : kFailed);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid failed";
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
    ADD_FAILURE() << "could not become user " << kUnprivilegedId;
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == kPassed;
}

void letOthersTraverse(const std::filesystem::path& folder) {
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::group_exec | perms::others_exec, std::filesystem::perm_options::add);
}

}  // namespace sondrel::test
