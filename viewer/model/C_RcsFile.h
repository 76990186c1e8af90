// The image of one .rcs file: a text file of 1805 lines holding the write index and the 3 x 600 sample records of
// the sample store, with the times counted from target 0's oldest sample.
#pragma once

#include "C_SampleImage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class C_SampleStore;

class C_RcsFile {
public:
    // A written file is about 110 KiB; anything far larger is not one, and is not read into memory.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // Why the last read or write failed.
    enum class Failure { None, NotAFile, CannotOpen, TooLarge, NotRcsData, CannotWrite };
    // What stood in the way of a failed write, as far as a user can do something about it.
    enum class Cause { Other, NoSpace, ReadOnly, NoPermission, FolderMissing };

    // Puts the bytes in place as the whole new file at the path, or leaves everything as it was: the system's
    // error number of the step that failed, 0 when the file is in place.
    using Writer = std::function<int(const QString &path, QByteArrayView bytes)>;

    explicit C_RcsFile(QString fileName);

    // Writes a snapshot of the store (or the given image) through the writer, by default a temporary file renamed
    // over the old one; false when the file could not be written, leaving an existing file untouched.
    bool write(const C_SampleStore &store, const Writer &writer = {}) const;
    bool write(const C_SampleImage &image, const Writer &writer = {}) const;
    // The writer of the file system: a temporary file beside the target, synced and renamed over it. A target
    // that exists and may not be written (a file the user made read-only) is refused, as is a folder.
    static int writeThroughTemporaryFile(const QString &path, QByteArrayView bytes);
    static Cause causeOf(int systemError);

    // Fills the image from the file; false, with an empty image, when the file cannot be read, is too large or
    // holds no line of the format.
    bool read();

    const C_SampleImage &image() const { return _image; }
    const QString &fileName() const { return _fileName; }
    Failure failure() const { return _failure; }
    // Set by a failed write; Other for everything else.
    Cause cause() const { return _cause; }
    // The system's words for a failure to open, read or write; empty for the others.
    const QString &systemError() const { return _systemError; }

    static QByteArray encode(const C_SampleImage &image);
    // As above, into `out`, whose storage is kept for the next text: a caller that saves many texts in turn
    // (the fuzz target) allocates none but the first.
    static void encode(const C_SampleImage &image, QByteArray &out);
    // The image that the file text describes; none when no line of the text belongs to the format.
    static std::optional<C_SampleImage> decode(QByteArrayView text);

private:
    // Applies the text to an empty image; false when no line belongs to the format.
    static bool decodeInto(QByteArrayView text, C_SampleImage &image);
    void fail(Failure failure, const QString &systemError = {}) const;
    // The bytes of the file, up to the limit and one byte more; false, with the failure set, when it is not a
    // plain file or cannot be read.
    bool readBytes(QByteArray &bytes) const;

    QString _fileName;
    C_SampleImage _image;
    mutable Failure _failure = Failure::None;
    mutable Cause _cause = Cause::Other;
    mutable QString _systemError;
};
