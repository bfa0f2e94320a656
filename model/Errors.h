#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure that is not a server reply travels as one of these. The message
// is what the user is shown, so it is kept as text; what() gives it as UTF-8 for
// code that only knows std::exception.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A list position outside the list.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// Text that is not the number or date asked for.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Bytes that the chosen encoding cannot decode.
class EEncodingError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EFileError : public Exception
{
public:
    using Exception::Exception;
};

// The message a list index error carries, shared by every owning list.
inline QString ListIndexMessage(qsizetype index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}
