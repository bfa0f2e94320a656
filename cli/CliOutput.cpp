/*
 * Provides command-line helpers shared by the commands. Options are split as "--name=value" or
 * "--name value". Output passes through VisibleText so control characters reach the terminal only
 * as \xHH, and a final check that both standard streams were flushed without error.
 */
#include "cli/CliOutput.h"

QString OptionName(const QString& arg)
{
    const qsizetype equals = arg.indexOf(u'=');
    return equals < 0 ? arg : arg.left(equals);
}

// "--url=x" yields "x" and leaves i alone. "--url x" moves i to "x". A last argument with no value
// throws TUsageError.
QString TakeOptionValue(const QStringList& args, qsizetype& i)
{
    const QString& arg = args[i];
    if (const qsizetype equals = arg.indexOf(u'='); equals >= 0)
        return arg.mid(equals + 1);
    if (i + 1 >= args.size())
        throw TUsageError{QStringLiteral("%1 needs a value").arg(arg)};
    return args[++i];
}

QString VisibleText(const QString& text, bool keepLayout)
{
    QString visible;
    visible.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t c = ch.unicode();
        // C0 controls, DEL and the C1 range 0x80..0x9F.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        // A line end written "\r\n" is layout too; a lone "\r" could hide what came before it.
        const bool lineEnd = c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
        if (!control || (keepLayout && (lineEnd || c == u'\t')))
            visible += ch;
        else
            visible += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
    }
    return visible;
}

bool OutputWasWritten()
{
    // Both streams are flushed even when stdout already failed, since each check runs on its own.
    const bool outOk = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const bool errOk = std::fflush(stderr) == 0 && !std::ferror(stderr);
    if (!outOk)
        PrintLine(stderr, QStringLiteral("csvtovmr-cli: the output could not be written"));
    return outOk && errOk;
}

void PrintLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = VisibleText(text, true).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

int ReportUsageError(const QString& command, const TUsageError& error, const QString& usage)
{
    PrintLine(stderr, QStringLiteral("csvtovmr-cli %1: %2").arg(command, error.Message));
    PrintLine(stderr, usage);
    return kExitUsage;
}
