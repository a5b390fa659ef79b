// The template and printer choice and the loading step on an embedded
// database: where the names come from, what is logged, and which lookup
// the document type calls.
#include "datamodule/form_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "documents/documents_fixture.h"

namespace datamodule {
namespace {

using ::testing::ElementsAre;

// Builds on DocumentsTest, whose parameters_, settings_, state_, log_, report_ and Run() the tests
// drive; it adds only a log-line counter.
class FormChoiceTest : public documents::testing::DocumentsTest {
 protected:
  // Counts log lines equal to `line` as a whole, so a line that merely contains it is not counted.
  int Count(const std::string& line) const { return static_cast<int>(std::count(log_.begin(), log_.end(), line)); }
};

// Company 1 and user ANA make the setting names "1 ANA <key>". With no formulario or impresora
// parameter, both names come from there, and the log still shows the empty parameter value.
TEST_F(FormChoiceTest, NamesComeFromTheCommandLineElseFromTheUsersSettings) {
  parameters_.SetValue("usuario", "ANA");
  settings_->SetProperty("1 ANA dispositivos_albaranesventa_formulario", "Albaran usuario");
  settings_->SetProperty("1 ANA dispositivos_albaranesventa_impresora", "Oficina");
  ChooseFormAndPrinter(Run(), 1, "ALBARANES", "dispositivos_albaranesventa_formulario",
                       "dispositivos_albaranesventa_impresora");
  EXPECT_EQ(state_.FormOverride, "Albaran usuario");
  EXPECT_EQ(state_.PrinterOverride, "Oficina");
  EXPECT_THAT(log_, ElementsAre("Preparando - Leyendo configuración del usuario ALBARANES", "Buscando formulario",
                                "Parámetro Formulario=", "Formulario=Albaran usuario", "Buscando impresora",
                                "Impresora=Oficina"));

  // Setting the parameters makes them win over the same settings. Indices 2 and 5 are the
  // parameter line and the printer line of the same six-line sequence.
  log_.clear();
  parameters_.SetValue("formulario", "Mio");
  parameters_.SetValue("impresora", "hp");
  ChooseFormAndPrinter(Run(), 1, "ALBARANES", "dispositivos_albaranesventa_formulario",
                       "dispositivos_albaranesventa_impresora");
  EXPECT_EQ(state_.FormOverride, "Mio");
  EXPECT_EQ(state_.PrinterOverride, "hp");
  EXPECT_EQ(log_.at(2), "Parámetro Formulario=Mio");
  EXPECT_EQ(log_.at(5), "Impresora=hp");

  // No printer key: the setting whose name ends with the user and a blank.
  parameters_.SetValue("impresora", "");
  // With both keys empty, the pattern "%d %s %s" yields "1 ANA ", and the emptied impresora
  // parameter no longer masks that setting.
  settings_->SetProperty("1 ANA ", "Faltas");
  ChooseFormAndPrinter(Run(), 1, "FALTAS", "", "");
  EXPECT_EQ(state_.PrinterOverride, "Faltas");
}

// For type 8 the fallback reaches "PorTipo" through the TIPOSFACTURACION row whose company,
// delegacion and tipofacturacion match the run.
TEST_F(FormChoiceTest, LoadFormByNameThenByTheTypesLookup) {
  settings_->SetProperty("logged user", "ANA");
  AddTemplate(8, "Nombrado", TemplateSaying("Nombrado"));
  AddTemplate(8, "PorTipo", TemplateSaying("PorTipo"));
  Execute("INSERT INTO TIPOSFACTURACION (EMPRESA, DELEGACION, TIPOFACTURACION, FORMULARIOALBARANES) "
          "VALUES (1, 'CEN', 'NOR', 'PorTipo')");
  parameters_.SetValue("delegacion", "CEN");
  parameters_.SetValue("tipofacturacion", "NOR");
  parameters_.SetValue("obra", "x");  // not a number: 0

  // A named template that exists is loaded, so the type's lookup is not used.
  state_.FormOverride = "Nombrado";
  documents::TDocumentoCargado result = LoadForm(Run(), 1, 8, report_);
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "Nombrado");
  EXPECT_EQ(log_.front(), "Cargando formulario");
  EXPECT_EQ(log_.back(), "Fin de carga de formulario : Tipo=8 Nombre=Nombrado");

  log_.clear();
  // An unknown name falls back to the type's lookup, so the load still succeeds.
  state_.FormOverride = "NoExiste";
  result = LoadForm(Run(), 1, 8, report_);
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "PorTipo");
  EXPECT_EQ(state_.ResultCode, 1);  // the failed attempt stays recorded
  EXPECT_EQ(log_.back(), "Fin de carga de formulario : Tipo=8 Nombre=PorTipo");
}

// For type 39 the same name is tried twice and nothing else, so a missing template leaves the
// outcome unloaded, with Tipo -1 and an empty name.
TEST_F(FormChoiceTest, OtherTypesTryTheNamedTemplateTwice) {
  settings_->SetProperty("logged user", "ANA");
  state_.FormOverride = "NoExiste";
  const documents::TDocumentoCargado result = LoadForm(Run(), 1, 39, report_);
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(Count("Cargando formulario : Tipo=39 Nombre=NoExiste"), 2);
  EXPECT_EQ(log_.back(), "Fin de carga de formulario : Tipo=-1 Nombre=");

  // Nothing named: the loader is given the empty name and returns at once.
  log_.clear();
  state_.FormOverride.clear();
  LoadForm(Run(), 1, 39, report_);
  // Only one attempt line appears here, against two when a name is given.
  EXPECT_THAT(log_, ElementsAre("Cargando formulario", "Cargando formulario : Tipo=39 Nombre=",
                                "Fin de carga de formulario : Tipo=-1 Nombre="));
}

}  // namespace
}  // namespace datamodule
