#include "server/HttpSession.h"

#include "server/TransferFailure.h"

#include <cstring>
#include <utility>

namespace {

// What the callbacks of one transfer share.
struct TTransfer
{
    std::int64_t MaxReplyBytes = 0;
    bool TooLarge = false;
    std::int64_t HeaderBytes = 0;
    bool HeadersTooLarge = false;
    QByteArray Body;
    bool AtHeaderStart = true;
    QByteArray StatusLine;
    QByteArray Location;
    QByteArray RetryAfter;
    const QByteArray* Upload = nullptr;
    qsizetype UploadPos = 0;
    // Whether the request may go out a second time.
    bool MayRepeat = false;
    // Set only for a request that may be cut.
    const std::atomic<bool>* Cancel = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (std::int64_t(transfer->Body.size()) + std::int64_t(bytes) > transfer->MaxReplyBytes) {
        transfer->TooLarge = true;
        return 0;
    }
    transfer->Body.append(data, qsizetype(bytes));
    return bytes;
}

QByteArray WithoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// libcurl hands over one header line per call, the header blocks of interim
// (1xx) answers included. The first line of each block is a status line; the
// last block is the answer.
size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    // Every header line of the transfer counts: interim blocks, the answer's
    // own and the trailers after a chunked body, which a server could send
    // without end.
    transfer->HeaderBytes += std::int64_t(bytes);
    if (transfer->HeaderBytes > THttpSession::kMaxHeaderBytes) {
        transfer->HeadersTooLarge = true;
        return 0;
    }
    const QByteArray line = WithoutLineEnd(QByteArray(data, qsizetype(bytes)));
    if (transfer->AtHeaderStart) {
        transfer->StatusLine = line;
        transfer->Location.clear();
        transfer->RetryAfter.clear();
        transfer->AtHeaderStart = false;
    } else if (line.isEmpty()) {
        transfer->AtHeaderStart = true;
    } else if (line.size() > 9 && qstrnicmp(line.constData(), "location:", 9) == 0) {
        if (transfer->Location.isEmpty())
            transfer->Location = line.mid(9).trimmed();
    } else if (line.size() > 12 && qstrnicmp(line.constData(), "retry-after:", 12) == 0) {
        if (transfer->RetryAfter.isEmpty())
            transfer->RetryAfter = line.mid(12).trimmed().left(64);
    }
    return bytes;
}

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const qsizetype left = transfer->Upload->size() - transfer->UploadPos;
    const qsizetype chunk = qMin(left, qsizetype(size * count));
    std::memcpy(buffer, transfer->Upload->constData() + transfer->UploadPos, size_t(chunk));
    transfer->UploadPos += chunk;
    return size_t(chunk);
}

// libcurl calls this at least once a second, also while it waits for a
// connection or an answer, so a raised flag ends the transfer soon.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const TTransfer*>(user);
    return transfer && transfer->Cancel && transfer->Cancel->load() ? 1 : 0;
}

bool MeansUnreachable(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
        return true;
    default:
        return false;
    }
}

// libcurl sends a request again on a new connection when a kept one turns out
// to have been closed by the server before any answer, and must rewind the
// body to do so once any of it was sent. Refusing to rewind is what keeps it
// from sending a POST that creates something a second time; a request that
// changes nothing (a login, a listing) is let through.
int RewindUpload(void* user, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<TTransfer*>(user);
    if (!transfer || !transfer->MayRepeat || origin != SEEK_SET || offset != 0)
        return CURL_SEEKFUNC_CANTSEEK;
    transfer->UploadPos = 0;
    return CURL_SEEKFUNC_OK;
}

// libcurl's built-in CA file and folder, as a new handle has them.
const std::pair<QByteArray, QByteArray>& CurlDefaultCaFiles()
{
    static const std::pair<QByteArray, QByteArray> defaults = [] {
        std::pair<QByteArray, QByteArray> found;
        const TCurlEasy easy(curl_easy_init());
        char* file = nullptr;
        char* path = nullptr;
        if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &file) == CURLE_OK && file)
            found.first = file;
        if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &path) == CURLE_OK && path)
            found.second = path;
        return found;
    }();
    return defaults;
}

} // namespace

