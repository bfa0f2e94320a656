/*
 * Tests FitColumnWidths, which takes a TGridGeometry of column widths, fixed-column count, line
 * width, outer width, border and scroll-bar width and returns new widths for the space. It also
 * tests FitGridColumns, which applies the fit to a QTableView. The data-driven test follows a
 * seven-column preview grid through worked examples; the other tests cover two fixed columns and a
 * real view sized to 765 px.
 */
#include "dialogs/AdjustGrid.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <numeric>

using Widths = std::vector<int>;
// Registers the vector type so QTest data columns can hold it.
Q_DECLARE_METATYPE(Widths)

namespace {
// Seven columns, one fixed, 1-px lines, a sunken single-line border and a 17-px scroll bar.
TGridGeometry PreviewGrid(Widths widths, int outerWidth)
{
    return {std::move(widths), 1, 1, outerWidth, 4, 17};
}
} // namespace

class AdjustGridTest : public QObject
{
    Q_OBJECT

private slots:
    void fitsTheWorkedExamples_data();
    void fitsTheWorkedExamples();
    void keepsDifferencesAndFixedColumns();
    void fitsAView();
};

void AdjustGridTest::fitsTheWorkedExamples_data()
{
    QTest::addColumn<Widths>("before");
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<Widths>("after");

    const Widths created{28, 118, 118, 118, 118, 118, 147};
    const Widths narrowed{28, 102, 102, 102, 102, 102, 131};
    // Later rows start from earlier results, so the grid is followed through creation, narrowing,
    // widening back and one extra pixel.
    QTest::newRow("at creation, 765 px") << Widths(7, 28) << 765 << created;
    QTest::newRow("made 700 px wide") << created << 700 << narrowed;
    QTest::newRow("back to 765 px") << narrowed << 765 << Widths{28, 113, 113, 113, 113, 113, 172};
    QTest::newRow("one pixel wider after a widening") << created << 766 << Widths{28, 113, 113, 113, 113, 113, 142};
    // 28 + 6 * 100 + 7 lines = 635 = 656 - 17 - 4.
    QTest::newRow("columns already end at the edge")
        << Widths{28, 100, 100, 100, 100, 100, 100} << 656 << Widths{28, 100, 100, 100, 100, 100, 100};
}

void AdjustGridTest::fitsTheWorkedExamples()
{
    QFETCH(Widths, before);
    QFETCH(int, outerWidth);
    QFETCH(Widths, after);
    QCOMPARE(FitColumnWidths(PreviewGrid(before, outerWidth)), after);
}

void AdjustGridTest::keepsDifferencesAndFixedColumns()
{
    // Two fixed columns, no lines, no border: 10 px to spare over three columns,
    // then 5 px too many (each shrinks by 5 / 3 rounded up).
    TGridGeometry grid{{40, 20, 10, 20, 30}, 2, 0, 150, 0, 20};
    const Widths widened = FitColumnWidths(grid);
    QCOMPARE(widened, (Widths{40, 20, 13, 23, 74}));
    // The second fit starts from new widths with 15 px more in the last column.
    grid.Widths = {40, 20, 10, 20, 45};
    grid.OuterWidth = 150;
    QCOMPARE(FitColumnWidths(grid), (Widths{40, 20, 8, 18, 43}));
}

void AdjustGridTest::fitsAView()
{
    QStandardItemModel model(1, 7);
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.horizontalHeader()->setDefaultSectionSize(28);
    view.resize(765, 300);

    // FitGridColumns reads the geometry from the view itself; the available width is computed from
    // the style's scroll-bar width and the frame so the check holds under any style.
    FitGridColumns(&view);
    const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    const int available = 765 - scrollBar - 2 * view.frameWidth();
    QHeaderView* header = view.horizontalHeader();
    int total = 0;
    for (int c = 0; c < 7; ++c)
        total += header->sectionSize(c);
    QCOMPARE(header->sectionSize(0), 28);
    // The total is compared with the available width plus 28, the fixed column's width.
    QCOMPARE(total, available + 28);
    // Columns 1 and 5 start at the same width and must stay equal.
    QCOMPARE(header->sectionSize(1), header->sectionSize(5));
}

QTEST_MAIN(AdjustGridTest)
#include "AdjustGridTest.moc"
