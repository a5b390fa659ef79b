/*
 * Checks OutputFilePath against tables of names. Names that stay inside come back appended to the
 * folder unchanged; names that are absolute or climb out throw OutputFileNameError with the exact
 * message.
 */
#include "datamodule/output_file_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace datamodule {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(OutputFilePathTest, NamesInsideTheFolderFollowIt) {
  struct Case {
    const char* out_dir;
    const char* file_name;
    const char* expected;
  };
  // "..x.pdf" is one ordinary component, not a ".." step. An empty out_dir gives the bare name,
  // and "sub/../x.pdf" is kept unnormalised.
  const Case cases[] = {
      {"/datos/salida/", "", "/datos/salida/comprobante.pdf"},
      {"/datos/salida/", "albaran-1.pdf", "/datos/salida/albaran-1.pdf"},
      {"/datos/salida/", "2024/albaran-1.pdf", "/datos/salida/2024/albaran-1.pdf"},
      {"/datos/salida/", "sub/../x.pdf", "/datos/salida/sub/../x.pdf"},
      {"/datos/salida/", "./a/./b/../x.pdf", "/datos/salida/./a/./b/../x.pdf"},
      {"/datos/salida/", "..x.pdf", "/datos/salida/..x.pdf"},
      {"", "x.pdf", "x.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    EXPECT_EQ(OutputFilePath(c.out_dir, c.file_name, "comprobante.pdf"), c.expected);
  }
}

TEST(OutputFilePathTest, NamesLeavingTheFolderAreRefused) {
  // "a/b/../../../x.pdf" goes through depths 1, 2, 1, 0 and -1. A lone ".." is refused as well.
  for (const char* file_name : {"../x.pdf", "sub/../../x.pdf", "./../x.pdf", "a/b/../../../x.pdf", "..",
                                "/tmp/x.pdf", "//tmp/x.pdf"}) {
    SCOPED_TRACE(file_name);
    EXPECT_THAT([&] { OutputFilePath("/datos/salida/", file_name, "comprobante.pdf"); },
                ThrowsMessage<OutputFileNameError>(StrEq(std::string("El nombre de archivo \"") + file_name +
                                                         "\" queda fuera de la carpeta de salida")));
  }
}

}  // namespace
}  // namespace datamodule
