#pragma once

#include <QString>

// The caption of every error box: the application's title.
inline const QString kApplicationTitle = QStringLiteral("CSV to Vaultmere");

// The text an error box shows for an exception's message: a full stop is added
// unless the message is empty or already ends in '.' or any character coded
// below it (blanks, line ends, most punctuation).
QString ErrorBoxText(const QString& message);
