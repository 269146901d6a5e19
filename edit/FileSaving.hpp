// Saving the edited classes of an open file: a loose class file is written
// back, an archive is written anew with every other entry copied exactly
// as it is stored (ArchiveWithClasses.hpp), a folder gets the changed class
// files.
// Every file goes through a temporary file beside it (SafeFileWrite.hpp).
#ifndef QUILLON_EDIT_FILESAVING_HPP
#define QUILLON_EDIT_FILESAVING_HPP

#include "ArchiveWithClasses.hpp"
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
    // What the file of each class held when it was read (or last saved):
    // a folder's class file that holds anything else now was changed by
    // another program, and the folder is not saved.
    std::map<std::string, ClassFileBytes> asRead = {};
    // Whether a signed archive may lose its signature (ArchiveWithClasses.hpp);
    // without it, the save of a changed class into one is refused.
    bool unsign = false;
};

// Saves; "" when saved, else what failed, the files being left as they were
// (in a folder, the class files written before the failure stay written).
std::string saveEditedClasses(const SaveRequest& request);

#endif
