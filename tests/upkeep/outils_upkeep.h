#pragma once
// Helpers of the upkeep tests: whole files, and a check run as an ordinary
// user. Runs a check as an ordinary user: permissions do not bind root, so under
// root the check runs in a child process that has given its rights up
// (user and group "nobody"), on files handed over to that user first. The
// child's verdict is its exit status, which the parent waits for.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/octets_fichier.h"

namespace vantorel::upkeep_tests {

// Read in one block: a character at a time took seconds on a catalogue
// of tens of megabytes in a test build.
inline std::string readAll(const std::filesystem::path& p) { return testsupport::octetsDuFichier(p); }

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

inline constexpr uid_t kSansDroits = 65534;

// The empty text when `check` returned it (no failure), else its failure or
// how the child ended. `owned` lists folders given to the user beforehand.
inline std::string sansPrivileges(const std::vector<std::filesystem::path>& owned,
                                  const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    for (const auto& root : owned) {
        std::error_code ec;
        if (::chown(root.c_str(), kSansDroits, kSansDroits) != 0) return "chown impossible";
        for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
            if (::lchown(e.path().c_str(), kSansDroits, kSansDroits) != 0) return "chown impossible";
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe impossible";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork impossible";
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string verdict;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kSansDroits) != 0 || ::setuid(kSansDroits) != 0)
            verdict = "setuid impossible";
        else
            verdict = check();
        const ssize_t ignored = ::write(pipeFds[1], verdict.data(), verdict.size());
        (void)ignored;
        ::_exit(verdict.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string verdict;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "l'enfant a fini sur un signal";
    if (WEXITSTATUS(status) != 0 && verdict.empty()) return "l'enfant a échoué";
    return verdict;
}

}  // namespace vantorel::upkeep_tests
