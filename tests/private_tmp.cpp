// Each test program gets a temporary folder of its own: before main, and so before Qt or the
// program under test reads TMPDIR, a new folder is made under the temporary folder the program was
// started with, TMPDIR names it for this process and its children, and it is removed when the
// process ends. Tests run side by side in one /tmp, and the station takes every ORVID-Figure-*
// folder with a results database in its temporary folder for one of its own fallbacks: a
// station started by one test would otherwise take another test's QTemporaryDir archive.
//
// ORVID_TEST_TMPDIR marks a process tree that already has its folder (a test script made it, or
// this is a child of a test program): it is left as it is, with whatever TMPDIR the parent chose.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Plain arrays: set before any other static object of the program is made, removed after all.
char folder[PATH_MAX];
pid_t owner = 0;

void RemoveFolder() {
    // A forked child that ends through exit() leaves its parent's folder alone.
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

__attribute__((constructor(101))) void MakeFolder() {
    if (const char* made = std::getenv("ORVID_TEST_TMPDIR"); made && *made) return;
    const char* parent = std::getenv("TMPDIR");
    if (!parent || !*parent) parent = "/tmp";
    const int n = std::snprintf(folder, sizeof folder, "%s/orvid-test.XXXXXX", parent);
    if (n < 0 || static_cast<size_t>(n) >= sizeof folder || !mkdtemp(folder)) {
        std::fprintf(stderr, "cannot make a temporary folder of this test's own in %s: %s\n", parent,
                     std::strerror(errno));
        std::_Exit(1);
    }
    owner = getpid();
    setenv("TMPDIR", folder, 1);
    setenv("ORVID_TEST_TMPDIR", folder, 1);
    std::atexit(RemoveFolder);
}

}  // namespace
