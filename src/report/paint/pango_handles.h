#pragma once

// Owning handles for the cairo, pango and fontconfig objects the painter and
// the exporters use. Each C handle type gets its deleter here, once.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>

namespace report {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};

using CairoPtr = std::unique_ptr<cairo_t, Deleter<&cairo_destroy>>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<&cairo_surface_destroy>>;
using CairoFontOptionsPtr =
    std::unique_ptr<cairo_font_options_t, Deleter<&cairo_font_options_destroy>>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, Deleter<&g_object_unref>>;
using PangoContextPtr = std::unique_ptr<PangoContext, Deleter<&g_object_unref>>;
using PangoFontMapPtr = std::unique_ptr<PangoFontMap, Deleter<&g_object_unref>>;
using PangoFontDescriptionPtr =
    std::unique_ptr<PangoFontDescription, Deleter<&pango_font_description_free>>;
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, Deleter<&pango_attr_list_unref>>;
using FcPatternPtr = std::unique_ptr<FcPattern, Deleter<&FcPatternDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, Deleter<&FcFontSetDestroy>>;

}  // namespace report
