#include "cli/cli.h"

int main(int argc, char** argv) { return zr45::cli::run(argc, argv); }
