#pragma once

// Where laid-out pages go as they are finished. The layout hands each page
// over once nothing can change it any more and keeps no copy, so a sink that
// writes and drops its pages keeps memory flat in the page count.

#include <utility>

#include "report/document/document.h"

namespace report {

// Receives one document: Begin once, then its pages in order, then End.
// A sink whose document is abandoned half way (the layout or a page threw)
// never sees End; it is destroyed instead and must then leave no partial
// output behind.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Begin(const DocumentInfo& info) = 0;
  virtual void Page(DocumentPage page) = 0;
  virtual void End() = 0;
};

// Keeps every page: a whole Document, for tests and small previews.
class DocumentCollector : public PageSink {
 public:
  void Begin(const DocumentInfo& info) override {
    document_ = Document{};
    document_.info = info;
  }
  void Page(DocumentPage page) override { document_.pages.push_back(std::move(page)); }
  void End() override {}

  const Document& document() const { return document_; }
  Document Take() { return std::move(document_); }

 private:
  Document document_;
};

// Drops every page and counts them.
class PageCounter : public PageSink {
 public:
  void Begin(const DocumentInfo&) override { pages_ = 0; }
  void Page(DocumentPage) override { ++pages_; }
  void End() override {}

  int pages() const { return pages_; }

 private:
  int pages_ = 0;
};

}  // namespace report
