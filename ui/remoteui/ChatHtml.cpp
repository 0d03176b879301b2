/*
 * Builds the HTML lines of the chat view from server text, and parses the hrefs of clicked links
 * back. User links carry a percent-encoded name after "@" and frequency links carry MHz after "#",
 * the two forms parseLink accepts. Message and name text always pass through OutsideText escaping,
 * and a login announcement is rebuilt from its captured name.
 */
#include "ChatHtml.h"

#include "core/OutsideText.h"
#include "srvlib/PeerBounds.h"
#include "srvlib/WireText.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace ChatHtml {

QString userLink(const QString& user)
{
    // Percent-encoding leaves no quote or angle bracket in the name that could end the href
    // attribute.
    const QString href = QString::fromLatin1(QUrl::toPercentEncoding(user));
    return QStringLiteral("<a href='@%1'>%2</a>").arg(href, OutsideText::escapedForRichText(user));
}

QString loginAnnouncement(const QString& alias)
{
    // Sent as written (not encoded): other clients recognise this exact form.
    return QStringLiteral("User <a href='@%1'>%1</a> logged in").arg(alias);
}

QString messageLine(const QString& from, const QString& msg)
{
    static const QRegularExpression announcement(
        QStringLiteral("^User <a href='@([^'<>]*)'>([^<>]*)</a> logged in$"));
    QString text = OutsideText::escapedForRichText(msg);
    QRegularExpressionMatch match = announcement.match(msg);
    // The raw message is matched, but only when href and text agree is it rebuilt, through
    // userLink, which encodes and escapes the name again.
    if (match.hasMatch() && match.captured(1) == match.captured(2))
        text = QStringLiteral("User %1 logged in").arg(userLink(match.captured(1)));
    return userLink(from) + QStringLiteral(" > ") + text + QStringLiteral("<br/>");
}

QString spotLine(const QString& name, double freqMHz)
{
    const QString f = QString::number(freqMHz, 'f', 3);
    return QStringLiteral("New Frequency spotted : <a href='#%1'> %2 at : %1</a><br/>")
        .arg(f, OutsideText::escapedForRichText(name));
}

Link parseLink(const QString& href)
{
    Link link;
    if (href.startsWith(QLatin1Char('@'))) {
        link.kind = Link::User;
        link.user = QUrl::fromPercentEncoding(href.mid(1).toUtf8());
    } else if (href.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const double mhz = href.mid(1).toDouble(&ok);
        // A value that fails to parse, is not finite, or is at most 0 gives 0, and the link stays
        // None.
        const qint64 hz = ok && std::isfinite(mhz) && mhz > 0 ? mhzToHz(mhz) : 0;
        if (hz > 0 && isServerFrequency(hz)) {
            link.kind = Link::Frequency;
            link.frequencyHz = hz;
        }
    }
    return link;
}

} // namespace ChatHtml
