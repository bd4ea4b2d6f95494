/*
 * Tests the table of settings. applySetting checks a typed SettingValue against its row and writes
 * the field; applySettingText first reads command-line text and names the value by the option
 * given; checkRunConfig checks the fields together. The docs table must list each row's range and
 * default. An error begins with the name and the quoted value, then the reason and, in
 * parentheses, what is accepted; the tests match these beginnings with rfind(…, 0) and require
 * that no error spans more than one line.
 */
#include "run/run_config.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sstream>

namespace {

using dramolex::run::applySetting;
using dramolex::run::applySettingText;
using dramolex::run::checkRunConfig;
using dramolex::run::checkValue;
using dramolex::run::RunConfig;
using dramolex::run::SettingInfo;
using dramolex::run::settingInfos;
using dramolex::run::SettingType;
using dramolex::run::SettingValue;
using dramolex::run::settingValue;

TEST(Settings, AcceptedValuesChangeTheirFieldAndOthersNameKeyValueAndRange)
{
    struct Case {
        const char* key;
        SettingValue value;
        const char* error; // "" when accepted
    };
    // Agents accept any positive 32-bit value. 2147483648, one past the top, is refused, and text
    // or a real number is refused as not whole.
    const Case cases[] = {
        {"agents", int64_t{16348}, ""},
        {"agents", int64_t{100000}, ""},
        {"agents", int64_t{0}, "agents '0': out of range (accepted: 1 to 2147483647)"},
        {"agents", int64_t{2147483648}, "agents '2147483648': out of range"},
        {"agents", std::string("ten"), "agents 'ten': not a whole number (accepted: 1 to 2147483647)"},
        {"agents", 12.0, "agents '12': not a whole number"},
        {"groupers", int64_t{101}, "groupers '101': out of range (accepted: 0 to 100)"},
        {"groups", int64_t{0}, "groups '0': out of range"},
        {"lifespan", std::string("off"), ""},
        {"lifespan", int64_t{101}, "lifespan '101': out of range (accepted: 1 to 100, or off)"},
        {"lifespan", std::string("on"), "lifespan 'on'"},
        {"rounds", int64_t{-1}, "rounds '-1': out of range"},
        {"seed", int64_t{4294967296}, "seed '4294967296': out of range (accepted: 0 to 4294967295)"},
        {"burn_in", int64_t{-1}, "burn_in '-1'"},
        {"memory", int64_t{17}, "memory '17': out of range (accepted: 1 to 16)"},
        {"memory", int64_t{0}, "memory '0'"},
        {"strategies", int64_t{0}, "strategies '0': out of range (accepted: 1 to 16)"},
        {"rule", std::string("worst"), "rule 'worst': not accepted (accepted: record or best)"},
        {"rule", int64_t{1}, "rule '1': not accepted"},
        {"replacement", std::string("yes"), "replacement 'yes': not accepted (accepted: on or off)"},
        {"lifespans", std::string("random"), "lifespans 'random': not accepted (accepted: fixed or seeded)"},
        {"colour", int64_t{1}, "unknown setting 'colour' (known: agents, groupers,"},
    };
    for (const Case& c : cases) {
        RunConfig config;
        const std::string error = applySetting(config, c.key, c.value);
        // An empty expectation means the value is accepted, and the field must then read back
        // through settingValue as the same variant.
        if (std::string(c.error).empty()) {
            EXPECT_EQ(error, "") << c.key;
            EXPECT_EQ(settingValue(config, c.key), c.value) << c.key;
        } else {
            // rfind(c.error, 0) is 0 only when the error starts with the expected text, so a case
            // may list just the beginning of a long message.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.key << " said: " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

TEST(Settings, EveryKeyReachesItsField)
{
    RunConfig config;
    const std::pair<const char*, SettingValue> values[] = {
        {"agents", int64_t{501}},
        {"groupers", int64_t{40}},
        {"groups", int64_t{5}},
        {"lifespan", int64_t{30}},
        {"rounds", int64_t{7000}},
        {"seed", int64_t{4294967295}},
        {"burn_in", int64_t{200}},
        {"memory", int64_t{6}},
        {"strategies", int64_t{2}},
        {"rule", std::string("best")},
        {"replacement", std::string("off")},
        {"lifespans", std::string("seeded")},
    };
    for (const auto& [key, value] : values) ASSERT_EQ(applySetting(config, key, value), "") << key;
    const auto& p = config.parameters;
    EXPECT_EQ(p.numAgents, 501);
    EXPECT_EQ(p.grouperPercent, 40);
    EXPECT_EQ(p.numGroups, 5);
    EXPECT_EQ(p.avgAge, 30);
    EXPECT_EQ(config.rounds, 7000);
    // 4294967295 is the top of the accepted seed range and must read back as the unsigned
    // 4294967295u.
    EXPECT_EQ(p.seed, 4294967295u);
    EXPECT_EQ(config.burnIn, 200);
    EXPECT_EQ(p.model.memory, 6);
    EXPECT_EQ(p.model.strategies, 2);
    EXPECT_EQ(p.model.rule, dramolex::model::Rule::best);
    EXPECT_FALSE(p.model.replacement);
    EXPECT_EQ(p.model.lifespans, dramolex::model::LifeSpans::seeded);
    EXPECT_EQ(checkRunConfig(config), "");

    // The table holds these keys, each once, with its option.
    std::set<std::string> keys;
    // Each row must give an option starting with "--", a help text, a placeholder and both
    // accessors; a key listed twice makes the set smaller than the table.
    for (const auto& info : settingInfos()) {
        keys.insert(std::string(info.key));
        EXPECT_EQ(info.option.substr(0, 2), "--");
        EXPECT_FALSE(info.help.empty() || info.placeholder.empty() || info.get == nullptr || info.set == nullptr)
            << info.key;
    }
    EXPECT_EQ(keys.size(), settingInfos().size()) << "a key is listed twice";
    for (const auto& [key, value] : values) EXPECT_EQ(keys.count(key), 1u) << key;
}

TEST(Settings, AnErrorLeavesTheConfigUnchanged)
{
    RunConfig config;
    ASSERT_EQ(applySetting(config, "agents", int64_t{50}), "");
    // -5 is refused and numAgents keeps the 50 set before it, so a refusal writes nothing.
    EXPECT_NE(applySetting(config, "agents", int64_t{-5}), "");
    EXPECT_EQ(config.parameters.numAgents, 50);
}

TEST(Settings, TextIsReadAsTyped)
{
    RunConfig config;
    // The fourth argument names the value in messages in place of the key, as in "--agents '12.5'"
    // below; a leading plus sign is accepted, so "+12" reads as 12.
    EXPECT_EQ(applySettingText(config, "agents", "+12", "--agents"), "");
    EXPECT_EQ(config.parameters.numAgents, 12);
    EXPECT_EQ(applySettingText(config, "agents", "12.5", "--agents"),
              "--agents '12.5': not a whole number (accepted: 1 to 2147483647)");
    EXPECT_EQ(applySettingText(config, "rounds", "99999999999999999999", "--rounds")
                  .rfind("--rounds '99999999999999999999': out of range", 0),
              0u);
    // A leading zero does not make the text octal or change its range: 02147483648 is still one
    // past the 32-bit top, and 0100000 reads as 100000.
    EXPECT_EQ(
        applySettingText(config, "agents", "02147483648", "--agents").rfind("--agents '02147483648': out of range", 0),
        0u);
    EXPECT_EQ(applySettingText(config, "agents", "0100000", "--agents"), "");
    EXPECT_EQ(config.parameters.numAgents, 100000);
    EXPECT_EQ(applySettingText(config, "lifespan", "off", "--lifespan"), "");
    EXPECT_EQ(applySettingText(config, "rule", "best", "--rule"), "");
    EXPECT_EQ(config.parameters.model.rule, dramolex::model::Rule::best);
}

TEST(Settings, CrossChecks)
{
    struct Case {
        int32_t agents, groups, memory, strategies;
        int64_t rounds, burnIn;
        const char* error;
    };
    // With 7 agents, groups may be 1 or 2 to 3, so 4 is refused, and a single agent allows only 1.
    // burn_in may equal rounds but not exceed it. Strategy tables take agents × strategies ×
    // 2^memory / 8 bytes against a 1 GiB limit, and the size is shown rounded up to hundredths:
    // 200000000 × 10 × 8 / 8 = 2e9 bytes is 1.8626 GiB, shown as 1.87.
    const Case cases[] = {
        {7, 3, 3, 10, 10, 0, ""},
        {7, 4, 3, 10, 10, 0, "groups '4': out of range (accepted: 1, or 2 to 3)"},
        {1, 2, 3, 10, 10, 0, "groups '2': out of range (accepted: 1 for 1 agents)"},
        {10, 1, 3, 10, 10, 10, ""},
        {10, 1, 3, 10, 10, 11, "burn_in '11': out of range (accepted: 0 to rounds = 10)"},
        // 16348 x 8 x 2^16 / 8 bytes is just under 1 GiB; twice the strategies is not.
        {16348, 1, 16, 8, 10, 0, ""},
        {16348, 1, 16, 16, 10, 0,
         "memory 16 with strategies 16 and agents 16348: strategy tables of 2.00 GiB (agents x strategies x 2^memory "
         "/ 8 bytes) exceed the limit of 1 GiB"},
        // 8193 x 16 x 2^16 / 8 bytes is 1.0001 GiB: over the limit, so not shown as 1.00.
        {8193, 1, 16, 16, 10, 0,
         "memory 16 with strategies 16 and agents 8193: strategy tables of 1.01 GiB (agents x strategies x 2^memory "
         "/ 8 bytes) exceed the limit of 1 GiB"},
        // Beyond the window's 16348 agents only the tables' size limits a run.
        {100000, 50000, 3, 10, 10, 0, ""},
        {200000000, 1, 3, 10, 10, 0,
         "memory 3 with strategies 10 and agents 200000000: strategy tables of 1.87 GiB (agents x strategies x "
         "2^memory / 8 bytes) exceed the limit of 1 GiB"},
        // A field set directly meets its row's range as well.
        {0, 1, 3, 10, 10, 0, "agents '0': out of range (accepted: 1 to 2147483647)"},
        {10, 1, 17, 10, 10, 0, "memory '17': out of range (accepted: 1 to 16)"},
    };
    for (const Case& c : cases) {
        RunConfig config;
        config.parameters.numAgents = c.agents;
        config.parameters.numGroups = c.groups;
        config.parameters.model.memory = c.memory;
        config.parameters.model.strategies = c.strategies;
        config.rounds = c.rounds;
        config.burnIn = c.burnIn;
        // checkRunConfig also checks each field against its own row, so fields set directly,
        // without applySetting, are caught. Agents 0 and memory 17 give the same messages as their
        // setting rows, and "" means every check passed.
        EXPECT_EQ(checkRunConfig(config), c.error) << c.agents << " " << c.groups;
    }
}

TEST(Settings, RealNumbersRoundTripTheirTextAndRefuseNonFiniteAndOutOfRange)
{
    // No row takes a real number yet; this one stands for the first.
    const SettingInfo share{.key = "share", .type = SettingType::real, .lowReal = -1, .highReal = 1};
    const double values[] = {0.1, 1.0 / 3, -0.7, 5e-324, 0.9999999999999999, -0.0};
    for (const double value : values) {
        const std::string text = dramolex::run::settingText(value);
        const auto back = dramolex::run::readReal(text);
        ASSERT_TRUE(back) << text;
        // memcmp compares the bits, so -0.0 must keep its sign and 5e-324, the smallest subnormal,
        // must not turn into zero on the way through text.
        EXPECT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << text;
        SettingValue given = value;
        EXPECT_EQ(checkValue(share, given, "share"), "") << text;
    }
    EXPECT_EQ(dramolex::run::settingText(0.1), "0.1");
    // A leading plus and an exponent are read, so "+2.5e-1" gives 0.25.
    EXPECT_EQ(dramolex::run::readReal("+2.5e-1"), 0.25);

    struct Case {
        SettingValue value;
        const char* error;
    };
    const Case cases[] = {
        {int64_t{1}, ""},
        {std::numeric_limits<double>::quiet_NaN(), "share 'nan': not a finite number (accepted: -1 to 1)"},
        {std::numeric_limits<double>::infinity(), "share 'inf': not a finite number"},
        {1.0000000000000002, "share '1.0000000000000002': out of range (accepted: -1 to 1)"},
        {int64_t{2}, "share '2': out of range"},
        {std::numeric_limits<int64_t>::min(), "share '-9223372036854775808': out of range"},
        {std::string("half"), "share 'half': not a number"},
    };
    for (const Case& c : cases) {
        SettingValue value = c.value;
        const std::string error = checkValue(share, value, "share");
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // An accepted whole number is converted in place: int64_t 1 leaves value holding the
        // double 1.0.
        if (std::string(c.error).empty()) {
            EXPECT_EQ(value, SettingValue(1.0));
        }
    }
    // readReal refuses NaN and infinity spelled out, hexadecimal floats, empty or sign-only text,
    // malformed numbers and any surrounding space.
    for (const char* text : {"nan", "inf", "-inf", "infinity", "0x1p3", "", "+", "-", "1.5.2", "1e", " 1", "1 "}) {
        EXPECT_FALSE(dramolex::run::readReal(text)) << text;
    }
    // A decimal too large for a double is read as infinity rather than refused; the inf case above
    // shows that checkValue refuses non-finite values.
    EXPECT_TRUE(std::isinf(*dramolex::run::readReal("1e400")));
}

// Each row's line in the table of settings of docs/model-options.md, made
// from the row: a changed range or default fails here until the page says so.
TEST(Settings, EveryRowIsDocumented)
{
    std::ifstream in(DRAMOLEX_DOCS_DIR "/model-options.md");
    ASSERT_TRUE(in) << DRAMOLEX_DOCS_DIR "/model-options.md";
    std::stringstream page;
    page << in.rdbuf();
    for (const SettingInfo& info : settingInfos()) {
        // Builds the row as the page must contain it: key and option in backticks, then
        // acceptedText's range, then "required" or defaultText.
        const std::string line = "| `" + std::string(info.key) + "` | `" + std::string(info.option) + "` | " +
            dramolex::run::acceptedText(info) + " | " +
            (info.required ? std::string("required") : dramolex::run::defaultText(info)) + " |";
        EXPECT_NE(page.str().find(line), std::string::npos) << "docs/model-options.md lacks the line\n" << line;
    }
}

} // namespace
