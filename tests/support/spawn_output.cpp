/*
 * Runs a child through posix_spawnp with standard input from /dev/null and its output and error
 * redirected into files in a fresh temporary folder. It waits for the child, reads both files back
 * and removes the folder. spawn_output and probe_video build on spawn_run.
 */
#include "tests/support/spawn_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/rom_builder.h"

extern char** environ;

namespace vt::test {

Spawned spawn_run(const std::vector<std::string>& args, const std::string& cwd)
{
    const std::string dir = temp_dir("spawn"), out = dir + "/out", err = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The chdir action comes after the opens, so the output files are opened before the child
    // changes folder; the test process's own folder never changes.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv;
    // The strings in args outlive the spawn; the cast only fits the char* array that posix_spawnp
    // takes.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    Spawned r;
    // When the spawn fails, status stays -1 and out and err stay empty.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        // A child killed by signal 9 reports 137.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        r.out = read_file(out);
        r.err = read_file(err);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Removed on both paths, after the files have been read.
    std::filesystem::remove_all(dir);
    return r;
}

std::string spawn_output(const std::vector<std::string>& args) { return spawn_run(args).out; }

std::string probe_video(const std::string& path)
{
    // -count_frames makes ffprobe decode the stream to fill nb_read_frames; csv=p=0 prints the
    // values without the section name.
    return spawn_output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
}

}  // namespace vt::test
