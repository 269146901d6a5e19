// Saving the edited classes of an open file: a loose class file is written
// back, an archive is written anew with every other entry copied exactly
// as it is stored (ZipRewrite.hpp), a folder gets the changed class files.
// Every file goes through a temporary file beside it (SafeFileWrite.hpp).
#ifndef QUILLON_EDIT_FILESAVING_HPP
#define QUILLON_EDIT_FILESAVING_HPP

#include "ClassEdit.hpp"
#include "SafeFileWrite.hpp"

#include <map>
#include <string>

struct SaveRequest {
    std::string openedPath;  // the class file, archive or folder as opened
    FileStamp openedStamp;   // what it was when opened (fileStampOf)
    std::string targetPath;  // where to save: openedPath for Save
    // The classes to write, by the name the class list gives them.
    std::map<std::string, ClassFileBytes> classes;
};

// Saves; "" when saved, else what failed, the files being left as they were
// (in a folder, the class files written before the failure stay written).
std::string saveEditedClasses(const SaveRequest& request);

// The archive at `archivePath` (whose bytes are `archive`) with the classes
// replaced, for saving and for benchmarks; false with `error` when it
// cannot be rewritten or lacks one of the classes.
bool archiveWithClasses(const std::string& archivePath, const std::string& archive,
                        const std::map<std::string, ClassFileBytes>& classes, std::string& out, std::string& error);

#endif
