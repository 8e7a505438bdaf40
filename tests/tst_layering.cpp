// Checks the source tree's shape: the foundation includes nothing above it
// and no Qt Widgets header, every folder includes only folders below it in
// the layer order (so none includes another around a circle), and a header
// that declares classes is named after one of them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The folders of src/ from the bottom up: a folder includes only folders
// before it. docs/source-tree.md shows the same order.
const QStringList kLayerOrder = {
    QStringLiteral("ovlibrary"),     QStringLiteral("OVCommon"),      QStringLiteral("core"),
    QStringLiteral("profiles"),      QStringLiteral("widgets"),       QStringLiteral("keyslot"),
    QStringLiteral("youtube"),       QStringLiteral("OBSWebSocketPlugin"), QStringLiteral("actioneditors"),
    QStringLiteral("actionlibrary"), QStringLiteral("orvanestore"),   QStringLiteral("profilepanel"),
    QStringLiteral("settings"),      QStringLiteral("devicecanvas"),  QStringLiteral("propertypanel"),
    QStringLiteral("shell"),         QStringLiteral(".")};

// Within a folder whose classes stand in an order, from the bottom up: a
// class's files include only those of classes before it. The sound engine:
// the decoder and the clips it fills, the clips kept, the program's end, the
// workers that read the files, the connection to the sound server, what
// plays a clip, the sound threads, the watch on them, the outputs read
// there, and the player the application uses.
const QMap<QString, QStringList> kClassOrders = {
    {QStringLiteral("ovlibrary/sound"),
     {QStringLiteral("sounddecoder"), QStringLiteral("soundclip"), QStringLiteral("soundclipcache"),
      QStringLiteral("soundprocessend"), QStringLiteral("soundloader"), QStringLiteral("soundserverlink"),
      QStringLiteral("soundclipplayer"), QStringLiteral("mediaplayerbackend"),
      QStringLiteral("soundthreadwatch"), QStringLiteral("soundoutputs"),
      QStringLiteral("mediaplayer")}}};

// Angle includes with a module prefix are checked against this list; bare class headers are
// checked against every file found in these modules' header folders.
const QStringList kWidgetModules = {QStringLiteral("QtWidgets"), QStringLiteral("QtWebEngineWidgets"),
                                    QStringLiteral("QtOpenGLWidgets"), QStringLiteral("QtPrintSupport"),
                                    QStringLiteral("QtSvgWidgets"), QStringLiteral("QtMultimediaWidgets"),
                                    QStringLiteral("QtQuickWidgets")};

// One #include directive: the text between its delimiters and whether it used quotes rather than
// angle brackets.
struct Include
{
    QString name;
    bool quoted = false;
};

QList<Include> includesOf(const QString &path)
{
    // Matches an #include at the start of a line, with spaces allowed around '#'; group 1 is the
    // opening delimiter, group 2 the name. Lines inside block comments or disabled #if blocks
    // match as well.
    static const QRegularExpression line(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"),
                                         QRegularExpression::MultilineOption);
    QFile file(path);
    // An unreadable file contributes no includes instead of failing the check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Include> result;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result.append({match.captured(2), match.captured(1) == QLatin1String("\"")});
    }
    return result;
}

