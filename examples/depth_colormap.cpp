// Colours a distance image with the kit's colour-map node, as a camera application would:
// load the plug-in, create a node by type name, connect its output to an input of our own,
// send a frame and keep what comes back.
//
// The distance image is a scene of its own making (a floor, a wall with a window, two spheres),
// in millimetres along each pixel's ray, 0 where nothing was measured. The colour map knows
// nothing of "no distance" and gives 0 its near end; the example paints those pixels black, so
// that a hole does not look like something close.
#include "examples/depth_colormap.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "examples/command_line.h"
#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "imgproc/color_map.h"
#include "platform/core/node_registry.h"
#include "platform/core/plugin.h"
#include "platform/core/timestamp.h"

namespace depth_colormap {

namespace {

using Depth = zb::types::Matrix<zb::uint16, 1>;
using Color = zb::types::Matrix<zb::uint8, 3>;

struct Options {
    std::string pluginDir = ZB_DEFAULT_PLUGIN_DIR;
    std::string output = "depth_colormap.png";
    std::int64_t min = 300;
    std::int64_t max = 7000;
    std::string colormap = "jet";
    bool histogram = false;
    int width = 640;
    int height = 480;
};

const std::map<std::string, int> kColormaps = {
    {"autumn", 0}, {"bone", 1}, {"jet", 2}, {"winter", 3}, {"rainbow", 4}, {"ocean", 5},   {"summer", 6},
    {"spring", 7}, {"cool", 8}, {"hsv", 9}, {"pink", 10},  {"hot", 11},    {"parula", 12},
};

void usage(const char* program)
{
    std::cout << "Usage: " << program << " [options]\n"
              << "Colours a synthetic distance image with a ColorMap16U node and writes it as PNG.\n\n"
              << "  --output PATH      PNG file to write (default depth_colormap.png)\n"
              << "  --min MM           distance shown in the map's first colour, the near end: dark\n"
              << "                     blue in jet (default 300)\n"
              << "  --max MM           distance shown in the map's last colour, the far end: dark red\n"
              << "                     in jet (default 7000)\n"
              << "  --colormap NAME    autumn, bone, jet, winter, rainbow, ocean, summer, spring,\n"
              << "                     cool, hsv, pink, hot or parula (default jet)\n"
              << "  --histogram        equalise the histogram before colouring\n"
              << "  --size WxH         image size (default 640x480)\n"
              << "  --plugins DIR      where the kit's plug-in libraries are\n"
              << "  --help             this text\n\n"
              << "Distances are millimetres from 0 to 65535; pixels without a distance are black.\n";
}

// "WxH", each side from 1 to 8192.
void parseSize(const std::string& text, Options& options)
{
    const std::size_t x = text.find('x');
    std::int64_t width = 0, height = 0;
    if (x == std::string::npos || !examples::parseInteger(text.substr(0, x), 1, 8192, width) ||
        !examples::parseInteger(text.substr(x + 1), 1, 8192, height)) {
        throw std::invalid_argument("--size takes WxH with sides from 1 to 8192, for example 640x480, not \"" + text +
                                    "\"");
    }
    options.width = static_cast<int>(width);
    options.height = static_cast<int>(height);
}

bool parse(int argc, char** argv, Options& options)
{
    examples::CommandLine line(argc, argv);
    while (line.next()) {
        if (line.isHelp()) {
            usage(argv[0]);
            return false;
        } else if (line.is("--output")) {
            options.output = line.value();
        } else if (line.is("--min")) {
            options.min = line.integer("a distance in millimetres", 0, 65535);
        } else if (line.is("--max")) {
            options.max = line.integer("a distance in millimetres", 0, 65535);
        } else if (line.is("--colormap")) {
            options.colormap = line.value();
            if (!kColormaps.count(options.colormap))
                throw std::invalid_argument("unknown colour map " + options.colormap);
        } else if (line.is("--histogram")) {
            options.histogram = true;
        } else if (line.is("--plugins")) {
            options.pluginDir = line.value();
            examples::requireFolder(options.pluginDir);
        } else if (line.is("--size")) {
            parseSize(line.value(), options);
        } else {
            line.refuse();
        }
    }
    if (options.min > options.max) {
        throw std::invalid_argument("--min " + std::to_string(options.min) + " lies above --max " +
                                    std::to_string(options.max));
    }
    // The image's folder must be there: told now, rather than as a failed write at the end.
    const std::string folder = std::filesystem::path(options.output).parent_path().string();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        throw std::invalid_argument("cannot write " + options.output + ": no such folder " + folder);
    return true;
}

// Distance along the ray d (unit length) from the origin to the nearest surface, or 0.
double trace(double dx, double dy, double dz)
{
    double nearest = INFINITY;
    auto hit = [&](double t) {
        if (t > 0 && t < nearest)
            nearest = t;
    };
    // Floor 1.2 m below the camera (y points down), wall 6 m ahead with a window without returns.
    if (dy > 1e-9)
        hit(1200.0 / dy);
    if (dz > 1e-9) {
        const double t = 6000.0 / dz;
        const double x = t * dx, y = t * dy;
        const bool window = x > 600 && x < 2200 && y > -1800 && y < -400;
        if (!window)
            hit(t);
    }
    // Two spheres: centre (x, y, z) and radius, millimetres.
    const double spheres[2][4] = {{-700, 600, 2800, 550}, {900, 350, 4200, 800}};
    for (const auto& s : spheres) {
        const double b = dx * s[0] + dy * s[1] + dz * s[2];
        const double c = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] - s[3] * s[3];
        const double disc = b * b - c;
        if (disc >= 0)
            hit(b - std::sqrt(disc));
    }
    return nearest <= 65535.0 ? nearest : 0.0;
}

Depth scene(int width, int height)
{
    Depth depth(height, width);
    const double f = 0.8 * width;  // about 64 degrees across
    for (int r = 0; r < height; ++r) {
        zb::uint16* row = depth.row(r);
        for (int c = 0; c < width; ++c) {
            const double x = (c - 0.5 * width) / f, y = (r - 0.5 * height) / f;
            const double n = std::sqrt(x * x + y * y + 1.0);
            row[c] = static_cast<zb::uint16>(std::lround(trace(x / n, y / n, 1.0 / n)));
        }
    }
    return depth;
}

}  // namespace

