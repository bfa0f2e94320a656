#include "server/Vaultmere.h"

#include "server/HttpSession.h"
#include "server/JsonReader.h"

#include <algorithm>

namespace {

// One level of the walk: the boxes of one container (or of the top).
struct TFrame
{
    QString Prefix;
    int Id;
    TBoxLevel Level;
    size_t Next = 0;
};

} // namespace

// Depth-first, pre-order, on a stack of its own rather than by recursion, so
// that no server can make it run out of call stack. A container is not walked
// when that would request the top level again (id not above 0), an id already
// on the path (containers that contain each other), nesting deeper than
// kMaxContainerDepth, or more than kMaxContainerRequests requests; each such
// refusal is a 999 failure of that container's level, and the walk goes on with
// the next element.
//
// What a server can make the walk hold is bounded as a whole: the bytes of all
// listing replies (kMaxListingReplyBytes), the number of safeboxes
// (kMaxListingEntries) and the characters of all their labels together
// (kMaxListingLabelChars). Past any of them the walk stops at once.
bool TVmr::GetSafeboxList(TSafeboxList& list)
{
    TSafeboxList found;
    if (!CheckConnected()) {
        list = std::move(found);
        return false;
    }

    bool complete = true;
    const auto fail = [&](int code, const QString& msg) {
        SetError(code, msg);
        complete = false;
    };

    std::vector<TFrame> stack;
    int containerRequests = 0;
    std::int64_t replyBytes = 0;
    std::int64_t labelChars = 0;
    bool overBound = false;
    auto openLevel = [&](const QString& prefix, int parentId) {
        const THttpReply reply = ApiRequest(false, BoxesPath(parentId), QByteArray());
        if (!reply.Answered) {
            fail(999, reply.Failure);
        } else if (!reply.Accepted()) {
            fail(int(reply.Status), QString::fromUtf8(reply.StatusLine));
        } else if ((replyBytes += reply.Body.size()) > kMaxListingReplyBytes) {
            fail(999, QStringLiteral("The safebox list is too large: its replies hold more than %1 MiB")
                          .arg(kMaxListingReplyBytes >> 20));
            overBound = true;
        } else {
            stack.push_back({prefix, parentId, ParseSafeboxLevel(reply.Body)});
        }
    };

    openLevel(QString(), -1);
    while (!stack.empty() && !overBound) {
        TFrame& frame = stack.back();
        if (frame.Next == frame.Level.Elements.size()) {
            if (frame.Level.Fault)
                fail(999, *frame.Level.Fault);
            stack.pop_back();
            continue;
        }
        const TBoxElement element = frame.Level.Elements[frame.Next++];
        const QString label = SafeboxLabel(element.Name, element.Owner, frame.Prefix);
        const int id = element.Id;
        if (IsLeafType(element.Type)) {
            if (id <= 0) {
                fail(999, QStringLiteral("Safebox \"%1\" has no usable id (%2)").arg(label.left(200)).arg(id));
            } else if (found.size() >= std::size_t(kMaxListingEntries)) {
                fail(999, QStringLiteral("The safebox list is too large: more than %1 safeboxes")
                              .arg(kMaxListingEntries));
                overBound = true;
            } else if ((labelChars += label.size()) > kMaxListingLabelChars) {
                fail(999, QStringLiteral("The safebox list is too large: its labels hold more than %1 characters")
                              .arg(kMaxListingLabelChars));
                overBound = true;
            } else {
                found.push_back({label, id});
            }
            continue;
        }

        const bool onPath = std::any_of(stack.begin(), stack.end(), [id](const TFrame& f) { return f.Id == id; });
        if (id <= 0) {
            fail(999, QStringLiteral("Container \"%1\" has no usable id (%2); its safeboxes are not listed")
                          .arg(label.left(200))
                          .arg(id));
        } else if (onPath) {
            fail(999, QStringLiteral("Container \"%1\" (id %2) lies inside itself; it is listed only once")
                          .arg(label.left(200))
                          .arg(id));
        } else if (int(stack.size()) > kMaxContainerDepth) {
            fail(999, QStringLiteral("Container \"%1\" is nested deeper than %2 levels; its safeboxes are not "
                                     "listed")
                          .arg(label.left(200))
                          .arg(kMaxContainerDepth));
        } else if (containerRequests >= kMaxContainerRequests) {
            fail(999, QStringLiteral("More than %1 containers; the safeboxes of \"%2\" are not listed")
                          .arg(kMaxContainerRequests)
                          .arg(label.left(200)));
        } else if (label.size() > kMaxListingLabelChars) {
            fail(999, QStringLiteral("The safebox list is too large: a container's label is longer than %1 "
                                     "characters")
                          .arg(kMaxListingLabelChars));
            overBound = true;
        } else {
            ++containerRequests;
            openLevel(label, id);
        }
    }
    list = std::move(found);
    return complete;
}
