#include "RawFiles.h"
#include "SwitchFiles.h"
#include "ToolFiles.h"
#include "Unprivileged.h"

#include "convert/DefaultVisemesMapping.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// orvalen-convert against what its files can be: names that are not UTF-8, fifos and pipes,
// a full disk, a file size limit, a file that changes while it is read. Each row runs the
// real program and compares the folder it works in before and after.
namespace {

using rawfiles::FolderState;

struct Run
{
    int exitCode = -1; // -1: killed by a signal or out of time
    QByteArray err;
    QByteArray out;
};

struct Child
{
    Child(QByteArrayList arguments_ = {}, QByteArray input_ = {},
          rlim_t fileSizeLimit_ = RLIM_INFINITY, rlim_t memoryLimit_ = RLIM_INFINITY)
        : arguments(std::move(arguments_)), input(std::move(input_)), fileSizeLimit(fileSizeLimit_),
          memoryLimit(memoryLimit_)
    {}
    QByteArrayList arguments;
    QByteArray input; // fed to its standard input through a pipe
    rlim_t fileSizeLimit;
    rlim_t memoryLimit; // of its address space
};

// Runs the tool in folder, its arguments passed as the bytes given (QProcess would pass them
// as text). Gives up after 30 s.
Run RunTool(const QByteArray& folder, const Child& child)
{
    QByteArrayList strings{QByteArray(ORVALEN_CONVERT)};
    strings += child.arguments;
    std::vector<char*> argv;
    for (QByteArray& argument : strings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QByteArray locale = "LC_ALL=C.UTF-8";
    char* envp[] = {locale.data(), nullptr};

    int in[2], err[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) { // only calls that are safe between fork and exec
        const rlimit limit{child.fileSizeLimit, child.fileSizeLimit};
        const rlimit memory{child.memoryLimit, child.memoryLimit};
        if (::chdir(folder.constData()) != 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(err[1], 2) < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            ::setrlimit(RLIMIT_AS, &memory) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread feeder([&child, fd = in[1]] {
        const char* p = child.input.constData();
        for (qsizetype left = child.input.size(); left > 0;) {
            const ssize_t written = ::write(fd, p, size_t(left));
            if (written <= 0)
                break;
            p += written;
            left -= written;
        }
        ::close(fd);
    });
    Run run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd fds[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    bool late = false;
    for (int open = 2; open > 0 && !late;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        late = left.count() <= 0 || ::poll(fds, 2, int(left.count())) == 0;
        for (int i = 0; i < 2 && !late; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? run.err : run.out).append(buffer, got);
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (late)
        ::kill(pid, SIGKILL); // our own child, which hangs
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    feeder.join();
    if (!late && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.err += "<killed by signal " + QByteArray::number(WTERMSIG(status)) + ">";
    return run;
}

const QByteArray kSource = "Time Remap\r\n\tFrame\tseconds\t\r\n\t2.5\t3\t\r\n\t3.5\t14\t\r\n";
const QByteArray kOtherSource = "Time Remap\r\n-\r\n7 0\r\n";
const QByteArray kOutput = SwitchFile({"2 EE", "4 OO"});
const QByteArray kErrorSource = "Error Source!\n";
// What follows the reason of a usage error.
const QByteArray kUsageLines =
    "Usage: orvalen-convert [options] SOURCE OUTPUT\n"
    "       orvalen-convert [options] --output-dir DIR SOURCE...\n"
    "       orvalen-convert --check [options] SOURCE [OUTPUT]\n"
    "       orvalen-convert --check [options] --output-dir DIR SOURCE...\n"
    "Run \"orvalen-convert --help\" for the options.\n";
const QList<QByteArray> kDefaultVisemes{"Rest", "AH", "G",  "EE", "FV",  "L", "MBP", "O",
                                        "R",    "S",  "EH", "OO", "Etc", "O", "OO"};

// Past the sizes from which the source is read in pieces and halves.
QByteArray LargeSource()
{
    QByteArray block = "Time Remap\n-\n";
    for (int i = 0; i < 150000; ++i)
        block += '\t' + QByteArray::number(i) + '\t' + QByteArray::number(i % 15) + "\t\n";
    return block;
}

QByteArray LargeOutput()
{
    QList<QByteArray> records;
    for (int i = 0; i < 150000; ++i)
        records << QByteArray::number(i) + ' ' + kDefaultVisemes[i % 15];
    return SwitchFileBytes(records);
}

// A small file system, nearly full, mounted in a mount namespace of this process (and the
// tools it starts) alone. Needs root; empty text when it worked.
QString MountFullFileSystem(const QByteArray& folder)
{
    static const bool unshared = ::unshare(CLONE_NEWNS) == 0 &&
                                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!unshared)
        return QStringLiteral("no mount namespace of its own: ") + qt_error_string(errno);
    if (::mount("orvalen-full", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0777") != 0)
        return QStringLiteral("no tmpfs: ") + qt_error_string(errno);
    return {};
}

// Fills a file system up to its last byte.
void Fill(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
    const QByteArray block(512, 'f');
    for (qsizetype size = block.size(); fd >= 0 && size > 0; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == ssize_t(size)) {
        }
    }
    if (fd >= 0)
        ::close(fd);
}

enum class Setup {
    Files,                // the files of the row only
    FifoOutput,           // "out.fifo", whose reader comes 300 ms after the tool has started
    FifoSource,           // "in.fifo", whose writer writes the source and finishes
    FullFileSystem,       // "small/", a file system with no room left
    ReadOnlyAsUser,       // "take.dat" read-only, the tool run as an unprivileged user
    ReadOnlyFolderAsUser, // "ro/" read-only, "ro/take.dat" writable, run as that user too
    LinkToSource,         // "link.txt", a symbolic link to "source.txt"
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Child)

class ToolFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesAsTheyCome_data();
    void filesAsTheyCome();
    void sourceChangedWhileRead_data();
    void sourceChangedWhileRead();
    void checkNamesFilesByTheirBytes();
    void checkReadsAFifoOnce();
    void interruptedWrite_data();
    void interruptedWrite();
};

void ToolFilesTest::initTestCase()
{
    std::signal(SIGPIPE, SIG_IGN); // a tool that ends before reading its input
}

void ToolFilesTest::filesAsTheyCome_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<FolderState>("files"); // made before, beside those of the setup
    QTest::addColumn<Child>("child");       // arguments relative to the folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<FolderState>("changes"); // the folder after: before with these, "" gone
    QTest::addColumn<QByteArray>("received"); // through the fifo

    const auto files = [](std::initializer_list<std::pair<QByteArray, QByteArray>> list) {
        FolderState state;
        for (const auto& [name, content] : list)
            state.insert(name, content);
        return state;
    };
    const auto file = [](const QByteArray& content) { return "644 file " + content; };

    // Names reach the system as given, not as the text they would decode to.
    QTest::newRow("output name that is not UTF-8, a file of its decoded name beside")
        << Setup::Files << files({{"source.txt", kSource}, {"o\xEF\xBF\xBD.dat", "IMPORTANT"}})
        << Child{{"source.txt", "o\xFF.dat"}} << 0 << QByteArray()
        << files({{"o\xFF.dat", file(kOutput)}}) << QByteArray();
    QTest::newRow("source name that is not UTF-8")
        << Setup::Files << files({{"s\xFF.txt", kSource}, {"s\xEF\xBF\xBD.txt", kOtherSource}})
        << Child{{"s\xFF.txt", "take.dat"}} << 0 << QByteArray()
        << files({{"take.dat", file(kOutput)}}) << QByteArray();
    QTest::newRow("mapping name that is not UTF-8")
        << Setup::Files
        << files({{"source.txt", kSource},
                  {"m\xFF.txt", "3=right"},
                  {"m\xEF\xBF\xBD.txt", "3=wrong"}})
        << Child{{"--mapping", "m\xFF.txt", "source.txt", "take.dat"}} << 0 << QByteArray()
        << files({{"take.dat", file(SwitchFile({"2 right", "4 "}))}}) << QByteArray();
    QTest::newRow("missing source named in its own bytes")
        << Setup::Files << files({{"s\xEF\xBF\xBD.txt", kSource}})
        << Child{{"s\xFF.txt", "take.dat"}} << 1
        << kErrorSource + "SOURCE: cannot open \"s\xFF.txt\": No such file or directory; give a "
                          "file that you may read\n"
        << FolderState() << QByteArray();

    QTest::newRow("start frame that is not UTF-8, a text and no name")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"--start", "\xFF", "source.txt", "take.dat"}} << 2
        << QByteArray("'\xEF\xBF\xBD' is not a valid integer value.\n") << FolderState()
        << QByteArray();

    // A fifo is opened for writing only: the tool waits for its reader and writes it all.
    QTest::newRow("fifo output, small, its reader comes later")
        << Setup::FifoOutput << files({{"source.txt", kSource}})
        << Child{{"source.txt", "out.fifo"}} << 0 << QByteArray() << FolderState() << kOutput;
    QTest::newRow("fifo output, large, its reader comes later")
        << Setup::FifoOutput << files({{"source.txt", LargeSource()}})
        << Child{{"source.txt", "out.fifo"}} << 0 << QByteArray() << FolderState() << LargeOutput();

    // A source that cannot seek is read once, as a stream.
    QTest::newRow("standard input, a pipe")
        << Setup::Files << FolderState() << Child{{"/dev/stdin", "take.dat"}, kSource} << 0
        << QByteArray() << files({{"take.dat", file(kOutput)}}) << QByteArray();
    QTest::newRow("standard input, a pipe, large")
        << Setup::Files << FolderState() << Child{{"/dev/stdin", "take.dat"}, LargeSource()} << 0
        << QByteArray() << files({{"take.dat", file(LargeOutput())}}) << QByteArray();
    QTest::newRow("standard input, a pipe, with a signature and a comment beyond ASCII")
        << Setup::Files << FolderState()
        << Child{{"/dev/stdin", "take.dat"},
                 "\xEF\xBB\xBF"
                 "caf\xC3\xA9\n" +
                     kSource}
        << 0 << QByteArray() << files({{"take.dat", file(kOutput)}}) << QByteArray();
    QTest::newRow("fifo source whose writer has finished")
        << Setup::FifoSource << FolderState() << Child{{"in.fifo", "take.dat"}} << 0 << QByteArray()
        << files({{"take.dat", file(kOutput)}}) << QByteArray();

    // A failed write leaves an existing output as it was, and nothing beside it.
    QTest::newRow("full file system, existing output kept")
        << Setup::FullFileSystem << FolderState() << Child{{"small/source.txt", "small/take.dat"}}
        << 1
        << kErrorSource + "OUTPUT: cannot write \"small/take.dat\": No space left on device; it "
                          "is as it was\n"
        << FolderState() << QByteArray();
    QTest::newRow("full file system, new output")
        << Setup::FullFileSystem << FolderState() << Child{{"small/source.txt", "small/new.dat"}}
        << 1
        << kErrorSource + "OUTPUT: cannot write \"small/new.dat\": No space left on device; it "
                          "is as it was\n"
        << FolderState() << QByteArray();
    QTest::newRow("file size limit, existing output kept")
        << Setup::Files << files({{"source.txt", LargeSource()}, {"take.dat", "old content"}})
        << Child{{"source.txt", "take.dat"}, {}, 4096} << 1
        << kErrorSource + "OUTPUT: cannot write \"take.dat\": File too large; it is as it was\n"
        << FolderState() << QByteArray();
    QTest::newRow("read-only output, as a user")
        << Setup::ReadOnlyAsUser << files({{"source.txt", kSource}})
        << Child{{"source.txt", "take.dat"}} << 1
        << kErrorSource + "OUTPUT: cannot create \"take.dat\": Permission denied; nothing was "
                          "written\n"
        << FolderState() << QByteArray();

    // A folder that takes no new file: the output is written in place, as the window writes.
    QTest::newRow("writable output in a read-only folder, as a user")
        << Setup::ReadOnlyFolderAsUser << files({{"source.txt", kSource}})
        << Child{{"source.txt", "ro/take.dat"}} << 0 << QByteArray()
        << files({{"ro/take.dat", file(kOutput)}}) << QByteArray();
    QTest::newRow("new output in a read-only folder, as a user")
        << Setup::ReadOnlyFolderAsUser << files({{"source.txt", kSource}})
        << Child{{"source.txt", "ro/new.dat"}} << 1
        << kErrorSource + "OUTPUT: cannot create \"ro/new.dat\": Permission denied; nothing "
                          "was written\n"
        << FolderState() << QByteArray();

    // Only the tool's own messages, none of Qt's; no reading without end.
    QTest::newRow("mapping without end")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"--mapping", "/dev/zero", "source.txt", "take.dat"}} << 1
        << kErrorSource + "MAPPING: \"/dev/zero\" is larger than 64 MiB, which no mapping comes "
                          "near; give the file of \"value=viseme\" lines\n"
        << FolderState() << QByteArray();
    // A stream is held whole before it is converted: bounded, and beyond the memory there is
    // told as such.
    QTest::newRow("stream source beyond 1 GiB")
        << Setup::Files << FolderState() << Child{{"/dev/zero", "take.dat"}} << 1
        << kErrorSource + "SOURCE: \"/dev/zero\" gives more than 1024 MiB as a stream; save it "
                          "to a file and convert that\n"
        << FolderState() << QByteArray();
#if !defined(__SANITIZE_ADDRESS__) // whose shadow memory an address space limit leaves no room
    QTest::newRow("stream source beyond the memory available")
        << Setup::Files << FolderState()
        << Child{{"/dev/zero", "take.dat"}, {}, RLIM_INFINITY, rlim_t(512) << 20} << 1
        << kErrorSource + "SOURCE: \"/dev/zero\" is too large to convert in the memory "
                          "available\n"
        << FolderState() << QByteArray();
#endif
    QTest::newRow("empty source name")
        << Setup::Files << FolderState() << Child{{"", "take.dat"}} << 1
        << kErrorSource + "SOURCE: cannot open \"\": No such file or directory; give a file "
                          "that you may read\n"
        << FolderState() << QByteArray();
    QTest::newRow("empty output name")
        << Setup::Files << files({{"source.txt", kSource}}) << Child{{"source.txt", ""}} << 1
        << kErrorSource + "OUTPUT: cannot create \"\": No such file or directory; nothing was "
                          "written\n"
        << FolderState() << QByteArray();

    // What the tool reads, it never overwrites: the same file by any path or link.
    const QByteArray isSource = kErrorSource + "OUTPUT: is the source file; nothing written\n";
    for (const char* output : {"source.txt", "./source.txt", "/proc/self/cwd/source.txt"}) {
        QTest::addRow("output is the source, as %s", output)
            << Setup::Files << files({{"source.txt", kSource}}) << Child{{"source.txt", output}}
            << 1 << isSource << FolderState() << QByteArray();
    }
    QTest::newRow("output is a link to the source")
        << Setup::LinkToSource << files({{"source.txt", kSource}})
        << Child{{"source.txt", "link.txt"}} << 1 << isSource << FolderState() << QByteArray();
    QTest::newRow("output is the source, read through a link")
        << Setup::LinkToSource << files({{"source.txt", kSource}})
        << Child{{"link.txt", "source.txt"}} << 1 << isSource << FolderState() << QByteArray();
    QTest::newRow("output is the mapping")
        << Setup::Files << files({{"source.txt", kSource}, {"m.map", "3=AH\n"}})
        << Child{{"--mapping", "m.map", "source.txt", "./m.map"}} << 1
        << kErrorSource + "OUTPUT: is the mapping file; nothing written\n"
        << FolderState() << QByteArray();

    // Arguments are names exactly as given: a leading U+FEFF is part of the name.
    QTest::newRow("output name beginning with U+FEFF, a file without it beside")
        << Setup::Files << files({{"source.txt", kSource}, {"dst.txt", "IMPORTANT"}})
        << Child{{"source.txt", "\xEF\xBB\xBF"
                                "dst.txt"}}
        << 0 << QByteArray()
        << files({{"\xEF\xBB\xBF"
                   "dst.txt",
                   file(kOutput)}})
        << QByteArray();
    QTest::newRow("source name beginning with U+FEFF, a file without it beside")
        << Setup::Files << files({{"a.txt", kSource}})
        << Child{{"\xEF\xBB\xBF"
                  "a.txt",
                  "take.dat"}}
        << 1
        << kErrorSource + "SOURCE: cannot open \"\xEF\xBB\xBF"
                          "a.txt\": No such file or "
                          "directory; give a file that you may read\n"
        << FolderState() << QByteArray();

    // Standard input is read once: naming it twice is a usage error, whatever the name.
    const QByteArray twice = "orvalen-convert: SOURCE and --mapping cannot both read standard "
                             "input.\n" +
                             kUsageLines;
    for (const char* name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        QTest::addRow("mapping %s, source -", name)
            << Setup::Files << FolderState() << Child{{"--mapping", name, "-", "o.dat"}, kSource}
            << 64 << twice << FolderState() << QByteArray();
    }

    // One mapping reader for the window and the tool.
    QTest::newRow("mapping that is not UTF-8")
        << Setup::Files << files({{"source.txt", kSource}, {"m.map", "1=AH\r\n3=\xFF\r\n"}})
        << Child{{"--mapping", "m.map", "source.txt", "take.dat"}} << 1
        << kErrorSource + "MAPPING: \"m.map\": line 2 is not UTF-8 text; save the file as UTF-8 "
                          "in a text editor\n"
        << FolderState() << QByteArray();

    QTest::newRow("an option of one value given twice")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"--preset", "rhubarb", "--preset", "empty", "source.txt", "take.dat"}} << 64
        << "orvalen-convert: --preset is given 2 times; give it once.\n" + kUsageLines
        << FolderState() << QByteArray();
    QTest::newRow("--check with an OUTPUT that cannot be created")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"--check", "source.txt", "nowhere/out.dat"}} << 1
        << kErrorSource + "OUTPUT: cannot create \"nowhere/out.dat\": No such file or "
                          "directory; nothing was written\n"
        << FolderState() << QByteArray();
    QTest::newRow("frame beyond 32 bits")
        << Setup::Files << files({{"source.txt", "Time Remap\n-\n1 0\n99999999999 1\n"}})
        << Child{{"source.txt", "take.dat"}} << 1
        << kErrorSource + "source.txt:4: frame '99999999999' with the start frame lies beyond "
                          "the 32-bit range; correct the frame, or the start frame given with "
                          "--start\n"
        << FolderState() << QByteArray();
    QTest::newRow("decimal separator beyond U+FFFF")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"--decimal-separator", "\xF0\x9F\x98\x80", "source.txt", "take.dat"}} << 64
        << "orvalen-convert: --decimal-separator \"\xF0\x9F\x98\x80\": The decimal separator "
           "is one character, but beyond U+FFFF, where frame numbers cannot take it. Give one "
           "character such as \".\" or \",\".\n" +
               kUsageLines
        << FolderState() << QByteArray();
    // One diagnostic, one line; nothing steers the terminal.
    QTest::newRow("output name holding a line break")
        << Setup::Files << files({{"source.txt", kSource}})
        << Child{{"source.txt", "a\nb/take.dat"}} << 1
        << kErrorSource + "OUTPUT: cannot create \"a\\nb/take.dat\": No such file or "
                          "directory; nothing was written\n"
        << FolderState() << QByteArray();
    QTest::newRow("source name holding ESC")
        << Setup::Files << FolderState() << Child{{"s\x1B[2J.txt", "take.dat"}} << 1
        << kErrorSource + "SOURCE: cannot open \"s\\e[2J.txt\": No such file or directory; "
                          "give a file that you may read\n"
        << FolderState() << QByteArray();
}

