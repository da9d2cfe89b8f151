/*
 * Checks the cache that maps an ordered pair of cameras to a lookup table. Keys are matched by
 * value, so separately built but equal cameras find the same entry, while the smallest change in
 * either camera misses. The tests put small constant tables under such keys and tell them apart by
 * the value read back. They also cover replacement, sharing of the table's buffer, and the state
 * after a clear.
 */
#include "calib/lut_cache.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace zb::calib {
namespace {

using Table = LutCache::Table;
using types::Point2d;

Camera cameraAt(double x)
{
    Camera c;
    c.extrinsic().setC(types::Mat<double, 3, 1>{x, 0, 0});
    return c;
}

Table tableOf(float value)
{
    // Opposite signs in x and y; the tests identify a table by its x.
    return Table(2, 3, Point2d<float>{value, -value});
}

TEST(LutCache, PutHasGet)
{
    LutCache cache;
    const LutCache::Key ab{cameraAt(0), cameraAt(60)};
    const LutCache::Key ba{cameraAt(60), cameraAt(0)};
    EXPECT_FALSE(cache.has(ab));

    const Table t = tableOf(1.5f);
    cache.put(ab, t);
    EXPECT_TRUE(cache.has(ab));
    // A key built anew from equal cameras must match, so lookup can't depend on object identity.
    EXPECT_TRUE(cache.has(LutCache::Key{cameraAt(0), cameraAt(60)}));
    EXPECT_FALSE(cache.has(ba)) << "the order of the cameras matters";

    const Table got = cache.get(ab);
    EXPECT_EQ(got.rows(), 2u);
    EXPECT_EQ(got.cols(), 3u);
    // Equal data pointers show that both put and get hand on the same buffer, so writing to a
    // table obtained this way would also change the cached one.
    EXPECT_EQ(got.buffer().data(), t.buffer().data()) << "tables are shared, not copied";
    EXPECT_EQ(got(1, 2).x, 1.5f);
}

TEST(LutCache, PutOfAnEqualKeyReplacesTheTable)
{
    LutCache cache;
    const LutCache::Key ab{cameraAt(0), cameraAt(60)};
    const LutCache::Key ac{cameraAt(0), cameraAt(90)};
    cache.put(ab, tableOf(1.0f));
    cache.put(ac, tableOf(3.0f));
    cache.put(LutCache::Key{cameraAt(0), cameraAt(60)}, tableOf(2.0f));
    // Had the second put appended instead of replacing, a search from the front would still return
    // 1.0 here.
    EXPECT_EQ(cache.get(ab)(0, 0).x, 2.0f);
    EXPECT_EQ(cache.get(ac)(0, 0).x, 3.0f);
}

TEST(LutCache, KeysDifferingInAnySingleValueAreDifferent)
{
    const Camera base = cameraAt(60);
    const struct {
        const char* name;
        // Changes are kept tiny, down to one step of a double for fx and the model parameter, so
        // that a comparison with a tolerance would be caught.
        std::function<void(Camera&)> change;
    } changes[] = {
        {"fx", [](Camera& c) { c.intrinsic().setFx(std::nextafter(c.intrinsic().fx(), 1e9)); }},
        {"skew", [](Camera& c) { c.intrinsic().setSkew(1e-300); }},
        {"image width", [](Camera& c) { c.intrinsic().setImageWidth(c.intrinsic().imageWidth() + 1); }},
        {"model",
         [](Camera& c) { c.intrinsic().setProjectionModel(ProjectionModel(ProjectionModelType::Perspective)); }},
        {"model parameter",
         [](Camera& c) {
             // A default camera carries the Equiangular model, so this get succeeds; with another
             // model it would throw.
             boost::get<EquiangularProjection>(c.intrinsic().projectionModel().variant())
                 .setK(std::nextafter(1.0, 2.0));
         }},
        {"translation",
         [](Camera& c) {
             c.extrinsic().setT(c.extrinsic().t() + types::Mat<double, 3, 1>{0, 0, 1e-9});
         }},
        {"rotation",
         [](Camera& c) {
             c.extrinsic().setRodrigues(types::Mat<double, 3, 1>{0, 1e-12, 0});
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // Starting from a fresh copy keeps the changes from adding up across cases.
        Camera changed = base;
        change.change(changed);
        LutCache cache;
        cache.put(LutCache::Key{base, base}, tableOf(1.0f));
        // The changed camera is tried in both positions, since a comparison that skipped one half
        // of the key would pass the other check.
        EXPECT_FALSE(cache.has(LutCache::Key{changed, base}));
        EXPECT_FALSE(cache.has(LutCache::Key{base, changed}));
        cache.put(LutCache::Key{base, changed}, tableOf(2.0f));
        // The near-equal key must have added its own entry and left the first table untouched.
        EXPECT_EQ(cache.get(LutCache::Key{base, base})(0, 0).x, 1.0f);
        EXPECT_EQ(cache.get(LutCache::Key{base, changed})(0, 0).x, 2.0f);
    }
}

TEST(LutCache, ClearForgetsEverything)
{
    LutCache cache;
    const LutCache::Key ab{cameraAt(0), cameraAt(60)};
    const LutCache::Key ba{cameraAt(60), cameraAt(0)};
    cache.put(ab, tableOf(1.0f));
    cache.put(ba, tableOf(2.0f));
    cache.clear();
    EXPECT_FALSE(cache.has(ab));
    EXPECT_FALSE(cache.has(ba));
    // A missing key is reported by an exception, not by an empty table.
    EXPECT_THROW(cache.get(ab), std::out_of_range);
    // The cache stays usable after a clear, and the new table is found rather than the old 2.0.
    cache.put(ba, tableOf(3.0f));
    EXPECT_EQ(cache.get(ba)(0, 0).x, 3.0f);
}

}  // namespace
}  // namespace zb::calib
