#pragma once

// Inside the layout: the band tree of each page, one layout pass, and the
// expression context the pass offers to memo texts. Only layout*.cc use it.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "report/document/document.h"
#include "report/document/page_sink.h"
#include "report/expr/expr_variables.h"
#include "report/expr/expression.h"
#include "report/layout/layout.h"
#include "report/template/model.h"

namespace report::layout {

// What a band is for, as far as aggregates and page breaks care.
enum class Role {
  kOther,
  kTitle,
  kSummary,
  kPageHeader,
  kPageFooter,
  kColumnHeader,
  kColumnFooter,
  kOverlay,
  kData,
  kDataHeader,
  kDataFooter,
  kGroupHeader,
  kGroupFooter,
};

struct DataNode;

struct GroupNode {
  const Band* header = nullptr;
  const Band* footer = nullptr;
};

// A data band with its header, footer, groups (outermost first) and the
// data bands one level below it.
struct DataNode {
  const Band* band = nullptr;
  DataNode* parent = nullptr;
  const Band* header = nullptr;
  const Band* footer = nullptr;
  std::vector<GroupNode> groups;
  std::vector<std::unique_ptr<DataNode>> details;
};

struct BandInfo {
  Role role = Role::kOther;
  DataNode* node = nullptr;  // the data band it belongs to, if any
  int group = -1;            // index in node->groups for group bands
};

// A page's vertical bands: the data band printing one column per record,
// its header and footer columns, and their own objects moved into the
// horizontal band each stands in (by that band, in its coordinates). Tables
// of horizontal bands that stand partly in the data column print as the
// parts in and beside it, which join their band too.
struct VerticalBands {
  const Band* data = nullptr;
  const Band* header = nullptr;
  const Band* footer = nullptr;
  std::unordered_map<const Band*, std::vector<View>> joined;
  std::unordered_set<const View*> split;  // tables printed as their parts
};

// The bands of one report page sorted into their places.
struct PageTree {
  const Page* page = nullptr;
  const Band* title = nullptr;
  const Band* summary = nullptr;
  const Band* page_header = nullptr;
  const Band* page_footer = nullptr;
  const Band* column_header = nullptr;
  const Band* column_footer = nullptr;
  const Band* overlay = nullptr;
  std::vector<std::unique_ptr<DataNode>> roots;
  std::map<std::string, const Band*> children;  // child bands by platform::FoldCase(name)
  // The objects placed directly on the page, as one band printed on every
  // page when the page is finished (so page totals and numbers are known).
  // The band holds no views of its own: its views are the page's, the ones
  // the script changes and fires its events on.
  std::unique_ptr<Band> page_views;
  VerticalBands vertical;

  const std::vector<View>& Views(const Band& band) const {
    return &band == page_views.get() ? page->views : band.views;
  }
};

// Compiled expressions, shared by both passes so that aggregate references
// keep their addresses.
struct Compiled {
  // A memo's text as compiled; compiled again when a script changed it.
  struct Text {
    std::string source;
    std::shared_ptr<const TextTemplate> compiled;
  };
  std::unordered_map<const View*, Text> texts;
  // Texts replaced while their aggregates may still be referred to.
  std::vector<std::shared_ptr<const TextTemplate>> retired;
  std::unordered_map<const std::string*, std::shared_ptr<const Expression>> expressions;
};

// Facts one pass learns for the next one.
struct PassResults {
  int total_pages = 0;
  std::vector<int> segment_total;  // per page: pages in its numbering segment
  std::map<std::pair<const AggregateRef*, int>, Value> aggregates;  // by instance
  bool needs_second_pass = false;
  // Per page: the height its page and column footers took at the bottom,
  // in this pass or an earlier one.
  std::vector<double> footer_room;
  // A footer grew into the body: the room it needs is only known now.
  bool footer_overflow = false;
};

// A memo with SuppressRepeated as its band printed it. A repeated value is
// left out, but shows again when the band moves to a new page.
struct RepeatedText {
  const View* view = nullptr;
  std::string text;
  bool suppressed = false;
  Item item;  // when suppressed: the memo with its text, where it belongs
};

// The rows of a table an object lays out itself (a cross-tab): the band
// splits only where one of its rows ends, cells spanning the cut print
// again below it, and the part on the next page starts with the table's
// header. Coordinates as the band's items.
struct RowBlock {
  double left = 0, right = 0, top = 0, bottom = 0;
  std::vector<double> row_ends;  // ascending; the first lies below the header
  std::vector<Item> header;      // relative to the header's top left corner, as placed
  double header_height = 0;
  // The band must break after this block: the next one is the next part of
  // a table too wide for the page.
  bool break_after = false;
};

// A band laid out at its own origin, ready to be placed.
struct PlacedBand {
  const Band* band = nullptr;
  double height = 0;
  std::vector<Item> items;  // boxes relative to the band's top left corner
  int page_serial = -1;     // the page it was built on (Engine::page_serial_)
  std::vector<RepeatedText> repeated;
  std::vector<RowBlock> blocks;  // in top order
};

struct Accumulator {
  const AggregateRef* ref = nullptr;
  const Band* target = nullptr;  // the data band whose rows count
  const void* scope = nullptr;   // group header, data band, or a page/report tag
  int instance = 0;              // how many times the scope started
  bool all_integers = true;
  int64_t integer_sum = 0;
  double sum = 0;
  int64_t count = 0;
  Value min, max;
  void Reset();
  void Add(const Value& value, const platform::RegionalFormats& regional);
  Value Result() const;
};

// One layout pass. Each page goes to `sink` (Page only, no Begin or End) as
// soon as nothing can change it any more; the pass holds only the pages
// that still can (see ReleasePages).
class Engine : public ScriptHost {
 public:
  Engine(const ReportModel& model, const DataSetList& datasets, TextMeasurer& measurer,
         Compiled& compiled, const std::vector<PageTree>& trees, const PassResults* previous,
         DateTime now, const platform::RegionalFormats& regional, PageSink& sink);

