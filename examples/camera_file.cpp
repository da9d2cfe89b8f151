#include "examples/camera_file.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "calib/projection_model.h"
#include "examples/command_line.h"

namespace examples {

namespace {

namespace pt = boost::property_tree;

const char* const kIntrinsicPath = "Camera.CalibrationData.IntrinsicData";

std::string text(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

void collect(const pt::ptree& tree, const std::string& path, const std::string& data, std::vector<std::string>& found)
{
    for (const auto& [name, child] : tree) {
        if (name == "<xmlattr>" || name == "<xmlcomment>")
            continue;
        const std::string childPath = path.empty() ? name : path + "." + name;
        if (child.empty() && child.data() == data)
            found.push_back(childPath);
        collect(child, childPath, data, found);
    }
}

// The element whose text the reader could not take: the one element of the file that holds the
// text the error carries; empty when that is not one element.
std::string elementHolding(const std::string& path, const pt::ptree_bad_data& error)
{
    try {
        const std::string data = error.data<std::string>();
        pt::ptree root;
        pt::read_xml(path, root);
        std::vector<std::string> found;
        collect(root, "", data, found);
        if (found.size() == 1)
            return found.front() + " \"" + data + "\"";
    } catch (const std::exception&) {
    }
    return {};
}

std::string modelText(const std::string& path)
{
    try {
        pt::ptree root;
        pt::read_xml(path, root);
        return root.get<std::string>(std::string(kIntrinsicPath) + ".<xmlattr>.model");
    } catch (const std::exception&) {
        return {};
    }
}

std::string modelNames()
{
    std::string names;
    zb::calib::forEachModel([&](auto tag) { names += (names.empty() ? "" : ", ") + decltype(tag)::type::typeStr(); });
    return names;
}

zb::calib::Camera read(const std::string& path)
{
    try {
        return zb::calib::Camera::readFromFile(path);
    } catch (const pt::xml_parser_error& e) {
        throw std::runtime_error(e.what());  // the parser's text names the file and the line
    } catch (const pt::ptree_bad_data& e) {
        const std::string element = elementHolding(path, e);
        throw std::runtime_error(path + ": " + (element.empty() ? "" : element + ": ") + e.what());
    } catch (const std::invalid_argument& e) {
        // The one invalid_argument of the reader: a model name that it does not know.
        throw std::runtime_error(path + ": model \"" + modelText(path) + "\": " + e.what() + "; the models are " +
                                 modelNames());
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// What makes the camera unusable, or nothing.
std::string fault(const zb::calib::Camera& camera)
{
    const zb::calib::Intrinsic& in = camera.intrinsic();
    for (const auto& [name, f] : {std::pair<const char*, double>{"fc1", in.fx()}, {"fc2", in.fy()}}) {
        if (!std::isfinite(f) || f == 0)
            return std::string("the focal length ") + name + " is " + text(f) +
                   "; a camera needs finite focal lengths other than 0";
    }
    if (in.imageWidth() == 0 || in.imageHeight() == 0) {
        return "the image size is " + std::to_string(in.imageWidth()) + "x" + std::to_string(in.imageHeight()) +
               " (ImageWidth x ImageHeight); a camera needs both above 0";
    }
    // The centre of the image must see something: a model whose parameters give no ray there
    // (no coefficients, all of them 0) gives none anywhere that matters.
    const double u = (static_cast<double>(in.imageWidth()) - 1) / 2,
                 v = (static_cast<double>(in.imageHeight()) - 1) / 2;
    const double yn = (v - in.cy()) / in.fy();
    const double xn = (u - in.skew() * yn - in.cx()) / in.fx();
    const auto ray = zb::calib::reprojectWith(in.projectionModel(), zb::types::Point2d<double>{xn, yn});
    if (!std::isfinite(ray.x) || !std::isfinite(ray.y) || !std::isfinite(ray.z) ||
        (ray.x == 0 && ray.y == 0 && ray.z == 0)) {
        return "the model " + in.projectionModel().typeStr() + " gives no viewing ray for the image centre (" +
               text(u) + ", " + text(v) + ")";
    }
    return {};
}

}  // namespace

zb::calib::Camera readCameraFile(const std::string& path)
{
    try {
        requireFile(path);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    zb::calib::Camera camera = read(path);
    const std::string wrong = fault(camera);
    if (!wrong.empty())
        throw std::runtime_error(path + ": " + wrong);
    return camera;
}

}  // namespace examples
