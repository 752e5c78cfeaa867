// Runs a fuzz target's entry on every file of the folders or files given, as libFuzzer does
// when given them: a property that fails aborts. Lets CTest replay the corpora with any
// compiler, where libFuzzer itself needs clang.

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[])
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString given = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(given).isDir()) {
            for (QDirIterator it(given, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                files << it.next();
            files.sort();
        } else {
            files << given;
        }
        for (const QString& name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read it\n", qPrintable(name));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(name));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++inputs;
        }
    }
    if (inputs == 0) {
        std::fprintf(stderr, "no inputs: give the corpus folders\n");
        return 1;
    }
    std::fprintf(stderr, "%d inputs replayed\n", inputs);
    return 0;
}
