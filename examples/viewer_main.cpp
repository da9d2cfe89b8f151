/*
 * Runs the viewer on the main thread, without a tap, and exits with its status.
 */
#include "examples/viewer.h"

int main(int argc, char** argv)
{
    return viewer::run(argc, argv);
}