  // The script's run for this pass (it fires the events), and whether this
  // pass is the final one (Engine.FinalPass).
  void SetScript(ScriptRun* script, bool final_pass, const std::function<void(const std::string&)>* log) {
    script_ = script;
    final_pass_ = final_pass;
    log_ = log;
  }
  void Run();
  PassResults& results() { return results_; }

  // ExpressionContext.
  bool Field(const std::string& dataset, const std::string& field, Value& out) override;
  bool Variable(const std::string& name, Value& out) override;
  bool ObjectProperty(const std::string& object, const std::string& property, Value& out) override;
  Value Aggregate(const AggregateRef& ref) override;
  bool CallFunction(const std::string& name, const std::vector<Value>& arguments, Value& out) override;
  const platform::RegionalFormats& Regional() const override { return regional_; }

  // ScriptHost (layout_script.cc).
  DataSet* FindDataSet(const std::string& name) override { return datasets_.Find(name); }
  void SetVariable(const std::string& name, const std::string& expression) override;
  void ShowBand(const Band& band) override;
  void NewPage() override;
  void NewColumn() override;
  double CurY() override;
  void SetCurY(double y) override;
  double FreeSpace() override;
  double PageHeight() override;
  double PageWidth() override;
  int PageNo() override;
  int TotalPages() override;
  bool FinalPass() override { return final_pass_; }
  void Log(const std::string& message) override;

 private:
  // Pages and placement (layout_pages.cc).
  void PrintReportPage(const PageTree& tree);
  size_t PageCount() const { return released_ + pages_.size(); }
  DocumentPage& CurrentPage() { return pages_.back(); }
  void ReleasePages();
  void StartPage();
  void FinishPage(bool last);
  // While it lives, fields of the datasets in ending_rows_ read those rows.
  class EndingRows {
   public:
    explicit EndingRows(Engine& engine);
    ~EndingRows();
    EndingRows(const EndingRows&) = delete;
    EndingRows& operator=(const EndingRows&) = delete;

   private:
    Engine& engine_;
    // What snapshots_ held for each of them before (null: nothing).
    std::vector<std::pair<const DataSet*, const std::vector<std::pair<std::string, Value>>*>> saved_;
  };
  void Emit(PlacedBand band);
  void Put(PlacedBand band, double y);
  void ShowRepeatedTexts(PlacedBand& band);
  void NextColumnOrPage();
  void SplitAndPlace(PlacedBand band);
  void CutItem(Item item, double cut, bool at_top, PlacedBand& now, PlacedBand& rest);
  double BlockCut(const PlacedBand& band, double cut, bool at_top, const RowBlock*& continued) const;
  void ContinueBlocks(PlacedBand& band, double cut, bool at_top, const RowBlock* continued,
                      PlacedBand& now, PlacedBand& rest);
  bool CutText(Item& item, double cut, PlacedBand& now, PlacedBand& rest);
  bool AtBodyTop() const;
  double BodyBottom() const;
  double FooterRoom();
  double TrialHeight(const Band& band);
  double ColumnX() const;
  void PlaceBandAndChildren(const Band& band);
  void PlaceFixed(const Band& band, int depth = 0);
  PlacedBand BuildWithChildren(const Band& band);