void ToolFilesTest::filesAsTheyCome()
{
    QFETCH(Setup, setup);
    if ((setup == Setup::ReadOnlyAsUser || setup == Setup::ReadOnlyFolderAsUser) &&
        !unprivileged::PermissionsApply()) {
        QString log;
        QVERIFY2(unprivileged::RerunCurrentRow(log), qPrintable(log));
        return;
    }
    QFETCH(FolderState, files);
    QFETCH(Child, child);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(FolderState, changes);
    QFETCH(QByteArray, received);

    QTemporaryDir dir(unprivileged::TempTemplate());
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto cleanup = qScopeGuard([&] { rawfiles::Empty(folder); });
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY(rawfiles::Write(folder + '/' + it.key(), it.value()));

    std::thread other; // the fifo's other end
    QByteArray got;
    std::atomic<bool> finished = false;
    std::atomic<bool> toolEnded = false;
    switch (setup) {
    case Setup::FifoOutput:
        QCOMPARE(::mkfifo((folder + "/out.fifo").constData(), 0644), 0);
        other = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Read until the tool has ended: before it opens the fifo, and after it closes it,
            // a read finds no writer and ends at once.
            const int fd = ::open((folder + "/out.fifo").constData(), O_RDONLY | O_NONBLOCK);
            char buffer[65536];
            while (fd >= 0) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    got.append(buffer, n);
                } else if (n == 0 || errno == EAGAIN) {
                    if (toolEnded)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                } else if (errno != EINTR) {
                    break;
                }
            }
            ::close(fd);
            finished = true;
        });
        break;
    case Setup::FifoSource:
        QCOMPARE(::mkfifo((folder + "/in.fifo").constData(), 0644), 0);
        other = std::thread([&] {
            const int fd = ::open((folder + "/in.fifo").constData(), O_WRONLY);
            if (fd >= 0 && ::write(fd, kSource.constData(), size_t(kSource.size())) > 0)
                got = "written";
            ::close(fd);
            finished = true;
        });
        break;
    case Setup::FullFileSystem: {
        QVERIFY(::mkdir((folder + "/small").constData(), 0755) == 0);
        if (const QString why = MountFullFileSystem(folder + "/small"); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        QVERIFY(rawfiles::Write(folder + "/small/source.txt", kSource));
        QVERIFY(rawfiles::Write(folder + "/small/take.dat", "old content"));
        Fill(folder + "/small/filler");
        break;
    }
    case Setup::ReadOnlyAsUser:
        QVERIFY(rawfiles::Write(folder + "/take.dat", "old content"));
        QCOMPARE(::chmod((folder + "/take.dat").constData(), 0444), 0);
        break;
    case Setup::ReadOnlyFolderAsUser:
        QCOMPARE(::mkdir((folder + "/ro").constData(), 0755), 0);
        QVERIFY(rawfiles::Write(folder + "/ro/take.dat", "old content"));
        QCOMPARE(::chmod((folder + "/ro").constData(), 0555), 0);
        break;
    case Setup::LinkToSource:
        QCOMPARE(::symlink("source.txt", (folder + "/link.txt").constData()), 0);
        break;
    case Setup::Files:
        break;
    }
    const auto restore = qScopeGuard([&] {
        if (setup == Setup::FullFileSystem)
            ::umount2((folder + "/small").constData(), MNT_DETACH);
        if (setup == Setup::ReadOnlyFolderAsUser)
            ::chmod((folder + "/ro").constData(), 0755);
    });
    const FolderState before = rawfiles::StateOf(folder);

    const Run run = RunTool(folder, child);
    toolEnded = true;

    if (setup == Setup::FifoSource && !finished) // the tool never opened it: let the writer go
        ::close(::open((folder + "/in.fifo").constData(), O_RDONLY | O_NONBLOCK));
    if (other.joinable())
        other.join();
    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    FolderState after = before;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isEmpty())
            after.remove(it.key());
        else
            after.insert(it.key(), it.value());
    }
    QCOMPARE(rawfiles::StateOf(folder), after);
    if (setup == Setup::FifoOutput) {
        QCOMPARE(got.size(), received.size());
        QVERIFY(got == received);
    }
}

