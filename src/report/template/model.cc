/*
 * Finds pages, bands and views of a report model by name without regard to case and returns the
 * first match; also reads a view's or band's attributes by exact name. Pages are searched in
 * order. On each page, the views placed on the page come before the views of its bands, and the
 * views at one level come before the views nested in them. The const and non-const lookups share
 * the same templates.
 */
#include "report/template/model.h"

#include "platform/text_case.h"

namespace report {
namespace {

bool SameName(const std::string& a, const std::string& b) { return platform::SameTextIgnoringCase(a, b); }

// Attribute names match exactly, case included; the first pair with the name wins, and a missing
// name gives null.
const std::string* FindAttribute(const std::vector<std::pair<std::string, std::string>>& list,
                                 const std::string& name) {
  for (const auto& [key, value] : list) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Looks in `views` and the objects inside them (table cells), the outer
// objects first.
template <typename ViewT, typename Views>
ViewT* FindViewAmong(Views& views, const std::string& name) {
  // Every view at this level is checked before any nested one, so a top-level view wins over a
  // same-named cell inside an earlier table.
  for (auto& view : views) {
    if (SameName(view.name, name)) return &view;
  }
  for (auto& view : views) {
    if (ViewT* inner = FindViewAmong<ViewT>(view.children, name)) return inner;
  }
  return nullptr;
}

template <typename Model, typename ViewT>
ViewT* FindViewIn(Model& model, const std::string& name) {
  // On each page, the views placed on the page come before those of its bands, and an earlier page
  // wins over a later one.
  for (auto& page : model.pages) {
    if (ViewT* view = FindViewAmong<ViewT>(page.views, name)) return view;
    for (auto& band : page.bands) {
      if (ViewT* view = FindViewAmong<ViewT>(band.views, name)) return view;
    }
  }
  return nullptr;
}

template <typename Model, typename BandT>
BandT* FindBandIn(Model& model, const std::string& name) {
  for (auto& page : model.pages) {
    for (auto& band : page.bands) {
      if (SameName(band.name, name)) return &band;
    }
  }
  return nullptr;
}

template <typename Model, typename PageT>
PageT* FindPageIn(Model& model, const std::string& name) {
  for (auto& page : model.pages) {
    if (SameName(page.name, name)) return &page;
  }
  return nullptr;
}

}  // namespace

// The depth of a data band kind, from 1 for master data to 6; every other band kind gives 0.
int DataLevel(BandKind kind) {
  switch (kind) {
    case BandKind::kMasterData: return 1;
    case BandKind::kDetailData: return 2;
    case BandKind::kSubdetailData: return 3;
    case BandKind::kDataBand4: return 4;
    case BandKind::kDataBand5: return 5;
    case BandKind::kDataBand6: return 6;
    default: return 0;
  }
}

const std::string* View::Attribute(const std::string& name) const {
  return FindAttribute(attributes, name);
}

const std::string* Band::Attribute(const std::string& name) const {
  return FindAttribute(attributes, name);
}

View* ReportModel::FindView(const std::string& name) { return FindViewIn<ReportModel, View>(*this, name); }
// The const overloads run the same search with const types, so both overloads find the same
// object.
const View* ReportModel::FindView(const std::string& name) const {
  return FindViewIn<const ReportModel, const View>(*this, name);
}
Band* ReportModel::FindBand(const std::string& name) { return FindBandIn<ReportModel, Band>(*this, name); }
const Band* ReportModel::FindBand(const std::string& name) const {
  return FindBandIn<const ReportModel, const Band>(*this, name);
}
Page* ReportModel::FindPage(const std::string& name) { return FindPageIn<ReportModel, Page>(*this, name); }
const Page* ReportModel::FindPage(const std::string& name) const {
  return FindPageIn<const ReportModel, const Page>(*this, name);
}

}  // namespace report
