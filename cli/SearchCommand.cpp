/*
 * Runs the search command. It collects files, exactly one of the four kind options with its value,
 * and the case switch. It then builds a single query for that kind and passes it to the shared
 * listing as the only reading, with no hierarchy.
 */
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "ReferenceListing.hpp"

// Every use of a string or number constant, or every Utf8 text, in the
// classes of the FILEs.
int runSearch(const Arguments& args)
{
    std::vector<std::string> files;
    std::string kind, value;
    bool ignoreCase = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only these two spellings set case folding; an argument with a single leading dash other
        // than -i falls through to the files.
        if (arg == "--ignore-case" || arg == "-i") {
            ignoreCase = true;
        } else if (arg == "--string" || arg == "--regex" || arg == "--number" || arg == "--text") {
            // A second kind option is refused, so only one query is ever built.
            if (!kind.empty())
                throw UsageError{"search takes one of --string, --regex, --number and --text"};
            // The value is the next argument, so a kind option given last has none; once taken,
            // the index steps over the value so it is not read as a file.
            if (i + 1 == args.size())
                throw UsageError{arg + " needs a value"};
            kind = arg;
            value = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            throw UsageError{"unknown option " + arg};
        } else {
            files.push_back(arg);
        }
    }
    if (kind.empty() || files.empty())
        throw UsageError{"search takes one or more FILEs and one of --string, --regex, --number and --text"};

    // This is a placeholder, since every branch below replaces it.
    ReferenceQuery query = ReferenceQuery::forClass(std::string());
    if (kind == "--number") {
        NumberValue number;
        if (!ReferenceQuery::parseNumber(value, number))
            throw UsageError{"'" + value + "' is no number"};
        query = ReferenceQuery::forNumber(number);
    } else if (kind == "--regex") {
        try {
            query = ReferenceQuery::forString(value, TextMatch::Regex, ignoreCase);
        } catch (const RegexError& error) {
            throw UsageError{"'" + value + "' is no regular expression: " + error.what()};
        }
    } else if (kind == "--string") {
        query = ReferenceQuery::forString(value, TextMatch::Exact, ignoreCase);
    } else {
        // Only --text reaches here, and it is matched as containing, not exact.
        query = ReferenceQuery::forText(value, TextMatch::Containing, ignoreCase);
    }
    return listMatchingReferences(files, {query}, false);
}
