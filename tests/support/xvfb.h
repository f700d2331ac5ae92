// A private Xvfb server for tests that need a real X11 window.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Declared here so posix_spawnp can hand the test process's own environment to Xvfb.
extern char** environ;

namespace vt::test {

class XvfbServer {
public:
    // Starts Xvfb on the first free display; false when it cannot.
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        // With -displayfd, Xvfb picks a free display itself and writes its number and a newline to
        // this descriptor, which is passed as decimal text.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child closes the read end and writes stderr to /dev/null, opened write-only (flag
        // 01).
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 01, 0);
        const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops its write end so that, if Xvfb exits without writing, read sees end of
        // file instead of blocking.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        char buf[32] = {};
        ssize_t n = 0, got = 0;
        // Reads until a newline, end of file or 31 bytes, keeping the last byte zero so atoi stops
        // in the buffer.
        while (got < static_cast<ssize_t>(sizeof buf) - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
            got += n;
            if (buf[got - 1] == '\n') break;
        }
        close(fds[0]);
        // On this path pid_ still holds the child, so the destructor still ends it.
        if (got <= 0) return false;
        char name[16];
        // atoi stops at the newline: "1\n" gives ":1".
        std::snprintf(name, sizeof name, ":%d", std::atoi(buf));
        display_ = name;
        return true;
    }
    ~XvfbServer()
    {
        // pid_ stays -1 when nothing was spawned; waitpid reaps the terminated child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace vt::test