// The source is cut short after the first read of its first piece: whether the rest is read
// in pieces or, after that piece, as the whole text, the tool fails rather than convert what
// it read of two versions.
void ToolFilesTest::sourceChangedWhileRead_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("ASCII, read in pieces") << LargeSource();
    QTest::newRow("marker beyond the first piece: read whole after it")
        << QByteArray(300000, 'x') + "\n" + LargeSource();
    QTest::newRow("beyond ASCII: read whole after the first piece")
        << "caf\xC3\xA9\n" + LargeSource();
}

void ToolFilesTest::sourceChangedWhileRead()
{
    QFETCH(QByteArray, source);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("source.txt")));
    QVERIFY(rawfiles::Write(path, source));
    std::atomic<int> calls = 0;
    bool cut = false;
    const ReadHook hook = [&](qint64) {
        if (calls++ == 0)
            cut = ::truncate(path.constData(), source.size() / 2) == 0;
    };
    QString line = QStringLiteral("<converted>");
    try {
        ConvertSource(QFile::decodeName(path), 0, DefaultVisemesMapping(), ConversionOptions{},
                      hook);
    } catch (const ToolFailure& failure) {
        line = failure.Line();
    }
    QVERIFY(cut);
    QCOMPARE(line, QStringLiteral("SOURCE: \"%1\" changed while it was read (cut short, saved "
                                  "again or still being written); nothing was written: run again "
                                  "once it is complete")
                       .arg(QFile::decodeName(path)));
}

