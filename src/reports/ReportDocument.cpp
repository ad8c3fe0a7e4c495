/*
 * Lays the document's bands out into pages in one PageLayout pass. The first enabled page header,
 * column header and page footer are picked once and repeated on each page. The other enabled bands
 * are stacked downward from the top margin and start a new page when they no longer fit above the
 * footer. Sheet items go onto the first page unmoved. Find and FindBand return the first item or
 * band whose name matches.
 */
#include "reports/ReportDocument.h"

// 10 mm gives 10 × 96 / 25.4 ≈ 37.8 report pixels.
double MmToReportPx(double mm) { return mm * kReportDpi / 25.4; }

namespace {

// Only the first enabled band of a kind counts; Run skips any further header, column header or
// footer bands.
const ReportBand* BandOfKind(const std::vector<ReportBand>& bands, BandKind kind) {
    for (const ReportBand& b : bands)
        if (b.Kind == kind && b.Enabled) return &b;
    return nullptr;
}

// Lays the bands out page by page; the page header opens every page, the
// column header stands above the first detail band of each page that has one
// (a page of charts alone gets none), the page footer closes it at the bottom.
class PageLayout {
public:
    explicit PageLayout(const ReportDocument& doc)
        : doc_(doc),
          left_(MmToReportPx(doc.MarginMm)),
          top_(MmToReportPx(doc.MarginMm)),
          bottom_(doc.PageSize.height() - MmToReportPx(doc.MarginMm)),
          header_(BandOfKind(doc.Bands, BandKind::PageHeader)),
          columns_(BandOfKind(doc.Bands, BandKind::ColumnHeader)),
          footer_(BandOfKind(doc.Bands, BandKind::PageFooter)) {}

    std::vector<ReportPage> Run() {
        OpenPage();
        for (const ReportItem& item : doc_.SheetItems)
            if (item.Enabled) pages_.back().Items.push_back(item);
        for (const ReportBand& band : doc_.Bands) {
            if (!band.Enabled || band.Kind == BandKind::PageHeader || band.Kind == BandKind::ColumnHeader ||
                band.Kind == BandKind::PageFooter)
                continue;
            const bool headed = band.Kind == BandKind::Detail && columns_ && !columnsOnPage_;
            // The column header is counted with its detail band, so the two never end up on
            // different pages.
            const double needed = band.Height + (headed ? columns_->Height : 0);
            // A band taller than a whole page goes on the page it starts, cut.
            if (y_ + needed > Floor() && bandsOnPage_ > 0) {
                ClosePage();
                OpenPage();
            }
            if (band.Kind == BandKind::Detail && columns_ && !columnsOnPage_) {
                Place(*columns_);
                columnsOnPage_ = true;
            }
            Place(band);
            ++bandsOnPage_;
        }
        // The last page gets its footer too, always at Floor, wherever the content ended.
        ClosePage();
        return std::move(pages_);
    }

private:
    double Floor() const { return bottom_ - (footer_ ? footer_->Height : 0); }

    void OpenPage() {
        pages_.emplace_back();
        y_ = top_;
        bandsOnPage_ = 0;
        columnsOnPage_ = false;
        if (header_) Place(*header_);
    }

    void ClosePage() {
        if (!footer_) return;
        y_ = Floor();
        Place(*footer_);
    }

    // Moves item rectangles from band coordinates to the sheet. y_ advances by the band's height
    // even when all of its items are disabled.
    void Place(const ReportBand& band) {
        for (const ReportItem& item : band.Items) {
            if (!item.Enabled) continue;
            ReportItem placed = item;
            placed.Rect.translate(left_, y_);
            pages_.back().Items.push_back(std::move(placed));
        }
        y_ += band.Height;
    }

    const ReportDocument& doc_;
    double left_, top_, bottom_;
    const ReportBand* header_;
    const ReportBand* columns_;
    const ReportBand* footer_;
    std::vector<ReportPage> pages_;
    double y_ = 0;
    int bandsOnPage_ = 0;
    bool columnsOnPage_ = false;
};

// One template serves both the const and the non-const Find; sheet items are searched before the
// bands.
template <typename Doc, typename Item>
Item* FindIn(Doc& doc, const std::string& name) {
    for (auto& item : doc.SheetItems)
        if (item.Name == name) return &item;
    for (auto& band : doc.Bands)
        for (auto& item : band.Items)
            if (item.Name == name) return &item;
    return nullptr;
}

}  // namespace

std::vector<ReportPage> ReportDocument::Pages() const { return PageLayout(*this).Run(); }

ReportItem* ReportDocument::Find(const std::string& name) { return FindIn<ReportDocument, ReportItem>(*this, name); }

const ReportItem* ReportDocument::Find(const std::string& name) const {
    return FindIn<const ReportDocument, const ReportItem>(*this, name);
}

ReportBand* ReportDocument::FindBand(const std::string& name) {
    for (ReportBand& band : Bands)
        if (band.Name == name) return &band;
    return nullptr;
}
