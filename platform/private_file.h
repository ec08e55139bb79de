#pragma once
// Files of the current user that may hold a secret (the database password of the
// registry stand-in): readable by their owner only, in a folder only the owner can enter,
// and replaced whole, so that no other account reads them and a crash never leaves half
// a file. A file that has been made wider by hand is narrowed again on the next write.
#include <QByteArray>
#include <QString>
#include <functional>

namespace varen::platform {

// Creates the folder (and its missing parents, as mkdir -p does) with mode 0700, and
// narrows the folder itself to 0700 when it already exists with wider rights. Raises
// EInOutError with the system's reason.
void makePrivateFolder(const QString& folder);

// Whether the group or other users have any right on the file (false for a missing one).
bool openToOthers(const QString& path);

// A new file of mode 0600 in the folder of the file it will replace. Whatever is written
// into it reaches that file only through commit(); otherwise the temporary file is
// removed when the object goes, and the file it was to replace is left as it was.
class PrivateReplacement {
public:
    // Raises EInOutError when the temporary file cannot be made.
    explicit PrivateReplacement(const QString& target);
    ~PrivateReplacement();
    PrivateReplacement(const PrivateReplacement&) = delete;
    PrivateReplacement& operator=(const PrivateReplacement&) = delete;

    // The temporary file, to fill (it exists, empty, mode 0600).
    const QString& path() const { return temp_; }
    // Flushes the temporary file to disk and renames it over the target, which is then
    // 0600 whatever its rights were. beforeRename runs just before the rename: a test
    // interrupts the write there. Raises EInOutError with the system's reason.
    void commit(const std::function<void()>& beforeRename = {});

private:
    QString target_;
    QString temp_;
    bool done_ = false;
};

// The whole content written as one replacement (above).
void writePrivateFile(const QString& path, const QByteArray& content);

}  // namespace varen::platform
