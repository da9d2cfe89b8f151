#pragma once
// The viewer as a function, so that its program and its test run it alike.

namespace viewer {

// Window titles, by which the windows can be told apart.
constexpr const char* kImageWindowTitle = "Viewer: distances and pose";
constexpr const char* kSceneWindowTitle = "Viewer: 3-D";

// Runs the viewer with a program's command line (see --help) on the calling thread, which
// becomes the GUI thread, and gives the program's exit status. Returns once a window has been
// closed or the frames asked for have been shown; the windows stay, since the kit never closes
// them.
int run(int argc, char** argv);

}  // namespace viewer
