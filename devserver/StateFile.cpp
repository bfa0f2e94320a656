/*
 * Reads and replaces the state file with POSIX calls, retrying reads and writes that a signal
 * interrupts and turning any other failure into a std::runtime_error naming the path and the
 * system error. TFd closes its descriptor on every way out, including the throws from fail.
 */
#include "devserver/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vmrdev {

namespace {

// Takes the error number as an argument, so errno is read before the message is built.
[[noreturn]] void fail(const std::string& what, const std::string& path, int error)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

class TFd
{
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return FFd; }
    // Closes now and reports the error a late write may have left.
    int close()
    {
        const int result = ::close(FFd);
        // Set to -1 so the destructor does not close the descriptor a second time.
        FFd = -1;
        return result;
    }

private:
    int FFd;
};

std::string directoryOf(const std::string& path)
{
    // "state.json" gives ".", "/state.json" gives "/", and "a/b/s.json" gives "a/b".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<std::string> readStateFile(const std::string& path)
{
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Only a missing file counts as no state; any other open error throws.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("cannot read state file", path, errno);
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("cannot read state file", path, errno);
        }
        if (n == 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

void writeStateFile(const std::string& path, const std::string& text)
{
    // mkstemp creates the file with O_EXCL and mode 0600 under a fresh name,
    // so it never writes through a file or link that was already there.
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // mkstemp fills in the six X characters in place, so it needs a writable, NUL-terminated
    // buffer.
    TFd fd(::mkstemp(name.data()));
    if (fd.get() < 0) {
        fail("cannot create a file beside", path, errno);
    }
    // Takes the name mkstemp chose, so that discard removes the right file.
    temp = name.data();
    const auto discard = [&](const char* what) {
        // errno is saved before unlink can change it; the temporary file is removed so a failed
        // save leaves nothing behind.
        const int error = errno;
        ::unlink(temp.c_str());
        fail(what, temp, error);
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is treated as a failure, so the loop cannot spin.
        if (n <= 0) {
            discard("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) {
        discard("cannot flush");
    }
    // Close is checked, since a write error may be reported only there.
    if (fd.close() != 0) {
        discard("cannot write");
    }
    // The temporary file sits in the same directory, so the rename replaces the state file in one
    // step.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        discard("cannot rename over the state file");
    }
    // The rename itself lasts only once the directory is on the disk too.
    TFd dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or sync the directory does not fail the save.
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

} // namespace vmrdev
