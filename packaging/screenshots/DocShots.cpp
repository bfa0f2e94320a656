// Takes the README's pictures: the main window with a loaded preview, the
// field-map dialog and the report of an import into the demo vault.
//   csvtovmr-docshots SERVER_URL SAMPLE_CSV OUTPUT_DIR
// Run by scripts/screenshots under Xvfb against vmr-devserver.
#include "app/Application.h"
#include "app/Main4Csv.h"
#include "app/Startup.h"
#include "dialogs/FieldMaps.h"
#include "dialogs/Reports.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
bool WaitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets pending layout and paint events run before a picture is taken.
void Settle()
{
    const QDeadlineTimer deadline(300);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* window, const QString& path)
{
    Settle();
    const bool saved = window->grab().save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}
} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const QStringList args = TApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: csvtovmr-docshots SERVER_URL SAMPLE_CSV OUTPUT_DIR\n");
        return 2;
    }
    const QString& url = args.at(1);
    const QString& sample = args.at(2);
    const QString& out = args.at(3);
    // The confirmation of the import is answered Yes without a box on screen.
    MessageBox::SetTestMode(true);
    MessageBox::SetNextAnswer(QMessageBox::Yes);

    const QTemporaryDir settingsDir;
    const auto main = CreateWindows(settingsDir.filePath(QStringLiteral("csvtovmr.ini")));
    main->OpenCsvFileAtStart(sample);
    main->resize(1100, 680);
    main->show();
    // Xvfb has no window manager to activate the window, and the first
    // activation is what reads the settings and opens the file.
    main->activateWindow();
    if (!WaitUntil([&] { return !main->edtCsvFile->text().isEmpty(); })) {
        std::fprintf(stderr, "the window did not open %s\n", qPrintable(sample));
        return 1;
    }

    // The sample: a header line, then columns A to G in the order of the fields.
    main->edtStartRow->setText(QStringLiteral("2"));
    const QList<QComboBox*> columns{main->cbxName,          main->cbxDescription, main->cbxNote,    main->cbxTags,
                                    main->cbxServerAddress, main->cbxLoginName,   main->cbxPassword};
    for (int i = 0; i < columns.size(); ++i)
        columns[i]->setCurrentIndex(i + 1);
    main->btnLoadClick();
    main->edtVmrUrl->setText(url);
    main->edtVmrDomain->setText(QStringLiteral("System"));
    main->edtVmrUsername->setText(QStringLiteral("demo"));
    main->edtVmrPswd->setText(QStringLiteral("demo"));
    main->edtVmrAccessKey->setText(QStringLiteral("demo-key"));
    main->edtSafeBox->setText(QStringLiteral("Personal"));
    bool ok = Save(main.get(), out + QStringLiteral("/main-window.png"));

    {
        TFieldMapForm form(main.get());
        form.SetParams(main->edtCsvFile->text(), main->GetCsvParams());
        form.show();
        ok = WaitUntil([&] { return form.isVisible(); }) && Save(&form, out + QStringLiteral("/field-map.png")) && ok;
        form.reject();
    }

    TReportWin* report = main->ReportWin();
    bool reported = false;
    auto* poll = new QTimer(main.get());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, main.get(), [&] {
        if (!report->isVisible())
            return;
        poll->stop();
        reported = Save(report, out + QStringLiteral("/report.png"));
        report->accept();
    });
    poll->start();
    main->btnImportClick();
    for (const MessageBox::Shown& box : MessageBox::TakeShown())
        std::fprintf(reported ? stdout : stderr, "message: %s\n", qPrintable(box.text));
    return ok && reported ? 0 : 1;
}
