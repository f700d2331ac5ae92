// A launcher state with the options and controls at their start-up values,
// settings.ini in a fresh folder, and a Dear ImGui context without a window
// whose frames are drawn and their texts read back.
#pragma once
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/launcher/launcher_internal.h"
#include "host/sdl/options_display.h"
#include "tests/support/rom_builder.h"

namespace vt::test {

class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = temp_dir("launcher");
        options_reset_for_tests(dir_);
        options_display_reset_for_tests();
        controls_reset_for_tests();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1100, 1400);  // tall: no page is cut off
        launcher::g_s = 1;
        launcher::LABEL_W = 300;
        launcher::FIELD_W = 360;
        launcher::add_fonts(1);
        launcher::apply_style(1);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        launcher::g_title_font = nullptr;
        controls_reset_for_tests();
        options_reset_for_tests("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Draws one frame of the launcher and returns the texts it drew.
    std::string frame(launcher::State& st)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("launcher", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToBuffer();
        launcher::frame_contents(st);
        const std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }
    // The texts of a page once its tab is open.
    std::string page(launcher::State& st, int page)
    {
        st.goto_page = page;
        frame(st);
        return frame(st);
    }

    std::string dir_;
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace vt::test
