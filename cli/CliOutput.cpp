#include "cli/CliOutput.h"

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

int ReportUsageError(const QString& command, const TUsageError& error, const QString& usage)
{
    PrintLine(stderr, QStringLiteral("csvtovmr-cli %1: %2").arg(command, error.Message));
    PrintLine(stderr, usage);
    return kExitUsage;
}

bool TOutputBuffer::Flush()
{
    const bool written = std::fwrite(FText.data(), 1, FText.size(), FStream) == FText.size();
    FText.clear();
    return written && std::fflush(FStream) == 0;
}
