#include "dialogs/AdjustGrid.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <numeric>

std::vector<int> FitColumnWidths(const TGridGeometry& grid)
{
    std::vector<int> widths = grid.Widths;
    const int columns = int(widths.size());
    const int scrollable = columns - grid.FixedCols;
    if (scrollable <= 0)
        return widths;

    const int total = std::accumulate(widths.begin(), widths.end(), 0) + columns * grid.LineWidth;
    const int available = grid.OuterWidth - grid.ScrollBarWidth - grid.BorderAllowance;
    if (total < available) {
        const int spare = available - total;
        for (int c = grid.FixedCols; c < columns; ++c)
            widths[c] += spare / scrollable;
        widths.back() += spare % scrollable;
        widths.back() += widths.front();
    } else if (total > available) {
        const int excess = total - available;
        const int share = excess / scrollable + (excess % scrollable != 0 ? 1 : 0);
        for (int c = grid.FixedCols; c < columns; ++c)
            widths[c] -= share;
    }
    return widths;
}

void FitGridColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    TGridGeometry geometry;
    for (int c = 0; c < header->count(); ++c)
        geometry.Widths.push_back(header->sectionSize(c));
    geometry.FixedCols = 1;
    // The view draws its grid lines inside the cells, so the columns take no
    // more than the sum of their widths.
    geometry.LineWidth = 0;
    geometry.OuterWidth = grid->width();
    // The frame on both sides; a sunken frame of the usual styles is 2 px a side.
    geometry.BorderAllowance = grid->frameShape() == QFrame::NoFrame ? 0 : 2 * grid->frameWidth();
    geometry.ScrollBarWidth = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);

    const std::vector<int> widths = FitColumnWidths(geometry);
    for (int c = geometry.FixedCols; c < int(widths.size()); ++c)
        header->resizeSection(c, widths[c]);
}
