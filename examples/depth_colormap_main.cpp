/*
 * Hands the command line to depth_colormap::run and returns its status unchanged.
 */
#include "examples/depth_colormap.h"

int main(int argc, char** argv)
{
    return depth_colormap::run(argc, argv);
}
