#include "documents/statistics_output.h"

#include <algorithm>

#include "documents/sql_text.h"

namespace documents {
namespace {

constexpr char kAllMonths[] = "1,2,3,4,5,6,7,8,9,10,11,12";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// A number: optional "-", digits, optionally "." and digits.
bool ReadNumber(const std::string& s, size_t& i) {
  if (i < s.size() && s[i] == '-') ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits) return false;
  if (i < s.size() && s[i] == '.') {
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
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        i += 2;
        continue;
      }
      ++i;
      return true;
    }
    ++i;
  }
  return false;
}

bool IsAcceptedList(const std::string& list) {
  size_t i = 0;
  SkipBlanks(list, i);
  if (i == list.size()) return true;  // empty: the placeholder is replaced by nothing
  while (true) {
    SkipBlanks(list, i);
    if (!ReadLiteral(list, i) && !ReadNumber(list, i)) return false;
    SkipBlanks(list, i);
    if (i == list.size()) return true;
    if (list[i] != ',') return false;
    ++i;
  }
}

// Where a byte of a statement stands. Literals hold '' for an apostrophe and
// quoted names "" for a double quote; q'<d>...<d>' texts (Q'{...}', q'#...#')
// end at their closing delimiter and an apostrophe, and nothing inside them
// escapes it; block comments do not nest; a line comment ends at the line.
enum class Place { kCode, kLiteral, kQuotedName, kQText, kLineComment, kBlockComment };

bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

char QTextClosing(char opening) {
  switch (opening) {
    case '(': return ')';
    case '{': return '}';
    case '[': return ']';
    case '<': return '>';
    default: return opening;
  }
}

std::string Refused(const std::string& placeholder, const std::string& where, const std::string& list) {
  return "La lista de " + placeholder + " no puede escribirse dentro de " + where + " de la sentencia: " + list;
}

std::string ListAt(Place place, const std::string& placeholder, const std::string& list) {
  switch (place) {
    case Place::kCode:
      CheckStatisticsList(placeholder, list);
      return list;
    case Place::kLiteral:
      return SqlString(list);
    case Place::kQuotedName:
      throw StatisticsListError(Refused(placeholder, "un nombre entre comillas", list));
    case Place::kQText:
      throw StatisticsListError(Refused(placeholder, "un texto q'...'", list));
    case Place::kLineComment:
    case Place::kBlockComment:
      break;
  }
  throw StatisticsListError(Refused(placeholder, "un comentario", list));
}

void FillDataStatement(TReportDataset& dataset, const Replacements& lists) {
  const std::string filled = FillStatisticsLists(dataset.SQL(), lists);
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
  Place place = Place::kCode;
  char q_closing = 0;
  size_t i = 0;
  // Copies the `n` bytes at i and moves past them.
  auto copy = [&](size_t n) {
    filled.append(sql, i, n);
    i += n;
  };
  while (i < sql.size()) {
    // A placeholder holds no quote, dash, slash or asterisk, so it never
    // straddles two places.
    const auto match = std::find_if(lists.begin(), lists.end(), [&](const auto& list) {
      return !list.first.empty() && MatchesAtIgnoringCase(sql, i, list.first);
    });
    if (match != lists.end()) {
      filled += ListAt(place, match->first, match->second);
      i += match->first.size();
      continue;
    }
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    switch (place) {
      case Place::kCode:
        if (c == '\'') {
          place = Place::kLiteral;
        } else if (c == '"') {
          place = Place::kQuotedName;
        } else if (c == '-' && next == '-') {
          place = Place::kLineComment;
          copy(2);
          continue;
        } else if (c == '/' && next == '*') {
          place = Place::kBlockComment;
          copy(2);
          continue;
        } else if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < sql.size() &&
                   (i == 0 || !IsNameChar(sql[i - 1]))) {
          place = Place::kQText;
          q_closing = QTextClosing(sql[i + 2]);
          copy(3);
          continue;
        }
        break;
      case Place::kLiteral:
      case Place::kQuotedName: {
        const char quote = place == Place::kLiteral ? '\'' : '"';
        if (c == quote && next == quote) {
          copy(2);
          continue;
        }
        if (c == quote) place = Place::kCode;
        break;
      }
      case Place::kQText:
        if (c == q_closing && next == '\'') {
          place = Place::kCode;
          copy(2);
          continue;
        }
        break;
      case Place::kLineComment:
        if (c == '\n' || c == '\r') place = Place::kCode;
        break;
      case Place::kBlockComment:
        if (c == '*' && next == '/') {
          place = Place::kCode;
          copy(2);
          continue;
        }
        break;
    }
    copy(1);
  }
  return filled;
}

std::string StatisticsReportName(int TipoDoc) {
  switch (TipoDoc) {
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
