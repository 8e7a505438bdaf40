#include "ovlibrary/plugins/ovjsontextwriter.h"

#include <QJsonDocument>
#include <QStringBuilder>

#include <charconv>

namespace {

QChar hexDigit(uint value)
{
    return QLatin1Char(value < 10 ? char('0' + value) : char('a' + value - 10));
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == u'"' || c == u'\\' || QChar::isSurrogate(c);
}

// Qt's writer escapes a lone surrogate, which has no UTF-8 form.
bool startsPair(QStringView text, qsizetype at)
{
    // A high surrogate counts as a pair only when a low one follows inside the text; one at the
    // very end is lone.
    return QChar::isHighSurrogate(text[at].unicode()) && at + 1 < text.size()
        && QChar::isLowSurrogate(text[at + 1].unicode());
}

void appendEscape(QString &out, char16_t c)
{
    out += QLatin1Char('\\');
    switch (c) {
    case u'"': out += QLatin1Char('"'); return;
    case u'\\': out += QLatin1Char('\\'); return;
    case u'\b': out += QLatin1Char('b'); return;
    case u'\f': out += QLatin1Char('f'); return;
    case u'\n': out += QLatin1Char('n'); return;
    case u'\r': out += QLatin1Char('r'); return;
    case u'\t': out += QLatin1Char('t'); return;
    default:
        out += QLatin1Char('u');
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hexDigit((c >> shift) & 0xf);
    }
}

} // namespace

OVJsonTextWriter::OVJsonTextWriter()
{
    // An event with small settings fits without growing. Qt 6.4's += of a
    // QStringBuilder (key()) doubles the capacity once the text passes half
    // of it, so the room is twice what such an event takes.
    m_text.reserve(1024);
}

OVJsonTextWriter &OVJsonTextWriter::beginObject()
{
    m_text += QLatin1Char('{');
    // A new level has no member yet, so its first key gets no comma.
    m_afterMember = false;
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::endObject()
{
    m_text += QLatin1Char('}');
    // The closed object is a value of the enclosing level, whose next key needs a comma.
    valueWritten();
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::key(QLatin1String name)
{
    const QLatin1String separator = m_afterMember ? QLatin1String(",\"") : QLatin1String("\"");
    // Names are written without escaping; the caller passes names that need none.
    m_text += separator % name % QLatin1String("\":");
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::string(QStringView text)
{
    // Room for the text and its quotes; escapes may still grow the string.
    m_text.reserve(m_text.size() + text.size() + 2);
    m_text += QLatin1Char('"');
    qsizetype plain = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c))
            continue;
        // A valid pair is skipped over in one step and copied with the rest of the plain run.
        if (startsPair(text, i)) {
            ++i;
            continue;
        }
        // Plain runs are copied in one piece. Example: a"b gives "a\"b": "a" is copied, then \" is
        // appended and the run restarts after the quote.
        m_text += text.mid(plain, i - plain);
        appendEscape(m_text, c);
        plain = i + 1;
    }
    m_text += text.mid(plain);
    m_text += QLatin1Char('"');
    valueWritten();
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::number(int number)
{
    // An int needs at most 11 characters ("-2147483648"), so 16 always suffice.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    m_text += QLatin1String(digits, end.ptr);
    valueWritten();
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::boolean(bool flag)
{
    m_text += flag ? QLatin1String("true") : QLatin1String("false");
    valueWritten();
    return *this;
}

OVJsonTextWriter &OVJsonTextWriter::object(const QJsonObject &object)
{
    return json(compactText(object));
}

OVJsonTextWriter &OVJsonTextWriter::json(QStringView compactJson)
{
    m_text += compactJson;
    valueWritten();
    return *this;
}

QString OVJsonTextWriter::compactText(const QJsonObject &object)
{
    // An empty object is written without building a QJsonDocument.
    if (object.isEmpty())
        return QStringLiteral("{}");
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
