/*
 * Lets permission tests mean something when the test process is root: PermissionsApply tells
 * whether permission bits bind, and RerunCurrentRow starts the current test function and row again
 * through setpriv as a fixed unprivileged user. The child runs in a temporary folder handed over
 * to that user. That folder is built once on first use and shared by every later re-run. Its path
 * reaches the child through an environment variable, which TempTemplate uses to place temporary
 * folders and RerunCurrentRow uses to refuse a second re-run.
 */
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace unprivileged {
namespace {

constexpr uid_t kUser = 65534; // nobody
// Set only for the child of a re-run, so its presence marks a process as one.
constexpr char kWorkDirVariable[] = "ORVALEN_UNPRIVILEGED_DIR";

QString HandedDownDir()
{
    return qEnvironmentVariable(kWorkDirVariable);
}

// Whether any user may run the program: every folder on the way open to others.
bool RunnableByOthers(const QString& program)
{
    // The program file itself must be readable and executable by others before its folders are
    // checked.
    if (!QFileInfo(program).permissions().testFlags(QFile::ReadOther | QFile::ExeOther))
        return false;
    // Walks up from the program's folder, stopping before the root, and requires search permission
    // for others on each folder; for /home/u/build/tst that is /home/u/build, /home/u and /home.
    for (QDir dir = QFileInfo(program).absoluteDir(); !dir.isRoot(); dir.cdUp()) {
        if (!QFileInfo(dir.absolutePath()).permissions().testFlag(QFile::ExeOther))
            return false;
    }
    return true;
}

// A folder owned by the unprivileged user to work in, and this program or, when it sits
// where that user cannot reach it, a copy of it there.
struct Stage
{
    // Removed with its contents when the static stage is destroyed at exit.
    QTemporaryDir dir;
    QString program;
    QString error;
};

const Stage& SharedStage()
{
    // Built once under the function-local static's initialisation; a failure is kept in error, so
    // every later caller gets the same reason.
    static const std::unique_ptr<Stage> stage = [] {
        auto s = std::make_unique<Stage>();
        if (!s->dir.isValid()) {
            s->error = QStringLiteral("no temporary folder: ") + s->dir.errorString();
            return s;
        }
        const QByteArray dir = QFile::encodeName(s->dir.path());
        // Only a privileged process may give a folder to another user.
        if (::chown(dir.constData(), kUser, kUser) != 0) {
            s->error = QStringLiteral("cannot hand the folder over to user %1").arg(kUser);
            return s;
        }
        const QString source = QCoreApplication::applicationFilePath();
        s->program = source;
        if (RunnableByOthers(source))
            return s;
        // The copy lies in the folder the user owns, so the user can reach it.
        s->program = s->dir.filePath(QFileInfo(source).fileName());
        if (!QFile::copy(source, s->program))
            s->error = QStringLiteral("cannot copy ") + source;
        return s;
    }();
    return *stage;
}

} // namespace

bool PermissionsApply()
{
    // The effective uid decides, since that is what the kernel's permission checks use.
    return ::geteuid() != 0;
}

QString TempTemplate()
{
    const QString base = HandedDownDir();
    // A re-run puts its temporary folders in the staged folder, which its user owns; "XXXXXX" is
    // replaced by QTemporaryDir.
    return (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/orvalen-XXXXXX");
}

bool RerunCurrentRow(QString& log)
{
    // A child that is still root would re-run again without end, so it gives up.
    if (!HandedDownDir().isEmpty()) {
        log = QStringLiteral("the re-run still runs as root");
        return false;
    }
    const Stage& stage = SharedStage();
    if (!stage.error.isEmpty()) {
        log = stage.error;
        return false;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        log = QStringLiteral("setpriv (util-linux) is needed to drop root's rights");
        return false;
    }
    // QtTest accepts "function:tag" as an argument to run only that row; a function without data
    // rows gets no tag.
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        testCase += u':' + QString::fromUtf8(tag);

    // HOME and XDG_RUNTIME_DIR point at the staged folder, which the user can write, instead of
    // root's folders.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kWorkDirVariable), stage.dir.path());
    environment.insert(QStringLiteral("HOME"), stage.dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), stage.dir.path());
    QProcess rerun;
    rerun.setProcessEnvironment(environment);
    rerun.setWorkingDirectory(stage.dir.path());
    rerun.setProcessChannelMode(QProcess::MergedChannels);
    // The real and effective user and group ids become the user's, supplementary groups are
    // dropped, and "--" ends setpriv's options.
    rerun.start(setpriv,
                {QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kUser),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"), stage.program, testCase});
    const bool finished = rerun.waitForFinished(120000);
    // Read even after a timeout, so the log shows how far the row got.
    log = QStringLiteral("as user %1: %2\n").arg(kUser).arg(testCase) +
          QString::fromLocal8Bit(rerun.readAll());
    if (!finished) {
        // Killed and reaped, so no stray child outlives the test.
        rerun.kill();
        rerun.waitForFinished();
        log += QStringLiteral("(did not finish)");
        return false;
    }
    // A crash or a nonzero exit code, which QtTest returns when a check failed, counts as failure.
    return rerun.exitStatus() == QProcess::NormalExit && rerun.exitCode() == 0;
}

} // namespace unprivileged