// The tree's shape, read from a source folder and the list of files the
// foundation target builds.
class LayeringCheck
{
public:
    // All paths are made canonical so that one file reached through different spellings compares
    // equal; listed foundation files that do not exist canonicalize to empty and are dropped.
    LayeringCheck(const QString &sourceDir, const QStringList &foundationFiles, const QStringList &layerOrder,
                  const QString &qtHeaders)
        : m_source(QDir(sourceDir).canonicalPath()), m_layers(layerOrder)
    {
        for (const QString &file : foundationFiles) {
            const QString path = QFileInfo(QDir(m_source), file).canonicalFilePath();
            if (!path.isEmpty())
                m_foundation.insert(path);
        }
        // Collects the bare file names in each widget module's header folder, such as QLabel from
        // QtWidgets, so that a plain <QLabel> is recognized.
        for (const QString &module : kWidgetModules) {
            const QDir dir(qtHeaders + QLatin1Char('/') + module);
            for (const QString &header : dir.entryList(QDir::Files))
                m_widgetHeaders.insert(header);
        }
        QDirIterator it(m_source, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            m_files.append(QFileInfo(it.next()).canonicalFilePath());
        m_files.sort();
    }

    // Looks only at files in the foundation set: an angle include is reported when it names a
    // widget header, and a quoted include when it resolves inside the tree to a file outside the
    // set. Quoted includes that resolve to nothing are ignored.
    QStringList foundationViolations() const
    {
        QStringList found;
        for (const QString &file : m_files) {
            if (!m_foundation.contains(file))
                continue;
            for (const Include &include : includesOf(file)) {
                if (!include.quoted) {
                    if (isWidgetHeader(include.name))
                        found << relative(file) + QStringLiteral(" includes the Qt Widgets header <")
                                     + include.name + QLatin1Char('>');
                    continue;
                }
                const QString target = resolve(file, include.name);
                if (!target.isEmpty() && !m_foundation.contains(target))
                    found << relative(file) + QStringLiteral(" includes ") + relative(target)
                                 + QStringLiteral(", which is not part of the foundation");
            }
        }
        return found;
    }

    // Includes that point up the layer order, or from or into a folder it lacks.
    QStringList upwardIncludes() const
    {
        QStringList found;
        // Each folder pair appears once, with the first include that links it. With layers
        // {ovlibrary, core, shell}, core (index 1) including shell (index 2) points upward and is
        // reported.
        const auto edges = folderEdges();
        for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
            const auto &[from, to] = it.key();
            if (!m_layers.contains(from) || !m_layers.contains(to))
                found << it.value() + QStringLiteral(", but ") + (m_layers.contains(from) ? to : from)
                             + QStringLiteral(" has no place in the layer order");
            else if (m_layers.indexOf(to) > m_layers.indexOf(from))
                found << it.value() + QStringLiteral(", but ") + from + QStringLiteral(" is below ") + to;
        }
        return found;
    }

    QStringList folderCycles() const
    {
        // Builds an adjacency list from the folder edges and runs a depth-first search from each
        // folder in key order; each cycle found is a string of folders joined by arrows.
        const auto edges = folderEdges();
        QMap<QString, QStringList> next;
        for (const auto &edge : edges.keys())
            next[edge.first].append(edge.second);
        QStringList found;
        QSet<QString> done;
        for (const QString &start : next.keys()) {
            QStringList path;
            findCycle(start, next, path, done, found);
        }
        // Each cycle is split back into its folders so the include behind every hop can be
        // appended; keyslot -> shell -> keyslot gains the two includes that close it.
        for (QString &cycle : found) {
            const QStringList folders = cycle.split(QStringLiteral(" -> "));
            QStringList why;
            for (int i = 0; i + 1 < folders.size(); ++i)
                why << edges.value({folders[i], folders[i + 1]});
            cycle += QStringLiteral(" (") + why.join(QStringLiteral("; ")) + QLatin1Char(')');
        }
        return found;
    }

    // Includes between the classes of an ordered folder that point up its
    // order, or from or into a class it lacks.
    QStringList classOrderViolations(const QMap<QString, QStringList> &orders) const
    {
        // The folder is the file's whole directory path, so only files directly in an ordered
        // folder are checked. Only quoted includes that resolve into that same folder count.
        QStringList found;
        for (const QString &file : m_files) {
            const QString rel = relative(file);
            const QString folder = QFileInfo(rel).path();
            if (!orders.contains(folder))
                continue;
            const QStringList &order = orders.value(folder);
            // The class is the file name without its last suffix, so engine.h and engine.cpp are
            // both engine and may include each other.
            const QString from = QFileInfo(rel).completeBaseName();
            for (const Include &include : includesOf(file)) {
                const QString target = include.quoted ? resolve(file, include.name) : QString();
                if (target.isEmpty() || QFileInfo(relative(target)).path() != folder)
                    continue;
                const QString to = QFileInfo(target).completeBaseName();
                if (to == from)
                    continue;
                if (!order.contains(from) || !order.contains(to))
                    found << rel + QStringLiteral(" includes ") + relative(target)
                                 + QStringLiteral(", but ") + (order.contains(from) ? to : from)
                                 + QStringLiteral(" has no place in the order of ") + folder;
                else if (order.indexOf(to) > order.indexOf(from))
                    found << rel + QStringLiteral(" includes ") + relative(target)
                                 + QStringLiteral(", but ") + from + QStringLiteral(" is below ") + to;
            }
        }
        return found;
    }

