// The program's entry: settings and command line, then the run.
#pragma once

int runner_main(int argc, char** argv);
