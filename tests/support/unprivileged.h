// Checks that depend on file permissions prove nothing when the tests run as
// root, who reads everything. These run such a check in a child process that
// has given up root first.
#pragma once

#include <filesystem>
#include <functional>

namespace sondrel::test {

// The user and group the child becomes when the tests run as root.
inline constexpr unsigned kUnprivilegedId = 65534;

// Forks; the child drops to kUnprivilegedId when it is root (and stays as it
// is otherwise), runs `check` and leaves at once. True when `check` returned
// true and raised no test failure in the child; the child's own failure
// messages appear in the test's output. The child works on its copy of the
// caller's objects: what it changes stays in the child.
bool runAsUnprivileged(const std::function<bool()>& check);

// Lets every user through `folder` (not list it), so a child that dropped
// root reaches the files it is meant to find unreadable.
void letOthersTraverse(const std::filesystem::path& folder);

}  // namespace sondrel::test