    QStringList misnamedHeaders() const
    {
        // Matches a class, struct or namespace at the start of a line that opens a body, allowing
        // an export macro, final and a base list; forward declarations end in ';' and do not
        // match, and neither do indented nested types.
        static const QRegularExpression declaration(
            QStringLiteral(R"(^(?:class|struct|namespace)\s+(?:\w+_EXPORT\s+)?(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{)"),
            QRegularExpression::MultilineOption);
        QStringList found;
        for (const QString &file : m_files) {
            if (!file.endsWith(QLatin1String(".h")))
                continue;
            QFile header(file);
            if (!header.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(header.readAll());
            QStringList names;
            for (auto it = declaration.globalMatch(text); it.hasNext();)
                names << it.next().captured(1);
            const QString base = QFileInfo(file).completeBaseName();
            // A records header (ovdatatypes.h) holds several small types.
            if (names.isEmpty() || base.endsWith(QLatin1String("types")))
                continue;
            // A topic file's underscore joins the words of one name (utilities_internal.h).
            const QString joined = QString(base).remove(QLatin1Char('_'));
            // A header passes when any declared name, lowercased, equals the base name with or
            // without its underscores, so utilities_internal.h accepts UtilitiesInternal;
            // helpers.h declaring only KeyHelpers matches neither.
            bool named = false;
            for (const QString &name : names)
                named = named || name.toLower() == base || name.toLower() == joined;
            if (!named)
                found << relative(file) + QStringLiteral(" declares ") + names.join(QStringLiteral(", "))
                             + QStringLiteral(" but is named after none of them");
        }
        return found;
    }

private:
    using Edge = QPair<QString, QString>;

    QString relative(const QString &path) const { return QDir(m_source).relativeFilePath(path); }

    // The first path component below the root, or "." for a file at the root itself; core/x/y.h
    // belongs to core.
    QString folderOf(const QString &path) const
    {
        const QString rel = relative(path);
        const int slash = rel.indexOf(QLatin1Char('/'));
        return slash < 0 ? QStringLiteral(".") : rel.left(slash);
    }

    // A name with a slash is judged by its module prefix alone (QtWidgets/QWidget); a bare name is
    // judged by the collected header file names.
    bool isWidgetHeader(const QString &name) const
    {
        const QString module = name.section(QLatin1Char('/'), 0, 0);
        if (name.contains(QLatin1Char('/')))
            return kWidgetModules.contains(module);
        return m_widgetHeaders.contains(name);
    }

    // Quoted includes are looked up beside the file, then from the source root.
    QString resolve(const QString &file, const QString &name) const
    {
        // The file's own folder is tried before the root. A missing file, or one whose canonical
        // path leaves the source root through .. or a symlink, resolves to an empty string.
        for (const QString &base : {QFileInfo(file).absolutePath(), m_source}) {
            const QFileInfo candidate(QDir(base), name);
            if (candidate.isFile() && candidate.canonicalFilePath().startsWith(m_source + QLatin1Char('/')))
                return candidate.canonicalFilePath();
        }
        return {};
    }

    // Every include from one folder into another, with the first file that makes it.
    QMap<Edge, QString> folderEdges() const
    {
        // Includes within one folder are skipped; for each ordered pair, only the first file in
        // sorted order is kept as the example.
        QMap<Edge, QString> edges;
        for (const QString &file : m_files) {
            for (const Include &include : includesOf(file)) {
                const QString target = include.quoted ? resolve(file, include.name) : QString();
                if (target.isEmpty() || folderOf(target) == folderOf(file))
                    continue;
                const Edge edge{folderOf(file), folderOf(target)};
                if (!edges.contains(edge))
                    edges.insert(edge, relative(file) + QStringLiteral(" includes ") + relative(target));
            }
        }
        return edges;
    }

    // Depth-first search along the current path. Meeting a folder already on the path records the
    // loop from its first occurrence: path [keyslot, shell] meeting keyslot gives keyslot -> shell
    // -> keyslot. A folder marked done is not expanded again.
    static void findCycle(const QString &folder, const QMap<QString, QStringList> &next, QStringList &path,
                          QSet<QString> &done, QStringList &found)
    {
        if (const int at = path.indexOf(folder); at >= 0) {
            found << (path.mid(at) << folder).join(QStringLiteral(" -> "));
            return;
        }
        if (done.contains(folder))
            return;
        path.append(folder);
        for (const QString &to : next.value(folder))
            findCycle(to, next, path, done, found);
        path.removeLast();
        // A folder is marked done only after its whole subtree has been searched, so a folder
        // still on the path is caught by the path check rather than skipped.
        done.insert(folder);
    }

    QString m_source;
    QStringList m_layers;
    // Canonical paths of the files the foundation target builds.
    QSet<QString> m_foundation;
    // Bare file names, not paths, of the headers in the widget modules.
    QSet<QString> m_widgetHeaders;
    // Canonical paths of every .h and .cpp below the root, sorted so reports come out in a stable
    // order.
    QStringList m_files;
};

// Reads the newline-separated list of foundation sources from the file whose path the build
// defines; an unreadable file gives an empty list.
QStringList foundationFilesOfBuild()
{
    QFile list(QStringLiteral(ORVANE_FOUNDATION_SOURCES));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Creates the parent folders, then writes the file; QVERIFY records a failed open and returns from
// this helper.
void writeFile(const QString &root, const QString &name, const QByteArray &text)
{
    QDir(root).mkpath(QFileInfo(name).path());
    QFile file(root + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private slots:
    void sourceTreeKeepsItsShape();
    void faultsAreFound_data();
    void faultsAreFound();
};

void TestLayering::sourceTreeKeepsItsShape()
{
    const QStringList foundation = foundationFilesOfBuild();
    // An empty or truncated list stops the test here, before the checks could pass with nothing to
    // look at.
    QVERIFY2(foundation.size() > 50, "the build's list of foundation files is missing");
    const LayeringCheck check(QStringLiteral(ORVANE_SOURCE_DIR), foundation, kLayerOrder,
                              QLibraryInfo::path(QLibraryInfo::HeadersPath));
    QVERIFY2(check.foundationViolations().isEmpty(), qPrintable(check.foundationViolations().join('\n')));
    QVERIFY2(check.upwardIncludes().isEmpty(), qPrintable(check.upwardIncludes().join('\n')));
    QVERIFY2(check.folderCycles().isEmpty(), qPrintable(check.folderCycles().join('\n')));
    QVERIFY2(check.misnamedHeaders().isEmpty(), qPrintable(check.misnamedHeaders().join('\n')));
    QVERIFY2(check.classOrderViolations(kClassOrders).isEmpty(),
             qPrintable(check.classOrderViolations(kClassOrders).join('\n')));
}

// A small tree with one fault each: the check names it.
void TestLayering::faultsAreFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("widget header by class")
        << "core/config.cpp" << QByteArray("#include <QLabel>\n")
        << QStringList{"core/config.cpp includes the Qt Widgets header <QLabel>"};
    QTest::newRow("widget header by module")
        << "core/config.cpp" << QByteArray("#include <QtWidgets/QWidget>\n")
        << QStringList{"core/config.cpp includes the Qt Widgets header <QtWidgets/QWidget>"};
    // One include produces two findings: it leaves the foundation, and it also points upward from
    // core to shell.
    QTest::newRow("application header")
        << "core/config.cpp" << QByteArray("#include \"shell/window.h\"\n")
        << QStringList{"core/config.cpp includes shell/window.h, which is not part of the foundation",
                       "core/config.cpp includes shell/window.h, but core is below shell"};
    QTest::newRow("library reaching up")
        << "ovlibrary/device/link.cpp" << QByteArray("#include \"core/config.h\"\n")
        << QStringList{"ovlibrary/device/link.cpp includes core/config.h, but ovlibrary is below core"};
    QTest::newRow("folder outside the order")
        << "tools/tool.cpp" << QByteArray("#include \"core/config.h\"\n")
        << QStringList{"tools/tool.cpp includes core/config.h, but tools has no place in the layer order"};
    QTest::newRow("folder cycle")
        << "shell/window.cpp" << QByteArray("#include \"keyslot/key.h\"\n")
        << QStringList{"shell/window.cpp includes keyslot/key.h, but shell is below keyslot",
                       "keyslot -> shell -> keyslot (keyslot/key.cpp includes shell/window.h; "
                       "shell/window.cpp includes keyslot/key.h)"};
    QTest::newRow("class below another of its folder")
        << "ovlibrary/sound/engine.cpp" << QByteArray("#include \"ovlibrary/sound/player.h\"\n")
        << QStringList{"ovlibrary/sound/engine.cpp includes ovlibrary/sound/player.h, but engine "
                       "is below player"};
    // engine.h is found beside mixer.cpp, and mixer is not in the order {engine, player}, so mixer
    // is the one named.
    QTest::newRow("class outside its folder's order")
        << "ovlibrary/sound/mixer.cpp" << QByteArray("#include \"engine.h\"\n")
        << QStringList{"ovlibrary/sound/mixer.cpp includes ovlibrary/sound/engine.h, but mixer has "
                       "no place in the order of ovlibrary/sound"};
    QTest::newRow("misnamed header")
        << "keyslot/helpers.h" << QByteArray("class KeyHelpers\n{\n};\n")
        << QStringList{"keyslot/helpers.h declares KeyHelpers but is named after none of them"};
}

// Writes a baseline tree in a temporary folder that must pass every check, then adds or overwrites
// the row's file and compares the findings, in the order foundation, upward, cycles, class order,
// names, with the expected list.
void TestLayering::faultsAreFound()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString src = root.path();
    // In the baseline, keyslot/key.cpp already includes shell, which is allowed because keyslot
    // sits above shell; the "folder cycle" row therefore needs only the opposite include.
    writeFile(src, QStringLiteral("core/config.h"), "#pragma once\n#include <QString>\nclass Config\n{\n};\n");
    writeFile(src, QStringLiteral("core/config.cpp"), "#include \"config.h\"\n");
    writeFile(src, QStringLiteral("ovlibrary/device/link.cpp"), "#include <QByteArray>\n");
    writeFile(src, QStringLiteral("shell/window.h"), "#pragma once\n#include <QWidget>\nclass Window\n{\n};\n");
    writeFile(src, QStringLiteral("shell/window.cpp"), "#include \"shell/window.h\"\n");
    writeFile(src, QStringLiteral("keyslot/key.h"), "#pragma once\nclass Key\n{\n};\n");
    writeFile(src, QStringLiteral("keyslot/key.cpp"), "#include \"key.h\"\n#include \"shell/window.h\"\n");
    writeFile(src, QStringLiteral("ovlibrary/sound/engine.h"), "#pragma once\nclass Engine\n{\n};\n");
    writeFile(src, QStringLiteral("ovlibrary/sound/player.cpp"), "#include \"ovlibrary/sound/engine.h\"\n");
    writeFile(src, QStringLiteral("ovlibrary/sound/player.h"), "#pragma once\nclass Player\n{\n};\n");
    const auto checkOf = [&] {
        // A fresh check is built each time because LayeringCheck reads the file list when it is
        // constructed.
        return LayeringCheck(src, {"core/config.h", "core/config.cpp", "ovlibrary/device/link.cpp"},
                             {"ovlibrary", "core", "shell", "keyslot"},
                             QLibraryInfo::path(QLibraryInfo::HeadersPath));
    };
    const auto faults = [](const LayeringCheck &check) {
        return check.foundationViolations() + check.upwardIncludes() + check.folderCycles()
               + check.classOrderViolations({{"ovlibrary/sound", {"engine", "player"}}})
               + check.misnamedHeaders();
    };
    QVERIFY2(faults(checkOf()).isEmpty(), qPrintable(faults(checkOf()).join('\n')));

    // Rows that reuse core/config.cpp replace its contents, so its include of config.h disappears.
    writeFile(src, file, text);
    QCOMPARE(faults(checkOf()), expected);
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
