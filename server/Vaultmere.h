#pragma once

#include "server/SafeboxListing.h"
#include "server/TransferOptions.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TKeePass2VmrEntry;
class THttpSession;
struct THttpReply;

// One login session with a Vaultmere server. Connect logs in and keeps one
// HTTP client (and its cookies) for every later request; Disconnect or the
// destructor drops it. The operations never throw on a connected session: they
// return false (or fill nothing) and record the failure in ErrorCode, ErrorMsg
// and ErrorSubj. ErrorCode is the HTTP status of a refused request, 999 for a
// failure without an answer (network, TLS, time-out, unreadable reply, checks of
// our own) and kTlsUnavailable (-999) when TLS is not available at all.
class TVmr
{
public:
    TVmr(const QString& url, const QString& domain, const QString& username, const QString& password);
    ~TVmr();
    TVmr(const TVmr&) = delete;
    TVmr& operator=(const TVmr&) = delete;

    // Logs in; true at once when already logged in.
    bool Connect();
    // Drops the HTTP client and its cookies; sends nothing.
    void Disconnect();
    bool Connected() const { return FHTTP != nullptr; }

    // Replaces List with every safebox reachable, containers walked depth-first
    // and replaced by their boxes. False when any level could not be listed
    // (the error fields hold the last such failure); List then keeps what was
    // found, which may be missing safeboxes.
    bool GetSafeboxList(TSafeboxList& list);
    // Creates an account record in the safebox BoxId.
    bool ExportAccount(int boxId, const TKeePass2VmrEntry& account, bool secret);
    // Creates a file record for the account's attached file Index and uploads its bytes.
    bool ExportFile(int boxId, const TKeePass2VmrEntry& account, int index);

    const QString& PureURL() const { return FPureURL; }
    const QString& BaseURL() const { return FBaseURL; }
    const QString& Domain() const { return FDomain; }
    const QString& UserName() const { return FUsername; }
    const QString& Password() const { return FPassword; }
    const QString& AccessKey() const { return FAccessKey; }
    void SetAccessKey(const QString& accessKey) { FAccessKey = accessKey; }

    int ErrorCode() const { return FErrorCode; }
    const QString& ErrorMsg() const { return FErrorMsg; }
    const QString& ErrorSubj() const { return FErrorSubj; }

    // Takes effect at the next Connect. A new session has DefaultTransferOptions().
    void SetTransferOptions(const TTransferOptions& options) { FOptions = options; }

    // The URL with "/" ensured at its end and, when AddScheme and the text
    // starts with no "scheme://", "https://" in front.
    static QString NormalizeURL(const QString& url, bool addScheme);
    // True when a login to this URL would go over plain http to a host other
    // than this machine: the password and the access key would travel
    // unencrypted over a network.
    static bool SendsInClear(const QString& url);
    // False exactly when the Location holds both "failed" and "static/login.page" (any case).
    static bool LoginSucceeded(const QString& location);

    static QByteArray AccountToJSON(const TKeePass2VmrEntry& account);
    QByteArray FileToJSON(const TKeePass2VmrEntry& account, int index) const;

    // The ErrorCode of a Connect that failed because TLS is not available at all.
    static constexpr int kTlsUnavailable = -999;
    // The longest file ExportFile sends.
    static constexpr std::int64_t kMaxFileSize = 15000000;
    // Containers nested deeper than this are not walked.
    static constexpr int kMaxContainerDepth = 32;
    // A listing makes at most this many container requests.
    static constexpr int kMaxContainerRequests = 10000;
    // Bounds of one whole listing: the bytes of all its replies, its number of
    // safeboxes, and the characters of all their labels together.
    static constexpr std::int64_t kMaxListingReplyBytes = std::int64_t(64) << 20;
    static constexpr int kMaxListingEntries = 100000;
    static constexpr std::int64_t kMaxListingLabelChars = std::int64_t(8) << 20;

private:
    void SetError(int code, const QString& msg);
    // Takes message and subject from a JSON error reply; false when the body is not one.
    bool TakeErrorReply(const QByteArray& body);
    // False, with a 999 "Not connected" failure, when there is no session.
    bool CheckConnected();
    // Records a refused request or a missing answer as the uploads do.
    void RecordUploadFailure(const THttpReply& reply);
    // An API request: Accept, the access code, the cookies; JSON bodies go without Content-Type.
    THttpReply ApiRequest(bool post, const QString& path, const QByteArray& body,
                          const QByteArray& contentType = QByteArray());

    std::unique_ptr<THttpSession> FHTTP;
    QString FPureURL;
    QString FBaseURL;
    QString FDomain;
    QString FUsername;
    QString FPassword;
    QString FAccessKey;
    QString FErrorMsg;
    QString FErrorSubj;
    int FErrorCode = 0;
    TTransferOptions FOptions;
};

QString LoginPath();
QString BoxesPath(int parentId);
QString AccountRecordPath(int boxId, bool secret);
QString FileRecordPath(int boxId);
QString FileUploadPath(int recordId);
