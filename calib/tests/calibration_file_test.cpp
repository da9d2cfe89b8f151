/*
 * Checks that intrinsics, extrinsics and whole cameras survive the way to an XML file and back,
 * and pins which files are accepted, which defaults apply and which exception a bad file gives.
 * The tests share a fixture that gives each of them its own temporary directory; objects are saved
 * there, or hand-made XML is written there, and then read back through readFromFile. Golden files
 * in the test data directory fix the written text and are only read. The reading rules and
 * failures run as tables of cases built from small XML fragments. The last part repeats the
 * example files under a global locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calib/camera.h"
#include "calib/extrinsic.h"
#include "calib/intrinsic.h"
#include "calib/tests/sample_models.h"
#include "testing/stream_capture.h"

namespace zb::calib {
namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

using V3 = types::Mat<double, 3, 1>;

// Compared with == against the default theta max further down, so it has to be the same double as
// the one the reader falls back to.
constexpr double kPi = 3.141592653589793;

std::string readText(const std::string& path)
{
    // Binary mode keeps the bytes as they are, carriage returns included; lines() deals with
    // those. A file that cannot be opened gives an empty string and no error here, so it shows up
    // later as a mismatch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Golden files compare line by line, so that a checkout with other line endings still passes.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    // getline removes the '\n', which leaves at most a '\r' to strip: "a\r\nb\n" gives "a" and
    // "b". A final newline adds no empty entry, so its presence or absence is not compared.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
    }
    return result;
}

std::string golden(const std::string& name)
{
    // ZB_CALIB_TEST_DATA has to be defined by the build as a string literal naming the directory,
    // without a trailing slash being needed.
    return std::string(ZB_CALIB_TEST_DATA) + "/" + name;
}

// Gives each test a fresh directory, so tests may reuse plain names such as intrinsic.xml without
// seeing each other's files, even when several test processes run at once.
class CalibrationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place and creates the directory, so the
        // pattern must be a modifiable string and is the real path only after the call.
        std::string pattern = (fs::temp_directory_path() / "zb_calib_file_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw for file system errors, so a directory
        // that cannot be removed does not turn a passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::string write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, destroyed at the end of this statement. The text is therefore
        // flushed and the file closed before the path is returned, and a caller can pass the
        // result straight to readFromFile.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    fs::path m_dir;
};

// --- the three example files --------------------------------------------------------------------

Camera exampleCamera()
{
    // These values mirror camera_equiangular.xml and are compared with what is read from it by ==,
    // so the file and this function have to change together.
    Intrinsic in(ProjectionModelType::Equiangular, 1024, 1024);
    in.setFx(325.75);
    in.setFy(325.75);
    in.setCx(511.5);
    in.setCy(511.5);
    in.setSkew(0.0);
    in.setThetaMax(kPi / 2);
    Extrinsic ex;
    // The rotation is set before the centre, because the translation follows from the centre under
    // the rotation in force. The centre given next is then the one the finished pose has.
    ex.setRodrigues(V3{0, 0.1, 0});
    ex.setC(V3{60, 0, 0});
    Camera camera;
    camera.setIntrinsic(in);
    camera.setExtrinsic(ex);
    return camera;
}

Intrinsic exampleIntrinsic()
{
    GenericRadialSymmetricProjection radSym;
    // Indices count from zero while the file's elements count from one, so index 1 is k2 and index
    // 2 is k3. The coefficients not set here keep their defaults, and the golden file has to hold
    // those too.
    radSym.setK(1, -0.045);
    radSym.setK(2, 0.0012);
    GenericAsymmetricProjection model;
    model.setRadSymProjection(radSym);
    Intrinsic in(ProjectionModelType::GenericAsymmetric, 1024, 1024);
    // Assigning to the variant replaces the whole model. The alternative assigned is the one the
    // constructor was asked for, so the model type stays GenericAsymmetric.
    in.projectionModel().variant() = model;
    in.setFx(325.75);
    in.setFy(325.75);
    in.setCx(511.5);
    in.setCy(511.5);
    in.setSkew(0.0);
    in.setThetaMax(1.7453292519943295);
    return in;
}

Extrinsic exampleExtrinsic()
{
    Extrinsic ex;
    // Only the centre is set. Without a turned camera the values avoid the rotation rounding of
    // the camera example, which is why this file can be compared line for line.
    ex.setC(V3{-60, 0, 0});
    return ex;
}

// The comparison covers element order, indentation and the digits of each number. A change in how
// the writer formats anything needs new golden files as well.
TEST_F(CalibrationFile, ExampleIntrinsicAndExtrinsicFilesAreWrittenByteForByte)
{
    exampleIntrinsic().saveToFile(path("intrinsic.xml"));
    EXPECT_EQ(lines(readText(path("intrinsic.xml"))), lines(readText(golden("intrinsic_generic_a_sym.xml"))));
    exampleExtrinsic().saveToFile(path("extrinsic.xml"));
    EXPECT_EQ(lines(readText(path("extrinsic.xml"))), lines(readText(golden("extrinsic.xml"))));
}

TEST_F(CalibrationFile, ExampleFilesReadIntoTheObjectsTheyDescribe)
{
    // Exact equality is meant here, also for the camera: reading takes decimal text to the same
    // doubles that the setters above were given, and no value has gone through a save before.
    EXPECT_EQ(Intrinsic::readFromFile(golden("intrinsic_generic_a_sym.xml")), exampleIntrinsic());
    EXPECT_EQ(Extrinsic::readFromFile(golden("extrinsic.xml")), exampleExtrinsic());
    EXPECT_EQ(Camera::readFromFile(golden("camera_equiangular.xml")), exampleCamera());
}

// Name and text of a line holding one leaf element, "    <name>text</name>".
struct Leaf {
    std::string name;
    std::string text;
};

Leaf leaf(const std::string& line)
{
    // For "    <cx>60</cx>" open is 4, close is 7 and end is 10, so the name is the 2 characters
    // from 5, "cx", and the text the 2 characters from 8, "60". A search that starts at npos finds
    // nothing, so one failed step carries through to the check below.
    const std::size_t open = line.find('<');
    const std::size_t close = line.find('>', open);
    const std::size_t end = line.find("</", close);
    if (open == std::string::npos || close == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "not a leaf element: " << line;
        return {};
    }
    return {line.substr(open + 1, close - open - 1), line.substr(close + 1, end - close - 1)};
}

// The rotation vector goes to a matrix and back through the framework's conversion, which is not
// the identity in the last digit (0.1 comes back 0.10000000000000002), and the centre through the
// inverse rotation: those values of the camera example can only match within rounding.
TEST_F(CalibrationFile, ExampleCameraFileIsWrittenExceptForRotationRounding)
{
    exampleCamera().saveToFile(path("camera.xml"));
    const std::vector<std::string> written = lines(readText(path("camera.xml")));
    const std::vector<std::string> expected = lines(readText(golden("camera_equiangular.xml")));
    // Fatal on purpose: the loop indexes both vectors with one counter, and a missing or extra
    // line would pair up unrelated elements.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t n = 0; n < written.size(); ++n) {
        if (written[n] == expected[n]) {
            continue;
        }
        const Leaf a = leaf(written[n]);
        const Leaf b = leaf(expected[n]);
        // Only the centre and ry may differ in their text. A difference in rx, rz, any intrinsic
        // value or a structural line fails here, however small it is.
        EXPECT_TRUE(a.name == "cx" || a.name == "cy" || a.name == "cz" || a.name == "ry")
            << written[n] << " instead of " << expected[n];
        EXPECT_EQ(a.name, b.name);
        // Near 60 neighbouring doubles are about 7e-15 apart, so 1e-13 leaves room for some 14
        // steps of rounding in the centre and still catches a real change.
        EXPECT_NEAR(std::stod(a.text), std::stod(b.text), 1e-13) << a.name;
    }
}

// --- round trips
// ----------------------------------------------------------------------------------

Intrinsic withModel(ProjectionModelType type, const std::function<void(ProjectionModel::Variant&)>& tune)
{
    Intrinsic in(type, 1280, 960, 3.0, 2.5);
    // The variant already holds the alternative that belongs to the type, so a callback can take
    // it by reference with boost::get; asking for another alternative would throw. The callback
    // runs before the setters below, so the values set there are the same for each case. The focal
    // length fy and the centre cx stay as the constructor computed them.
    tune(in.projectionModel().variant());
    // Values that need all 17 digits, a tiny one and a negative zero.
    in.setFx(1.0 / 3.0);
    in.setCy(-0.0);
    in.setSkew(1e-20);
    in.setThetaMax(kPi * 0.55);
    return in;
}

TEST_F(CalibrationFile, IntrinsicOfEveryModelReadsBackEqual)
{
    // For the cases that test a model just as it is constructed.
    const auto none = [](ProjectionModel::Variant&) {};
    std::vector<std::pair<std::string, Intrinsic>> cases = {
        {"epipolar", withModel(ProjectionModelType::EpipolarEquidistant, none)},
        {"equiangular", withModel(ProjectionModelType::Equiangular,
                                  [](ProjectionModel::Variant& v) { boost::get<EquiangularProjection>(v).setK(0.7); })},
        {"asymmetric", withModel(ProjectionModelType::GenericAsymmetric,
                                 [](ProjectionModel::Variant& v) {
                                     auto& m = boost::get<GenericAsymmetricProjection>(v);
                                     GenericRadialSymmetricProjection radSym;
                                     // Seven differs from the five that a reader assumes when no_k
                                     // is absent, so the count itself has to travel through the
                                     // file. It is set first because index 6 must exist before it
                                     // is written.
                                     radSym.setNumParamsK(7);
                                     radSym.setK(6, -2.5e-7);
                                     m.setRadSymProjection(radSym);
                                     // One value in each of the four groups, at a different index
                                     // each time. If the writer or reader mixed up two groups or
                                     // shifted an index, the models would no longer be equal.
                                     m.setI(2, -0.3);
                                     m.setJ(1, 0.02);
                                     m.setL(3, 1.0 / 7.0);
                                     m.setM(0, 0.01);
                                 })},
        {"radial", withModel(ProjectionModelType::GenericRadialSymmetric,
                             [](ProjectionModel::Variant& v) {
                                 auto& m = boost::get<GenericRadialSymmetricProjection>(v);
                                 m.setNumParamsK(3);
                                 m.setK(1, -0.045);
                                 m.setK(2, 0.1);
                             })},
        {"radial without coefficients", withModel(ProjectionModelType::GenericRadialSymmetric,
                                                  [](ProjectionModel::Variant& v) {
                                                      // An empty set of coefficients has to come back as
                                                      // zero of them and not as the default five, so the
                                                      // count must be written even when it is 0.
                                                      boost::get<GenericRadialSymmetricProjection>(v).setNumParamsK(0);
                                                  })},
        {"perspective", withModel(ProjectionModelType::Perspective, none)},
        {"equirectangular", withModel(ProjectionModelType::Equirectangular, none)},
    };
    // The shared samples join the hand-made cases. The lambda may hold the sample by reference
    // because withModel calls it before returning and keeps nothing of it.
    for (const ProjectionModel& sample : samples::sampleModels()) {
        cases.emplace_back(sample.typeStr(),
                           withModel(sample.type(), [&sample](ProjectionModel::Variant& v) { v = sample.variant(); }));
    }
    for (const auto& [name, in] : cases) {
        in.saveToFile(path("intrinsic.xml"));
        EXPECT_EQ(Intrinsic::readFromFile(path("intrinsic.xml")), in) << name;

        // The same intrinsic is also saved inside a camera, since there the block is nested deeper
        // in the file. Only the intrinsic is compared, which keeps rotation rounding out of this
        // test.
        Camera camera;
        camera.setIntrinsic(in);
        camera.saveToFile(path("camera.xml"));
        EXPECT_EQ(Camera::readFromFile(path("camera.xml")).intrinsic(), in) << name;
    }
}

// Small rotations and rotations near a half turn included: neither may be rounded away on the
// way through the rotation vector, nor move a translation whose centre is 2 m away.
TEST_F(CalibrationFile, ExtrinsicReadsBackWithinRounding)
{
    // The angles sit where a conversion from matrix to vector loses precision. At about 1e-12 the
    // cosine is 1 − 2.5e-24, which a double stores as 1, so the angle survives only in the sine
    // terms. At kPi it is the sine terms that all but vanish, and the axis has to come from the
    // rest of the matrix.
    const V3 rotations[] = {V3{0.3, -0.2, 1.1}, V3{0, 5e-6, 0}, V3{1e-12, -2e-12, 0}, V3{kPi - 1e-6, 0, 0},
                            V3{0, 0, kPi}};
    for (const V3& rotation : rotations) {
        SCOPED_TRACE(::testing::Message()
                     << "rotation (" << rotation[0] << ", " << rotation[1] << ", " << rotation[2] << ")");
        Extrinsic saved;
        saved.setRodrigues(rotation);
        saved.setC(V3{12.5, -7.25, 2000.125});
        saved.saveToFile(path("extrinsic.xml"));
        const Extrinsic read = Extrinsic::readFromFile(path("extrinsic.xml"));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Matrices are compared and not rotation vectors, because near a half turn v and
                // −v describe nearly the same rotation and either may come back.
                EXPECT_NEAR(read.rotMat()(i, j), saved.rotMat()(i, j), 1e-15) << "R(" << i << ", " << j << ")";
            }
            // An error of 1e-15 in a rotation entry times a centre 2000 mm away moves the
            // translation by about 2e-12, so 1e-11 allows for a few such terms and no more.
            EXPECT_NEAR(read.t()[i], saved.t()[i], 1e-11) << "t" << i;
        }
    }
}

// The same double, NaN for NaN, down to the sign (so -0 and -NaN too).
::testing::AssertionResult same(double read, double saved)
{
    // NaN is unequal even to itself and needs its own branch, while 0.0 == −0.0 is true and needs
    // the sign test below: same(0.0, −0.0) passes this line and fails the next.
    const bool equal = std::isnan(saved) ? std::isnan(read) : read == saved;
    if (equal && std::signbit(read) == std::signbit(saved)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << read << " instead of " << saved;
}

// Values that are not finite are written as the stream writes them, and read back as themselves;
// an optional one does not fall back to its default.
TEST_F(CalibrationFile, NonFiniteValuesReadBackAsSaved)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // No field of view at all: both focal lengths are infinite.
    Intrinsic equiangular(ProjectionModelType::Equiangular, 1024, 1024, 0.0, 0.0);
    // Guards the premise of the test. If the constructor gave a finite focal length, the checks
    // for inf below would fail for a reason unrelated to files.
    ASSERT_EQ(equiangular.fx(), inf);
    // Sets the sign bit of the NaN, which the stream then prints as "-nan"; the plain NaN used for
    // the skew prints as "nan".
    equiangular.setCx(std::copysign(nan, -1.0));
    equiangular.setCy(-inf);
    equiangular.setSkew(nan);
    equiangular.setThetaMax(inf);
    boost::get<EquiangularProjection>(equiangular.projectionModel().variant()).setK(nan);

    Intrinsic asymmetric(ProjectionModelType::GenericAsymmetric);
    auto& model = boost::get<GenericAsymmetricProjection>(asymmetric.projectionModel().variant());
    GenericRadialSymmetricProjection radSym;
    radSym.setK(1, -inf);
    radSym.setK(4, nan);
    // radSym stays in use after this as the reference for the coefficients read back, so it must
    // not be changed between here and the comparison.
    model.setRadSymProjection(radSym);
    model.setI(0, nan);
    model.setM(3, inf);

    equiangular.saveToFile(path("equiangular.xml"));
    const std::vector<std::string> written = lines(readText(path("equiangular.xml")));
    // The text is pinned for one value of each kind and element; the position of the lines is left
    // open, as only their presence is searched for.
    for (const char* line : {"    <fc1>inf</fc1>", "    <cc1>-nan</cc1>", "    <cc2>-inf</cc2>", "    <skew>nan</skew>",
                             "    <theta_max_d>inf</theta_max_d>", "    <k1>nan</k1>"}) {
        EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line;
    }
    const Intrinsic e = Intrinsic::readFromFile(path("equiangular.xml"));
    EXPECT_TRUE(same(e.fx(), inf));
    EXPECT_TRUE(same(e.fy(), inf));
    // Compared with the saved value and not with nan, because same() also checks the sign and this
    // NaN is negative.
    EXPECT_TRUE(same(e.cx(), equiangular.cx()));
    EXPECT_TRUE(same(e.cy(), -inf));
    EXPECT_TRUE(same(e.skew(), nan));
    EXPECT_TRUE(same(e.thetaMax(), inf));
    EXPECT_TRUE(same(boost::get<EquiangularProjection>(e.projectionModel().variant()).k(), nan));

    asymmetric.saveToFile(path("asymmetric.xml"));
    const Intrinsic a = Intrinsic::readFromFile(path("asymmetric.xml"));
    const auto& readModel = boost::get<GenericAsymmetricProjection>(a.projectionModel().variant());
    // All five are checked, not only the two that were set, so a NaN or infinity that spilled into
    // a neighbouring coefficient would be noticed.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(same(readModel.radSymProjection().k(i), radSym.k(i))) << "k" << i + 1;
    }
    EXPECT_TRUE(same(readModel.i(0), nan));
    EXPECT_TRUE(same(readModel.m(3), inf));

    // An extrinsic stores the centre it computes, here NaN throughout, and reads it back as such
    // rather than failing.
    Extrinsic extrinsic;
    extrinsic.setRodrigues(V3{0.1, 0.2, 0.3});
    // One NaN is enough: each centre coordinate is a sum over all three translation components,
    // and a product with NaN is NaN whatever the rotation entry. The rotation must still come back
    // unharmed.
    extrinsic.setT(V3{1, nan, 3});
    extrinsic.saveToFile(path("extrinsic.xml"));
    const Extrinsic x = Extrinsic::readFromFile(path("extrinsic.xml"));
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isnan(x.c()[k])) << "c" << k;
        EXPECT_NEAR(x.rodrigues()[k], extrinsic.rodrigues()[k], 1e-16) << "r" << k;
    }
}

TEST_F(CalibrationFile, SavingReplacesAnExistingFile)
{
    // If the save left part of the old text behind the new root element, the parser would reject
    // the file, so a successful read shows that the old content is gone.
    write("intrinsic.xml", std::string(4096, 'x'));
    const Intrinsic in;
    in.saveToFile(path("intrinsic.xml"));
    EXPECT_EQ(Intrinsic::readFromFile(path("intrinsic.xml")), in);
}

// --- reading rules
// --------------------------------------------------------------------------------

std::string intrinsicFile(const std::string& modelAttribute, const std::string& body)
{
    // The attribute text is inserted directly after the element name, so it has to bring its own
    // leading blank, as model() does. An empty string gives an element without the attribute.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<IntrinsicData" + modelAttribute + ">\n" + body +
           "</IntrinsicData>\n";
}

std::string model(const std::string& name)
{
    return " model=\"" + name + "\"";
}

const std::string kSize = "<ImageHeight>480</ImageHeight><ImageWidth>640</ImageWidth>";
// Each value in these fragments is distinct, so swapped elements are noticed, and each is a
// multiple of one half, which a double holds exactly and EXPECT_EQ can therefore compare.
const std::string kFocal = "<fc1>330.5</fc1><fc2>331.5</fc2>";
const std::string kCentre = "<cc1>320.5</cc1><cc2>240.5</cc2>";
// Built from the three strings above, which works because strings of one source file are
// initialised in the order of their definitions. It must stay below them.
const std::string kCommon = kSize + kFocal + kCentre;
const std::string kK5 = "<k1>1</k1><k2>-0.5</k2><k3>0.25</k3><k4>0.125</k4><k5>0.0625</k5>";
// Counts up from 1 through the groups, so that a value names its place: m(3) must be 14 and l(3)
// must be 10. It stops at m3; cases that need a complete model append m4, and one failure case
// leaves it out.
const std::string kAsym = "<i1>1</i1><i2>2</i2><i3>3</i3><j1>4</j1><j2>5</j2><j3>6</j3>"
                          "<l1>7</l1><l2>8</l2><l3>9</l3><l4>10</l4><m1>11</m1><m2>12</m2><m3>13</m3>";

const GenericRadialSymmetricProjection& radSym(const Intrinsic& in)
{
    // Throws if the file was read into another model, which fails the test. The reference points
    // into the given intrinsic and lives no longer than it does.
    return boost::get<GenericRadialSymmetricProjection>(in.projectionModel().variant());
}

TEST_F(CalibrationFile, IntrinsicReadingRules)
{
    // One file text and the checks for the object read from it. The name appears in the trace of a
    // failed check, since all cases share one loop.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const Intrinsic&)> check;
    };
    const std::vector<Case> cases = {
        {"plain values, optional elements fall back", intrinsicFile(model("c_perspective"), kCommon),
         [](const Intrinsic& in) {
             // The file has neither skew nor theta_max_d, so the last two checks show their
             // defaults, 0 and a quarter turn.
             EXPECT_EQ(in.projectionModel().type(), ProjectionModelType::Perspective);
             EXPECT_EQ(in.imageHeight(), 480u);
             EXPECT_EQ(in.imageWidth(), 640u);
             EXPECT_EQ(in.fx(), 330.5);
             EXPECT_EQ(in.fy(), 331.5);
             EXPECT_EQ(in.cx(), 320.5);
             EXPECT_EQ(in.cy(), 240.5);
             EXPECT_EQ(in.skew(), 0.0);
             EXPECT_EQ(in.thetaMax(), kPi / 2);
         }},
        {"ImageOrigin is subtracted from the principal point",
         intrinsicFile(model("c_perspective"),
                       "<ImageOrigin>1</ImageOrigin>" + kSize + kFocal + "<cc1>512.5</cc1><cc2>384.5</cc2>"),
         [](const Intrinsic& in) {
             // 512.5 − 1 = 511.5 and 384.5 − 1 = 383.5: one origin value applies to both
             // coordinates.
             EXPECT_EQ(in.cx(), 511.5);
             EXPECT_EQ(in.cy(), 383.5);
         }},
        {"unreadable optional values fall back",
         intrinsicFile(model("c_equiangular_r_sym"), "<ImageOrigin>one</ImageOrigin>" + kCommon +
                                                         "<skew>n/a</skew><theta_max_d>wide</theta_max_d><k1>abc</k1>"),
         [](const Intrinsic& in) {
             // An origin that is no number counts as 0, so the centre stays at 320.5. This
             // leniency holds for optional elements only; an unreadable fc1 is an error, as the
             // failure table shows.
             EXPECT_EQ(in.cx(), 320.5);
             EXPECT_EQ(in.skew(), 0.0);
             EXPECT_EQ(in.thetaMax(), kPi / 2);
             EXPECT_EQ(boost::get<EquiangularProjection>(in.projectionModel().variant()).k(), 1.0);
         }},
        {"white space around numbers",
         intrinsicFile(model("c_equiangular_r_sym"),
                       kSize + "<fc1>\n   330.5\t\n</fc1><fc2> 331.5 </fc2>" + kCentre + "<k1> 0.75\n</k1>"),
         [](const Intrinsic& in) {
             EXPECT_EQ(in.fx(), 330.5);
             EXPECT_EQ(in.fy(), 331.5);
             EXPECT_EQ(boost::get<EquiangularProjection>(in.projectionModel().variant()).k(), 0.75);
         }},
        {"equiangular without k1", intrinsicFile(model("c_equiangular_r_sym"), kCommon),
         [](const Intrinsic& in) {
             EXPECT_EQ(boost::get<EquiangularProjection>(in.projectionModel().variant()).k(), 1.0);
         }},
        {"no_k absent means five coefficients", intrinsicFile(model("c_generic_r_sym"), kCommon + kK5),
         [](const Intrinsic& in) {
             // Fatal, because k(4) may only be asked for when there are five coefficients.
             ASSERT_EQ(radSym(in).numParamsK(), 5u);
             EXPECT_EQ(radSym(in).k(4), 0.0625);
         }},
        {"no_k 2 ignores a stray k3",
         intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>2</no_k><k1>0.5</k1><k2>-0.25</k2><k3>9</k3>"),
         [](const Intrinsic& in) {
             // The count decides, not the elements present: k3 is in the file but is not taken up.
             ASSERT_EQ(radSym(in).numParamsK(), 2u);
             EXPECT_EQ(radSym(in).k(0), 0.5);
             EXPECT_EQ(radSym(in).k(1), -0.25);
         }},
        {"non-finite values among white space",
         intrinsicFile(model("c_equiangular_r_sym"),
                       kSize + "<fc1> inf\n</fc1><fc2>\t-inf </fc2>" + kCentre + "<skew>\n-nan</skew><k1> nan </k1>"),
         [](const Intrinsic& in) {
             EXPECT_EQ(in.fx(), std::numeric_limits<double>::infinity());
             EXPECT_EQ(in.fy(), -std::numeric_limits<double>::infinity());
             EXPECT_TRUE(std::isnan(in.skew()));
             EXPECT_TRUE(std::isnan(boost::get<EquiangularProjection>(in.projectionModel().variant()).k()));
         }},
        {"no_k 0", intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>0</no_k>"),
         [](const Intrinsic& in) { EXPECT_EQ(radSym(in).numParamsK(), 0u); }},
        {"negative no_k means five", intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>-1</no_k>" + kK5),
         [](const Intrinsic& in) { EXPECT_EQ(radSym(in).numParamsK(), 5u); }},
        {"unreadable no_k means five", intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>five</no_k>" + kK5),
         [](const Intrinsic& in) { EXPECT_EQ(radSym(in).numParamsK(), 5u); }},
        {"asymmetric coefficients",
         intrinsicFile(model("c_generic_a_sym"), kCommon + "<no_k>1</no_k><k1>0.9</k1>" + kAsym + "<m4>14</m4>"),
         [](const Intrinsic& in) {
             const auto& m = boost::get<GenericAsymmetricProjection>(in.projectionModel().variant());
             // no_k governs the radial part inside the asymmetric model as well. The values after
             // it take the first or last entry of each group, where an index off by one would
             // show.
             ASSERT_EQ(m.radSymProjection().numParamsK(), 1u);
             EXPECT_EQ(m.radSymProjection().k(0), 0.9);
             EXPECT_EQ(m.i(0), 1.0);
             EXPECT_EQ(m.j(2), 6.0);
             EXPECT_EQ(m.l(3), 10.0);
             EXPECT_EQ(m.m(3), 14.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the streams while one case is read. Falling back to a default has to be silent,
        // so both must be empty afterwards, also for the unreadable values.
        zb::testing::StreamCapture capture;
        c.check(Intrinsic::readFromFile(write("case.xml", c.text)));
        EXPECT_EQ(capture.out(), "");
        EXPECT_EQ(capture.err(), "");
    }
}

TEST_F(CalibrationFile, ElementOrderAndUnknownElementsDoNotMatter)
{
    // The skew is optional, so it is given a value other than its default: were it missed in the
    // shuffled file, it would fall back to 0 and the two objects would differ.
    const std::string ordered = intrinsicFile(model("c_generic_r_sym"), kCommon + "<skew>0.5</skew>" + kK5);
    const std::string shuffled = intrinsicFile(
        model("c_generic_r_sym"), "<k5>0.0625</k5><comment>made by "
                                  "hand</comment><skew>0.5</skew><k3>0.25</k3><cc2>240.5</cc2>"
                                  "<k1>1</k1><fc2>331.5</fc2><ImageWidth>640</ImageWidth><k4>0.125</k4><cc1>320.5</cc1>"
                                  "<Unknown><nested>1</nested></Unknown><fc1>330.5</fc1><k2>-0.5</k2><ImageHeight>480</"
                                  "ImageHeight>");
    EXPECT_EQ(Intrinsic::readFromFile(write("shuffled.xml", shuffled)),
              Intrinsic::readFromFile(write("ordered.xml", ordered)));
}

// Which failure a bad file gives. Boost's own messages are not ours to pin; the path of a missing
// element and our own texts are.
enum class Failure { BadPath, BadData, ParseError, UnknownModel };

void expectFailure(const std::function<void()>& read, Failure failure, const std::string& detail)
{
    // The order of the handlers matters. Boost's bad path and bad data exceptions derive from
    // std::runtime_error, so they have to be caught before it or they would land in the last
    // branch. std::invalid_argument is a logic_error and stands apart. An exception of any other
    // type leaves this function and fails the test.
    try {
        read();
        ADD_FAILURE() << "no exception";
    } catch (const pt::ptree_bad_path& e) {
        EXPECT_EQ(failure, Failure::BadPath) << e.what();
        // The path is compared in dotted form, such as "<xmlattr>.model". The detail argument is
        // used in this branch only, which is why the other kinds of failure pass an empty string.
        EXPECT_EQ(e.path<pt::ptree::path_type>().dump(), detail);
    } catch (const pt::ptree_bad_data& e) {
        EXPECT_EQ(failure, Failure::BadData) << e.what();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(failure, Failure::UnknownModel) << e.what();
        EXPECT_STREQ(e.what(), "Unkown projection model");
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(failure, Failure::ParseError) << e.what();
        EXPECT_STREQ(e.what(), "File parse error.");
    }
}

TEST_F(CalibrationFile, IntrinsicReadingFailures)
{
    struct Case {
        const char* name;
        std::string text;
        Failure failure;
        std::string path;
    };
    // A radial coefficient that is missing or unreadable ends in the general parse error, whereas
    // another required element keeps Boost's own exception: a missing m4 names its path and an fc1
    // of "330.5mm" is bad data. Model names have to match exactly, in case and without blanks.
    const std::vector<Case> cases = {
        {"k5 missing without no_k",
         intrinsicFile(model("c_generic_r_sym"), kCommon + "<k1>1</k1><k2>0</k2><k3>0</k3><k4>0</k4>"),
         Failure::ParseError, ""},
        {"unreadable k", intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>1</no_k><k1>x</k1>"),
         Failure::ParseError, ""},
        // Counts far beyond the coefficients present fail at the first missing one, before
        // anything is sized by them.
        {"no_k of half a billion",
         intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>500000000</no_k><k1>1</k1><k2>0</k2>"),
         Failure::ParseError, ""},
        {"no_k beyond what a vector holds",
         intrinsicFile(model("c_generic_r_sym"), kCommon + "<no_k>1152921504606846976</no_k><k1>1</k1>"),
         Failure::ParseError, ""},
        {"asymmetric no_k of 2^64 - 1",
         intrinsicFile(model("c_generic_a_sym"),
                       kCommon + "<no_k>18446744073709551615</no_k>" + kK5 + kAsym + "<m4>0</m4>"),
         Failure::ParseError, ""},
        {"asymmetric k missing",
         intrinsicFile(model("c_generic_a_sym"), kCommon + "<no_k>2</no_k><k1>1</k1>" + kAsym + "<m4>0</m4>"),
         Failure::ParseError, ""},
        {"asymmetric m4 missing", intrinsicFile(model("c_generic_a_sym"), kCommon + kK5 + kAsym), Failure::BadPath,
         "m4"},
        {"fc1 with a unit", intrinsicFile(model("c_perspective"), kSize + "<fc1>330.5mm</fc1><fc2>1</fc2>" + kCentre),
         Failure::BadData, ""},
        {"negative count",
         intrinsicFile(model("c_perspective"),
                       "<ImageHeight> -1</ImageHeight><ImageWidth>640</ImageWidth>" + kFocal + kCentre),
         Failure::BadData, ""},
        {"negative sign inside a count",
         intrinsicFile(model("c_perspective"), "<ImageHeight>4-80</ImageHeight>" + kFocal + kCentre), Failure::BadData,
         ""},
        {"model off by case", intrinsicFile(model("C_perspective"), kCommon), Failure::UnknownModel, ""},
        {"model with a trailing blank", intrinsicFile(model("c_perspective "), kCommon), Failure::UnknownModel, ""},
        {"empty model", intrinsicFile(model(""), kCommon), Failure::UnknownModel, ""},
        {"model attribute missing", intrinsicFile("", kCommon), Failure::BadPath, "<xmlattr>.model"},
        {"cc2 missing", intrinsicFile(model("c_perspective"), kSize + kFocal + "<cc1>1</cc1>"), Failure::BadPath,
         "cc2"},
        {"a camera file", readText(golden("camera_equiangular.xml")), Failure::BadPath, "IntrinsicData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("case.xml", c.text);
        expectFailure([&] { Intrinsic::readFromFile(file); }, c.failure, c.path);
    }
}

std::string extrinsicFile(const std::string& unitAttribute, const std::string& centre,
                          const std::string& rotation = "<rx>0</rx><ry>0</ry><rz>0</rz>")
{
    // The rotation defaults to zero, so that a test about the centre is not affected by it. As
    // above, the attribute text brings its own leading blank.
    return "<?xml version=\"1.0\"?>\n<ExtrinsicData" + unitAttribute + ">" + centre + rotation + "</ExtrinsicData>\n";
}

TEST_F(CalibrationFile, ExtrinsicTranslationUnit)
{
    const std::string centre = "<cx>0.06</cx><cy>-0.5</cy><cz>2</cz>";
    struct Case {
        const char* name;
        std::string attribute;
        double factor;
    };
    // Only the exact text "Meter" scales, by 1000. Each other spelling, and no attribute at all,
    // leaves the numbers as millimetres without an error.
    const Case cases[] = {
        {"Meter", " translationUnit=\"Meter\"", 1000.0},
        {"Millimeter", " translationUnit=\"Millimeter\"", 1.0},
        {"no attribute", "", 1.0},
        {"lower case", " translationUnit=\"meter\"", 1.0},
        {"plural", " translationUnit=\"Meters\"", 1.0},
        {"quoted", " translationUnit='\"Millimeter\"'", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Extrinsic e = Extrinsic::readFromFile(write("case.xml", extrinsicFile(c.attribute, centre)));
        // With "Meter" 0.06 becomes 60. EXPECT_DOUBLE_EQ allows four units in the last place,
        // enough for the product and for the way through the translation.
        EXPECT_DOUBLE_EQ(e.c()[0], 0.06 * c.factor);
        EXPECT_DOUBLE_EQ(e.c()[1], -0.5 * c.factor);
        EXPECT_DOUBLE_EQ(e.c()[2], 2 * c.factor);
    }

    // The rotation vector is never scaled, and the translation follows from the centre under it.
    const Extrinsic e = Extrinsic::readFromFile(
        write("rotated.xml", extrinsicFile(" translationUnit=\"Meter\"", centre, "<rx>0.2</rx><ry>0</ry><rz>0</rz>")));
    // Still 0.2 and not 200, although the same file scales its centre to (60, −500, 2000). A
    // turned camera makes the centre pass through the rotation and back, hence the tolerances.
    EXPECT_NEAR(e.rodrigues()[0], 0.2, 1e-12);
    EXPECT_NEAR(e.c()[0], 60.0, 1e-9);
    EXPECT_NEAR(e.c()[1], -500.0, 1e-9);
    EXPECT_NEAR(e.c()[2], 2000.0, 1e-9);
}

TEST_F(CalibrationFile, ExtrinsicAndCameraReadingFailures)
{
    const std::string centre = "<cx>1</cx><cy>2</cy><cz>3</cz>";
    expectFailure([&] { Extrinsic::readFromFile(write("e.xml", extrinsicFile("", centre, "<rx>0</rx><rz>0</rz>"))); },
                  Failure::BadPath, "ry");
    // "2 3" starts with a readable number, but the rest is not ignored: the whole text has to be
    // one number.
    expectFailure(
        [&] { Extrinsic::readFromFile(write("e.xml", extrinsicFile("", "<cx>1</cx><cy>2 3</cy><cz>3</cz>"))); },
        Failure::BadData, "");
    expectFailure([&] { Extrinsic::readFromFile(golden("intrinsic_generic_a_sym.xml")); }, Failure::BadPath,
                  "ExtrinsicData");
    expectFailure([&] { Camera::readFromFile(golden("intrinsic_generic_a_sym.xml")); }, Failure::BadPath,
                  "Camera.CalibrationData.IntrinsicData");

    // A camera file whose intrinsic block lacks a coefficient, and one without an extrinsic block.
    std::string camera = readText(golden("camera_equiangular.xml"));
    const std::string radial = "model=\"c_generic_r_sym\"";
    std::string noCoefficient = camera;
    // 27 is the length of model="c_equiangular_r_sym": 7 characters up to the opening quote, 19
    // for the name and 1 for the closing quote. Under its new name the block has no count and so
    // needs k1 to k5, which an equiangular block does not hold.
    noCoefficient.replace(noCoefficient.find("model=\"c_equiangular_r_sym\""), 27, radial);
    expectFailure([&] { Camera::readFromFile(write("c.xml", noCoefficient)); }, Failure::ParseError, "");
    std::string noExtrinsic = camera;
    const auto from = noExtrinsic.find("<ExtrinsicData");
    // find gives the start of the closing tag, so its length is added to remove the tag too. What
    // remains is well-formed XML, and the read fails on the missing block and not in the parser.
    const auto to = noExtrinsic.find("</ExtrinsicData>") + std::string("</ExtrinsicData>").size();
    noExtrinsic.erase(from, to - from);
    expectFailure([&] { Camera::readFromFile(write("c.xml", noExtrinsic)); }, Failure::BadPath,
                  "Camera.CalibrationData.ExtrinsicData");
}

// A file that is missing, malformed or impossible to create gives Boost's xml_parser_error, for
// reading and writing alike. It is also a std::runtime_error, so a caller that wants to tell it
// from the general parse error has to catch it first.
TEST_F(CalibrationFile, FilesThatCannotBeOpenedOrParsed)
{
    EXPECT_THROW(Intrinsic::readFromFile(path("missing.xml")), pt::xml_parser_error);
    EXPECT_THROW(Camera::readFromFile(write("broken.xml", "<Camera><CalibrationData></Camera>")), pt::xml_parser_error);
    EXPECT_THROW(Extrinsic().saveToFile(path("no/such/dir/e.xml")), pt::xml_parser_error);
}

// --- locale
// ---------------------------------------------------------------------------------------

// Decimal comma and a thousands separator, as a host's locale might have them; built here so that
// no system locale needs to be installed.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one byte of value 3, a group size and not the digit '3'. The last size
    // repeats, so 1234567 would print as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

class CalibrationFileUnderCommaLocale : public CalibrationFile {
protected:
    void SetUp() override
    {
        CalibrationFile::SetUp();
        // The new locale takes ownership of the facet, so nothing deletes it here. Streams created
        // from now on pick up this locale, while those that already exist keep their own.
        m_previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    }
    void TearDown() override
    {
        // The global locale belongs to the whole process; left in place, it would change the
        // number format in tests that run later.
        std::locale::global(m_previous);
        CalibrationFile::TearDown();
    }
    std::locale m_previous;
};

TEST_F(CalibrationFileUnderCommaLocale, NumbersStayInTheClassicForm)
{
    // The facet is really in effect for ordinary streams.
    std::ostringstream probe;
    probe << 1024 << ' ' << 0.5;
    ASSERT_EQ(probe.str(), "1.024 0,5");

    const Intrinsic in = exampleIntrinsic();
    // A writer that took over the global locale would give the width as 1.024 and the focal length
    // as 325,75, and the comparison with the golden file would fail.
    in.saveToFile(path("intrinsic.xml"));
    EXPECT_EQ(lines(readText(path("intrinsic.xml"))), lines(readText(golden("intrinsic_generic_a_sym.xml"))));
    EXPECT_EQ(Intrinsic::readFromFile(path("intrinsic.xml")), in);

    const Camera camera = exampleCamera();
    camera.saveToFile(path("camera.xml"));
    // Only the intrinsic is compared after a save, as the pose may change in its last digits. The
    // golden files below have not been through a save, so there the whole objects must be equal.
    EXPECT_EQ(Camera::readFromFile(path("camera.xml")).intrinsic(), camera.intrinsic());

    EXPECT_EQ(Camera::readFromFile(golden("camera_equiangular.xml")), exampleCamera());
    EXPECT_EQ(Extrinsic::readFromFile(golden("extrinsic.xml")), exampleExtrinsic());
}

}  // namespace
}  // namespace zb::calib