int run(int argc, char** argv)
{
    Options options;
    try {
        if (!parse(argc, argv, options))
            return 0;

        zb::loadPlugin(zb::pluginPath(options.pluginDir, "zembrix_imgproc"));
        auto node = zb::NodeRegistry::defaultRegistry().createNode("ColorMap16U");
        node->property("min")->value()->fromString("0");
        node->property("max")->value()->fromString(std::to_string(options.max));
        node->property("min")->value()->fromString(std::to_string(options.min));
        node->property("histogram")->value()->fromString(options.histogram ? "1" : "0");
        // The colour map is no property: a host that knows the body sets it there.
        auto* body = zb::bodyOf<zb::imgproc::ColorMap<zb::uint16>>(node.get());
        if (body == nullptr)
            throw std::runtime_error("ColorMap16U is not the kit's colour-map node");
        body->setType(static_cast<zb::imgproc::ColorMapType>(kColormaps.at(options.colormap)));

        std::shared_ptr<zb::Message<Color>> colored;
        zb::NodeBase host;
        zb::createInput<Color>(host, "colored", [&](const std::shared_ptr<zb::Message<Color>>& m) { colored = m; });
        zb::connect(*node, "dst", host, "colored");

        if (!node->init() || !node->start())
            throw std::runtime_error("the colour-map node cannot run");
        const Depth depth = scene(options.width, options.height);
        node->input("src")->receive(zb::Message<Depth>::create(zb::timestamp_us(), depth));
        node->stop();
        node->deinit();
        if (!colored)
            throw std::runtime_error("the colour-map node sent nothing");

        // The kit's colour images are red-green-blue; OpenCV writes blue-green-red.
        cv::Mat bgr;
        cv::cvtColor(zb::types::toCvMat(colored->m_data), bgr, cv::COLOR_RGB2BGR);
        bgr.setTo(cv::Scalar::all(0), zb::types::toCvMat(depth) == 0);
        if (!cv::imwrite(options.output, bgr)) {
            throw std::runtime_error("cannot write " + options.output);
        }
        std::cout << options.output << "\n";
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace depth_colormap
