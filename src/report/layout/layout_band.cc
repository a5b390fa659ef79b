// A band's views evaluated and measured: texts, highlights, stretching,
// pictures, subreports (shifting: layout_shift.cc).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text_case.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_entry.h"
#include "report/base/image_format.h"

namespace report::layout {
namespace {

// Memo texts keep the designer's CRLF; the document uses "\n". A single
// line break at the end is no line (as a list of lines reads it).
std::string NormalizeBreaks(std::string text) {
  // Builds a new string so that both CR and CRLF become a single "\n": "a\r\nb\rc" becomes
  // "a\nb\nc".
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CRLF pair so the pair gives one break, not two. A lone CR still gives
      // one break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  // Only one trailing break is dropped. "x\r\n\r\n" first becomes "x\n\n" and then "x\n", so the
  // empty line before the last break survives.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The box counts as visible when the frame has a type, a drop shadow, a back colour or a fill
// other than a plain brush. Pictures and memos with no content are dropped only when this is
// false.
bool HasVisibleBox(const Item& item) {
  return item.frame.typ != 0 || item.frame.drop_shadow || !item.fill.back.none ||
         item.fill.kind != FillKind::kBrush;
}

// A check box bound to an expression or a field is checked by a true
// boolean, a number other than 0 or a yes-like text.
bool IsChecked(const Value& value) {
  // Each check matches the value's variant type. Any type other than bool, integer, double or text
  // counts as unchecked.
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<int64_t>(&value)) return *i != 0;
  if (const auto* d = std::get_if<double>(&value)) return *d != 0;
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return false;
  // Spaces are removed everywhere, not only at the ends, so " y e s " matches "yes". Tabs are
  // kept.
  std::string t;
  for (char c : *text) {
    if (c != ' ') t += c;
  }
  t = platform::FoldCase(t);  // "SÍ" is "sí"
  // Matching is exact after folding. "1" and "-1" are checked, while "yes please" or "2" are not.
  for (const char* yes : {"true", "t", "yes", "y", "s", "si", "s\xc3\xad", "x", "on", "1", "-1"}) {
    if (t == yes) return true;
  }
  return false;
}

}  // namespace

// The cache is keyed by the source string's address, not its text. Two views with equal text
// compile separately. If Compile throws, the slot stays null, so the next call compiles again and
// throws again.
const Expression* Engine::CompileExpression(const std::string& source, const std::string& owner) {
  auto& slot = compiled_.expressions[&source];
  if (!slot) {
    std::string_view text = source;
    // Conditions are sometimes written in brackets, as in a memo.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // Strips only one outer pair of brackets, and only when no other '[' follows the first. " [a >
    // 1] " becomes "a > 1", but "[a] + [b]" is left as written.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']' &&
        text.find('[', 1) == std::string_view::npos) {
      text = text.substr(1, text.size() - 2);
    }
    try {
      // Compile errors get the owner's name as a prefix, as in "Memo1: ...".
      slot = Expression::Compile(text);
    } catch (const ExpressionError& e) {
      throw e.Wrapped(owner + ": ");
    }
  }
  return slot.get();
}

// Compiles once through the cache, then evaluates against the engine's current state. Evaluation
// errors get the same owner prefix.
bool Engine::Condition(const std::string& source, const std::string& owner) {
  const Expression* expression = CompileExpression(source, owner);
  try {
    return EvaluateCondition(*expression, *this);
  } catch (const ExpressionError& e) {
    throw e.Wrapped(owner + ": ");
  }
}

std::string Engine::ExpandText(const View& view) {
  // With expressions off, brackets stay literal and only the line breaks are normalised.
  if (!view.allow_expressions) return NormalizeBreaks(view.text);
  try {
    // The expansion uses the view's display format and hide-zeros flag. Normalising afterwards
    // also drops a trailing break that an expanded value brought in.
    return NormalizeBreaks(TemplateOf(view).Expand(*this, view.display_format, view.hide_zeros));
  } catch (const ExpressionError& e) {
    throw e.Wrapped(view.name + ": ");
  }
}

