// quillon-cli edit: edits classes of a file through the class-file writer
// and saves them, into a new file or in place.
#include "AccessFlags.hpp"
#include "ClassAssembler.hpp"
#include "ClassEdit.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "FileOpening.hpp"
#include "FileSaving.hpp"
#include "JarSignature.hpp"
#include "NestedArchive.hpp"
#include "OpenFiles.hpp"
#include "PoolValueText.hpp"

#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

namespace {

struct Operation {
    std::string option; // --set-pool, --set-flags, ...
    std::string value;  // its argument, "" for --strip-debug
};

struct EditArguments {
    std::string file;
    std::string className;
    std::vector<Operation> operations;
    std::string output;
    bool inPlace = false;
    bool nested = false; // rewrite nested archives whose classes change
    bool unsign = false; // a signed archive loses its signature
};

bool takesValue(const std::string& option)
{
    return option == "--set-pool" || option == "--set-flags" || option == "--set-version" ||
           option == "--remove-attribute" || option == "--code";
}

bool appliesToEveryClass(const std::string& option)
{
    return option == "--strip-debug" || option == "--remove-attribute";
}

EditArguments parseArguments(const Arguments& args)
{
    EditArguments parsed;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--in-place") {
            parsed.inPlace = true;
        } else if (a == "--nested") {
            parsed.nested = true;
        } else if (a == "--unsign") {
            parsed.unsign = true;
        } else if (a == "-o") {
            if (i + 1 >= args.size())
                throw UsageError{"-o needs a file to write"};
            parsed.output = args[++i];
        } else if (a == "--strip-debug") {
            parsed.operations.push_back({a, ""});
        } else if (takesValue(a)) {
            if (i + 1 >= args.size())
                throw UsageError{a + " needs a value"};
            parsed.operations.push_back({a, args[++i]});
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option '" + a + "'"};
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2)
        throw UsageError{"edit takes FILE, an optional CLASS and operations"};
    parsed.file = positional[0];
    if (positional.size() == 2)
        parsed.className = positional[1];
    if (parsed.operations.empty())
        throw UsageError{"no operation given (--set-pool, --set-flags, --set-version, --remove-attribute, --strip-debug, "
                         "--code)"};
    if (parsed.inPlace == !parsed.output.empty())
        throw UsageError{"give either -o OUT or --in-place"};
    return parsed;
}

FlagContext contextOf(FlagsOwner owner)
{
    switch (owner) {
    case FlagsOwner::Class: return FlagContext::Class;
    case FlagsOwner::Field: return FlagContext::Field;
    default: return FlagContext::Method;
    }
}

// --code NAME:DESCRIPTOR=TEXTFILE: the method's code assembled from the
// text in TEXTFILE. Warnings go to the standard error stream as they come;
// the errors, each at its line and column of TEXTFILE, are the refusal.
EditOutcome replaceCode(const std::string& value, const ClassFileBytes& bytes)
{
    EditOutcome outcome;
    const std::size_t colon = value.find(":(");
    const std::size_t equals = colon == std::string::npos ? std::string::npos : value.find('=', colon);
    if (colon == std::string::npos || colon == 0 || equals == std::string::npos || equals + 1 == value.size()) {
        outcome.error = "--code takes NAME:DESCRIPTOR=TEXTFILE (run:(I)V=run.txt), not \"" + value + "\"";
        return outcome;
    }
    const std::string name = value.substr(0, colon);
    const std::string descriptor = value.substr(colon + 1, equals - colon - 1);
    const std::string file = value.substr(equals + 1);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        outcome.error = "cannot read " + file;
        return outcome;
    }
    const AssemblyResult result = replaceMethodCode(bytes, name, descriptor, text.str());
    for (const AssemblyMessage& warning : result.warnings)
        std::cerr << messageLine(file, warning, "warning") << "\n";
    if (!result.ok()) {
        for (const AssemblyMessage& error : result.errors)
            outcome.error += (outcome.error.empty() ? "" : "\n") + messageLine(file, error, "error");
        return outcome;
    }
    outcome.done = true;
    outcome.bytes = result.bytes;
    outcome.stepName = "Replace the code of " + name + descriptor;
    return outcome;
}