// --check names a file as given: its bytes in text, each byte that is no UTF-8 escaped as the
// unit it stands for in JSON (which Python's json and surrogateescape give back as the byte).
void ToolFilesTest::checkNamesFilesByTheirBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(rawfiles::Write(folder + "/s\xFF.txt", "Time Remap\n-\n1 0\nabc 1\n"));
    QVERIFY(rawfiles::Write(folder + "/m\xFF\\\".txt", "0=A\nB\n"));

    const Run text = RunTool(folder, Child{{"--check", "--mapping", "m\xFF\\\".txt", "s\xFF.txt"}});
    QCOMPARE(text.exitCode, 1);
    QCOMPARE(text.err, QByteArray());
    const QList<QByteArray> lines = text.out.split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("m\xFF\\\".txt:2: note: "), lines[0]);
    QVERIFY2(lines[1].startsWith("s\xFF.txt:4: failure: 'abc' is not a frame number"), lines[1]);

    const Run json =
        RunTool(folder, Child{{"--check", "--json", "--mapping", "m\xFF\\\".txt", "s\xFF.txt"}});
    QCOMPARE(json.exitCode, 1);
    QVERIFY2(json.out.contains(",\"file\":\"m\\udcff\\\\\\\".txt\"}\n"), json.out);
    QVERIFY2(json.out.contains(",\"file\":\"s\\udcff.txt\"}\n"), json.out);
    QVERIFY2(QString::fromUtf8(json.out).toUtf8() == json.out, json.out); // all UTF-8
}

