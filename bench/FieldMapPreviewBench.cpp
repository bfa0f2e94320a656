// Time from showing the field-map dialog on a large file to a filled preview,
// and of a separator change on the lines held. Prints figures; asserts nothing.
//   bench_fieldmap_preview FILE [RUNS]    (run by bench/fieldmap-preview)

#include "csv/CsvFiles.h"
#include "dialogs/FieldMaps.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

bool PreviewFilled(const QTableView* grid)
{
    return !grid->model()->index(0, 0).data().toString().isEmpty();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    for (const int codePage : {1, 0}) {
        std::vector<double> open;
        std::vector<double> openCpu;
        std::vector<double> separator;
        for (int run = 0; run < runs; ++run) {
            TCsvParamRec params;
            params.CodePage = TCodePage(codePage);
            params.ColInts.SepIdx = 0;
            params.LastRow = TCsvParamRec::kLastRowEnd;
            TFieldMapForm form;
            form.SetParams(fileName, params);
            auto* grid = form.findChild<QTableView*>(QStringLiteral("sgrMap"));

            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpuStart = std::clock();
            form.show();
            while (!PreviewFilled(grid) && timer.elapsed() < 60000)
                QApplication::processEvents();
            open.push_back(double(timer.nsecsElapsed()) / 1e9);
            openCpu.push_back(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);

            timer.restart();
            form.findChild<QComboBox*>(QStringLiteral("cbxSeparator"))->setCurrentIndex(1);
            separator.push_back(double(timer.nsecsElapsed()) / 1e9);
        }
        // CPU time as well: on a busy machine the wall time mostly measures the others.
        std::printf("%-8s show to filled preview: median %.3f s wall (min %.3f, max %.3f), %.3f s CPU, over %d "
                    "runs; separator change: median %.4f s\n",
                    codePage == 1 ? "UTF-8" : "default", Median(open), *std::min_element(open.begin(), open.end()),
                    *std::max_element(open.begin(), open.end()), Median(openCpu), runs, Median(separator));
    }
    std::printf("target: show to filled preview <= 1 s\n");
    return 0;
}
