/*
 * Checks how a property on a node carries a setting between text, typed value and the code that
 * owns it. Tests create properties over a getter and setter pair or over a plain or atomic member,
 * then drive them through the value's fromString and toString, or cast the value to its typed
 * class for set, limits and step. The setting itself stays in the test, so each result is read
 * back from there. Watchers on the notices before and after a change record their order, and the
 * remaining tests cover failures: throwing watchers, refused ranges, unnamed enum numbers and
 * empty functions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/property.h"
#include "framework/range.h"
#include "testing/stream_capture.h"

namespace {

// A body-like holder: the value reads and writes `setting` and records every setter call.
template <typename T>
struct Setting {
    // Comes first so that a single braced value, as in {-128}, initialises it; without one it
    // starts at zero.
    T setting{};
    int setterCalls = 0;
    // The returned function holds this, so the holder must stay in place for as long as the
    // property may call it.
    std::function<T()> getter()
    {
        return [this] { return setting; };
    }
    std::function<void(const T&)> setter()
    {
        return [this](const T& v) {
            // Counts calls, not changes, so a setter called again with an equal value would still
            // show.
            ++setterCalls;
            setting = v;
        };
    }
};

TEST(ValueTest, TextOfEveryKind)
{
    zb::NodeBase node;
    Setting<std::int8_t> i8{-128};
    Setting<std::uint8_t> u8{200};
    Setting<double> d{1.5};
    Setting<float> f{-0.25f};
    Setting<std::int32_t> i32{-7};
    bool flag = true;
    std::string text = "a b";
    struct Case {
        zb::Property* property;
        std::string text;
        std::string type;
        int kind;
    };
    // The order matters: the double property must stay at index 2, which the NaN check after the
    // loop uses.
    const Case cases[] = {
        {zb::createProperty<std::int8_t>(node, "i8", i8.getter(), i8.setter()), "-128", "int8", zb::Number},
        {zb::createProperty<std::uint8_t>(node, "u8", u8.getter(), u8.setter()), "200", "uint8", zb::Number},
        {zb::createProperty<double>(node, "d", d.getter(), d.setter()), "1.500000", "double", zb::Number},
        {zb::createProperty<float>(node, "f", f.getter(), f.setter()), "-0.250000", "float", zb::Number},
        {zb::createProperty<std::int32_t>(node, "i32", i32.getter(), i32.setter()), "-7", "int32", zb::Number},
        {zb::createProperty(node, "flag", flag), "1", "bool", zb::Plain},
        {zb::createProperty(node, "text", text), "a b", "string", zb::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property->name());
        EXPECT_EQ(c.property->value()->toString(), c.text);
        EXPECT_EQ(c.property->value()->typeName(), c.type);
        EXPECT_EQ(c.property->value()->valueType(), c.kind);
        // Looking the name up on the node must give the very pointer that creation returned.
        EXPECT_EQ(node.property(c.property->name()), c.property);
    }
    // Written straight to the holder, with no set: the text follows because the value reads
    // through the getter.
    d.setting = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cases[2].property->value()->toString(), "nan");
}

TEST(ValueTest, FromStringReadsTheLeadingNumber)
{
    struct Case {
        std::string text;
        long expected;
    };
    zb::NodeBase node;
    Setting<std::int32_t> i32;
    auto* int32 = zb::createProperty<std::int32_t>(node, "i32", i32.getter(), i32.setter());
    // Leading blanks are skipped and reading stops at the first character that is no digit. "abc"
    // comes after 42, so the expected 0 shows that text without a number writes zero instead of
    // leaving the old value.
    for (const Case& c : {Case{"  42abc", 42}, Case{"abc", 0}, Case{"-17", -17}}) {
        int32->value()->fromString(c.text);
        EXPECT_EQ(i32.setting, c.expected) << c.text;
    }
    Setting<std::uint8_t> u8;
    auto* uint8 = zb::createProperty<std::uint8_t>(node, "u8", u8.getter(), u8.setter());
    // Out-of-range numbers stop at the type's limits and do not wrap: 300 gives 255, where a plain
    // cast would give 44, and -5 gives 0, not 251.
    for (const Case& c : {Case{"200", 200}, Case{"300", 255}, Case{"-5", 0}, Case{"7", 7}}) {
        uint8->value()->fromString(c.text);
        EXPECT_EQ(u8.setting, c.expected) << c.text;
    }
    EXPECT_EQ(uint8->value()->toString(), "7");
    Setting<std::int8_t> i8;
    auto* int8 = zb::createProperty<std::int8_t>(node, "i8", i8.getter(), i8.setter());
    int8->value()->fromString("-300");
    EXPECT_EQ(i8.setting, -128);

    bool flag = false;
    auto* boolean = zb::createProperty(node, "flag", flag);
    // "true" has no leading number and so reads as 0, which is false. The "1" before it makes that
    // visible as a change, and "2" shows that a nonzero number other than 1 counts as true.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"1", true}, Case{"true", false}, Case{"2", true}}) {
        boolean->value()->fromString(c.text);
        EXPECT_EQ(flag, static_cast<bool>(c.expected)) << c.text;
    }
    std::string text;
    // A string takes the text whole, blanks included, unlike the numbers above.
    zb::createProperty(node, "text", text)->value()->fromString("  spaced ");
    EXPECT_EQ(text, "  spaced ");
}

TEST(ValueTest, SetCallsTheSetterOnlyForANewValue)
{
    zb::NodeBase node;
    std::string member = "old";
    auto* property = zb::createProperty(node, "text", member);
    // The typed set is reached through a cast to a reference, which throws std::bad_cast if the
    // value has another type.
    auto& value = dynamic_cast<zb::Value<std::string>&>(*property->value());
    std::vector<std::string> seen;
    // Both watchers log the member as it is when they run, which proves that one runs before the
    // write and the other after it.
    property->onValueAboutToChange([&] { seen.push_back("about " + member); });
    zb::Connection changed = value.onValueChanged([&] { seen.push_back("changed " + member); });

    value.set("old");
    EXPECT_TRUE(seen.empty());
    value.set("new");
    EXPECT_EQ(seen, (std::vector<std::string>{"about old", "changed new"}));
    // After this the changed watcher must be silent, so the last entry for "newer" comes from the
    // other watcher, which still sees "new".
    changed.disconnect();
    value.set("newer");
    EXPECT_EQ(seen.back(), "about new");

    Setting<float> f;
    auto& number =
        dynamic_cast<zb::NumberValue<float>&>(*zb::createProperty<float>(node, "f", f.getter(), f.setter())->value());
    // The setting already starts at 0, so this equal value must not reach the setter.
    number.set(0.0f);
    EXPECT_EQ(f.setterCalls, 0);
    for (int i = 0; i < 3; ++i)
        number.set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.setterCalls, 3) << "NaN never equals the current value";
}

TEST(ValueTest, ScopedNotifierAnnouncesAChangeMadeBehindTheProperty)
{
    zb::NodeBase node;
    int value = 1;
    auto* property = zb::createProperty<std::int32_t>(
        node, "v", [&] { return value; }, [&](const int& v) { value = v; });
    std::vector<int> seen;
    // The sign tells the two notices apart: negative for the one before the change, positive for
    // the one after.
    property->onValueAboutToChange([&] { seen.push_back(-value); });
    property->onValueChanged([&] { seen.push_back(value); });
    {
        // The first notice comes while the notifier is built and the second when it is destroyed,
        // so the write must lie between. The inner block ends its life before the check, giving -1
        // and then 5.
        zb::ScopedPropertyChangedNotifier notifier(property);
        value = 5;
    }
    EXPECT_EQ(seen, (std::vector<int>{-1, 5}));
}

// A watcher that throws is reported on one line and the change goes on, however the change is
// announced: from a scoped notifier (whose destructor must not let it out) or from a value bound
// to a member, set from text. The other notice's watcher still hears of the change.
TEST(ValueTest, AWatcherThatThrowsIsReportedAndTheChangeGoesOn)
{
    enum Route { Scoped, MemberFromString, AtomicFromString };
    struct Case {
        const char* name;
        Route route;
        bool aboutToChangeThrows;  // otherwise the changed notice's watcher throws
        bool standard;             // a std::exception, or something else
    };
    const Case cases[] = {
        {"changed, from the scoped notifier's destructor", Scoped, false, true},
        {"about to change, from the scoped notifier", Scoped, true, true},
        {"not a standard exception, from the scoped notifier's destructor", Scoped, false, false},
        {"changed, through fromString of a member", MemberFromString, false, true},
        {"about to change, through fromString of a member", MemberFromString, true, false},
        {"changed, through fromString of an atomic member", AtomicFromString, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zb::NodeBase node;
        std::string member = "old";
        std::atomic<int> atomic{1};
        zb::Property* property = c.route == AtomicFromString ? zb::createProperty(node, "setting", atomic)
                                                             : zb::createProperty(node, "setting", member);
        // Holds a reference to the case, which outlives the property made in the same pass of the
        // loop.
        const auto thrower = [&c] {
            if (c.standard)
                throw std::runtime_error("watcher failed");
            throw 42;
        };
        int heard = 0;
        const auto listener = [&heard] { ++heard; };
        // One watcher throws and the other counts. The explicit std::function gives both branches
        // a common type, since two different lambdas have none.
        property->onValueAboutToChange(c.aboutToChangeThrows ? std::function<void()>(thrower) : listener);
        property->onValueChanged(c.aboutToChangeThrows ? std::function<void()>(listener) : thrower);

        // Started after the watchers are set up and just before the change, so the lines compared
        // below come from the change itself.
        zb::testing::StreamCapture capture;
        if (c.route == Scoped) {
            zb::ScopedPropertyChangedNotifier notifier(property);
            member = "new";
        } else {
            property->value()->fromString(c.route == AtomicFromString ? "7" : "new");
        }
        EXPECT_EQ(property->value()->toString(), c.route == AtomicFromString ? "7" : "new");
        EXPECT_EQ(heard, 1);
        const std::string what = c.standard ? "watcher failed" : "unknown exception";
        // Comparing the whole list also proves that nothing else was printed; the 42 carries no
        // text and is reported as "unknown exception".
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Property setting: Exception occured in change notification: " + what});
    }
}

TEST(NumberValueTest, ClampsAndSnaps)
{
    zb::NodeBase node;
    Setting<std::int32_t> i;
    auto& integer = dynamic_cast<zb::NumberValue<std::int32_t>&>(
        *zb::createProperty<std::int32_t>(node, "i", i.getter(), i.setter())->value());
    integer.setMin(0);
    integer.setMax(100);
    integer.setStep(10);
    Setting<double> d;
    auto& real =
        dynamic_cast<zb::NumberValue<double>&>(*zb::createProperty<double>(node, "d", d.getter(), d.setter())->value());
    real.setMin(0);
    real.setMax(100);
    real.setStep(10);
    struct Case {
        double in;
        std::int32_t integer;
        double real;
    };
    // Limits apply as well as steps: 150 ends at 100 and -3 at 0. Between them integers drop to
    // the step below while doubles go to the nearest, halves upwards: 55 gives 50 and 60, 99 gives
    // 90 and 100.
    const Case cases[] = {{57, 50, 60}, {150, 100, 100}, {-3, 0, 0}, {99, 90, 100}, {55, 50, 60}, {54, 50, 50}};
    for (const Case& c : cases) {
        integer.set(static_cast<std::int32_t>(c.in));
        real.set(c.in);
        EXPECT_EQ(i.setting, c.integer) << c.in;
        EXPECT_EQ(d.setting, c.real) << c.in;
    }
    // NaN passes through limits and step unchanged.
    real.set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(d.setting));

    // The full 32-bit range, snapped without overflow.
    integer.setMin(std::numeric_limits<std::int32_t>::lowest());
    integer.setMax(std::numeric_limits<std::int32_t>::max());
    integer.setStep(1000);
    integer.set(std::numeric_limits<std::int32_t>::max());
    // Steps count from the minimum, not from zero. The range is 4294967295 wide, which holds
    // 4294967 whole steps of 1000, so the result is 2147483352. The LL suffix keeps the sum in 64
    // bits.
    EXPECT_EQ(i.setting, std::numeric_limits<std::int32_t>::lowest() + 4294967000LL);
}

TEST(NumberValueTest, RangeRefusalReachesTheCaller)
{
    zb::NodeBase node;
    zb::types::Range<std::uint16_t> range(0, 100);
    auto* min = zb::createProperty<std::uint16_t>(
        node, "min", [&] { return range.min(); }, [&](std::uint16_t v) { range.setMin(v); });
    // Unlike an exception from a watcher, one from the setter passes out through fromString, and
    // the range keeps its old minimum.
    EXPECT_THROW(min->value()->fromString("101"), std::range_error);
    EXPECT_EQ(range.min(), 0);
    min->value()->fromString("100");
    EXPECT_EQ(range.min(), 100);
}

TEST(EnumValueTest, NamesAreTheText)
{
    enum class Format { BMP, PNG, JPG };
    zb::NodeBase node;
    Format format = Format::BMP;
    // The table maps the enumerator's number to its text; the reported type name is that of the
    // underlying integer.
    auto* property = zb::createEnumProperty<Format>(
        node, "format", [&] { return format; }, [&](const Format& f) { format = f; },
        {{0, "BMP"}, {1, "PNG"}, {2, "JPG"}});
    auto* value = property->value();
    EXPECT_EQ(value->valueType(), zb::Enum);
    EXPECT_EQ(value->typeName(), "int32");
    value->fromString("PNG");
    EXPECT_EQ(format, Format::PNG);
    // Names match by exact case, and an unknown one leaves the setting as it was without throwing.
    value->fromString("png");
    EXPECT_EQ(format, Format::PNG);
    EXPECT_EQ(value->toString(), "PNG");
    // Has no entry in the table, so turning it into text must throw.
    format = static_cast<Format>(7);
    try {
        value->toString();
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST(ValueTest, EmptyGetterOrSetterThrows)
{
    // A null function is accepted at construction and fails when it is called.
    zb::Value<std::string> none(nullptr, nullptr);
    EXPECT_THROW(none.get(), std::bad_function_call);
    EXPECT_THROW(none.toString(), std::bad_function_call);
    EXPECT_THROW(none.fromString("x"), std::bad_function_call);
    zb::Value<std::string> getterOnly([] { return std::string("a"); }, nullptr);
    // "b" differs from the current "a", so the empty setter is called and throws; setting "a"
    // again never gets that far.
    EXPECT_THROW(getterOnly.set("b"), std::bad_function_call);
    EXPECT_NO_THROW(getterOnly.set("a"));
}

}  // namespace
