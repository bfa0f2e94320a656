/*
 * Implements the login session: URL normalisation, the login form post, error recording and the
 * headers of API requests. The constructor fixes two forms of the URL. FPureURL only has a
 * trailing slash ensured, while FBaseURL also assumes https, and the default transfer options are
 * copied. Connect creates the HTTP session, posts the credentials and keeps the session only on
 * success. Later requests go through ApiRequest on that session, and failures land in the error
 * fields through SetError, TakeErrorReply or RecordUploadFailure.
 */
#include "server/Vaultmere.h"

#include "server/ErrorReply.h"
#include "server/FormEncoding.h"
#include "server/HttpSession.h"
#include "server/TlsSupport.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

QString LoginPath()
{
    return QStringLiteral("api/login");
}

QString BoxesPath(int parentId)
{
    // Zero or a negative id asks for the top level; any other id lists the boxes inside that
    // container.
    if (parentId <= 0)
        return QStringLiteral("safe/boxes");
    return QStringLiteral("safe/boxes/%1/boxes").arg(parentId);
}

QString AccountRecordPath(int boxId, bool secret)
{
    return secret ? QStringLiteral("safe/boxes/%1/records/account-sec").arg(boxId)
                  : QStringLiteral("safe/boxes/%1/records/account").arg(boxId);
}

QString FileRecordPath(int boxId)
{
    return QStringLiteral("safe/boxes/%1/records/file").arg(boxId);
}

QString FileUploadPath(int recordId)
{
    return QStringLiteral("safe/records/%1/upload/file").arg(recordId);
}

TVmr::TVmr(const QString& url, const QString& domain, const QString& username, const QString& password)
    : FPureURL(NormalizeURL(url, false)), FBaseURL(NormalizeURL(url, true)), FDomain(domain), FUsername(username),
      FPassword(password), FOptions(DefaultTransferOptions())
{
}

TVmr::~TVmr()
{
    Disconnect();
}

namespace {

// "scheme://" at the start of the text.
bool HasScheme(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(url).hasMatch();
}

bool IsLocalHost(QString host)
{
    // The host is lower-cased and one trailing dot is removed, so "LOCALHOST." counts as
    // localhost.
    host = host.toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host == u"localhost" || host.endsWith(u".localhost") || host == u"::1" || host == u"0:0:0:0:0:0:0:1")
        return true;
    if (host.startsWith(u"::ffff:"))
        host = host.mid(7);
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts[0] != u"127")
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        return ok && value >= 0 && value <= 255;
    });
}

} // namespace

QString TVmr::NormalizeURL(const QString& url, bool addScheme)
{
    QString result = url;
    // A bare host name is taken to mean the encrypted protocol: a plain one
    // would send the password in clear without anyone having asked for that.
    if (addScheme && !HasScheme(result))
        result.prepend(QStringLiteral("https://"));
    if (!result.endsWith(u'/'))
        result += u'/';
    return result;
}

bool TVmr::SendsInClear(const QString& url)
{
    // The URL is normalised with a scheme first, so a bare host counts as https and is never
    // reported as sending in clear.
    const QUrl parsed(NormalizeURL(url, true));
    return parsed.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && !IsLocalHost(parsed.host());
}

bool TVmr::LoginSucceeded(const QString& location)
{
    return !(location.contains(u"failed", Qt::CaseInsensitive) &&
             location.contains(u"static/login.page", Qt::CaseInsensitive));
}

