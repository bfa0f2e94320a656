#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program does it at start: seen from outside while it waits for its
// input file (a FIFO, whose opening meets the program's own).
TEST(CliProcess, TheProgramRunsWithoutCoreDumps)
{
    QTemporaryDir dir;
    const QByteArray fifo = dir.filePath(QStringLiteral("in.csv")).toLocal8Bit();
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    QProcess process;
    process.start(QStringLiteral(CSVTOVMR_CLI), {"load", QString::fromLocal8Bit(fifo), "--name", "A"});
    ASSERT_TRUE(process.waitForStarted());
    // Opening the FIFO for writing succeeds once the program has it open for reading.
    int writer = -1;
    while ((writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        ASSERT_EQ(errno, ENXIO);
        ASSERT_FALSE(process.waitForFinished(20)) << process.readAllStandardError().toStdString();
    }

    QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(limits.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Max core file size\\s+0\\s+0\\s"))))
        << text.toStdString();

    ASSERT_EQ(write(writer, "Mail\n", 5), 5);
    close(writer);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().count('\n'), 1);
}

} // namespace
