/*
 * Entry point: hands the arguments to runner_main and returns its status.
 */
#include "host/run/runner.h"

int main(int argc, char** argv) { return runner_main(argc, argv); }
