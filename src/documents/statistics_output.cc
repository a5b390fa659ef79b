/*
 * Prints the store statistics by writing list placeholders into the text of each data statement
 * before integer parameters are set. FillStatisticsLists splits the statement into parts with
 * db::SplitSqlParts and replaces each placeholder as its part allows. A list in code is checked by
 * a small grammar of numbers and apostrophe literals, and in an apostrophe literal it is escaped.
 * In a double-quoted name, a q'...' text or a comment, it is refused. Each Imprime routine passes
 * ProduceDocument a callback that adapts only datasets whose name contains "Datos" (plus
 * "Encabezado" for the weekly one).
 */
#include "documents/statistics_output.h"

#include <algorithm>

#include "db/named_parameters.h"
#include "documents/sql_text.h"

namespace documents {
namespace {

// Used when Meses is empty, so ":MESES" still becomes a valid code list.
constexpr char kAllMonths[] = "1,2,3,4,5,6,7,8,9,10,11,12";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// A number: optional "-", digits, optionally "." and digits.
bool ReadNumber(const std::string& s, size_t& i) {
  // Examples: "-3.5" and "12" are accepted; "-", "3." and ".5" are rejected, since digits are
  // required before and after the point.
  if (i < s.size() && s[i] == '-') ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits) return false;
  if (i < s.size() && s[i] == '.') {
    // i moves past the point, and the decimals must begin at that position.
    const size_t decimals = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == decimals) return false;
  }
  return true;
}

// A literal between apostrophes, an apostrophe inside written twice.
bool ReadLiteral(const std::string& s, size_t& i) {
  if (i >= s.size() || s[i] != '\'') return false;
  ++i;
  while (i < s.size()) {
    if (s[i] == '\'') {
      // Two apostrophes in a row are part of the text. For example, 'a''b' is one literal.
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        i += 2;
        continue;
      }
      ++i;
      return true;
    }
    ++i;
  }
  // Reaching the end without a closing apostrophe rejects the list.
  return false;
}

bool IsAcceptedList(const std::string& list) {
  size_t i = 0;
  SkipBlanks(list, i);
  // Blanks only count as an empty list, so the placeholder is replaced by nothing.
  if (i == list.size()) return true;  // empty: the placeholder is replaced by nothing
  while (true) {
    SkipBlanks(list, i);
    // Each item is a literal or a number. Examples: "1, 2,'x'" passes; "1,,2" and "1 2" fail,
    // since after the blanks a comma or the end must follow.
    if (!ReadLiteral(list, i) && !ReadNumber(list, i)) return false;
    SkipBlanks(list, i);
    if (i == list.size()) return true;
    if (list[i] != ',') return false;
    ++i;
  }
}

std::string Refused(const std::string& placeholder, const std::string& where, const std::string& list) {
  return "La lista de " + placeholder + " no puede escribirse dentro de " + where + " de la sentencia: " + list;
}

std::string ListAt(db::SqlPart place, const std::string& placeholder, const std::string& list) {
  switch (place) {
    case db::SqlPart::kCode:
      // In code the list goes in unchanged, so it must pass the grammar first.
      CheckStatisticsList(placeholder, list);
      return list;
    case db::SqlPart::kLiteral:
      // Inside a literal, doubled apostrophes keep the whole list as one piece of text.
      return SqlString(list);
    case db::SqlPart::kQuotedName:
      throw StatisticsListError(Refused(placeholder, "un nombre entre comillas", list));
    case db::SqlPart::kQLiteral:
      throw StatisticsListError(Refused(placeholder, "un texto q'...'", list));
    // A comment breaks out of the switch to the throw below, so every place other than code or a
    // literal is refused.
    case db::SqlPart::kComment:
      break;
  }
  throw StatisticsListError(Refused(placeholder, "un comentario", list));
}

void FillDataStatement(TReportDataset& dataset, const Replacements& lists) {
  const std::string filled = FillStatisticsLists(dataset.SQL(), lists);
  // The dataset's SQL is only replaced when some placeholder occurred.
  if (filled != dataset.SQL()) dataset.SetSQL(filled);
}

}  // namespace

void CheckStatisticsList(const std::string& placeholder, const std::string& list) {
  if (!IsAcceptedList(list)) {
    throw StatisticsListError("La lista de " + placeholder +
                              " debe ser una lista de números o textos entre apóstrofos separados por comas: " +
                              list);
  }
}