// The check with a rejected start frame looks whether its files open before it reads them: a
// fifo is not opened for that, as the opening would wait for the writer and take what it
// gives.
void ToolFilesTest::checkReadsAFifoOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    QCOMPARE(::mkfifo((folder + "/in.fifo").constData(), 0644), 0);
    std::thread writer([&] {
        const int fd = ::open((folder + "/in.fifo").constData(), O_WRONLY);
        if (fd >= 0 && ::write(fd, kSource.constData(), size_t(kSource.size())) < 0)
            qWarning("the fifo took nothing");
        ::close(fd);
    });
    const Run run = RunTool(folder, Child{{"--check", "--start", "abc", "in.fifo"}});
    if (run.exitCode != 2) // the tool never opened the fifo: let the writer go
        ::close(::open((folder + "/in.fifo").constData(), O_RDONLY | O_NONBLOCK));
    writer.join();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.out.startsWith("--start: failure: 'abc' is not a valid integer value.\n"),
             run.out);
    QVERIFY2(run.out.endsWith("2 records, 0 warnings, 1 failure\n"), run.out);
}

// An interrupt while the output is written leaves no new file beside it and the old file as it
// was; the tool ends by the signal (a shell's status 128 plus its number). The signal comes once
// the new file is there (and holds so many bytes): the tool is stopped when it is seen, so that the
// signal lands at that moment however fast the writing goes.
void ToolFilesTest::interruptedWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<qint64>("written"); // bytes in the new file when the signal comes
    for (const auto& [signal, name] : {std::pair(SIGTERM, "SIGTERM"), std::pair(SIGINT, "SIGINT"),
                                       std::pair(SIGHUP, "SIGHUP")}) {
        for (const qint64 written : {qint64(0), qint64(1) << 20, qint64(8) << 20})
            QTest::addRow("%s, %lld bytes written", name, static_cast<long long>(written))
                << signal << written;
    }
}

