#include "app/Main4Csv.h"

#include "widgets/ErrorBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace {
// The one local file a drag carries, or nothing: several files, a folder, a
// web address or plain text are not a CSV file to open.
QString DraggedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
        return {};
    return url.toLocalFile();
}
} // namespace

void TMainWin4Csv::SetUpDrops()
{
    setAcceptDrops(true);
    // Over the file edit a dropped file names the file instead of pasting its URL as text.
    edtCsvFile->setAcceptDrops(false);
}

void TMainWin4Csv::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FImporting && !DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainWin4Csv::dropEvent(QDropEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (FImporting || fileName.isEmpty())
        return;
    event->acceptProposedAction();
    RunGuarded([this, &fileName] { OpenCsvFile(fileName); });
}
