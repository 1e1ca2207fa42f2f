#include "helper/protocol/arguments.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(ParseArguments, NoArgumentsKeepTheDefaults) {
  ParsedArguments parsed = parseArguments({});
  // The seven values are positional, so they must follow the order of the fields in
  // HelperSettings. The 30.0 is the inputHz default that later tests fall back to.
  EXPECT_EQ(parsed.settings, (HelperSettings{1.0, 1.0, 0.6, 5.0, 30.0, 10.0, 2.0}));
  EXPECT_FALSE(parsed.printVersion);
  EXPECT_TRUE(parsed.diagnostics.empty());
}

TEST(ParseArguments, AcceptedValuesAndTheirUnits) {
  struct Case {
    std::string argument;
    // A pointer to member lets one table check different fields through the same loop.
    double HelperSettings::*field;
    double stored;
  };
  // Most rows sit on an inclusive bound. The -ms options are divided by 1000, so 250 is stored as
  // 0.25 and 10000 as 10, whereas -hz and -pt values are stored unchanged.
  const Case cases[] = {
      {"--fullscreen-idle-hz=0", &HelperSettings::fullscreenIdleHz, 0},
      {"--fullscreen-idle-hz=60", &HelperSettings::fullscreenIdleHz, 60},
      {"--fullscreen-tolerance-pt=64", &HelperSettings::fullscreenTolerance, 64},
      {"--fullscreen-tolerance-pt=0.5", &HelperSettings::fullscreenTolerance, 0.5},
      {"--fullscreen-follow-up-ms=0", &HelperSettings::fullscreenFollowUpDelay, 0},
      {"--fullscreen-follow-up-ms=10000", &HelperSettings::fullscreenFollowUpDelay, 10},
      {"--resync-ms=250", &HelperSettings::resyncInterval, 0.25},
      {"--resync-ms=600000", &HelperSettings::resyncInterval, 600},
      {"--input-hz=1", &HelperSettings::inputHz, 1},
      {"--input-hz=120", &HelperSettings::inputHz, 120},
      {"--input-hz=1.2e2", &HelperSettings::inputHz, 120},
      {"--input-idle-hz=120", &HelperSettings::inputIdleHz, 120},
      {"--input-idle-after-ms=100", &HelperSettings::inputIdleAfter, 0.1},
      {"--input-idle-after-ms=600000", &HelperSettings::inputIdleAfter, 600},
  };
  for (const auto& c : cases) {
    ParsedArguments parsed = parseArguments({c.argument});
    EXPECT_DOUBLE_EQ(parsed.settings.*c.field, c.stored) << c.argument;
    EXPECT_TRUE(parsed.diagnostics.empty()) << c.argument;
  }
}

TEST(ParseArguments, UnusableValuesAreReportedAndLeaveTheField) {
  // The range is 1 to 120, so 0 and 120.5 fail by size. The others fail by form or because they
  // are not finite: 0x10 would be 16, well inside the range, if hexadecimal were read, and 1e400
  // overflows a double.
  for (std::string value :
       {"0", "120.5", "abc", "", "nan", "inf", "-1", "60x", " 60", "1e400", "0x10"}) {
    ParsedArguments parsed = parseArguments({"--input-hz=" + value});
    EXPECT_EQ(parsed.settings.inputHz, 30.0) << value;
    EXPECT_EQ(parsed.diagnostics, std::vector<std::string>{"ignoring invalid --input-hz value"})
        << value;
  }
  // Each value lies just past a bound, such as 249 where 250 is accepted. Comparing the whole
  // settings also shows that no other field moved.
  const std::pair<std::string, std::string> bounds[] = {
      {"--fullscreen-idle-hz=60.01", "--fullscreen-idle-hz"},
      {"--fullscreen-tolerance-pt=-0.1", "--fullscreen-tolerance-pt"},
      {"--fullscreen-follow-up-ms=10001", "--fullscreen-follow-up-ms"},
      {"--resync-ms=249", "--resync-ms"},
      {"--input-idle-hz=0.5", "--input-idle-hz"},
      {"--input-idle-after-ms=99", "--input-idle-after-ms"},
  };
  for (const auto& [argument, name] : bounds) {
    ParsedArguments parsed = parseArguments({argument});
    EXPECT_EQ(parsed.settings, HelperSettings{}) << argument;
    EXPECT_EQ(parsed.diagnostics, std::vector<std::string>{"ignoring invalid " + name + " value"});
  }
}