THttpSession::THttpSession(const TTransferOptions& options) : FMaxReplyBytes(options.MaxReplyBytes)
{
    EnsureCurlGlobalInit();
    FEasy = TakeIdleHandle();
    const bool kept = bool(FEasy);
    if (!kept)
        FEasy.reset(curl_easy_init());
    if (!FEasy)
        return;
    CURL* easy = FEasy.get();
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (kept) {
        // A fresh session takes nothing of an earlier login along.
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    } else {
        // Cookies in memory only.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    // The settings file is the only configuration: no proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // HTTP/1.1 keeps the status line the server's own (HTTP/2 has none).
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (CURLSH* share = SharedTlsSessions())
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    // Both are always named, libcurl's defaults included: a kept handle still
    // holds the files of its last session.
    const TTrustStore trust = ChooseTrustStore(options.CaFile);
    const QByteArray caFile = trust.CaFile.isEmpty() ? CurlDefaultCaFiles().first : trust.CaFile.toLocal8Bit();
    // With OnlyCaFile, only the given CAs: the system's folder of certificates is not consulted.
    const QByteArray caPath = trust.OnlyCaFile         ? QByteArray()
                              : trust.CaPath.isEmpty() ? CurlDefaultCaFiles().second
                                                       : trust.CaPath.toLocal8Bit();
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.isEmpty() ? nullptr : caFile.constData());
    curl_easy_setopt(easy, CURLOPT_CAPATH, caPath.isEmpty() ? nullptr : caPath.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.LowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.LowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.TotalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, RewindUpload);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

THttpSession::~THttpSession()
{
    if (!FEasy)
        return;
    // The error buffer is this object's; nothing else of it stays set between requests.
    curl_easy_setopt(FEasy.get(), CURLOPT_ERRORBUFFER, nullptr);
    KeepIdleHandle(std::move(FEasy));
}

THttpReply THttpSession::Perform(const THttpRequest& request)
{
    for (int attempt = 1;; ++attempt) {
        THttpReply reply = PerformOnce(request);
        if (!FRateLimit || !reply.Answered)
            return reply;
        const auto wait = FRateLimit->NextWait(reply.Status, reply.RetryAfter, attempt);
        // The server did not take the request, so sending it again creates nothing twice.
        if (!wait || !FRateLimit->Wait(*wait, FCancel))
            return reply;
    }
}

THttpReply THttpSession::PerformOnce(const THttpRequest& request)
{
    THttpReply reply;
    if (!FEasy) {
        reply.Failure = QStringLiteral("The HTTP client could not be created");
        return reply;
    }
    CURL* easy = FEasy.get();
    TTransfer transfer;
    transfer.MaxReplyBytes = FMaxReplyBytes;
    transfer.Upload = &request.Body;
    if (request.MayBeCut) {
        transfer.Cancel = FCancel;
        transfer.MayRepeat = true;
    }
    if (transfer.Cancel && transfer.Cancel->load()) {
        reply.Cut = true;
        reply.Failure = QStringLiteral("Cancelled");
        return reply;
    }

    TCurlSlist headers;
    for (const QByteArray& line : request.Headers) {
        if (!headers.append(line.constData())) {
            reply.Failure = QStringLiteral("Out of memory");
            return reply;
        }
    }

    FErrorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, request.Url.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    if (request.Method == THttpRequest::TMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(easy);
    // Nothing of this request may outlive it inside the handle.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);

    if (code == CURLE_OK) {
        reply.Answered = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.Status);
        reply.StatusLine = std::move(transfer.StatusLine);
        reply.Location = std::move(transfer.Location);
        reply.RetryAfter = std::move(transfer.RetryAfter);
        reply.Body = std::move(transfer.Body);
    } else if (transfer.HeadersTooLarge) {
        reply.Failure = QStringLiteral("The server's reply has more than %1 KiB of header lines")
                            .arg(kMaxHeaderBytes >> 10);
    } else if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        reply.Failure = QStringLiteral("The server's reply is longer than %1 bytes").arg(FMaxReplyBytes);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        reply.Cut = true;
        reply.Failure = QStringLiteral("Cancelled");
    } else if (code == CURLE_SEND_FAIL_REWIND) {
        reply.Failure = QStringLiteral("The connection was closed before the server answered; the request was not "
                                       "sent again, so it may or may not have been carried out");
    } else {
        reply.Unreachable = MeansUnreachable(code);
        reply.Failure = TransferFailureText(CollectTransferFailure(easy, code, FErrorBuffer));
    }
    return reply;
}
