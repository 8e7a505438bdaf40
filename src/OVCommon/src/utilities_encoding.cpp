/*
 * Pulls payloads out of data URIs by peeling off known prefixes in a fixed order, and makes random
 * strings, salts and salted SHA-256 secrets for a challenge check. Prefix handling goes through
 * one helper that removes at most one prefix from a list and reports which one. The random helpers
 * all draw from Qt's global generator over an alphabet picked by two flags. The secret and the
 * authentication check use the same hashing step, so a value from generateSecret can later be
 * checked against a challenge.
 */
#include "OVCommon/src/utilities.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLatin1String>
#include <QRandomGenerator>
#include <QString>

#include <initializer_list>

namespace {

// Removes the first prefix (compared case-insensitively) that text starts
// with; returns the index of that prefix, or -1 when none matched.
int stripFirstPrefix(QString &text, std::initializer_list<QLatin1String> prefixes)
{
    // The list is tried in the order given and the first match wins, so when one prefix starts
    // another, the longer one must come first.
    int index = 0;
    for (const QLatin1String &prefix : prefixes) {
        if (text.startsWith(prefix, Qt::CaseInsensitive)) {
            text.remove(0, prefix.size());
            return index;
        }
        ++index;
    }
    return -1;
}

QByteArray charsetBytes(QString &text)
{
    // Changes text in place: the charset prefix is removed and the rest is converted, so the
    // caller's text no longer starts with it. With no charset prefix the result is empty and text
    // is left as it was.
    switch (stripFirstPrefix(text, {QLatin1String("charset=US-ASCII,"),
                                    QLatin1String("charset=utf8,"),
                                    QLatin1String("charset=utf-8,")})) {
    case 0:
        return text.toLatin1();
    case 1:
        return text.toUtf8();
    case 2:
        return text.toLocal8Bit();
    default:
        return {};
    }
}

// Returns a reference to a function-local static, which lives until the program ends. With both
// flags false only digits are used.
const QString &randomAlphabet(bool upper, bool lower)
{
    static const QString both = QStringLiteral(
        "ABCDabcd0123EFGHefgh4567IJKLijkl8901MNOPmnop2345QRSTqrst6789UVWXuvwx0123YZyz45");
    static const QString upperOnly =
        QStringLiteral("ABCD0123EFGH4567IJKL8901MNOP2345QRST6789UVWX0123YZ45");
    static const QString lowerOnly =
        QStringLiteral("abcd0123efgh4567ijkl8901mnop2345qrst6789uvwx0123yz45");
    static const QString digits = QStringLiteral("0123456789");
    if (upper && lower)
        return both;
    if (upper)
        return upperOnly;
    if (lower)
        return lowerOnly;
    return digits;
}

QByteArray sha256Base64(const QString &first, const QString &second)
{
    // The two strings are joined with no separator before hashing. The 32-byte digest comes out as
    // 44 base64 characters.
    const QByteArray bytes = first.toUtf8() + second.toUtf8();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

} // namespace

// For example, "data:image/png;base64,AAAA" loses "data:image/png;". No charset follows, so bytes
// stays empty. Then "base64," matches and "AAAA" is decoded. With no charset and no encoding
// marker the result is the empty bytes.
QByteArray Utilities::getImageFromDataURIScheme(const QString &uri)
{
    if (uri.isEmpty())
        return {};
    QString text = uri;
    stripFirstPrefix(text, {QLatin1String("data:image/png;"), QLatin1String("data:image/jpg;"),
                            QLatin1String("data:image/jpeg;"), QLatin1String("data:image/bmp;"),
                            QLatin1String("data:image/svg+xml;"),
                            QLatin1String("data:image/webp;"), QLatin1String("data:image/gif;"),
                            QLatin1String("data:image/x-icon;")});
    const QByteArray bytes = charsetBytes(text);
    // The charset bytes are used only when neither marker follows the charset prefix.
    switch (stripFirstPrefix(text, {QLatin1String("US-ASCII,"), QLatin1String("base64,")})) {
    case 0:
        return text.toLatin1();
    case 1:
        return QByteArray::fromBase64(text.toLatin1());
    default:
        return bytes;
    }
}

// Three stages, each removing at most one prefix: type, then charset, then encoding. The payload
// is returned as text and is not decoded further.
QString Utilities::getTextFromDataURIScheme(const QString &uri)
{
    QString text = uri;
    stripFirstPrefix(text, {QLatin1String("data:,"), QLatin1String("data:text/plain,"),
                            QLatin1String("data:text/html,"), QLatin1String("data:text/css,"),
                            QLatin1String("data:text/javascript,")});
    stripFirstPrefix(text, {QLatin1String("charset=US-ASCII,"), QLatin1String("charset=utf8,"),
                            QLatin1String("charset=utf-8,")});
    stripFirstPrefix(text, {QLatin1String("US-ASCII,"), QLatin1String("base64,")});
    return text;
}

QString Utilities::getRandomString(unsigned length, bool upper, bool lower)
{
    const QString &alphabet = randomAlphabet(upper, lower);
    QRandomGenerator *generator = QRandomGenerator::global();
    QString result;
    result.reserve(qsizetype(length));
    for (unsigned i = 0; i < length; ++i)
        result.append(alphabet.at(generator->bounded(int(alphabet.size()))));
    return result;
}

QString Utilities::getRandomString(unsigned minLength, unsigned maxLength, bool upper,
                                   bool lower)
{
    // When minLength is greater than maxLength, the length is exactly maxLength and no draw is
    // made.
    unsigned length = maxLength;
    if (minLength <= maxLength) {
        // The upper bound of bounded is exclusive, hence the +1. Widening to quint64 keeps
        // maxLength + 1 from wrapping when maxLength is the largest unsigned.
        length = unsigned(QRandomGenerator::global()->bounded(quint64(minLength),
                                                              quint64(maxLength) + 1));
    }
    return getRandomString(length, upper, lower);
}

QString Utilities::generateSalt()
{
    // 32 characters from the mixed upper, lower and digit alphabet.
    return getRandomString(32, true, true);
}

QString Utilities::generateSecret(QString password, QString salt)
{
    // The secret is base64(SHA-256(password followed by salt)).
    return QString::fromLatin1(sha256Base64(password, salt));
}

bool Utilities::checkAuthenticationString(QString secret, QString challenge,
                                          QString authentication)
{
    // The caller must send base64(SHA-256(secret followed by challenge)), where secret is the
    // value generateSecret produced. The result is a plain string comparison.
    return authentication == QString::fromLatin1(sha256Base64(secret, challenge));
}
