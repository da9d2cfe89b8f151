// Calibration XML files of cameras, intrinsics and extrinsics, through Boost's property tree.
//
// Layout (a camera file nests the two blocks under Camera.CalibrationData; an intrinsic or
// extrinsic file holds its block as the root element):
//
//   <IntrinsicData model="c_generic_r_sym">   the typeStr() of one of the models, required
//       <ImageOrigin>  optional, 0; subtracted from cc1 and cc2, always written 0
//       <ImageHeight> <ImageWidth>             counts, required
//       <fc1> <fc2> <cc1> <cc2>                reals, required
//       <skew>                                 optional, 0
//       <theta_max_d>                          optional, pi/2
//       model parameters: k1 (equiangular, optional, 1); no_k (optional, 5) and k1..kN (radial
//       parts, required: "File parse error."); i1..i3 j1..j3 l1..l4 m1..m4 (asymmetric, required)
//   <ExtrinsicData translationUnit="Millimeter">   only exactly "Meter" scales cx, cy, cz by 1000
//       <cx> <cy> <cz>   camera centre      required
//       <rx> <ry> <rz>   rotation vector    required, never scaled
//
// Reals are written with 17 significant digits, so every double reads back identically; values
// that are not finite are written nan, -nan, inf or -inf and read back as such. Counts are
// unsigned decimals, and a minus sign makes one unreadable rather than wrapping it round. An
// optional element that is missing or unreadable falls back to its default without a report; a
// required one that is missing throws ptree_bad_path, one that is not a single number throws
// ptree_bad_data. Elements are found by name, so order and unknown elements do not matter.
//
// Numbers always go through the classic locale, whatever the process's global locale is: a host
// that sets, say, a decimal-comma locale must still write files that every other host reads, and
// read files written elsewhere. Handing a locale to read_xml/write_xml does not reach the number
// conversions, so each get and put of a number carries a translator of its own.

#if defined(__GNUC__) && !defined(__clang__)
// With the sanitizers on, GCC flags the storage of boost::optional inside property_tree's
// translators as maybe uninitialised; it is only read once the optional holds a value.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cmath>
#include <cstddef>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "calib/camera.h"
#include "calib/extrinsic.h"
#include "calib/intrinsic.h"
#include "calib/projection_model.h"

