#include "report/template/template_inherit.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/text_case.h"
#include "report/template/template_element.h"
#include "report/template/template_merge.h"
#include "report/template/template_reader.h"
#include "report/template/template_source.h"

namespace report {

std::optional<ParentFile> FindParentIn(const std::vector<std::filesystem::path>& folders, const std::string& name) {
  // The designer stores the parent as it was opened: a bare name or a
  // Windows path.
  const size_t slash = name.find_last_of("\\/");
  const std::string file_name = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  auto read = [](const std::filesystem::path& path) -> std::optional<ParentFile> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ParentFile{path, std::move(bytes).str()};
  };
  // A path the designer wrote relative to the child ("..\Base.fr3") is
  // taken from each folder first; a drive letter never resolves here.
  if (slash != std::string::npos && !(name.size() >= 2 && name[1] == ':')) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    for (const std::filesystem::path& folder : folders) {
      std::error_code ec;
      const std::filesystem::path path = folder / relative;
      if (std::filesystem::is_regular_file(path, ec)) {
        if (auto bytes = read(path)) return bytes;
      }
    }
  }
  // Then the file name; a name the designer wrote after a stray dot
  // ("..\.Base.fr3" for "Base.fr3") also by the name without it.
  std::vector<std::string> file_names{file_name};
  const size_t named = file_name.find_first_not_of('.');
  if (named != 0 && named != std::string::npos) file_names.push_back(file_name.substr(named));
  for (const std::string& wanted : file_names) {
    for (const std::filesystem::path& folder : folders) {
      std::error_code ec;
      const std::filesystem::path exact = folder / wanted;
      if (std::filesystem::is_regular_file(exact, ec)) {
        if (auto bytes = read(exact)) return bytes;
      }
      for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (platform::SameTextIgnoringCase(candidate, wanted) && it->is_regular_file(ec)) {
          if (auto bytes = read(it->path())) return bytes;
        }
      }
    }
  }
  return std::nullopt;
}

ParentTemplates ParentTemplatesIn(std::vector<std::filesystem::path> folders) {
  return [folders = std::move(folders)](const std::string& name) -> std::optional<std::string> {
    std::optional<ParentFile> found = FindParentIn(folders, name);
    if (!found) return std::nullopt;
    return std::move(found->bytes);
  };
}

