// The params extension as a host sees it: info, values, text both ways, flush, bad requests.
#include "ClapTestSupport.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;
using tembra::clap_hosting::InputEvents;
using tembra::clap_hosting::OutputEvents;

namespace
{
    // Each test gets a fresh Host and instance, with the plug-in pointer and its params extension
    // cached here, so no test sees values changed by another.
    struct ParamsTest : ::testing::Test
    {
        // The plug-in pointer and extension are read only after the instance exists; a fatal
        // failure inside SetUp makes gtest skip the test body, so the bodies use p and params
        // without checking for null.
        void SetUp() override
        {
            instance = makeInstance (host);
            ASSERT_NE (nullptr, instance);
            p = instance->plugin();
            params = instance->extension<clap_plugin_params> (clapExtParams);
            ASSERT_NE (nullptr, params);
        }

        // The struct is zeroed first, so a refused request records a failure and hands back zeros
        // instead of stack leftovers.
        clap_param_info info (uint32_t index) const
        {
            clap_param_info i {};
            EXPECT_TRUE (params->get_info (p, index, &i));
            return i;
        }

        // The buffer starts as "unchanged" so a call that claims success but writes nothing shows
        // up as that text.
        std::string text (clap_id id, double value) const
        {
            char buffer[256] = "unchanged";
            EXPECT_TRUE (params->value_to_text (p, id, value, buffer, sizeof (buffer))) << id << " " << value;
            return buffer;
        }

        // The odd starting value shows when a call reports success without writing its result.
        double value (clap_id id) const
        {
            double v = -12345.0;
            EXPECT_TRUE (params->get_value (p, id, &v));
            return v;
        }

        // Members are destroyed in reverse order of declaration, so the instance goes before the
        // host it was created with.
        Host host;
        std::unique_ptr<tembra::clap_hosting::Instance> instance;
        // Both pointers belong to the instance and are valid only while it lives.
        const clap_plugin* p = nullptr;
        const clap_plugin_params* params = nullptr;
    };
}

TEST_F (ParamsTest, EveryParameterHasAStableIdARangeAndTextsBothWays)
{
    // The 32 of the processor, then the host's bypass switch (the VST3 wrapper adds its own).
    ASSERT_EQ (33u, params->count (p));
    EXPECT_STREQ ("Threshold A", info (0).name);
    EXPECT_STREQ ("Stereo / Mono", info (16).name);
    EXPECT_STREQ ("Unit Link", info (31).name);
    EXPECT_STREQ ("Bypass", info (32).name);

    std::set<clap_id> ids;

    for (uint32_t i = 0; i < 33; ++i)
    {
        const auto pi = info (i);
        SCOPED_TRACE (pi.name);

        // The second member of insert's result is false when an id repeats, which flags a
        // duplicate.
        EXPECT_TRUE (ids.insert (pi.id).second);
        EXPECT_NE (clapInvalidId, pi.id);
        EXPECT_NE (0u, pi.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // Only index 32 carries the bypass flag, and no parameter is read-only or hidden.
        EXPECT_EQ (i == 32 ? CLAP_PARAM_IS_BYPASS : 0u, pi.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN));
        EXPECT_LT (pi.min_value, pi.max_value);
        EXPECT_GE (pi.default_value, pi.min_value);
        EXPECT_LE (pi.default_value, pi.max_value);
        // A fresh instance must report each parameter's declared default.
        EXPECT_DOUBLE_EQ (pi.default_value, value (pi.id));

        const bool stepped = (pi.flags & CLAP_PARAM_IS_STEPPED) != 0;

        if ((pi.flags & CLAP_PARAM_IS_ENUM) != 0)
            EXPECT_TRUE (stepped);

        // Text of each sample value, read back, gives the same value (stepped: exactly; else the
        // same text again, as the text rounds) and the host's own text is never blank.
        const int samples = stepped ? (int) (pi.max_value - pi.min_value) : 6;

        // The loop includes both ends: a stepped range of 0 to 5 gives samples 5 and tests 0, 1,
        // 2, 3, 4, 5, while a continuous range is tested at seven points, min to max in sixths.
        for (int k = 0; k <= samples; ++k)
        {
            const double v = pi.min_value + (pi.max_value - pi.min_value) * k / samples;
            const auto shown = text (pi.id, v);
            EXPECT_FALSE (shown.empty());

            // Starting as NaN, an untouched value fails every comparison below.
            double back = std::nan ("");
            ASSERT_TRUE (params->text_to_value (p, pi.id, shown.c_str(), &back)) << shown;

            // A continuous value can come back slightly off because the text rounds it, so only
            // stepped values are compared exactly.
            if (stepped)
                EXPECT_EQ (v, back) << shown;
            else
                EXPECT_EQ (shown, text (pi.id, back));
        }
    }

    // The ids depend only on the parameter IDs: the same in every instance.
    Host otherHost;
    // Made under its own host, so a matching id cannot come from sharing a host.
    auto other = makeInstance (otherHost);
    clap_param_info first {};
    other->extension<clap_plugin_params> (clapExtParams)->get_info (other->plugin(), 0, &first);
    EXPECT_EQ (info (0).id, first.id);
}

