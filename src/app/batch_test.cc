/*
 * Unit tests of the batch line helpers, needing no database or installation. One table checks that
 * SplitBatchLine splits like a POSIX shell, one checks the exact BatchLineError messages for lines
 * it cannot close, and then blank and comment lines and finding the batch file argument are
 * checked.
 */
#include "app/batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(BatchLineTest, SplitsAsAShellSplitsWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Lines are C++ literals, so each "\\" is one backslash in the line itself. "'D'\\''Angelo'" is
  // a quoted D, an escaped quote and a quoted Angelo, and they join into D'Angelo.
  const Case cases[] = {
      {"-tipodoc ctAlbaranVenta  -albaran\t1", {"-tipodoc", "ctAlbaranVenta", "-albaran", "1"}},
      {"-cliente 'Bar  Pepe'", {"-cliente", "Bar  Pepe"}},
      {"-cliente \"Bar  Pepe\"", {"-cliente", "Bar  Pepe"}},
      {"-cliente Bar\\ Pepe", {"-cliente", "Bar Pepe"}},
      // Quoted stretches join the characters around them into one word.
      {"-nombre D'''Angelo'", {"-nombre", "DAngelo"}},
      {"-nombre \"D'Angelo\"", {"-nombre", "D'Angelo"}},
      {"-nombre 'D'\\''Angelo'", {"-nombre", "D'Angelo"}},
      // Inside single quotes a backslash is itself; inside double quotes it
      // keeps its meaning only before $ ` " and backslash.
      {"'a\\b'", {"a\\b"}},
      {"\"a\\b\\\\c\\\"d\\$e\"", {"a\\b\\c\"d$e"}},
      {"-vehiculodesde '\"A1\"'", {"-vehiculodesde", "\"A1\""}},
      // Nothing is expanded.
      {"-ruta $HOME/* ~", {"-ruta", "$HOME/*", "~"}},
      // An empty word is dropped, as the command line drops it.
      {"-serie '' -pedido \"\" 5", {"-serie", "-pedido", "5"}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_THAT(app::SplitBatchLine(c.line), ElementsAreArray(c.words));
  }
}

TEST(BatchLineTest, RejectsLinesAShellWouldNotClose) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"-cliente 'Bar", "Línea del lote no válida: falta la comilla simple de cierre"},
      {"-cliente \"Bar\\\"", "Línea del lote no válida: falta la comilla doble de cierre"},
      {"-cliente Bar\\", "Línea del lote no válida: termina en una barra invertida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_THAT([&] { app::SplitBatchLine(c.line); }, ThrowsMessage<app::BatchLineError>(StrEq(c.message)));
  }
}

TEST(BatchLineTest, SkipsBlankAndCommentLines) {
  EXPECT_TRUE(app::IsBatchLineSkipped(""));
  EXPECT_TRUE(app::IsBatchLineSkipped(" \t"));
  EXPECT_TRUE(app::IsBatchLineSkipped("  # -tipodoc ctAlbaranVenta"));
  // The '#' sits inside a word after -cliente, not at the start of the line, so the line is a
  // document.
  EXPECT_FALSE(app::IsBatchLineSkipped("-cliente '#1'"));
}

TEST(BatchLineTest, FindsTheBatchFileOnTheCommandLine) {
  // The option matches in any letter case. The search starts after argument 0.
  EXPECT_EQ(app::BatchFileArgument({"/opt/pelprint/pelprint", "-log", "-LoteDocumentos", "lote.txt"}), "lote.txt");
  EXPECT_EQ(app::BatchFileArgument({"/opt/pelprint/pelprint", "-lotedocumentos"}), "");
  EXPECT_EQ(app::BatchFileArgument({"/opt/pelprint/pelprint", "-tipodoc", "ctAlbaranVenta"}), std::nullopt);
}

}  // namespace
