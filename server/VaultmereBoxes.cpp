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
int TVmr::GetSafeboxList(TSafeboxList& list)
{
    TSafeboxList found;
    if (!CheckConnected()) {
        list = std::move(found);
        return 0;
    }

    std::vector<TFrame> stack;
    int containerRequests = 0;
    auto openLevel = [&](const QString& prefix, int parentId) {
        const THttpReply reply = ApiRequest(false, BoxesPath(parentId), QByteArray());
        if (reply.Accepted())
            stack.push_back({prefix, parentId, ParseSafeboxLevel(reply.Body)});
        else if (!reply.Answered)
            SetError(999, reply.Failure);
        else
            SetError(int(reply.Status), QString::fromUtf8(reply.StatusLine));
    };

    openLevel(QString(), -1);
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.Next == frame.Level.Elements.size()) {
            if (frame.Level.Fault)
                SetError(999, *frame.Level.Fault);
            stack.pop_back();
            continue;
        }
        const TBoxElement element = frame.Level.Elements[frame.Next++];
        const QString label = SafeboxLabel(element.Name, element.Owner, frame.Prefix);
        const int id = DecimalInteger(element.IdText).value_or(-1);
        if (IsLeafType(element.Type)) {
            found.push_back({label, id});
            continue;
        }

        const bool onPath = std::any_of(stack.begin(), stack.end(), [id](const TFrame& f) { return f.Id == id; });
        if (id <= 0) {
            SetError(999, QStringLiteral("Container \"%1\" has no usable id (%2); its safeboxes are not listed")
                              .arg(label, element.IdText));
        } else if (onPath) {
            SetError(999, QStringLiteral("Container \"%1\" (id %2) lies inside itself; it is listed only once")
                              .arg(label)
                              .arg(id));
        } else if (int(stack.size()) > kMaxContainerDepth) {
            SetError(999, QStringLiteral("Container \"%1\" is nested deeper than %2 levels; its safeboxes are not "
                                         "listed")
                              .arg(label)
                              .arg(kMaxContainerDepth));
        } else if (containerRequests >= kMaxContainerRequests) {
            SetError(999, QStringLiteral("More than %1 containers; the safeboxes of \"%2\" are not listed")
                              .arg(kMaxContainerRequests)
                              .arg(label));
        } else {
            ++containerRequests;
            openLevel(label, id);
        }
    }
    list = std::move(found);
    return 0;
}