// One operation on one class's bytes.
EditOutcome applyOperation(const Operation& operation, const ClassFileBytes& bytes)
{
    EditOutcome refused;
    const std::string& value = operation.value;
    if (operation.option == "--strip-debug")
        return stripDebugAttributes(bytes);
    if (operation.option == "--remove-attribute")
        return removeAttributesNamed(bytes, value);
    if (operation.option == "--code")
        return replaceCode(value, bytes);
    if (operation.option == "--set-version") {
        const auto dot = value.find('.');
        std::int32_t major = 0, minor = 0;
        std::string error;
        if (!intFromText(value.substr(0, dot), major, error) ||
            (dot != std::string::npos && !intFromText(value.substr(dot + 1), minor, error)) || major < 0 ||
            major > 0xFFFF || minor < 0 || minor > 0xFFFF) {
            refused.error = "--set-version takes MAJOR[.MINOR], each 0 to 65535, not \"" + value + "\"";
            return refused;
        }
        return setClassVersion(bytes, static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor));
    }
    const auto equals = operation.option == "--set-flags" ? value.rfind('=') : value.find('=');
    if (equals == std::string::npos) {
        refused.error = operation.option + " takes " +
                        (operation.option == "--set-pool" ? "N=VALUE" : "TARGET=FLAGS") + ", not \"" + value + "\"";
        return refused;
    }
    const std::string left = value.substr(0, equals), right = value.substr(equals + 1);
    if (operation.option == "--set-pool") {
        std::uint16_t index = 0;
        if (!poolIndexFromText(left, index, refused.error))
            return refused;
        return setPoolEntry(bytes, index, right);
    }
    std::uint32_t offset = 0;
    FlagsOwner owner = FlagsOwner::Class;
    std::uint16_t flags = 0;
    if (!accessFlagsOffsetOf(bytes, left, offset, refused.error, &owner) ||
        !flagsFromText(right, contextOf(owner), flags, refused.error))
        return refused;
    return setAccessFlags(bytes, offset, flags);
}

// The nested archive, at the top of FILE, that the listed name
// "ENTRY!/NAME" lies in; "" for a class of FILE's own.
std::string outermostNestedEntry(const std::string& listedName)
{
    const std::size_t separator = listedName.find(kNestedSeparator);
    return separator == std::string::npos ? "" : listedName.substr(0, separator);
}

// The bytes of a listed class as the class list reads them; a nested
// archive's class from that archive.
bool readClassBytes(const std::string& name, ClassFileBytes& bytes)
{
    const std::optional<ListedClassRef> ref = openFiles().findListed(0, name);
    return ref && readOpenClassBytes(*ref, bytes) && !bytes.empty();
}

// The archives a save of `changed` rewrites, as the class sources name
// them: FILE, and each nested archive that holds a changed class
// ("FILE!/ENTRY", "FILE!/ENTRY!/INNER").
std::set<std::string> archivesRewritten(const std::string& file, const std::map<std::string, ClassFileBytes>& changed)
{
    std::set<std::string> archives = {file};
    for (const auto& [name, bytes] : changed) {
        (void)bytes;
        for (std::size_t at = name.find(kNestedSeparator); at != std::string::npos;
             at = name.find(kNestedSeparator, at + 2))
            archives.insert(file + kNestedSeparator + name.substr(0, at));
    }
    return archives;
}

// Why the save of `changed` into the archive FILE is refused when a signed
// archive is among those it rewrites; "" when none is signed.
std::string signatureRefusal(const std::string& file, const std::map<std::string, ClassFileBytes>& changed)
{
    if (changed.empty())
        return "";
    for (const std::string& rewritten : archivesRewritten(file, changed)) {
        const std::vector<std::string> signature = signatureEntriesOf(rewritten);
        // A nested archive is named by its entry, as the class list names it.
        if (!signature.empty())
            return signedArchiveRefusal(rewritten == file ? file : rewritten.substr(file.size() + 2), signature);
    }
    return "";
}

} // namespace