  // Script events (layout_script.cc): none while measuring (trial_).
  bool Scripted() const { return script_ && !trial_; }
  void BeforeBand(const Band& band);
  void AfterBand(const Band& band);
  const TextTemplate& TemplateOf(const View& view);

  // Data iteration (layout_data.cc).
  struct DataRun;
  void PrintDataNode(const DataNode& node);
  void PrintDataHeader(DataRun& run);
  void UpdateGroups(DataRun& run);
  void PrintDataRow(DataRun& run);
  bool NextRow(const DataNode& node, DataSet* ds, int& row, bool first);
  bool RowPasses(const DataNode& node);
  bool AnyDetailRows(const DataNode& node);
  void OpenGroup(const DataNode& node, size_t index);
  void CloseGroup(const DataNode& node, size_t index);
  void FlushColumns();

  // Vertical bands (layout_vertical.cc).
  void BeginVertical(const PageTree& tree);
  void PrintBody(const PageTree& tree);
  template <typename Next>
  void EachVerticalRecord(const Band& data, Next next);
  // Adds the objects of `band` with their x offsets as the vertical bands
  // repeat and move them; false when the page has no vertical data band.
  bool BuildVerticalCells(const Band& band, const std::function<void(const View&, double)>& add);

  // Keep rules.
  struct Checkpoint {
    size_t page = 0;
    size_t item = 0;
    double y = 0;
    int column = 0;
    bool valid = false;
    const Band* owner = nullptr;
  };
  Checkpoint Mark() const;
  // A row counted in the page totals, where its band printed.
  struct PageRow {
    Accumulator* accumulator = nullptr;
    size_t page = 0;
    size_t item = 0;
    Value value;
  };
  std::vector<PageRow> TakePageRows(size_t page, size_t item);
  void PushKeep(Checkpoint checkpoint, const Band* owner = nullptr) {
    checkpoint.owner = owner;
    keeps_.push_back(checkpoint);
  }
  void PopKeep(const Band* owner = nullptr);
  bool MoveKeptBlock();

  // Bands and views (layout_band.cc).
  struct Entry;
  PlacedBand BuildBand(const Band& band);
  bool BuildEntry(const Band& band, const View& view, Entry& e);
  bool BuildMemo(const Band& band, const View& view, Entry& e);
  bool BuildTable(const Band& band, const View& table, Entry& e);  // layout_table.cc
  bool BuildRich(const Band& band, const View& view, Entry& e);     // layout_rich.cc
  bool BuildCross(const Band& band, const View& view, Entry& e);    // layout_cross.cc
  bool BuildChart(const View& view, Entry& e);                        // layout_chart.cc
  void ScaleAxes(ChartItem& chart) const;
  void ExpandRichParagraph(const View& view, RichParagraph& paragraph);
  static void ShiftBelowGrown(std::vector<Entry>& entries);  // layout_shift.cc
  PlacedBand Assemble(const Band& band, std::vector<Entry>& entries);
  std::string ExpandText(const View& view);
  const Expression* CompileExpression(const std::string& source, const std::string& owner);
  bool Condition(const std::string& source, const std::string& owner);
  Picture PictureOf(const View& view);
  std::string CustomText(const View& view);
  void LayOutSubreport(const View& view, std::vector<Item>& items, double& height);

  // Aggregates (layout_context.cc).
  void RegisterAggregates();
  void StartScope(const void* scope);
  void EndScope(const void* scope);
  // A value counted in a page total once its row is placed.
  struct PageValue {
    Accumulator* accumulator = nullptr;
    Value value;
  };
  // Adds the current row of `band` to its aggregates; with `page_values`
  // the page totals' values go there instead, to be added where it prints.
  void Accumulate(const Band& band, std::vector<PageValue>* page_values = nullptr);
  void AddToAggregate(PageValue value);
  void CountRow(const PlacedBand& band);
  // Adds the waiting band-column cells to their page totals where the
  // layout stands.
  void CountColumnCells();
  const BandInfo* InfoOf(const Band* band) const;