void ToolFilesTest::interruptedWrite()
{
    QFETCH(int, signal);
    QFETCH(qint64, written);
    static const QByteArray source = [] {
        QByteArray block = "Time Remap\n-\n";
        for (int i = 0; i < 2000000; ++i)
            block += QByteArray::number(i) + '\t' + QByteArray::number(i % 15) + '\n';
        return block;
    }();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(rawfiles::Write(folder + "/source.txt", source));
    QVERIFY(rawfiles::Write(folder + "/take.dat", "old content"));
    const FolderState before = rawfiles::StateOf(folder);

    QByteArray program(ORVALEN_CONVERT), sourceName("source.txt"), outputName("take.dat");
    char* argv[] = {program.data(), sourceName.data(), outputName.data(), nullptr};
    QByteArray locale = "LC_ALL=C.UTF-8";
    char* envp[] = {locale.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.constData()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    QVERIFY(pid > 0);

    // Stopped once the new file is there with the bytes asked for, or when the tool ended.
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        DIR* entries = ::opendir(folder.constData());
        while (const dirent* entry = entries ? ::readdir(entries) : nullptr) {
            struct stat file;
            if (QByteArrayView(entry->d_name).startsWith(".take.dat.orvalen-") &&
                ::fstatat(::dirfd(entries), entry->d_name, &file, 0) == 0 &&
                file.st_size >= written) {
                ::kill(pid, SIGSTOP);
                seen = true;
                break;
            }
        }
        if (entries)
            ::closedir(entries);
    }
    if (seen) {
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        QCOMPARE(::waitpid(pid, &status, 0), pid);
    } else if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        QFAIL("the tool took more than 60 s");
    }

    QVERIFY2(seen, "the tool ended before its new file was seen");
    // Ended by the signal, as a shell that runs it in a loop needs to see.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(rawfiles::StateOf(folder), before);
}

QTEST_GUILESS_MAIN(ToolFilesTest)
#include "tst_toolfiles.moc"
