// Runs a check as a user without privileges, so that tests of unreadable folders hold also when the
// tests run as root, who reads every folder.
#pragma once

#include <functional>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wy::test {

// The user and group "nobody" on Debian.
inline constexpr uid_t kUnprivilegedId = 65534;

// `check`'s result (0 for success); as root it runs in a child process that first gives up root. A
// child that cannot drop its rights reports 100; one that dies reports -1.
inline int unprivileged(const std::function<int()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) ::_exit(100);
        // _exit: the child must not run the test program's exit handlers a second time.
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace wy::test
