#pragma once

#include <QString>

namespace quillane {

// A UTF-8 text file in the system's temporary folder, named <prefix><unique part>.txt, closed
// after writing so that another program can read it, and deleted by the destructor.
class TempTextFile {
public:
    // Writes exactly the text's characters (no byte-order mark, line ends unchanged).
    // Throws QuillaneError when the file cannot be created or written.
    TempTextFile(const QString& prefix, const QString& text);
    ~TempTextFile();
    TempTextFile(const TempTextFile&) = delete;
    TempTextFile& operator=(const TempTextFile&) = delete;

    // Absolute path.
    const QString& path() const { return _path; }

private:
    QString _path;
};

} // namespace quillane
