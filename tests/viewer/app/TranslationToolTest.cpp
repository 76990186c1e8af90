// The tool that fills the translations, viewer/Languages/fill_translations.py, on a copy of the Languages folder:
// another script that imports it for its table finds the table and leaves every file as it was; run as a program,
// it fills the .ts files from the table.
#include "AppTestSupport.h"
#include "HangGuard.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of `folder` by name, with its contents.
QMap<QString, QByteArray> filesOf(const QDir &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        files.insert(name, contentsOf(folder.filePath(name)));
    }
    return files;
}

struct PythonRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

PythonRun runPython(const QString &python, const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(python, QStringList{QStringLiteral("-B")} + arguments); // -B: no byte code written either
    PythonRun run;
    if (!process.waitForFinished(Corvane::Testing::kHangGuardMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

TEST(TranslationTool, WritesOnlyWhenRunAsAProgram)
{
    AppTest::ensureApplication();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        GTEST_SKIP() << "no python3";
    }
    // Found from the tests folder that the build names (its data path, which need not exist): a build may name this
    // file by a path relative to the build folder.
    const QDir languages(QDir::cleanPath(QStringLiteral(ZAN_TEST_DATA_DIR "/../../viewer/Languages")));
    ASSERT_TRUE(languages.exists(QStringLiteral("fill_translations.py"))) << languages.path().toStdString();
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QDir folder(copy.path());
    const QStringList names =
        languages.entryList({QStringLiteral("Vistrel_*.ts"), QStringLiteral("fill_translations.py")}, QDir::Files);
    ASSERT_EQ(names.size(), 8);
    for (const QString &name : names) {
        ASSERT_TRUE(QFile::copy(languages.filePath(name), folder.filePath(name))) << name.toStdString();
    }
    // One translation changed by hand in the copy: the table's own comes back only when the tool runs.
    const QString german = folder.filePath(QStringLiteral("Vistrel_de.ts"));
    QByteArray changed = contentsOf(german);
    const QByteArray translated = QByteArrayLiteral("<translation>Datei öffnen</translation>");
    ASSERT_TRUE(changed.contains(translated));
    changed.replace(translated, QByteArrayLiteral("<translation>changed by hand</translation>"));
    {
        QFile file(german);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed);
    }
    const QMap<QString, QByteArray> before = filesOf(folder);

    const PythonRun imported =
        runPython(python, folder.path(),
                  {QStringLiteral("-c"),
                   QStringLiteral("import fill_translations as tool; print(len(tool.T), len(tool.LANGS))")});
    EXPECT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    const QList<QByteArray> counts = imported.output.trimmed().split(' ');
    ASSERT_EQ(counts.size(), 2) << imported.output.toStdString();
    EXPECT_GT(counts[0].toInt(), 50);
    EXPECT_EQ(counts[1].toInt(), 6);
    EXPECT_TRUE(imported.errors.isEmpty()) << imported.errors.toStdString();
    EXPECT_EQ(filesOf(folder), before);

    const PythonRun program =
        runPython(python, folder.path(), {folder.filePath(QStringLiteral("fill_translations.py"))});
    EXPECT_EQ(program.exitCode, 0) << program.errors.toStdString();
    // The table is the reference: the copies are the files of the source tree again.
    for (const QString &name : names) {
        EXPECT_EQ(contentsOf(folder.filePath(name)), contentsOf(languages.filePath(name))) << name.toStdString();
    }
}

} // namespace