bool TVmr::Connect()
{
    // An existing session is reused as it is, and the credentials are not sent again.
    if (FHTTP)
        return true;
    if (!TlsAvailable()) {
        SetError(kTlsUnavailable, QString());
        return false;
    }
    auto http = std::make_unique<THttpSession>(FOptions);
    if (!http->Valid()) {
        SetError(999, QStringLiteral("The HTTP client could not be created"));
        return false;
    }
    // The session is stored before the login request, so the Disconnect on any failure path below
    // drops it together with any cookies it received.
    FHTTP = std::move(http);

    TFormFields fields;
    if (!FDomain.isEmpty()) {
        fields.emplace_back(QStringLiteral("username"), FUsername);
        // With a domain, the login field joins the domain and the user with a backslash: domain D
        // and user U give "D\U".
        fields.emplace_back(QStringLiteral("domain"), FDomain);
        fields.emplace_back(QStringLiteral("login"), FDomain + u'\\' + FUsername);
    } else {
        fields.emplace_back(QStringLiteral("login"), FUsername);
    }
    fields.emplace_back(QStringLiteral("password"), FPassword);

    THttpRequest request;
    request.Method = THttpRequest::TMethod::Post;
    request.Url = (FBaseURL + LoginPath()).toUtf8();
    // The empty "Expect:" header stops libcurl from adding its own Expect header to the POST.
    request.Headers = {"Accept: */*", "Content-Type: application/x-www-form-urlencoded", "Expect:"};
    request.Body = FormBody(fields);
    const THttpReply reply = FHTTP->Perform(request);

    if (!reply.Answered) {
        SetError(999, reply.Failure);
    } else if (reply.Status == 200 || reply.Status == 303) {
        // A 200 or 303 counts as logged in unless the Location points back to the failed login
        // page. A 200 without a Location passes, because an empty text holds neither marker.
        if (LoginSucceeded(QString::fromUtf8(reply.Location)))
            return true;
        if (reply.Status == 303)
            SetError(303, QStringLiteral("Cannot authenticate username or password"));
        else
            SetError(200, QString::fromUtf8(reply.StatusLine));
    } else {
        SetError(int(reply.Status), QString::fromUtf8(reply.StatusLine));
    }
    // Every failure reaches this line, so a failed Connect leaves Connected() false.
    Disconnect();
    return false;
}

void TVmr::Disconnect()
{
    FHTTP.reset();
}

bool TVmr::CheckConnected()
{
    if (FHTTP)
        return true;
    SetError(999, QStringLiteral("Not connected"));
    return false;
}

void TVmr::SetError(int code, const QString& msg)
{
    FErrorMsg = msg;
    // Clearing the subject keeps a subject from an earlier error reply from outliving a new
    // failure.
    FErrorSubj.clear();
    FErrorCode = code;
}

bool TVmr::TakeErrorReply(const QByteArray& body)
{
    const std::optional<TErrorReply> error = ParseErrorReply(body);
    // FErrorCode is left unchanged here; RecordUploadFailure sets it from the reply's status
    // afterwards.
    if (!error)
        return false;
    FErrorMsg = error->Message;
    FErrorSubj = error->Subject;
    return true;
}

void TVmr::RecordUploadFailure(const THttpReply& reply)
{
    if (!reply.Answered) {
        SetError(999, reply.Failure);
    } else if (TakeErrorReply(reply.Body)) {
        FErrorCode = int(reply.Status);
    } else {
        SetError(int(reply.Status), QString::fromUtf8(reply.StatusLine));
    }
}

THttpReply TVmr::ApiRequest(bool post, const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    THttpReply reply;
    if (FAccessKey.contains(u'\r') || FAccessKey.contains(u'\n') || FAccessKey.contains(QChar(0))) {
        // It would end the header line and start another one of its own.
        reply.Failure = QStringLiteral("The access key must not hold a line break");
        return reply;
    }
    THttpRequest request;
    request.Method = post ? THttpRequest::TMethod::Post : THttpRequest::TMethod::Get;
    request.Url = (FBaseURL + path).toUtf8();
    // "Name;" is libcurl's way to send a header with an empty value; "Name:"
    // removes one that it would add by itself.
    request.Headers = {"Accept: */*",
                       FAccessKey.isEmpty() ? QByteArray("VMR-Access-Code;")
                                            : "VMR-Access-Code: " + FAccessKey.toUtf8(),
                       "Expect:", contentType.isEmpty() ? QByteArray("Content-Type:") : "Content-Type: " + contentType};
    request.Body = body;
    // FHTTP is dereferenced without a check, so a caller needs a session, which CheckConnected or
    // a successful Connect ensures.
    return FHTTP->Perform(request);
}
