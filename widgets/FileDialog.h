#pragma once

#include <QString>

class QWidget;

// The open-file and save-file dialogs, behind a seam so that tests can choose
// the file. In test mode no dialog is shown: the next queued name is returned
// (an empty one means the user cancelled), and the folder (or the proposed
// file name) the dialog would have started with is kept.
class FileDialog
{
public:
    static QString GetOpenFileName(QWidget* parent, const QString& directory, const QString& filter);
    // proposed: the file name, with its folder, that the dialog starts with.
    static QString GetSaveFileName(QWidget* parent, const QString& proposed, const QString& filter);

    static void SetTestMode(bool on);
    static void SetNextFileName(const QString& fileName);
    static QString LastDirectory();
    static QString LastProposedName();
};
