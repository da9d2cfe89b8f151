#pragma once
// The colour-map example as a function, so that its program and its test run it alike.

namespace depth_colormap {

// Runs the example with a program's command line (see --help) and gives the program's exit
// status: 0 once the image is written (or the help shown), 1 with a line on the standard error
// stream otherwise.
int run(int argc, char** argv);

}  // namespace depth_colormap
