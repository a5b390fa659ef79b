/*
 * Supplies the report loader with the bytes of the parent template that an inherited template
 * names. ParentTemplatesFor returns a resolver that captures `run` by reference and the document
 * type by value. The resolver first looks for a SistemaCFGDocumentos row whose name matches the
 * parent's base name without regard to case, preferring rows of the same type. It then falls back
 * to the run's templates folder, so the resolver must not outlive `run`.
 */
#include "documents/template_parents.h"

#include <filesystem>
#include <optional>
#include <string>

#include "documents/sql_text.h"

namespace documents {
namespace {

// "C:\Plantillas\Base.fr3" -> "Base"; a name written after stray dots
// (".Base.fr3") without them.
std::string TemplateName(const std::string& parent) {
  // Worked example: "..\.Otra.fr3" becomes ".Otra.fr3" after the last slash, then "Otra.fr3" once
  // the leading dots go, then "Otra". Only the last dot is cut, so "a.b.fr3" gives "a.b", and a
  // name made only of dots gives an empty string.
  const size_t slash = parent.find_last_of("\\/");
  std::string name = slash == std::string::npos ? parent : parent.substr(slash + 1);
  const size_t named = name.find_first_not_of('.');
  if (named == std::string::npos) return "";
  name.erase(0, named);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

report::ParentTemplates ParentTemplatesFor(const RunContext& run, int TipoDoc) {
  return [&run, TipoDoc](const std::string& parent) -> std::optional<std::string> {
    const std::string name = TemplateName(parent);
    // An empty base name skips the table and goes straight to the folder.
    if (!name.empty()) {
      db::Query query(run.connection);
      // Rows of the current TipoDoc come first, then the lowest TipoDoc, then the name. For type
      // 5, with Base of type 4 and base of type 3, the row of type 3 wins.
      query.SetSql(
          "SELECT FIRST 1 TipoDoc, Nombre, Disenyo FROM SistemaCFGDocumentos WHERE UPPER(Nombre) = UPPER('" +
          SqlString(name) + "') ORDER BY CASE WHEN TipoDoc = " + std::to_string(TipoDoc) +
          " THEN 0 ELSE 1 END, TipoDoc, Nombre");
      query.Open();
      if (!query.Eof()) {
        std::string bytes = query.FieldByName("Disenyo").AsBytes();
        run.log("Plantilla base \"" + parent + "\" leída de SistemaCFGDocumentos: Tipo=" +
                std::to_string(query.FieldByName("TipoDoc").AsInteger()) +
                " Nombre=" + query.FieldByName("Nombre").AsString());
        return bytes;
      }
    }
    // The folder is searched only when one is set. Otherwise a parent that no row supplies yields
    // nullopt, and the loader then refuses the template.
    if (!run.state.TemplatesFolder.empty()) {
      if (std::optional<report::ParentFile> file =
              report::FindParentIn({std::filesystem::path(run.state.TemplatesFolder)}, parent)) {
        run.log("Plantilla base \"" + parent + "\" leída del archivo " + file->path.string());
        return std::move(file->bytes);
      }
    }
    return std::nullopt;
  };
}

}  // namespace documents