TEST_F (ParamsTest, TextsInTheProductsOwnWords)
{
    const auto threshold = instance->parameterId ("Threshold A");
    const auto ratio = instance->parameterId ("Ratio A");
    const auto power = instance->parameterId ("Power");
    const auto frequency = instance->parameterId ("SC HPF Freq A");

    // Ratio is a choice list: index 1 reads "2:1" and index 5 reads "Brick 40:1".
    EXPECT_EQ ("-10.0 dB", text (threshold, -10.0));
    EXPECT_EQ ("2:1", text (ratio, 1.0));
    EXPECT_EQ ("Brick 40:1", text (ratio, 5.0));
    EXPECT_EQ ("90 Hz", text (frequency, 90.0));

    double v = 0.0;
    // The choice text matches regardless of letter case.
    EXPECT_TRUE (params->text_to_value (p, ratio, "brick 40:1", &v));
    EXPECT_EQ (5.0, v);
    EXPECT_TRUE (params->text_to_value (p, power, "Off", &v));
    EXPECT_EQ (0.0, v);
    // Spaces around the number are trimmed before parsing.
    EXPECT_TRUE (params->text_to_value (p, threshold, " -20 dB ", &v));
    EXPECT_DOUBLE_EQ (-20.0, v);
    // The result of 10.0 shows that the threshold range tops out at 10 dB.
    EXPECT_TRUE (params->text_to_value (p, threshold, "100", &v));   // clamped to the range
    EXPECT_DOUBLE_EQ (10.0, v);
}

TEST_F (ParamsTest, BadRequestsAreRefused)
{
    const auto threshold = instance->parameterId ("Threshold A");
    const auto ratio = instance->parameterId ("Ratio A");
    const clap_id unknown = 12345;
    char buffer[64];
    double v = 0.0;
    clap_param_info pi {};

    // With 33 parameters, index 33 is one past the last.
    EXPECT_FALSE (params->get_info (p, 33, &pi));
    EXPECT_FALSE (params->get_info (p, 0xffffffffu, &pi));
    EXPECT_FALSE (params->get_info (p, 0, nullptr));
    EXPECT_FALSE (params->get_value (p, unknown, &v));
    EXPECT_FALSE (params->get_value (p, threshold, nullptr));
    EXPECT_FALSE (params->value_to_text (p, unknown, 0.0, buffer, sizeof (buffer)));
    EXPECT_FALSE (params->value_to_text (p, threshold, std::nan (""), buffer, sizeof (buffer)));
    EXPECT_FALSE (params->value_to_text (p, threshold, INFINITY, buffer, sizeof (buffer)));
    EXPECT_FALSE (params->value_to_text (p, threshold, 0.0, nullptr, 64));
    EXPECT_FALSE (params->value_to_text (p, threshold, 0.0, buffer, 0));

    for (const char* bad : { "", "abc", "dB", "-10.0 dBx", "1-2", "nan", "inf", "1e999", (const char*) nullptr })
        EXPECT_FALSE (params->text_to_value (p, threshold, bad, &v)) << (bad != nullptr ? bad : "null");

    // "3:1" is refused because it is not one of the ratio choices.
    EXPECT_FALSE (params->text_to_value (p, ratio, "3:1", &v));
    EXPECT_FALSE (params->text_to_value (p, unknown, "1", &v));
    EXPECT_FALSE (params->text_to_value (p, threshold, "1", nullptr));

    // A small buffer gets a shortened, terminated text.
    char small[4] = { 'x', 'x', 'x', 'x' };
    // Four bytes hold three characters and the terminator, so "-10.0 dB" is cut to "-10".
    EXPECT_TRUE (params->value_to_text (p, threshold, -10.0, small, sizeof (small)));
    EXPECT_STREQ ("-10", small);
}

TEST_F (ParamsTest, FlushSetsValuesAndIgnoresWhatItCannotUse)
{
    const auto threshold = instance->parameterId ("Threshold A");
    const auto ratio = instance->parameterId ("Ratio A");
    const auto mix = instance->parameterId ("Mix");

    InputEvents in;
    in.addValue (0, threshold, -20.0);
    // 99 is far past the last choice, index 5, and is clamped to it.
    in.addValue (0, ratio, 99.0);          // clamped to the last choice
    in.addValue (0, mix, std::nan (""));   // ignored
    in.addValue (0, 777, 1.0);             // no such parameter

    // Space id 7 is not the core event space, so this event is skipped and Mix keeps 100.
    clap_event_param_value wrongSpace {};
    wrongSpace.header = { (uint32_t) sizeof (wrongSpace), 0, 7, CLAP_EVENT_PARAM_VALUE, 0 };
    wrongSpace.param_id = mix;
    wrongSpace.value = 10.0;
    in.addRaw (&wrongSpace, sizeof (wrongSpace));

    auto truncated = wrongSpace;
    // The size covers only the header, too short for a parameter value event, so it is skipped.
    truncated.header = { (uint32_t) sizeof (clap_event_header), 0, clapCoreEventSpaceId, CLAP_EVENT_PARAM_VALUE, 0 };
    in.addRaw (&truncated, sizeof (clap_event_header));

    OutputEvents out;
    params->flush (p, in.get(), out.get());
    // Null event lists are accepted without effect.
    params->flush (p, nullptr, nullptr);

    EXPECT_DOUBLE_EQ (-20.0, value (threshold));
    EXPECT_EQ (5.0, value (ratio));
    EXPECT_EQ (100.0, value (mix));

    // A host's change is not reported back to it.
    EXPECT_TRUE (out.events.empty());
}