namespace zb {
namespace calib {

namespace {

namespace pt = boost::property_tree;

using Count = std::size_t;

const char* const kIntrinsicPath = "Camera.CalibrationData.IntrinsicData";
const char* const kExtrinsicPath = "Camera.CalibrationData.ExtrinsicData";
const char* const kParseError = "File parse error.";

template <typename T>
pt::stream_translator<char, std::char_traits<char>, std::allocator<char>, T> classic()
{
    return pt::stream_translator<char, std::char_traits<char>, std::allocator<char>, T>(std::locale::classic());
}

// The text without the white space that the stream skips before a number and allows after it.
std::string trimmed(const std::string& text)
{
    const char* const space = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Counts as the classic locale reads them, except that a minus sign makes the text unreadable:
// the stream would otherwise wrap "-1" round to 2^64 - 1 and hand that on as an image size or a
// number of coefficients.
struct CountTranslator {
    using internal_type = std::string;
    using external_type = Count;

    boost::optional<Count> get_value(const std::string& text) const
    {
        const std::string number = trimmed(text);
        if (!number.empty() && number[0] == '-') {
            return boost::none;
        }
        return classic<Count>().get_value(text);
    }
    boost::optional<std::string> put_value(Count value) const { return classic<Count>().put_value(value); }
};

// Reals as the classic locale writes and reads them, plus the texts it writes for the values that
// are not finite, which its own reading refuses: without them a saved infinite focal length could
// not be read back, and a NaN or infinite optional value came back as its default.
struct RealTranslator {
    using internal_type = std::string;
    using external_type = double;

    boost::optional<double> get_value(const std::string& text) const
    {
        if (const boost::optional<double> value = classic<double>().get_value(text)) {
            return value;
        }
        const std::string word = trimmed(text);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        if (word == "nan") {
            return nan;
        }
        if (word == "-nan") {
            return std::copysign(nan, -1.0);
        }
        if (word == "inf") {
            return inf;
        }
        if (word == "-inf") {
            return -inf;
        }
        return boost::none;
    }
    boost::optional<std::string> put_value(double value) const { return classic<double>().put_value(value); }
};

template <typename T>
auto translator()
{
    if constexpr (std::is_same_v<T, Count>) {
        return CountTranslator();
    } else if constexpr (std::is_same_v<T, double>) {
        return RealTranslator();
    } else {
        return classic<T>();
    }
}

template <typename T>
T required(const pt::ptree& tree, const std::string& path)
{
    return tree.get<T>(path, translator<T>());
}

template <typename T>
T optional(const pt::ptree& tree, const std::string& path, T fallback)
{
    return tree.get<T>(path, fallback, translator<T>());
}

template <typename T>
void add(pt::ptree& tree, const std::string& path, T value)
{
    tree.add(path, value, translator<T>());
}

// "k1", "i3" and the like: the letter and the one-based index.
std::string indexed(char letter, std::size_t index)
{
    return letter + std::to_string(index + 1);
}

// --- reading -------------------------------------------------------------------------------------

// Each model's parameters after the common elements. The parameterless models read nothing; a
// model with parameters has its own overload, and false means the file lacks one of them.
template <typename Parameterless>
bool readParameters(Parameterless&, const pt::ptree&)
{
    return true;
}

bool readParameters(EquiangularProjection& model, const pt::ptree& tree)
{
    model.setK(optional<double>(tree, "k1", 1.0));
    return true;
}

// The coefficients are gathered before the model is sized: the count is the file's word, and one
// far beyond the coefficients present must fail at the first missing one, not allocate for itself.
bool readParameters(GenericRadialSymmetricProjection& model, const pt::ptree& tree)
{
    const Count n = optional<Count>(tree, "no_k", 5);
    std::vector<double> coefficients;
    for (Count i = 0; i < n; ++i) {
        const boost::optional<double> k = tree.get_optional<double>(indexed('k', i), translator<double>());
        if (!k) {
            return false;
        }
        coefficients.push_back(*k);
    }
    model.setNumParamsK(coefficients.size());
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        model.setK(i, coefficients[i]);
    }
    return true;
}

bool readParameters(GenericAsymmetricProjection& model, const pt::ptree& tree)
{
    GenericRadialSymmetricProjection radSym;
    if (!readParameters(radSym, tree)) {
        return false;
    }
    model.setRadSymProjection(radSym);
    for (std::size_t i = 0; i < 3; ++i) {
        model.setI(i, required<double>(tree, indexed('i', i)));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        model.setJ(i, required<double>(tree, indexed('j', i)));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        model.setL(i, required<double>(tree, indexed('l', i)));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        model.setM(i, required<double>(tree, indexed('m', i)));
    }
    return true;
}

// The model named by the file; the names are the models' typeStr(). On a false or a throw the
// model is left as it was.
bool readFromTree(ProjectionModel& model, const pt::ptree& tree)
{
    const std::string name = tree.get<std::string>("<xmlattr>.model");
    bool named = false;
    bool read = false;
    forEachModel([&](auto tag) {
        using Model = typename decltype(tag)::type;
        if (named || name != Model::typeStr()) {
            return;
        }
        named = true;
        Model held;
        read = readParameters(held, tree);
        if (read) {
            model.variant() = held;
        }
    });
    if (!named) {
        throw std::invalid_argument("Unkown projection model");
    }
    return read;
}

// Takes the values as stored: nothing is recomputed from them.
bool readFromTree(Intrinsic& intrinsic, const pt::ptree& tree)
{
    const double origin = optional<double>(tree, "ImageOrigin", 0.0);
    intrinsic.setImageHeight(required<Count>(tree, "ImageHeight"));
    intrinsic.setImageWidth(required<Count>(tree, "ImageWidth"));
    intrinsic.setFx(required<double>(tree, "fc1"));
    intrinsic.setFy(required<double>(tree, "fc2"));
    intrinsic.setCx(required<double>(tree, "cc1") - origin);
    intrinsic.setCy(required<double>(tree, "cc2") - origin);
    intrinsic.setSkew(optional<double>(tree, "skew", 0.0));
    intrinsic.setThetaMax(optional<double>(tree, "theta_max_d", Intrinsic::kPi / 2));
    return readFromTree(intrinsic.projectionModel(), tree);
}

bool readFromTree(Extrinsic& extrinsic, const pt::ptree& tree)
{
    const std::string unit = tree.get<std::string>("<xmlattr>.translationUnit", "Millimeter");
    const double factor = unit == "Meter" ? 1000.0 : 1.0;
    types::Mat<double, 3, 1> centre;
    centre[0] = required<double>(tree, "cx") * factor;
    centre[1] = required<double>(tree, "cy") * factor;
    centre[2] = required<double>(tree, "cz") * factor;
    types::Mat<double, 3, 1> rotation;
    rotation[0] = required<double>(tree, "rx");
    rotation[1] = required<double>(tree, "ry");
    rotation[2] = required<double>(tree, "rz");
    // The rotation first: the translation is derived from the centre with the new rotation.
    extrinsic.setRodrigues(rotation);
    extrinsic.setC(centre);
    return true;
}

bool readFromTree(Camera& camera, const pt::ptree& tree)
{
    Intrinsic intrinsic;
    if (!readFromTree(intrinsic, tree.get_child(kIntrinsicPath))) {
        return false;
    }
    Extrinsic extrinsic;
    if (!readFromTree(extrinsic, tree.get_child(kExtrinsicPath))) {
        return false;
    }
    camera.setIntrinsic(std::move(intrinsic));
    camera.setExtrinsic(std::move(extrinsic));
    return true;
}

pt::ptree readFile(const std::string& path)
{
    pt::ptree root;
    pt::read_xml(path, root, 0, std::locale::classic());
    return root;
}

// --- writing -------------------------------------------------------------------------------------

// The counterparts of readParameters.
template <typename Parameterless>
void saveParameters(const Parameterless&, pt::ptree&)
{
}

void saveParameters(const EquiangularProjection& model, pt::ptree& tree)
{
    add<double>(tree, "k1", model.k());
}

void saveParameters(const GenericRadialSymmetricProjection& model, pt::ptree& tree)
{
    add<Count>(tree, "no_k", model.numParamsK());
    for (std::size_t i = 0; i < model.numParamsK(); ++i) {
        add<double>(tree, indexed('k', i), model.k(i));
    }
}

void saveParameters(const GenericAsymmetricProjection& model, pt::ptree& tree)
{
    saveParameters(model.radSymProjection(), tree);
    for (std::size_t i = 0; i < 3; ++i) {
        add<double>(tree, indexed('i', i), model.i(i));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        add<double>(tree, indexed('j', i), model.j(i));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        add<double>(tree, indexed('l', i), model.l(i));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        add<double>(tree, indexed('m', i), model.m(i));
    }
}

void saveToTree(const Intrinsic& intrinsic, pt::ptree& tree)
{
    add<double>(tree, "ImageOrigin", 0.0);
    add<Count>(tree, "ImageHeight", intrinsic.imageHeight());
    add<Count>(tree, "ImageWidth", intrinsic.imageWidth());
    add<double>(tree, "fc1", intrinsic.fx());
    add<double>(tree, "fc2", intrinsic.fy());
    add<double>(tree, "cc1", intrinsic.cx());
    add<double>(tree, "cc2", intrinsic.cy());
    add<double>(tree, "skew", intrinsic.skew());
    add<double>(tree, "theta_max_d", intrinsic.thetaMax());
    tree.add("<xmlattr>.model", intrinsic.projectionModel().typeStr());
    boost::apply_visitor([&tree](const auto& model) { saveParameters(model, tree); },
                         intrinsic.projectionModel().variant());
}

void saveToTree(const Extrinsic& extrinsic, pt::ptree& tree)
{
    const types::Mat<double, 3, 1> rotation = extrinsic.rodrigues();
    const types::Mat<double, 3, 1> centre = extrinsic.c();
    tree.add("<xmlattr>.translationUnit", "Millimeter");
    add<double>(tree, "cx", centre[0]);
    add<double>(tree, "cy", centre[1]);
    add<double>(tree, "cz", centre[2]);
    add<double>(tree, "rx", rotation[0]);
    add<double>(tree, "ry", rotation[1]);
    add<double>(tree, "rz", rotation[2]);
}

void saveToTree(const Camera& camera, pt::ptree& tree)
{
    pt::ptree intrinsic;
    saveToTree(camera.intrinsic(), intrinsic);
    pt::ptree extrinsic;
    saveToTree(camera.extrinsic(), extrinsic);
    tree.add_child(kIntrinsicPath, intrinsic);
    tree.add_child(kExtrinsicPath, extrinsic);
}

void writeFile(const std::string& path, const pt::ptree& root)
{
    pt::write_xml(path, root, std::locale::classic(), pt::xml_writer_make_settings<std::string>(' ', 4, "utf-8"));
}

}  // namespace

// --- the six file operations ---------------------------------------------------------------------

Camera Camera::readFromFile(const std::string& path)
{
    const pt::ptree root = readFile(path);
    Camera camera;
    if (!readFromTree(camera, root)) {
        throw std::runtime_error(kParseError);
    }
    return camera;
}

void Camera::saveToFile(const std::string& path) const
{
    pt::ptree root;
    saveToTree(*this, root);
    writeFile(path, root);
}

Intrinsic Intrinsic::readFromFile(const std::string& path)
{
    const pt::ptree root = readFile(path);
    Intrinsic intrinsic;
    if (!readFromTree(intrinsic, root.get_child("IntrinsicData"))) {
        throw std::runtime_error(kParseError);
    }
    return intrinsic;
}

void Intrinsic::saveToFile(const std::string& path) const
{
    pt::ptree block;
    saveToTree(*this, block);
    pt::ptree root;
    root.add_child("IntrinsicData", block);
    writeFile(path, root);
}

Extrinsic Extrinsic::readFromFile(const std::string& path)
{
    const pt::ptree root = readFile(path);
    Extrinsic extrinsic;
    readFromTree(extrinsic, root.get_child("ExtrinsicData"));
    return extrinsic;
}

void Extrinsic::saveToFile(const std::string& path) const
{
    pt::ptree block;
    saveToTree(*this, block);
    pt::ptree root;
    root.add_child("ExtrinsicData", block);
    writeFile(path, root);
}

}  // namespace calib
}  // namespace zb
