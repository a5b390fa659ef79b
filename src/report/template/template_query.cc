#include "report/template/template_query.h"

#include <pugixml.hpp>

#include "platform/sql_text.h"
#include "report/template/object_stream.h"
#include "report/template/template_parts.h"
#include "report/template/template_source.h"

namespace report::reader {
namespace {

// The most parameters one query may declare.
constexpr size_t kMaxParameters = 1000;

// One parameter as the component keeps it: the attributes of an item
// element without its tag (Name="ID" DataType="ftInteger" Expression="...").
QueryParameter ReadParameter(const Element& e, const std::string& item) {
  pugi::xml_document doc;
  const std::string xml = "<item " + item + "/>";
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_escapes)) {
    e.Bad("PropData", item, "no es un parámetro de consulta");
  }
  Element p(doc.first_child(), CodePage{});
  QueryParameter parameter;
  parameter.name = p.Text("Name");
  parameter.data_type = p.Text("DataType");
  parameter.expression = p.Text("Expression");
  if (parameter.name.empty()) e.Bad("PropData", item, "es un parámetro de consulta sin nombre");
  return parameter;
}

std::vector<QueryParameter> ReadParameters(const Element& e) {
  std::vector<QueryParameter> parameters;
  const std::string* hex = e.Get("PropData");
  if (!hex || hex->empty()) return parameters;
  const std::string bytes = HexDecode(e, "PropData", *hex);
  std::vector<StreamProperty> properties;
  try {
    properties = ReadDefinedProperties(bytes);
  } catch (const ObjectStreamError& error) {
    e.Bad("PropData", *hex, error.what());
  }
  for (const StreamProperty& property : properties) {
    if (property.name != "Parameters") continue;
    for (const StreamValue& item : property.value.list) {
      if (item.type != StreamValue::Type::kString) continue;
      if (parameters.size() >= kMaxParameters) e.Bad("PropData", *hex, "declara demasiados parámetros");
      parameters.push_back(ReadParameter(e, item.text));
    }
  }
  return parameters;
}

}  // namespace

bool IsQueryElement(const Element& e) { return EndsWith(e.class_name(), "Query") && e.Has("SQL.Text"); }

TemplateQuery ReadQuery(const Element& e) {
  TemplateQuery query;
  query.class_name = e.class_name();
  query.name = e.name();
  query.user_name = e.Text("UserName", query.name);
  if (query.user_name.empty()) query.user_name = query.name;
  query.sql = e.Text("SQL.Text");
  query.master = e.Text("Master");
  query.filter = e.Text("Filter");
  query.filtered = e.Bool("Filtered", false);
  if (!query.sql.empty() && !platform::IsReadOnlySelect(query.sql)) {
    Fail("la consulta \"" + query.name + "\" no es una SELECT: una plantilla no puede modificar la base de datos");
  }
  query.parameters = ReadParameters(e);
  return query;
}

}  // namespace report::reader
