/*
 * Checks the option grammar through a table of argument lists, each with its resulting parameters,
 * log flag and options made from passwords. It also reads a large input in one pass, checks argv
 * handling, and runs SplitCommandLine on quoting cases.
 */
#include "platform/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Lists entries in their order in brackets, so both order and removals show in one string.
std::string Dump(const NameValueList& list) {
  std::string out;
  for (const NameValueList::Entry& e : list.Entries()) out += "[" + e.name + "=" + e.value + "]";
  return out;
}

TEST(CommandLineTest, OptionsFillTheParametersByTheGrammar) {
  struct Case {
    std::vector<std::string> args;  // from argument 1 on
    const char* parameters;
    bool log;
    std::vector<std::string> made_from_passwords = {};
  };
  // A trailing "-serie" gets value "" and removes serie; "-5" after "-obra" becomes an option
  // named "5"; a value of spaces trims to empty and removes.
  const Case cases[] = {
      {{"-tipodoc", "ctFacturaVenta", "-empresa", "1", "-numerofactura", "120"},
       "[tipodoc=ctFacturaVenta][empresa=1][numerofactura=120]", false},
      {{"-LOG"}, "", true},
      {{"--log", "x"}, "[log=x]", false},
      {{"-serie", "-log"}, "[serie=-log]", true},
      {{"-a", "-b", "5"}, "[a=-b][b=5]", false},
      {{"-obra", "-5", "-cliente", "C1"}, "[obra=-5][5=-cliente][cliente=C1]", false},
      {{"-serie", "A", "-x", "1", "-serie"}, "[x=1]", false},
      {{"-cliente", "C1", "-cliente", "   "}, "", false},
      {{"-nombre", "  Ana  María \t"}, "[nombre=Ana  María]", false},
      {{"-nombre", "\xC2\xA0" "Ana"}, "[nombre=\xC2\xA0" "Ana]", false},  // no-break space kept
      {{"-Serie", "A", "-b", "1", "-SERIE", "B"}, "[serie=B][b=1]", false},
      {{"-Fecha-Desde", " 01/02/2024\t"}, "[fechadesde=01/02/2024]", false},
      {{"-AÑO", "1", "-año", "2"}, "[año=2]", false},
      {{"-filtro", "a=b"}, "[filtro=a=b]", false},
      {{"-a=b", "x"}, "[a=b=x]", false},
      {{"-a=b", "x", "-a", "y"}, "[a=y]", false},
      {{"-", "x", "--", "y"}, "[=y]", false},
      {{"ctFacturaVenta", "1", "-tipodoc"}, "", false},
      {{"-copias", "3"}, "[copias=3]", false},
      {{"-dbpassword", "-S3cr3t", "-tipodoc", "ctTicket"},
       "[dbpassword=-S3cr3t][s3cr3t=-tipodoc][tipodoc=ctTicket]", false, {"s3cr3t"}},
      {{"-AutoLoginPASSWORD", "--x-y", "1"}, "[autologinpassword=--x-y][xy=1]", false, {"xy"}},
      {{"-x", "-password", "-log"}, "[x=-password][password=-log]", true},
      {{"-dbpassword", "plain", "-a", "-b"}, "[dbpassword=plain][a=-b]", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"/opt/pelprint/pelprint"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(c.args));
    NameValueList parameters;
    ReadOptions(args, parameters);
    EXPECT_EQ(Dump(parameters), c.parameters);
    EXPECT_EQ(HasLogSwitch(args), c.log);
    EXPECT_EQ(OptionsMadeFromPasswords(args), c.made_from_passwords);
  }
}

TEST(CommandLineTest, ManyOptionsAreReadInOnePass) {
  // 40,000 options, every second one removed again by a blank value: the
  // list ends with the other half in their order.
  std::vector<std::string> args{"/opt/pelprint/pelprint"};
  // The removing options use "-O", which OptionName lowers to "o", so they match the earlier
  // names.
  for (int i = 0; i < 40000; ++i) {
    args.push_back("-o" + std::to_string(i));
    args.push_back(std::to_string(i));
  }
  for (int i = 0; i < 40000; i += 2) {
    args.push_back("-O" + std::to_string(i));
    args.push_back(" ");
  }
  NameValueList parameters;
  ReadOptions(args, parameters);
  // The odd-numbered options remain, so the list runs from o1 to o39999.
  ASSERT_EQ(parameters.Count(), 20000u);
  EXPECT_EQ(parameters.Entries().front().name, "o1");
  EXPECT_EQ(parameters.Entries().back().name, "o39999");
  EXPECT_EQ(parameters.Value("O20001"), "20001");
  // o20001 is the 10,001st odd number, so its index is (20001 - 1) / 2 = 10000.
  EXPECT_EQ(parameters.IndexOfName("o20001"), 10000);
  EXPECT_EQ(parameters.Value("o20000"), "");
}

TEST(CommandLineTest, ArgvSkipsEmptyElementsAndReadsCp1252) {
  // The empty element is skipped, the lone byte D1 is invalid UTF-8 and is read as Windows-1252 Ñ,
  // and the valid UTF-8 "España" is kept as it is.
  const char* argv[] = {"pp", "-serie", "", "X", "-cliente", "\xD1", "-ciudad", "Espa\xC3\xB1" "a"};
  const std::vector<std::string> args = ArgumentsFromArgv(8, argv, "/opt/p/pelprint");
  EXPECT_THAT(args, ElementsAre("/opt/p/pelprint", "-serie", "X", "-cliente", "Ñ", "-ciudad", "España"));
  NameValueList parameters;
  ReadOptions(args, parameters);
  EXPECT_EQ(Dump(parameters), "[serie=X][cliente=Ñ][ciudad=España]");
}

TEST(CommandLineTest, SplitsOneStringLikeTheOriginalPlatform) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  // Quotes inside an argument join its text ("a\"\"b" is "ab"), quoted separators are kept, and a
  // lone pair of quotes yields no argument at all.
  const Case cases[] = {
      {"pelprint -v \"a b\" c", {"pelprint", "-v", "a b", "c"}},
      {"p a\"\"b", {"p", "ab"}},
      {"p \"\" x", {"p", "x"}},
      {"p \"\"\"\" x", {"p", "x"}},
      {"p \"   \"", {"p", "   "}},
      {"p -n \"  Ana \" -x", {"p", "-n", "  Ana ", "-x"}},
      {"p x\"y z\"w", {"p", "xy zw"}},
      {"p \"unclosed stretch", {"p", "unclosed stretch"}},
      {"p x \"", {"p", "x"}},
      {"  p\t\r\n\x01x  ", {"p", "x"}},
      {"\"C:\\Program Files\\p.exe\" -a", {"C:\\Program Files\\p.exe", "-a"}},
      {"", {}},
      {"\"\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_THAT(SplitCommandLine(c.line), ElementsAreArray(c.args));
  }
  // The view holds 5 bytes with a NUL inside, and everything after the NUL is ignored.
  EXPECT_THAT(SplitCommandLine(std::string_view("p a\0b", 5)), ElementsAre("p", "a"));
}

}  // namespace
}  // namespace platform
