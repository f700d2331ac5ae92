// The encoder runs as a child process started from an argument vector: the
// output path reaches it as one argument, whatever characters it holds.
#include "host/sdl/capture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/config/options.h"

extern char** environ;

namespace {

// The capture height is fixed at 224 rows; capture_init chooses the width.
constexpr int k_h = 224;

// The write end of the pipe to the encoder; s_pipe >= 0 means a capture is running.
int s_pipe = -1;
pid_t s_child = -1;
int s_w = 320;
std::vector<std::uint32_t> s_canvas;
std::uint64_t s_frames = 0;
bool s_exit_registered = false;

void close_pipe()
{
    // Closing the write end gives the encoder end of input; waitpid then waits for it to finish
    // the file, retrying on EINTR.
    if (s_pipe >= 0) ::close(s_pipe);
    s_pipe = -1;
    if (s_child > 0) {
        int status = 0;
        while (::waitpid(s_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    s_child = -1;
}

void close_at_exit() { capture_close(); }

bool write_all(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size) {
        // Partial writes continue from where they stopped; with SIGPIPE ignored, a reader that has
        // exited shows as an error and returns false.
        const ssize_t n = ::write(s_pipe, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int capture_width(const char* value, bool widescreen)
{
    // Unset gives 400 with the 16:9 view, else 320; a value outside 256..512 or unparsable gives
    // 320 even in widescreen.
    if (!value || !*value) return widescreen ? 400 : 320;
    const long long w = std::strtoll(value, nullptr, 10);
    return w >= 256 && w <= 512 ? static_cast<int>(w) : 320;
}

std::vector<std::string> capture_args(int width, const std::string& path)
{
    return {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
            std::to_string(width) + "x" + std::to_string(k_h), "-r", "53693175/896040", "-i", "-",
            "-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", path};
}

int capture_init()
{
    const char* path = std::getenv("VQ_CAPTURE");
    // A second call while running, or an unset VQ_CAPTURE, does nothing and succeeds.
    if (!path || !*path || s_pipe >= 0) return 0;
    s_w = capture_width(std::getenv("VQ_CAPTURE_W"), g_opt.widescreen != 0);
    s_canvas.assign(static_cast<std::size_t>(s_w) * k_h, 0xFF000000u);
    s_frames = 0;

    const std::vector<std::string> args = capture_args(s_w, path);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A reader that ends must show as a short write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);

    int fds[2];
    bool started = false;
    // O_CLOEXEC keeps both ends out of other children; the child receives the read end as fd 0
    // through dup2, whose copy is not close-on-exec. The parent then closes its read end so that
    // the encoder sees end of input once s_pipe is closed.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) == 0) {
            started = true;
            s_child = pid;
            s_pipe = fds[1];
            ::close(fds[0]);
        } else {
            ::close(fds[0]);
            ::close(fds[1]);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    if (!started) {
        std::string line;
        for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
        std::fprintf(stderr, "[capture] cannot start ffmpeg (VQ_CAPTURE): %s\n", line.c_str());
        return 2;
    }
    // The exit handler is registered only once across repeated starts.
    if (!s_exit_registered) {
        s_exit_registered = true;
        std::atexit(close_at_exit);
    }
    return 0;
}

void capture_frame(const std::uint32_t* pixels, int stride, int w, int h)
{
    if (s_pipe < 0) return;
    // The canvas is reset to opaque black each frame, and the picture is centred and cropped to
    // the narrower width; e.g. w 256 into s_w 320 gives from 0 and to 32.
    std::fill(s_canvas.begin(), s_canvas.end(), 0xFF000000u);
    if (pixels && w > 0 && h > 0) {
        const int cw = w < s_w ? w : s_w;
        const int rows = h < k_h ? h : k_h;
        const int from = (w - cw) / 2, to = (s_w - cw) / 2;
        for (int r = 0; r < rows; ++r)
            std::memcpy(&s_canvas[static_cast<std::size_t>(r) * s_w + to],
                        pixels + static_cast<std::ptrdiff_t>(r) * stride + from, static_cast<std::size_t>(cw) * 4);
    }
    // Little-endian ARGB words are B, G, R, A in memory.
    for (std::uint32_t& p : s_canvas) p |= 0xFF000000u;
    if (write_all(s_canvas.data(), s_canvas.size() * 4)) {
        ++s_frames;
        return;
    }
    // After a failed write the capture stops, and later frames return at the first test.
    std::fputs("[capture] ffmpeg stopped taking frames\n", stderr);
    close_pipe();
}

void capture_close()
{
    if (s_pipe < 0) return;
    close_pipe();
    std::fprintf(stderr, "[capture] %llu frames written\n", static_cast<unsigned long long>(s_frames));
}

bool capture_running() { return s_pipe >= 0; }
std::uint64_t capture_frames() { return s_frames; }
const std::vector<std::uint32_t>& capture_canvas() { return s_canvas; }