// Barcodes, check boxes and the other kinds painted by later stages get
// their content evaluated here: the Expression attribute, else the data
// field, else the text with its brackets.
std::string Engine::CustomText(const View& view) {
  // Only these four kinds are evaluated. Every other kind returns its design text unexpanded.
  switch (view.kind) {
    case ViewKind::kBarcode:
    case ViewKind::kBarcode2D:
    case ViewKind::kCheckBox:
    case ViewKind::kGradient:
      break;
    default:
      return view.text;
  }
  // A non-empty Expression attribute wins over a data field even when both are set.
  if (const std::string* expression = view.Attribute("Expression"); expression && !expression->empty()) {
    const Expression* compiled = CompileExpression(*expression, view.name);
    try {
      return ValueToText(compiled->Evaluate(*this), regional_);
    } catch (const ExpressionError& e) {
      throw e.Wrapped(view.name + ": ");
    }
  }
  if (!view.data_field.empty() && !view.dataset_name.empty()) {
    Value value;
    // A field the dataset does not have falls through to the expanded text, not to an empty
    // string.
    if (Field(view.dataset_name, view.data_field, value)) return ValueToText(value, regional_);
  }
  return ExpandText(view);
}

Picture Engine::PictureOf(const View& view) {
  // When the field exists but holds no bytes or a non-text value, the picture is empty. The design
  // picture and the file link are then not consulted.
  if (!view.data_field.empty() && !view.dataset_name.empty()) {
    Value value;
    if (Field(view.dataset_name, view.data_field, value)) {
      if (const auto* bytes = std::get_if<std::string>(&value); bytes && !bytes->empty()) {
        Picture picture;
        picture.format = DetectImageFormat(*bytes);
        picture.bytes = std::make_shared<const std::string>(*bytes);
        return picture;
      }
      return Picture{};
    }
  }
  // The design picture takes precedence over the file link.
  if (!view.picture.empty()) return view.picture;
  if (!view.file_link.empty()) {
    std::string path = view.file_link;
    // A path containing a bracket is expanded as a text template, so one link can name a different
    // file per row.
    if (path.find('[') != std::string::npos) {
      try {
        path = TextTemplate::Compile(path)->Expand(*this, DisplayFormat{});
      } catch (const ExpressionError& e) {
        throw e.Wrapped(view.name + ": ");
      }
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Missing files, empty files and files of 64 << 20 bytes or more give an empty picture instead
    // of an error.
    if (!error && size > 0 && size < (64u << 20)) {
      std::ifstream file(path, std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      Picture picture;
      picture.bytes = std::make_shared<const std::string>(bytes.str());
      picture.format = DetectImageFormat(*picture.bytes);
      return picture;
    }
  }
  return Picture{};
}

// Lays out the page named by subreport_page into a fresh flow and returns its items and its
// height, both relative to the view.
void Engine::LayOutSubreport(const View& view, std::vector<Item>& items, double& height) {
  height = 0;
  const PageTree* sub = nullptr;
  // The loop does not stop at a match, so when two pages share a name (ignoring case) the last one
  // wins. The size comparison rejects most names before the case-insensitive compare.
  for (const PageTree& tree : trees_) {
    if (!view.subreport_page.empty() && tree.page->name.size() == view.subreport_page.size() &&
        platform::SameTextIgnoringCase(tree.page->name, view.subreport_page)) {
      sub = &tree;
    }
  }
  // A trial build moves no dataset: the subreport counts at its design height.
  if (trial_ || !sub || sub == tree_ ||
      std::find(active_subreports_.begin(), active_subreports_.end(), sub) != active_subreports_.end()) {
    return;
  }
  // Counts enclosing subreports. With 32 already active, the next one throws LayoutError instead
  // of recursing.
  if (active_subreports_.size() >= static_cast<size_t>(kMaxSubreportDepth)) {
    throw LayoutError("El subinforme \"" + view.name + "\" está anidado en más de " +
                      std::to_string(kMaxSubreportDepth) + " subinformes");
  }
  // Sets aside the current tree and the pending column cells so the subreport's bands do not join
  // the outer page's columns. Both are restored below.
  const PageTree* saved_tree = tree_;
  std::vector<PlacedBand> saved_cells = std::move(column_cells_);
  column_cells_.clear();
  active_subreports_.push_back(saved_tree);
  tree_ = sub;
  // The new flow collects what the title, the data bands and the summary place. Its items and its
  // y are then read back as the result.
  subflows_.emplace_back();
  if (sub->title) PlaceBandAndChildren(*sub->title);
  for (const auto& root : sub->roots) PrintDataNode(*root);
  // Flushes the column cells left by the data bands before the summary, so they are placed ahead
  // of it.
  FlushColumns();
  if (sub->summary) PlaceBandAndChildren(*sub->summary);
  items = std::move(subflows_.back().items);
  height = subflows_.back().y;
  subflows_.pop_back();
  active_subreports_.pop_back();
  tree_ = saved_tree;
  column_cells_ = std::move(saved_cells);
}

// Counts bands across the engine's life. Past kMaxBands it throws LayoutError, which bounds a
// report that would never end.
PlacedBand Engine::BuildBand(const Band& band) {
  if (++bands_built_ > kMaxBands) {
    throw LayoutError("El informe es demasiado grande: más de " + std::to_string(kMaxBands) +
                      " bandas");
  }
  // Saving and restoring building_ means that nested builds, such as a subreport's bands inside
  // this one, leave it pointing back at this band.
  const Band* saved_building = building_;
  building_ = &band;
  const std::vector<View>& views = tree_ ? tree_->Views(band) : band.views;
  std::vector<Entry> entries;
  entries.reserve(views.size());
  auto add = [&](const View& view, double dx) {
    // BeforePrint fires ahead of the visibility check, so a script can still hide or show the
    // view.
    if (Scripted()) script_->Fire(view, ScriptEvent::kBeforePrint);
    if (!view.visible || !view.printable) return;
    Entry e;
    e.view = &view;
    e.top = view.top;
    e.height = view.height;
    e.dx = dx;
    e.item.name = view.name;
    e.item.frame = view.frame;
    e.item.fill = view.fill;
    // A false return drops the entry, for example when a highlight hid the memo.
    if (!BuildEntry(band, view, e)) return;
    entries.push_back(std::move(e));
  };
  // Only when BuildVerticalCells returns false are the views added here, each once with no
  // horizontal offset.
  if (!BuildVerticalCells(band, add)) {
    for (const View& view : views) add(view, 0);
  }
  // Shifting needs every entry built first, because a stretched entry moves those below it.
  // Assemble then measures the band from the shifted tops.
  ShiftBelowGrown(entries);
  PlacedBand out = Assemble(band, entries);
  // AfterPrint fires for every view, including hidden ones and those a highlight dropped.
  if (Scripted()) {
    for (const View& view : views) script_->Fire(view, ScriptEvent::kAfterPrint);
  }
  building_ = saved_building;
  return out;
}

// Evaluates `view` into `e` by its kind. False: the view prints nothing
// (a highlight hid it).
bool Engine::BuildEntry(const Band& band, const View& view, Entry& e) {
  // Name, frame and fill were already copied by add. The kinds below set the content and may clear
  // the frame or fill.
  Item& item = e.item;
  switch (view.kind) {
    case ViewKind::kMemo:
    case ViewKind::kSysMemo:
      return BuildMemo(band, view, e);
    case ViewKind::kLine: {
      // The line runs from the view's top-left corner to its bottom-right corner with the frame's
      // top pen. Its coordinates are in design space, and Assemble moves them by the entry's
      // shift.
      LineItem line;
      line.x1 = view.left;
      line.y1 = view.top;
      line.x2 = view.left + view.width;
      line.y2 = view.top + view.height;
      line.pen = view.frame.top;
      line.arrow_start = view.arrow_start;
      line.arrow_end = view.arrow_end;
      item.frame = Frame{};
      item.fill = Fill{};
      item.content = line;
      return true;
    }
    case ViewKind::kShape: {
      ShapeItem shape;
      shape.shape = view.shape;
      shape.curve = view.shape_curve;
      shape.pen = view.frame.top;
      item.frame = Frame{};
      item.content = shape;
      return true;
    }
    case ViewKind::kPicture: {
      PictureItem picture;
      picture.picture = PictureOf(view);
      picture.stretched = view.stretched;
      picture.center = view.center;
      picture.keep_aspect_ratio = view.keep_aspect_ratio;
      picture.transparent = view.transparent;
      picture.transparent_color = view.transparent_color;
      // An empty picture with no visible box keeps its room but emits no item.
      if (picture.picture.empty() && !HasVisibleBox(item)) e.emit = false;
      item.content = std::move(picture);
      return true;
    }
    case ViewKind::kTable:
      return BuildTable(band, view, e);
    case ViewKind::kRich:
      return BuildRich(band, view, e);
    case ViewKind::kCross:
      return BuildCross(band, view, e);
    case ViewKind::kChart:
      return BuildChart(view, e);
    case ViewKind::kSubreport: {
      double height = 0;
      LayOutSubreport(view, e.sub_items, height);
      // The entry is at least the view's design height. Only its sub-items are emitted, placed by
      // Assemble.
      e.height = std::max(view.height, height);
      e.emit = false;
      return true;
    }
    case ViewKind::kBarcode:
    case ViewKind::kBarcode2D:
      item.content = BarcodeItem{CustomText(view), view.barcode};
      return true;
    case ViewKind::kCheckBox: {
      // Starts from the design state. The Expression attribute wins over the field, and a missing
      // field keeps the design state.
      bool checked = view.check_box.checked;
      Value value;
      if (const std::string* expression = view.Attribute("Expression"); expression && !expression->empty()) {
        const Expression* compiled = CompileExpression(*expression, view.name);
        try {
          checked = IsChecked(compiled->Evaluate(*this));
        } catch (const ExpressionError& e) {
          throw e.Wrapped(view.name + ": ");
        }
      } else if (!view.data_field.empty() && !view.dataset_name.empty() &&
                 Field(view.dataset_name, view.data_field, value)) {
        checked = IsChecked(value);
      }
      item.content = CheckBoxItem{checked, view.check_box};
      return true;
    }
    case ViewKind::kGradient:
      item.content = RectItem{};  // the gradient is the item's fill
      return true;
    default: {
      CustomItem custom;
      custom.class_name = view.class_name;
      custom.text = CustomText(view);
      custom.properties = view.attributes;
      item.content = std::move(custom);
      return true;
    }
  }
}

// A memo: its text expanded, highlights applied, a repeated value left out,
// and its height stretched to the text when the band stretches.
bool Engine::BuildMemo(const Band& band, const View& view, Entry& e) {
  Item& item = e.item;
  TextItem text;
  text.style = view.style;
  text.clipped = view.clipped;
  // The steps run in a fixed order: expansion, the script's AfterData, highlights, repeat
  // suppression, auto width, then stretching.
  text.text = ExpandText(view);
  if (Scripted() && script_->Handles(view, ScriptEvent::kAfterData)) {
    // The script's text is normalised again because it may bring in CRLF.
    text.text = NormalizeBreaks(script_->AfterData(view, text.text));
  }
  bool visible = true;
  // Every matching highlight applies in order, so a later one overrides the earlier ones.
  // Visibility comes from the last match; with no match the memo shows.
  for (const Highlight& highlight : view.highlights) {
    if (!Condition(highlight.condition, view.name)) continue;
    if (highlight.apply_font) text.style.font = highlight.font;
    if (highlight.apply_fill) item.fill = highlight.fill;
    if (highlight.apply_frame) item.frame = highlight.frame;
    visible = highlight.visible;
  }
  if (!visible) return false;
  // The text is suppressed only when this view last printed the same text on the same page serial.
  // The suppressed text stays in the entry for Assemble. A new page or a new text prints and
  // becomes the new previous text.
  if (view.suppress_repeated) {
    ShownText& previous = previous_text_[&view];
    if (previous.page_serial == page_serial_ && text.text == previous.text) {
      e.suppressed_text = std::move(text.text);
      e.suppressed = true;
      text.text.clear();
    } else {
      previous = ShownText{text.text, page_serial_};
    }
  }
  // The text is recorded after suppression, so a suppressed memo records an empty text.
  last_texts_[view.name] = text.text;
  const bool rotated = text.style.rotation == 90 || text.style.rotation == 270;
  // A memo that sizes its width to its text grows to its widest line when
  // the text does not fit, and no longer wraps; it grows away from its
  // alignment anchor (the left edge, the middle or the right edge). A
  // table's cells keep the width of their columns.
  if (view.auto_width && !rotated && !text.text.empty() && view.class_name != "TfrxTableCell") {
    const double needed = measurer_.Width(text.text, text.style) + 2 * text.style.gap_x;
    if (needed > view.width) {
      // Example: a right-aligned memo of width 100 whose text needs 130 widens by 30 and moves 30
      // left, keeping its right edge. Centred, it moves 15.
      e.widened = needed - view.width;
      e.moved_left = text.style.halign == HAlign::kRight    ? e.widened
                     : text.style.halign == HAlign::kCenter ? e.widened / 2
                                                            : 0;
      text.style.word_wrap = false;
    }
  }
  if (band.stretched && view.stretch_mode != StretchMode::kNone && !rotated) {
    // The width is kept at least 1 so that large gaps never give the measurer a zero or negative
    // width.
    const double width = std::max(1.0, view.width + e.widened - 2 * text.style.gap_x);
    const double needed =
        text.text.empty() ? 0 : measurer_.Height(text.text, text.style, width) + 2 * text.style.gap_y;
    // With kActualHeight the memo takes the text's height and goes below its design height only
    // with can_shrink. Other modes never shrink and are marked so Assemble extends them to the
    // band's bottom.
    if (view.stretch_mode == StretchMode::kActualHeight) {
      e.height = view.can_shrink ? needed : std::max(view.height, needed);
    } else {
      e.height = std::max(view.height, needed);
      e.max_height = true;
    }
  }
  // Empty text with no visible box emits nothing, but its height still counts for shifting and for
  // the band.
  if (text.text.empty() && !HasVisibleBox(item)) e.emit = false;
  item.content = std::move(text);
  return true;
}

// The band at its height (stretched to its objects when it stretches) with
// its frame, then its objects in design order.
PlacedBand Engine::Assemble(const Band& band, std::vector<Entry>& entries) {
  double height = band.height;
  double design_bottom = 0, bottom = 0;
  bool grew = false;
  // design_bottom is the lowest bottom as designed, and bottom is the lowest after stretching and
  // shifting.
  for (const Entry& e : entries) {
    design_bottom = std::max(design_bottom, e.view->top + e.view->height);
    bottom = std::max(bottom, e.top + e.height);
    // A subreport, table or cross view that grew stretches the band even when the band is not
    // marked as stretching.
    if ((e.view->kind == ViewKind::kSubreport || e.view->kind == ViewKind::kTable ||
         e.view->kind == ViewKind::kCross) &&
        e.height > e.view->height) {
      grew = true;
    }
  }
  if (band.stretched || grew) {
    // The band keeps the room it had under its lowest object.
    height = std::max(band.height, band.height + bottom - design_bottom);
    // Example: with the lowest object ending at 30 instead of 40, the max gives 50 and the min
    // cuts it to 30, dropping the room below.
    if (band.can_shrink && band.stretched) height = std::min(height, bottom);
  }
  PlacedBand out;
  out.band = &band;
  out.height = height;
  out.page_serial = page_serial_;
  // The band's own box goes first, so its objects paint over it.
  if (band.frame.typ != 0 || !band.fill.back.none || band.fill.kind != FillKind::kBrush) {
    out.items.push_back(Item{band.name, Box{0, 0, band.width, height}, band.frame, band.fill, RectItem{}});
  }
  for (Entry& e : entries) {
    // Now that the band height is known, max-height entries reach at least the band's bottom.
    if (e.max_height) e.height = std::max(e.height, height - e.top);
    // Sub-items and row blocks are relative to their view. They move by the view's left, its
    // offset and the entry's top.
    for (Item& item : e.sub_items) {
      ShiftItem(item, e.view->left + e.dx, e.top);
      out.items.push_back(std::move(item));
    }
    for (RowBlock& block : e.blocks) {
      block.left += e.view->left + e.dx;
      block.right += e.view->left + e.dx;
      block.top += e.top;
      block.bottom += e.top;
      for (double& end : block.row_ends) end += e.top;
      for (Item& item : block.header) ShiftItem(item, e.view->left + e.dx, 0);
      out.blocks.push_back(std::move(block));
    }
    // The box moves left by moved_left and widens by widened, so an auto-width memo grows away
    // from its anchor.
    e.item.box = Box{e.view->left + e.dx - e.moved_left, e.top, e.view->width + e.widened, e.height};
    // Every repeat-suppressing memo is recorded, printed or not. A suppressed one carries a copy
    // of its item with the text restored.
    if (e.view->suppress_repeated && std::holds_alternative<TextItem>(e.item.content)) {
      RepeatedText repeated{e.view, e.suppressed ? e.suppressed_text : std::get<TextItem>(e.item.content).text,
                            e.suppressed, {}};
      if (e.suppressed) {
        repeated.item = e.item;
        std::get<TextItem>(repeated.item.content).text = e.suppressed_text;
      }
      out.repeated.push_back(std::move(repeated));
    }
    // Entries that emit nothing have already contributed their height and sub-items above.
    if (!e.emit) continue;
    if (auto* line = std::get_if<LineItem>(&e.item.content)) {
      // A line moves by its entry's vertical shift and by the horizontal offset. It never widens,
      // so moved_left does not apply.
      const double dy = e.top - e.view->top;
      line->y1 += dy;
      line->y2 += dy;
      line->x1 += e.dx;
      line->x2 += e.dx;
    }
    out.items.push_back(std::move(e.item));
  }
  // The sort is stable, so blocks sharing a top keep their design order.
  std::stable_sort(out.blocks.begin(), out.blocks.end(),
                   [](const RowBlock& a, const RowBlock& b) { return a.top < b.top; });
  return out;
}

}  // namespace report::layout