int runEdit(const Arguments& args)
{
    const EditArguments parsed = parseArguments(args);
    requireReadableFile(parsed.file);
    const FileStamp opened = fileStampOf(parsed.file);
    const bool loose = isClassFilePath(parsed.file);
    const bool archive = !loose && !isFolderPath(parsed.file);
    if (isFolderPath(parsed.file) && !parsed.inPlace)
        throw UsageError{"a folder is edited in place: use --in-place"};

    std::vector<std::string> classes;
    const std::vector<std::string> listed = listedClasses(parsed.file);
    if (!parsed.className.empty()) {
        classes.push_back(chooseListedClass(parsed.file, parsed.className));
        const std::string nestedIn = outermostNestedEntry(classes.front());
        if (!nestedIn.empty() && !parsed.nested)
            throw UsageError{classes.front() + " lies in the nested archive " + nestedIn +
                             ", which is copied as it is: give --nested to rewrite it"};
    } else if (loose) {
        if (listed.empty() || listed.front().empty())
            throw UsageError{parsed.file + " does not parse as a class file"};
        classes.push_back(listed.front());
    } else {
        for (const Operation& operation : parsed.operations)
            if (!appliesToEveryClass(operation.option))
                throw UsageError{operation.option + " needs a CLASS when FILE holds several classes"};
        const std::set<std::string> unique(listed.begin(), listed.end());
        classes.assign(unique.begin(), unique.end());
    }

    // The classes of nested archives are left to --nested; without it their
    // archives are copied as they are, and the output says which.
    std::map<std::string, std::size_t> leftAlone; // nested archive entry -> its classes
    std::map<std::string, ClassFileBytes> changed, asRead;
    std::string report; // what changed, printed once the save may go ahead
    ClassFileBytes looseBytes;
    for (const std::string& name : classes) {
        const std::string nestedIn = outermostNestedEntry(name);
        if (!nestedIn.empty() && !parsed.nested) {
            ++leftAlone[nestedIn];
            continue;
        }
        ClassFileBytes bytes;
        if (!readClassBytes(name, bytes))
            throw UsageError{"cannot read the class " + name + " of " + parsed.file};
        const ClassFileBytes original = bytes;
        looseBytes = original;
        std::string steps;
        for (const Operation& operation : parsed.operations) {
            const EditOutcome outcome = applyOperation(operation, bytes);
            if (!outcome.done) {
                std::cerr << parsed.file << ": " << name << ": " << operation.option
                          << (operation.value.empty() ? "" : " " + operation.value) << ": " << outcome.error
                          << "\nnothing was written\n";
                return kExitFailures;
            }
            if (!outcome.changed(bytes))
                continue;
            steps += (steps.empty() ? "" : "; ") + outcome.stepName;
            if (outcome.attributesRemoved > 0)
                steps += " (" + std::to_string(outcome.attributesRemoved) + " removed)";
            bytes = outcome.bytes;
        }
        if (bytes != original) {
            report += name + ": " + steps + "\n";
            changed.emplace(name, std::move(bytes));
            // A folder's class files are checked against them before the
            // save; an archive is checked whole by its stamp.
            if (!archive && !loose)
                asRead.emplace(name, original);
        }
    }
    for (const auto& [entry, count] : leftAlone)
        report += entry + ": left as it is, a nested archive of " + countOf(count, "class", "classes") +
                  " (--nested edits its classes too)\n";

    if (archive && !parsed.unsign) {
        const std::string refusal = signatureRefusal(parsed.file, changed);
        if (!refusal.empty()) {
            std::cerr << "quillon-cli edit: " << refusal << "; --unsign removes the signature\nnothing was written\n";
            return kExitFailures;
        }
    }

    std::cout << report;
    const std::string target = parsed.inPlace ? parsed.file : parsed.output;
    if (changed.empty()) {
        std::cout << "nothing changed\n";
        if (parsed.inPlace)
            return kExitOk;
        // -o still gets its copy; a class file's is the class as it was.
        if (loose)
            changed.emplace(classes.front(), looseBytes);
    }
    SaveRequest request{parsed.file, opened, target, changed, asRead};
    request.unsign = parsed.unsign;
    const std::string failure = saveEditedClasses(request);
    if (!failure.empty()) {
        std::cerr << "quillon-cli edit: " << failure << "\n";
        return kExitUsage;
    }
    return kExitOk;
}
