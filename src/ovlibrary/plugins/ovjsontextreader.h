#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QStringView>
#include <QVarLengthArray>

// Reads the common shape of a plugin's request straight from its text: an
// object whose members are plain texts (no escapes), whole numbers that fit
// an int, or objects of such members one level down. QJsonDocument builds a
// document of every request and costs more than the rest of its handling.
// Any other text, also valid JSON, is not read (read() is false) and is left
// to QJsonDocument; what is read is what QJsonDocument reads.
class OVJsonTextReader
{
public:
    enum class Type { Text, Number, Object };
    struct Member
    {
        QStringView name;
        Type type = Type::Text;
        QStringView text; // a Text's characters
        int number = 0;   // a Number's value
        int parent = -1;  // index of the Object member holding it; -1: the outer object
    };

    bool read(QStringView json);

    // A member of the outer object, or of the Object member at `parent`.
    const Member *find(QLatin1String name, int parent = -1) const;
    int indexOf(const Member *member) const { return int(member - m_members.constData()); }
    // The members of the Object member at `parent` (-1: the outer object).
    QJsonObject object(int parent = -1) const;

private:
    bool contains(QStringView name, int parent) const;
    bool readObject(int parent, bool nested);
    bool readMember(int parent, bool nested);
    bool readText(QStringView &text);
    bool readNumber(int &number);
    void skipSpace();
    bool take(char16_t c);

    QVarLengthArray<Member, 16> m_members;
    const char16_t *m_at = nullptr;
    const char16_t *m_end = nullptr;
};
