#pragma once

// The output routines of the management statistics (types 5981 to 5991).
// Their data statements (datasets whose query name contains "Datos") take
// the lists of stores, sections and months as text in place of the
// placeholders ":TIENDAS", ":SECCIONES" and ":MESES" (letter case ignored),
// and the other values as integer parameters. The rest is the business
// documents' flow: two preparations, output by `Formato`; `Copias` is not
// used.
//
// The lists are written into SQL, each as the place of its placeholder in
// the statement allows (see FillStatisticsLists); a list that its place
// does not allow raises StatisticsListError while the datasets are being
// adapted, before any data statement is prepared or sent.

#include <stdexcept>
#include <string>

#include "documents/document_output.h"
#include "report/report.h"

namespace documents {

class StatisticsListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws StatisticsListError naming `placeholder` and quoting `list` when
// the list is not of the accepted form.
void CheckStatisticsList(const std::string& placeholder, const std::string& list);

// Writes the lists into a data statement in one pass over its text. Each
// pair of `lists` is a placeholder and its list; every occurrence of a
// placeholder (letter case ignored) takes its list as its place allows:
// - between apostrophes, the list with each apostrophe doubled, so it stays
//   one piece of text whatever it holds;
// - in the statement's own code, the list as it is, which must pass
//   CheckStatisticsList (numbers give the statement text they always gave);
// - inside a comment, a double-quoted name or a q'...' text, nothing: the
//   list is refused there, as no writing of it is safe.
// What was written in is never searched again. Throws StatisticsListError
// naming the placeholder and quoting the list.
std::string FillStatisticsLists(const std::string& sql, const Replacements& lists);

// Store lists (5981, 5982, 5984 to 5989): stores, sections and months
// (empty months: all twelve) into the data statements; EMPRESA.
void ImprimeEstadisticaTiendas(const DocumentOutput& out, int TipoDoc, int Empresa, const std::string& Tiendas,
                               const std::string& Secciones, const std::string& Meses, report::Report& Report,
                               const std::string& Formato, int Copias);
// Month comparison (5983): stores and sections into the data statements;
// EMPRESA, MES1, MES2.
void ImprimeComparativaMeses(const DocumentOutput& out, int Empresa, const std::string& Tiendas,
                             const std::string& Secciones, int Mes1, int Mes2, report::Report& Report,
                             const std::string& Formato, int Copias);
// Weekly amounts (5990) or units (5991): stores into the data statements
// with EMPRESA, EMP1, SEMANA1, SEMANA2; the heading datasets ("Encabezado")
// take SEMANA1, SEMANA2, ACTUAL and ANTERIOR.
void ImprimeEstadisticaSemanal(const DocumentOutput& out, int TipoDoc, int Empresa, int Emp1, int Semana1,
                               int Semana2, int Actual, int Anterior, const std::string& Tiendas,
                               report::Report& Report, const std::string& Formato, int Copias);

// The report name of a statistics type; empty for other numbers.
std::string StatisticsReportName(int TipoDoc);

}  // namespace documents
