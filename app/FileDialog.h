#pragma once

#include <QString>

class QWidget;

// The open-file dialog, behind a seam so that tests can choose the file. In test
// mode no dialog is shown: the next queued name is returned (an empty one means
// the user cancelled), and the folder the dialog would have started in is kept.
class FileDialog
{
public:
    static QString GetOpenFileName(QWidget* parent, const QString& directory, const QString& filter);

    static void SetTestMode(bool on);
    static void SetNextFileName(const QString& fileName);
    static QString LastDirectory();
};
