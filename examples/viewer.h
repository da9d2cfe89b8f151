#pragma once
// The viewer as a function, so that its program and its test run it alike.
#include <functional>

namespace zb {
class NodeBase;
}

namespace viewer {

// Window titles, by which the windows can be told apart.
constexpr const char* kImageWindowTitle = "Viewer: distances and pose";
constexpr const char* kSceneWindowTitle = "Viewer: 3-D";

// Called with the viewer's graph once its nodes are connected, before they start: a test's way to
// watch what flows. The camera is the graph's node "camera", with the outputs "distance",
// "pointcloud" (in the world) and "poses", each frame sent on all three with one timestamp.
using Tap = std::function<void(zb::NodeBase& graph)>;

// Runs the viewer with a program's command line (see --help) on the calling thread, which
// becomes the GUI thread, and gives the program's exit status. Returns once a window has been
// closed or the frames asked for have been shown; the windows stay, since the kit never closes
// them. Everything that can be told wrong before (options, files, the display) is told before
// any window opens, in one line on the standard error stream, with status 1.
int run(int argc, char** argv, const Tap& tap = {});

}  // namespace viewer
