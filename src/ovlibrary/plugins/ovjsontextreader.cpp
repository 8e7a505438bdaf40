#include "ovlibrary/plugins/ovjsontextreader.h"

namespace {

// A request has a handful of members. Finding equal names costs a look at
// every member before, so a plugin's message of many thousands (up to the
// server's 4 MiB) would hold the GUI thread for seconds: such text goes to
// QJsonDocument.
constexpr int kMaxMembers = 64;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool OVJsonTextReader::read(QStringView json)
{
    m_members.clear();
    m_at = reinterpret_cast<const char16_t *>(json.utf16());
    m_end = m_at + json.size();
    skipSpace();
    if (!readObject(-1, false))
        return false;
    skipSpace();
    return m_at == m_end;
}

const OVJsonTextReader::Member *OVJsonTextReader::find(QLatin1String name, int parent) const
{
    for (const Member &member : m_members) {
        if (member.parent == parent && member.name == name)
            return &member;
    }
    return nullptr;
}

bool OVJsonTextReader::contains(QStringView name, int parent) const
{
    for (const Member &member : m_members) {
        if (member.parent == parent && member.name == name)
            return true;
    }
    return false;
}

QJsonObject OVJsonTextReader::object(int parent) const
{
    QJsonObject object;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const Member &member = m_members[i];
        if (member.parent != parent)
            continue;
        const QString name = member.name.toString();
        switch (member.type) {
        case Type::Text: object.insert(name, member.text.toString()); break;
        case Type::Number: object.insert(name, member.number); break;
        case Type::Object: object.insert(name, this->object(int(i))); break;
        }
    }
    return object;
}

bool OVJsonTextReader::readObject(int parent, bool nested)
{
    if (!take(u'{'))
        return false;
    skipSpace();
    if (take(u'}'))
        return true;
    do {
        skipSpace();
        if (!readMember(parent, nested))
            return false;
        skipSpace();
    } while (take(u','));
    return take(u'}');
}

bool OVJsonTextReader::readMember(int parent, bool nested)
{
    if (m_members.size() >= kMaxMembers)
        return false;
    Member member;
    member.parent = parent;
    // QJsonDocument keeps the last of equal names; such text is left to it.
    if (!readText(member.name) || contains(member.name, parent))
        return false;
    skipSpace();
    if (!take(u':'))
        return false;
    skipSpace();
    if (m_at == m_end)
        return false;
    if (*m_at == u'"') {
        member.type = Type::Text;
        if (!readText(member.text))
            return false;
        m_members.append(member);
        return true;
    }
    if (*m_at == u'{') {
        if (nested)
            return false;
        member.type = Type::Object;
        m_members.append(member);
        return readObject(int(m_members.size() - 1), true);
    }
    member.type = Type::Number;
    if (!readNumber(member.number))
        return false;
    m_members.append(member);
    return true;
}

// Only texts that need no unescaping; control characters are not JSON, and
// a surrogate is left to QJsonDocument's handling of UTF-8.
bool OVJsonTextReader::readText(QStringView &text)
{
    if (!take(u'"'))
        return false;
    const char16_t *start = m_at;
    for (; m_at != m_end; ++m_at) {
        const char16_t c = *m_at;
        if (c == u'"') {
            text = QStringView(start, m_at - start);
            ++m_at;
            return true;
        }
        if (c == u'\\' || c < 0x20 || QChar::isSurrogate(c))
            return false;
    }
    return false;
}

// Whole numbers of up to nine digits, which an int and a double both hold
// exactly; "-0", fractions and exponents are not read.
bool OVJsonTextReader::readNumber(int &number)
{
    const bool negative = take(u'-');
    if (m_at == m_end || !isDigit(*m_at) || (*m_at == u'0' && negative))
        return false;
    const char16_t *start = m_at;
    int value = 0;
    if (*m_at == u'0') {
        ++m_at;
    } else {
        while (m_at != m_end && isDigit(*m_at) && m_at - start < 9)
            value = value * 10 + (*m_at++ - u'0');
    }
    if (m_at != m_end && (isDigit(*m_at) || *m_at == u'.' || *m_at == u'e' || *m_at == u'E'))
        return false;
    number = negative ? -value : value;
    return true;
}

void OVJsonTextReader::skipSpace()
{
    while (m_at != m_end && (*m_at == u' ' || *m_at == u'\t' || *m_at == u'\n' || *m_at == u'\r'))
        ++m_at;
}

bool OVJsonTextReader::take(char16_t c)
{
    if (m_at == m_end || *m_at != c)
        return false;
    ++m_at;
    return true;
}