  const ReportModel& model_;
  const DataSetList& datasets_;
  TextMeasurer& measurer_;
  Compiled& compiled_;
  const std::vector<PageTree>& trees_;
  const PassResults* previous_;
  PassResults results_;
  DateTime now_;
  const platform::RegionalFormats& regional_;
  ReportVariables variables_;

  std::unordered_map<const Band*, BandInfo> info_;
  std::unordered_map<const AggregateRef*, Accumulator> accumulators_;
  std::unordered_multimap<const Band*, Accumulator*> by_target_;
  std::unordered_multimap<const void*, Accumulator*> by_scope_;

  PageSink& sink_;
  // The pages not handed to the sink yet: pages_[i] is page released_ + i.
  std::deque<DocumentPage> pages_;
  size_t released_ = 0;
  // A report page whose data prints no row prints nothing: its pages (from
  // tree_first_page_ on) stay until a row prints or the page ends.
  bool tree_may_vanish_ = false;
  size_t tree_first_page_ = 0;
  int tree_rows_before_ = 0;
  const PageTree* tree_ = nullptr;
  bool page_open_ = false;
  bool first_page_of_tree_ = false;  // the next page is the first of its report page
  bool page_is_first_ = false;       // the current page is
  double y_ = 0;          // next free position on the page, px from the paper's top
  double body_top_ = 0;   // where the body starts on the current page or column
  double column_top_ = 0;
  double footer_room_ = 0;  // kept free for the footers at the bottom of the page
  bool trial_ = false;      // measuring a band that is built again to print
  int column_ = 0;
  int segment_start_ = 0;  // index of the first page of the numbering segment
  std::vector<int> segment_of_page_;
  std::vector<const Band*> reprint_;  // headers printed again on each new page
  std::vector<Checkpoint> keeps_;
  std::vector<PlacedBand> column_cells_;  // band columns waiting for their row
  std::vector<PageValue> column_page_values_;  // their rows' page total values
  // A flushed row of band columns, counted in the page totals when placed.
  const Band* uncounted_cells_ = nullptr;
  std::vector<PageValue> uncounted_cell_values_;
  int column_cells_wanted_ = 0;
  double column_cell_width_ = 0;
  int rows_printed_ = 0;
  // The records of the vertical data band printed on the current page.
  size_t vertical_first_ = 0, vertical_count_ = 0;
  size_t vertical_records_ = 0, vertical_per_page_ = 0;
  bool vertical_last_ = true;  // the last of them is the band's last record
  const Band* uncounted_row_ = nullptr;  // the data band whose row counts when it is placed
  std::vector<PageRow> page_rows_;       // the rows in the current page's totals

  // Subreports collect their bands here instead of on the page.
  struct SubFlow {
    std::vector<Item> items;
    double y = 0;
  };
  std::vector<SubFlow> subflows_;
  std::vector<const PageTree*> active_subreports_;  // a page never lays itself out
  int64_t bands_built_ = 0;  // bounded, so that no template runs forever

  // Expression state.
  const Band* building_ = nullptr;  // the band whose views are being evaluated
  const Value* cross_value_ = nullptr;  // Value in a cross-tab cell's highlight conditions
  int line_ = 0, line_global_ = 0;
  std::map<const DataSet*, const std::vector<std::pair<std::string, Value>>*> snapshots_;
  // A master dataset that moved to its next row before anything of that row
  // is on the page: the previous row's fields, which the footers of a page
  // ending then print (the page shows that row). Cleared once a band is put
  // on a page.
  std::map<const DataSet*, const std::vector<std::pair<std::string, Value>>*> ending_rows_;
  std::unordered_map<std::string, std::string> last_texts_;  // by object name as written
  // SuppressRepeated: the text each memo last showed and on which page.
  struct ShownText {
    std::string text;
    int page_serial = -1;
  };
  std::unordered_map<const View*, ShownText> previous_text_;
  int page_serial_ = 0;  // counts the pages started, subreports' included

  ScriptRun* script_ = nullptr;
  bool final_pass_ = false;
  const std::function<void(const std::string&)>* log_ = nullptr;
};

PageTree BuildTree(const ReportModel& model, const Page& page);
void CollectVerticalBands(const Page& page, PageTree& tree);
// Moves an item (and a line's end points) by (dx, dy).
void ShiftItem(Item& item, double dx, double dy);

constexpr int kMaxPages = 100000;
constexpr int64_t kMaxBands = 5000000;

// Scope keys of page and report aggregates (their addresses are the keys).
inline const char kPageScope = 'p';
inline const char kReportScope = 'r';

}  // namespace report::layout