TEST(ParseArguments, LaterOccurrencesOverrideOnlyWhenAccepted) {
  // 500 is over the limit of 120, so the earlier 60 stays; the field does not go back to the
  // default of 30.
  ParsedArguments parsed = parseArguments({"--input-hz=60", "--input-hz=500"});
  EXPECT_EQ(parsed.settings.inputHz, 60.0);
  EXPECT_EQ(parsed.diagnostics, std::vector<std::string>{"ignoring invalid --input-hz value"});
  EXPECT_EQ(parseArguments({"--input-hz=60", "--input-hz=90"}).settings.inputHz, 90.0);
}

TEST(ParseArguments, UnknownArgumentsAndOptionsInOrder) {
  const std::string hundred = "-" + std::string(99, 'x');
  ParsedArguments parsed =
      parseArguments({"--bogus=1", "--bogus", "-v", "--input-hz", "60", "--", hundred,
                      "--version=1", "--=2", "--" + std::string(80, 'n') + "=1", "plain=3"});
  // Only text that starts with two dashes and contains an equals sign is an option, reported by
  // the name before that sign; anything else is an argument, reported as written. The echo stops
  // at 64 characters, dashes included, which leaves 62 of the 80 n's. A value in a separate
  // argument is not joined to its option, so --input-hz and 60 are reported one by one.
  EXPECT_EQ(parsed.diagnostics, (std::vector<std::string>{
                                    "ignoring unknown option --bogus",
                                    "ignoring unknown argument --bogus",
                                    "ignoring unknown argument -v",
                                    "ignoring unknown argument --input-hz",
                                    "ignoring unknown argument 60",
                                    "ignoring unknown argument --",
                                    "ignoring unknown argument " + hundred.substr(0, 64),
                                    "ignoring unknown option --version",
                                    "ignoring unknown option --",
                                    "ignoring unknown option --" + std::string(62, 'n'),
                                    "ignoring unknown argument plain=3",
                                }));
  EXPECT_FALSE(parsed.printVersion);
  EXPECT_EQ(parsed.settings, HelperSettings{});
}

TEST(ParseArguments, VersionAmongOtherArguments) {
  // Neither the unknown argument before --version nor the flag itself stops the parsing, so the
  // setting after it still applies.
  ParsedArguments parsed = parseArguments({"-x", "--version", "--input-hz=60"});
  EXPECT_TRUE(parsed.printVersion);
  EXPECT_EQ(parsed.settings.inputHz, 60.0);
}

TEST(ParseArguments, HelpIsItsOwnArgumentOnly) {
  ParsedArguments parsed = parseArguments({"--help", "--input-hz=60", "--help=1", "-h"});
  EXPECT_TRUE(parsed.printHelp);
  EXPECT_FALSE(parsed.printVersion);
  EXPECT_EQ(parsed.settings.inputHz, 60.0);
  EXPECT_EQ(parsed.diagnostics, (std::vector<std::string>{"ignoring unknown option --help",
                                                          "ignoring unknown argument -h"}));
  EXPECT_FALSE(parseArguments({"--version"}).printHelp);
}

TEST(LeadingCharacters, KeepsWholeUTF8Sequences) {
  EXPECT_EQ(leadingCharacters("abcdef", 3), "abc");
  EXPECT_EQ(leadingCharacters("ab", 3), "ab");
  // Three characters here take 2 + 2 + 4 = 8 bytes; a cut at three bytes would split the second
  // one.
  EXPECT_EQ(leadingCharacters("\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80x", 3),
            "\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace tovrin
