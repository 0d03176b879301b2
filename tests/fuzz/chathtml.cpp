// Fuzz target of the chat view's HTML: from any server text (a sender and a
// message, a spot's name and frequency) the only markup is the view's own,
// and each link reads back as what it stands for; any link text gives nothing,
// a user or a frequency in range.
#include "srvlib/PeerBounds.h"
#include "ui/remoteui/ChatHtml.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool promise)
{
    if (!promise)
        std::abort();
}

void requireLinkInRange(const ChatHtml::Link& link)
{
    switch (link.kind) {
    case ChatHtml::Link::None:
        require(link.user.isEmpty() && link.frequencyHz == 0);
        break;
    case ChatHtml::Link::User:
        require(link.frequencyHz == 0);
        break;
    case ChatHtml::Link::Frequency:
        require(link.user.isEmpty() && link.frequencyHz > 0 && isServerFrequency(link.frequencyHz));
        break;
    }
}

// The hrefs of the links of a line, in order, after checking that every tag is
// one the view writes: "<a href='...'>" (no quote or bracket inside), "</a>",
// "<br/>", links never nested.
QStringList ownLinks(const QString& html)
{
    static const QString open = QStringLiteral("<a href='");
    QStringList hrefs;
    bool inLink = false;
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (html.midRef(at).startsWith(open)) {
            require(!inLink);
            const int end = html.indexOf(QStringLiteral("'>"), at + open.size());
            require(end >= 0);
            const QString href = html.mid(at + open.size(), end - at - open.size());
            require(!href.contains(QLatin1Char('\'')) && !href.contains(QLatin1Char('<')) &&
                    !href.contains(QLatin1Char('>')));
            hrefs << href;
            inLink = true;
        } else if (html.midRef(at).startsWith(QLatin1String("</a>"))) {
            require(inLink);
            inLink = false;
        } else {
            require(html.midRef(at).startsWith(QLatin1String("<br/>")));
        }
    }
    require(!inLink);
    return hrefs;
}

// The text before the first NUL byte, and the rest.
std::pair<QString, QString> twoTexts(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* nul = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t first = nul != nullptr ? size_t(nul - text) : size;
    const size_t rest = nul != nullptr ? size - first - 1 : 0;
    return {QString::fromUtf8(text, int(first)), QString::fromUtf8(text + size - rest, int(rest))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0] % 3;
    ++data;
    --size;
    if (choice == 0) {
        const auto [from, msg] = twoTexts(data, size);
        const QStringList hrefs = ownLinks(ChatHtml::messageLine(from, msg));
        require(hrefs.size() == 1 || hrefs.size() == 2);
        const ChatHtml::Link sender = ChatHtml::parseLink(hrefs[0]);
        require(sender.kind == ChatHtml::Link::User && sender.user == from);
        if (hrefs.size() == 2) // a login announcement keeps its user link
            require(ChatHtml::parseLink(hrefs[1]).kind == ChatHtml::Link::User);
    } else if (choice == 1) {
        double mhz = 145.5;
        if (size >= sizeof mhz)
            std::memcpy(&mhz, data, sizeof mhz);
        if (!std::isfinite(mhz)) // the session reader passes finite numbers only
            return 0;
        const size_t skip = size >= sizeof mhz ? sizeof mhz : size;
        const QStringList hrefs =
            ownLinks(ChatHtml::spotLine(QString::fromUtf8(reinterpret_cast<const char*>(data) + skip,
                                                          int(size - skip)),
                                        mhz));
        require(hrefs.size() == 1 && hrefs[0].startsWith(QLatin1Char('#')));
        requireLinkInRange(ChatHtml::parseLink(hrefs[0]));
    } else {
        requireLinkInRange(
            ChatHtml::parseLink(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size))));
    }
    return 0;
}
