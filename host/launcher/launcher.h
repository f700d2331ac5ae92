// The launcher shown before a played run.
#pragma once
#include <string>

// Offers rom; true to play *chosen (which starts as rom), false when the
// user quit.
bool launcher_run(const std::string& rom, std::string* chosen);
