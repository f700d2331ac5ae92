// The program run end to end from a copy in a fresh folder (its
// settings.ini, recordings and ROM search are beside it), with its output,
// error output and exit status.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program/program_rom.h"
#include "tests/support/rom_builder.h"

extern char** environ;

namespace vt::test {

struct Result {
    int status;
    std::string out, err;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = vt::test::temp_dir("program");
        prog_ = dir_ + "/vantorr_native";
        std::filesystem::copy_file(PROGRAM_PATH, prog_);
        std::filesystem::permissions(prog_, std::filesystem::perms::owner_all);
        cart_ = vt::test::test_game_cartridge();
        rom_ = vt::test::write_file(dir_ + "/game.bin", cart_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the program in its folder with the arguments and extra
    // environment entries ("NAME=value"; "NAME=" with nothing removes it).
    Result run(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            bool replaced = false;
            for (const std::string& mine : env)
                if (kv.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) replaced = true;
            if (!replaced) envs.push_back(kv);
        }
        for (const std::string& mine : env)
            if (mine.back() != '=') envs.push_back(mine);
        auto given = [&](const char* name) {
            for (const std::string& mine : env)
                if (mine.rfind(name, 0) == 0) return true;
            return false;
        };
        if (!given("SDL_VIDEODRIVER=")) envs.push_back("SDL_VIDEODRIVER=dummy");
        envs.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> argv{prog_.data()}, envp;
        std::vector<std::string> a = args;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : envs) envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string out = dir_ + "/out.txt", err = dir_ + "/err.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, prog_.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        int st = 0;
        // A run that outlives the deadline is killed (status 128 + 9).
        for (int waited_ms = 0; waitpid(pid, &st, deadline_s_ > 0 ? WNOHANG : 0) == 0; waited_ms += 10) {
            if (waited_ms >= deadline_s_ * 1000) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                break;
            }
            usleep(10000);
        }
        return Result{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), vt::test::read_file(out), vt::test::read_file(err)};
    }

    std::string dir_, prog_, rom_;
    std::vector<std::uint8_t> cart_;
    int deadline_s_ = 0;  // seconds a run may take, 0 for no limit
};

}  // namespace vt::test
