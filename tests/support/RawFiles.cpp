/*
 * Implements rawfiles with POSIX calls on byte paths: Read and Write move whole files, StateOf
 * walks a folder recursively with lstat into a map from relative path to mode, kind and content,
 * and Empty removes everything below a folder with nftw, depth first and without following links.
 */
#include "RawFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawfiles {
namespace {

void AddStateOf(const QByteArray& folder, const QByteArray& prefix, FolderState& state)
{
    DIR* const dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            continue;
        // Permission bits in octal, 0644 giving "644 ", so a change of mode shows in a comparison.
        QByteArray entryState = QByteArray::number(status.st_mode & 07777, 8) + ' ';
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            // readlink does not terminate the target, so its length is used; a failed read gives
            // an empty target.
            const ssize_t length = ::readlink(path.constData(), target, sizeof target);
            entryState += "link " + QByteArray(target, length < 0 ? 0 : length);
        } else if (S_ISREG(status.st_mode)) {
            // The content is part of the state, so equal states mean equal bytes.
            entryState += "file " + Read(path);
        } else if (S_ISDIR(status.st_mode)) {
            entryState += "folder";
            // Entries of the subfolder are recorded under "name/" prefixes.
            AddStateOf(path, prefix + name + '/', state);
        } else {
            entryState += S_ISFIFO(status.st_mode) ? "fifo" : "other";
        }
        state.insert(prefix + name, entryState);
    }
    ::closedir(dir);
}

int RemoveEntry(const char* path, const struct stat*, int, FTW* at)
{
    // Level 0 is the folder itself, which stays; FTW_DEPTH visits a folder after its contents, so
    // remove finds it empty.
    if (at->level > 0)
        ::remove(path);
    return 0;
}

} // namespace

QByteArray Read(const QByteArray& path)
{
    // O_NONBLOCK keeps the open of a fifo without a writer from blocking.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return "<unreadable>";
    QByteArray content;
    char buffer[65536];
    // Reads until end of file; an error ends the content where it stood.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

bool Write(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
    // A failed close counts as failure as well as a short write.
    return ::close(fd) == 0 && written;
}

FolderState StateOf(const QByteArray& folder)
{
    FolderState state;
    AddStateOf(folder, {}, state);
    return state;
}

void Empty(const QByteArray& folder)
{
    ::nftw(folder.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace rawfiles
