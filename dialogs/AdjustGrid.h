#pragma once

#include <vector>

class QTableView;

// What the column fitting reads of a grid.
struct TGridGeometry
{
    std::vector<int> Widths; // every column, the fixed ones first
    int FixedCols = 0;
    int LineWidth = 0;       // width of the vertical lines between cells; 0 when none are drawn
    int OuterWidth = 0;      // the control's width, border included
    int BorderAllowance = 0; // what the border takes off the width: a sunken single line 4 px, a flat one 2 px
    int ScrollBarWidth = 0;  // the system's vertical scroll bar, counted whether it shows or not
};

// The column widths after spreading the difference between the width the columns
// take and the width available evenly over the scrollable columns. A widening
// also gives the last column the width of the first one on top. Needs at least
// one scrollable column.
std::vector<int> FitColumnWidths(const TGridGeometry& grid);

// The same, applied to the preview grid: column 0 is the fixed one, the view's
// frame is its border, the style gives the scroll bar's width.
void FitGridColumns(QTableView* grid);
