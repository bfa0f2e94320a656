// Times a Load of many accounts: the loader alone against the same load through
// the main window, which also refreshes and paints the preview grid, and the
// scroll to the last row. Prints figures; asserts nothing.
#include "app/Main4Csv.h"
#include "csv/CsvFiles.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QString WriteCsv(const QTemporaryDir& dir, int accounts)
{
    const QString path = dir.filePath(QStringLiteral("accounts.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text;
    for (int i = 0; i < accounts; ++i)
        text += QStringLiteral("Account %1,Description %1,Note %1,tag%2,https://host%1.example/login,user%1,pw%1\n")
                    .arg(i)
                    .arg(i % 10)
                    .toUtf8();
    file.write(text);
    return path;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MessageBox::SetTestMode(true);
    // At least one account and one run: the medians below read the middle of a non-empty list.
    const int accounts = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    QTemporaryDir dir;
    const QString csv = WriteCsv(dir, accounts);
    TMainWin4Csv window(dir.filePath(QStringLiteral("bench.ini")));
    window.show();
    QApplication::processEvents();
    const QList<QComboBox*> choices = {window.cbxName,    window.cbxDescription,   window.cbxNote,
                                       window.cbxTags,    window.cbxServerAddress, window.cbxLoginName,
                                       window.cbxPassword};
    for (int i = 0; i < choices.size(); ++i)
        choices[i]->setCurrentIndex(i + 1);
    window.edtCsvFile->setText(csv);

    std::vector<double> loaderOnly;
    std::vector<double> throughWindow;
    std::vector<double> refreshing;
    std::vector<double> scrolling;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        // Both timings start from an empty window, so neither pays for freeing
        // or working around the other's accounts.
        window.Accounts().clear();
        window.RefreshAccountsGrid();
        {
            TCsvParamRec params = window.GetCsvParams();
            TAccountList list;
            timer.start();
            LoadCsvAccounts(csv, params, list);
            loaderOnly.push_back(Ms(timer));
        }

        window.Accounts().clear();
        window.RefreshAccountsGrid();
        timer.start();
        window.btnLoadClick();
        QApplication::processEvents();
        window.gridAccounts->viewport()->repaint();
        throughWindow.push_back(Ms(timer));

        // The grid's own share: the refresh over the loaded list and its paint.
        timer.start();
        window.RefreshAccountsGrid();
        QApplication::processEvents();
        window.gridAccounts->viewport()->repaint();
        refreshing.push_back(Ms(timer));

        timer.start();
        window.gridAccounts->scrollToBottom();
        window.gridAccounts->viewport()->repaint();
        scrolling.push_back(Ms(timer));
        window.gridAccounts->verticalScrollBar()->setValue(0);
    }

    const double loader = Median(loaderOnly);
    const double total = Median(throughWindow);
    const double grid = Median(refreshing);
    std::printf("accounts loaded:                 %zu (grid rows %d)\n", window.Accounts().size(),
                window.gridAccounts->model()->rowCount());
    std::printf("loader alone (median of %d):     %8.1f ms\n", runs, loader);
    std::printf("Load through the window:         %8.1f ms (%+.1f %% against the loader alone)\n", total,
                100.0 * (total - loader) / loader);
    std::printf("grid refresh and paint:          %8.2f ms = %5.2f %% of the load (target <= 20 %%)\n", grid,
                100.0 * grid / loader);
    std::printf("scroll to the last row + paint:  %8.2f ms\n", Median(scrolling));
    return 0;
}
