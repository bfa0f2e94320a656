/*
 * Adds a full stop unless the message ends at or below '.'.
 */
#include "core/ErrorText.h"

QString ErrorBoxText(const QString& message)
{
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}