std::string FillStatisticsLists(const std::string& sql, const Replacements& lists) {
  std::string filled;
  filled.reserve(sql.size());
  // A placeholder holds no quote, dash, slash or asterisk, so it never
  // straddles two parts.
  db::SplitSqlParts(sql, [&](db::SqlPart place, std::string_view part) {
    const std::string text(part);
    size_t i = 0;
    while (i < text.size()) {
      // The first pair in `lists` that matches at i wins. Empty placeholders are skipped, so they
      // never match everywhere.
      const auto match = std::find_if(lists.begin(), lists.end(), [&](const auto& list) {
        return !list.first.empty() && MatchesAtIgnoringCase(text, i, list.first);
      });
      if (match != lists.end()) {
        filled += ListAt(place, match->first, match->second);
        // i moves forward in the original text, so the written list is never searched for
        // placeholders.
        i += match->first.size();
      } else {
        // Text that is not a placeholder is copied one character at a time.
        filled += text[i++];
      }
    }
  });
  return filled;
}

std::string StatisticsReportName(int TipoDoc) {
  switch (TipoDoc) {
    // Each statistics type maps to a report name. 5984 and 5987 give the same name.
    case 5981: return "Estadisitca_Seguimientos_tiendas";
    case 5982: return "Estadisitca_ventas_tienda";
    case 5983: return "Estadisitca_comparativa_meses_tienda";
    case 5984: return "Estadisitca_Analisis_Seccion";
    case 5985: return "Estadisitca_Gastos_Administracion";
    case 5986: return "Estadisitca_Gastos_Almacen";
    case 5987: return "Estadisitca_Analisis_Seccion";
    case 5988: return "Estadisitca_Analisis_Administracion";
    case 5989: return "Estadisitca_Analisis_Almacen";
    case 5990: return "Estadisitca_Semanal_Importes";
    case 5991: return "Estadisitca_Semanal_Unidades";
    default: return "";
  }
}

void ImprimeEstadisticaTiendas(const DocumentOutput& out, int TipoDoc, int Empresa, const std::string& Tiendas,
                               const std::string& Secciones, const std::string& Meses, report::Report& Report,
                               const std::string& Formato, int /*Copias*/) {
  const Replacements placeholders{
      {":TIENDAS", Tiendas}, {":SECCIONES", Secciones}, {":MESES", Meses.empty() ? kAllMonths : Meses}};
  ProduceDocument(out, Empresa, TipoDoc, Report, Formato, StatisticsReportName(TipoDoc), [&](TReportDataset& dataset) {
    if (!NameContains(dataset, "Datos")) return;
    // The text is filled before parameters are set, so they are set on the final statement.
    FillDataStatement(dataset, placeholders);
    dataset.Query().SetInteger("EMPRESA", Empresa);
  });
}

void ImprimeComparativaMeses(const DocumentOutput& out, int Empresa, const std::string& Tiendas,
                             const std::string& Secciones, int Mes1, int Mes2, report::Report& Report,
                             const std::string& Formato, int /*Copias*/) {
  const Replacements placeholders{{":TIENDAS", Tiendas}, {":SECCIONES", Secciones}};
  ProduceDocument(out, Empresa, 5983, Report, Formato, StatisticsReportName(5983), [&](TReportDataset& dataset) {
    if (!NameContains(dataset, "Datos")) return;
    FillDataStatement(dataset, placeholders);
    db::Query& q = dataset.Query();
    q.SetInteger("EMPRESA", Empresa);
    q.SetInteger("MES1", Mes1);
    q.SetInteger("MES2", Mes2);
  });
}

void ImprimeEstadisticaSemanal(const DocumentOutput& out, int TipoDoc, int Empresa, int Emp1, int Semana1,
                               int Semana2, int Actual, int Anterior, const std::string& Tiendas,
                               report::Report& Report, const std::string& Formato, int /*Copias*/) {
  const Replacements placeholders{{":TIENDAS", Tiendas}};
  ProduceDocument(out, Empresa, TipoDoc, Report, Formato, StatisticsReportName(TipoDoc), [&](TReportDataset& dataset) {
    // A dataset whose name contains both "Datos" and "Encabezado" gets both groups of parameters.
    // SEMANA1 and SEMANA2 are set twice with the same values.
    db::Query& q = dataset.Query();
    if (NameContains(dataset, "Datos")) {
      FillDataStatement(dataset, placeholders);
      q.SetInteger("EMPRESA", Empresa);
      q.SetInteger("EMP1", Emp1);
      q.SetInteger("SEMANA1", Semana1);
      q.SetInteger("SEMANA2", Semana2);
    }
    if (NameContains(dataset, "Encabezado")) {
      q.SetInteger("SEMANA1", Semana1);
      q.SetInteger("SEMANA2", Semana2);
      q.SetInteger("ACTUAL", Actual);
      q.SetInteger("ANTERIOR", Anterior);
    }
  });
}

}  // namespace documents
