#pragma once

#include <QString>
#include <QStringList>

// Whether any of the texts holds one of the secrets.
inline bool MentionsAny(const QStringList& texts, const QStringList& secrets)
{
    for (const QString& text : texts) {
        for (const QString& secret : secrets) {
            if (text.contains(secret))
                return true;
        }
    }
    return false;
}