namespace reader {
namespace {

// Parents deeper than this are taken for a loop the names did not show.
constexpr int kMaxInheritanceDepth = 16;

// Attribute text as the reader expects it in the merged document: Decode
// gives back the same UTF-8 text.
std::string Reencode(const std::string& decoded) {
  std::string out;
  out.reserve(decoded.size());
  for (char c : decoded) {
    if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

void SetAttribute(pugi::xml_node node, const std::string& name, const std::string& decoded) {
  pugi::xml_attribute a = node.attribute(name.c_str());
  if (!a) a = node.append_attribute(name.c_str());
  a.set_value(Reencode(decoded).c_str());
}

// Appends to `parent` a copy of `source` (read in `code_page`) with its
// attributes decoded.
pugi::xml_node CopyDecoded(pugi::xml_node source, CodePage code_page, pugi::xml_node parent) {
  pugi::xml_node copy = parent.append_child(source.name());
  Element e(source, code_page);
  for (const auto& [name, value] : e.attributes()) SetAttribute(copy, name, value);
  for (pugi::xml_node child : source.children()) {
    if (child.type() == pugi::node_element) CopyDecoded(child, code_page, copy);
  }
  return copy;
}

bool IsObject(pugi::xml_node node) {
  return node.type() == pugi::node_element && node.attribute("Name") &&
         std::string_view(node.name()) != "item";
}

pugi::xml_node FindObject(pugi::xml_node scope, const std::string& name) {
  for (pugi::xml_node child : scope.children()) {
    if (!IsObject(child)) continue;
    if (platform::SameTextIgnoringCase(child.attribute("Name").value(), name)) return child;
  }
  for (pugi::xml_node child : scope.children()) {
    if (child.type() != pugi::node_element) continue;
    if (pugi::xml_node found = FindObject(child, name)) return found;
  }
  return {};
}

// One merge: the parent's objects and which of them the child still lists.
class Merger {
 public:
  Merger(pugi::xml_node root, CodePage code_page) : root_(root), code_page_(code_page) {
    Collect(root);
  }

  // Applies `diff`, an element of the child, over `target`, its counterpart
  // in the parent.
  void Apply(pugi::xml_node target, pugi::xml_node diff) {
    Element e(diff, code_page_);
    for (const auto& [name, value] : e.attributes()) {
      if (name == "ParentReport" || name == "InheritedName") continue;
      SetAttribute(target, name, value);
    }
    for (pugi::xml_node child : diff.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view kind = child.name();
      if (kind == "inherited") {
        ApplyInherited(target, child);
      } else if (child.attribute("Name")) {
        listed_.insert(CopyDecoded(child, code_page_, target).internal_object());
      } else if (kind == "Variables") {
        MergeVariables(target, child);
      } else {
        MergeCollection(target, child);
      }
    }
  }

  // Deletes the parent's objects that the child no longer lists.
  void Prune() { Prune(root_); }

 private:
  void Collect(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
      if (IsObject(child)) parent_objects_.insert(child.internal_object());
      if (child.type() == pugi::node_element) Collect(child);
    }
  }

  void Prune(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (parent_objects_.count(child.internal_object()) && !listed_.count(child.internal_object())) {
        node.remove_child(child);
      } else if (child.type() == pugi::node_element) {
        Prune(child);
      }
      child = next;
    }
  }

  // <inherited Name="X">: the parent's object X, here or moved here from
  // elsewhere in the parent. A name the parent no longer has is ignored:
  // the parent changed after the child was saved.
  void ApplyInherited(pugi::xml_node target, pugi::xml_node diff) {
    const std::string name = Decode(diff.attribute("Name").value(), code_page_);
    pugi::xml_node object;
    for (pugi::xml_node child : target.children()) {
      if (IsObject(child) && platform::SameTextIgnoringCase(child.attribute("Name").value(), Reencode(name))) {
        object = child;
        break;
      }
    }
    if (!object) {
      object = FindObject(root_, Reencode(name));
      if (!object || !parent_objects_.count(object.internal_object())) return;
      if (object.parent() != target) object = target.append_move(object);
    }
    listed_.insert(object.internal_object());
    Apply(object, diff);
  }

  // Variables: items with InheritedName keep the parent's variable of that
  // name (with the child's changes), the others are the child's own; the
  // parent's variables the child does not list are gone.
  void MergeVariables(pugi::xml_node target, pugi::xml_node diff) {
    pugi::xml_node old_list = target.child("Variables");
    pugi::xml_node list = old_list ? target.insert_child_before("Variables", old_list)
                                   : target.append_child("Variables");
    for (pugi::xml_node item : diff.children("item")) {
      if (pugi::xml_attribute inherited = item.attribute("InheritedName")) {
        const std::string name = Reencode(Decode(inherited.value(), code_page_));
        for (pugi::xml_node old : old_list.children("item")) {
          if (old.attribute("Name").value() == name) {
            Apply(list.append_copy(old), item);
            break;
          }
        }
      } else {
        CopyDecoded(item, code_page_, list);
      }
    }
    if (old_list) target.remove_child(old_list);
  }

  // Nameless collections (Datasets, Formats, Highlights...): the child
  // writes every item, its changes over the parent's item at the same place.
  void MergeCollection(pugi::xml_node target, pugi::xml_node diff) {
    pugi::xml_node list;
    for (pugi::xml_node child : target.children(diff.name())) {
      if (!child.attribute("Name")) {
        list = child;
        break;
      }
    }
    if (!list) {
      CopyDecoded(diff, code_page_, target);
      return;
    }
    Element e(diff, code_page_);
    for (const auto& [name, value] : e.attributes()) SetAttribute(list, name, value);
    pugi::xml_node old = list.first_child();
    for (pugi::xml_node item : diff.children()) {
      if (item.type() != pugi::node_element) continue;
      while (old && old.type() != pugi::node_element) old = old.next_sibling();
      if (old) {
        Apply(old, item);
        old = old.next_sibling();
      } else {
        CopyDecoded(item, code_page_, list);
      }
    }
    while (old) {
      pugi::xml_node next = old.next_sibling();
      list.remove_child(old);
      old = next;
    }
  }

  pugi::xml_node root_;
  CodePage code_page_;
  std::set<pugi::xml_node_struct*> parent_objects_;
  std::set<pugi::xml_node_struct*> listed_;
};

void Merge(pugi::xml_node child, CodePage code_page, const ParentTemplates& parents,
           pugi::xml_document& merged, std::vector<std::string>& chain) {
  const std::string parent = Decode(child.attribute("ParentReport").value(), code_page);
  if (!parents) FailMissingParent(parent);
  for (const std::string& seen : chain) {
    if (platform::SameTextIgnoringCase(seen, parent)) Fail("la plantilla base \"" + parent + "\" hereda de sí misma");
  }
  if (static_cast<int>(chain.size()) >= kMaxInheritanceDepth) {
    Fail("la plantilla base \"" + parent + "\" hereda de demasiados niveles");
  }
  std::optional<std::string> bytes = parents(parent);
  if (!bytes) FailMissingParent(parent);
  chain.push_back(parent);

  std::string xml;
  pugi::xml_document doc;
  CodePage parent_code_page = CodePage::k1252;
  try {
    std::string root_name;
    xml = TemplateXml(*bytes, root_name);
    parent_code_page = GuessFileCodePage(xml);
    ParseXml(xml, doc);
    CheckNesting(doc.document_element(), kMaxMergeNesting);
  } catch (const TemplateError& e) {
    std::string message = e.what();
    const std::string prefix = "Plantilla no válida: ";
    if (StartsWith(message, prefix)) message.erase(0, prefix.size());
    Fail("plantilla base \"" + parent + "\": " + message);
  }
  pugi::xml_node parent_root = doc.document_element();
  if (std::string_view(parent_root.name()) == "inherited") {
    Merge(parent_root, parent_code_page, parents, merged, chain);
  } else {
    merged.reset();
    CopyDecoded(parent_root, parent_code_page, merged);
  }
  Merger merger(merged.document_element(), code_page);
  merger.Apply(merged.document_element(), child);
  merger.Prune();
}

}  // namespace

void FailMissingParent(const std::string& parent) {
  Fail("la plantilla hereda de \"" + parent +
       "\", una plantilla base que no está disponible; guárdela completa desde el diseñador");
}

void MergeInherited(pugi::xml_node child, CodePage code_page, const ParentTemplates& parents,
                    pugi::xml_document& merged) {
  CheckNesting(child, kMaxMergeNesting);
  std::vector<std::string> chain;
  Merge(child, code_page, parents, merged, chain);
}

}  // namespace reader
}  // namespace report
