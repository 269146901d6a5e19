// quillon-cli: the viewer's class list and class structure tree in a
// terminal, and checks over whole archives.
#include "CliSupport.hpp"
#include "Commands.hpp"

#include <cstring>
#include <iostream>

namespace {

// The general usage text. It is printed to standard output when help is asked for, and to standard
// error with the usage status when no command is given. Each command's own usage lives in
// commands(), so a new command needs a line here and an entry there for the two to agree.
const char* kOverview =
    "usage: quillon-cli COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  list FILE...           the classes of FILE (.jar, .zip, .jmod, .war, .class or a folder),\n"
    "                         as the viewer lists them\n"
    "  tree [--meanings] [--offsets] [--decode] FILE... [CLASS]\n"
    "                         the structure tree of CLASS (default: the first listed)\n"
    "  code FILE... [CLASS [METHOD]]\n"
    "                         CLASS as javap -c -p prints it: declarations and disassembled code\n"
    "  disasm FILE... [CLASS [METHOD]]\n"
    "                         CLASS as text that asm turns back into the same class file\n"
    "  asm TEXT -o OUT        assemble the text of a class into a class file\n"
    "  diff [--raw] [--ignore NAMES] A B\n"
    "                         compare two classes, or every class of two archives or folders\n"
    "  check FILE...          load every listed class; report the ones that fail\n"
    "  roundtrip FILE...      parse and write back every listed class; report differences\n"
    "  edit FILE [CLASS] OPERATION... (-o OUT | --in-place)\n"
    "                         change constants, flags, the version, attributes or code and save\n"
    "  verify [--jdk JAVA_HOME] [--jvm N] [--no-types] FILE... [CLASS]\n"
    "                         check every listed class (or CLASS) as the JVM would: the format, the\n"
    "                         static constraints on code and the types of the code\n"
    "  frames [--jdk JAVA_HOME] FILE... CLASS [METHOD]\n"
    "                         CLASS's code as javap -c lists it, with the frame before each instruction\n"
    "  refs FILE... TARGET [--hierarchy]\n"
    "                         every use of a class, field or method in the classes of the FILEs\n"
    "  search FILE... (--string TEXT | --regex RE | --number N | --text TEXT) [--ignore-case]\n"
    "                         every use of a string or number constant, or every Utf8 text\n"
    "\n"
    "quillon-cli COMMAND --help describes one command; quillon-cli --version prints the version.\n"
    "Exit status: 0 success, 1 a class failed, 2 unusable arguments or files\n"
    "(diff: 0 no difference, 1 differences, 2 trouble; refs and search: 0 found, 1 none, 2 trouble).\n";

// True when --help or -h appears anywhere among a command's arguments, even after the files. So
// "quillon-cli tree a.jar --help" prints tree's usage instead of running, and an argument that is
// literally -h is taken as a help request too.
bool wantsHelp(const Arguments& args)
{
    for (const std::string& a : args) {
        // Compared exactly, so --HELP or --help=x are not help requests and reach the command
        // itself.
        if (a == "--help" || a == "-h")
            return true;
    }
    // An empty argument list gives false, leaving the command to decide whether no arguments is a
    // usage error.
    return false;
}

} // namespace

// The table of commands, each with its name, usage text and run function. main scans it in order
// and stops at the first entry whose name matches, so names must be unique for later entries to be
// reachable.
const std::vector<Command>& commands()
{
    // A function-local static is built once on the first call and then shared. This avoids
    // depending on the order in which static objects of different files are initialized.
    static const std::vector<Command> all = {
        {"list",
         "usage: quillon-cli list FILE...\n"
         "Prints the classes of FILE one dotted name a line, in the order of the viewer's class list.\n"
         "A class of an archive nested in FILE is printed as ENTRY!/NAME. With several FILEs, which\n"
         "are opened together as one class path, each line is FILE: NAME, file by file.\n",
         runList},
        {"tree",
         "usage: quillon-cli tree [--meanings] [--offsets] [--decode] FILE... [CLASS]\n"
         "Prints the class structure tree of CLASS (a dotted name as listed; default: the first\n"
         "listed), one item a line, indented two blanks per level. A backslash in a label is written\n"
         "\\\\ and bytes below 0x20 or 0x7F as \\xNN. Exit status 1 when the class cannot be loaded.\n"
         "Several FILEs open together as one class path; CLASS is then named as list prints it,\n"
         "FILE: NAME (a NAME alone is the first file's that lists it).\n"
         "  --meanings   after each label, a tab and what the item means (nothing when it needs no\n"
         "               explanation): what an index points at or what is wrong with it, flags by\n"
         "               name, declarations and types in Java form. Bytes below 0x20 or 0x7F in it\n"
         "               are written \\xNN.\n"
         "  --offsets    after each label (and meaning), a tab and the bytes of the class file the\n"
         "               item stands for, as [start,end) in decimal; the top item covers the whole file\n"
         "  --decode     under each attribute held as raw bytes that can be decoded (StackMapTable,\n"
         "               BootstrapMethods, Record, Module, type annotations, ...), its contents as\n"
         "               javap -v writes them, one level in, each line starting with '| '; bytes that\n"
         "               do not decode end it with 'error: offset N: what is wrong' (N counts from\n"
         "               the attribute's first info byte).\n",
         runTree},
        {"code",
         "usage: quillon-cli code FILE... [CLASS [METHOD]]\n"
         "Prints CLASS (default: the first listed) as javap -c -p prints it: declarations, and for each\n"
         "method with code its instructions and exception table. METHOD chooses the methods of a name\n"
         "(<init>) or the one of a name and descriptor (<init>(CCZ)V). Code that cannot be decoded is\n"
         "listed up to the fault, then a line 'error: offset N: what is wrong'. Exit status 1 when the\n"
         "class cannot be loaded, has no such method or has code that does not decode. Several FILEs\n"
         "open together as one class path; CLASS is then named FILE: NAME, as list prints it.\n",
         runCode},
        {"disasm",
         "usage: quillon-cli disasm FILE... [CLASS [METHOD]]\n"
         "Prints CLASS (default: the first listed) as text that quillon-cli asm turns back into the same\n"
         "class file: the version, flags and names of the class, every constant-pool entry in order,\n"
         "the fields and methods and every attribute in order, code as javap -c prints it. A pool index\n"
         "is written #N, with what the entry means as a comment. METHOD (run:(I)V or run(I)V) prints\n"
         "only that method's Code attribute, as edit --code takes it. Exit status 1 when the class\n"
         "cannot be read or parsed, or has no such method.\n",
         runDisasm},
        {"asm",
         "usage: quillon-cli asm TEXT -o OUT\n"
         "Assembles TEXT, a class as disasm prints it (edited or not), into the class file OUT.\n"
         "What the text does not change comes back byte for byte. An error names its line and column\n"
         "and what was expected there; warnings say what was kept as written. Exit status 1 when the\n"
         "text has errors (nothing is written), 2 unusable arguments or files.\n",
         runAsm},
        {"diff",
         "usage: quillon-cli diff [--raw] [--ignore NAME[,NAME...]] A B\n"
         "Compares two classes, or every class of two archives or folders. Each side is a class file,\n"
         "an archive and a class (lib.jar com.example.Foo, or lib.jar:com.example.Foo), or an archive\n"
         "or folder alone; then classes are paired by name, and those found on one side only are\n"
         "listed as '- class NAME' (left) or '+ class NAME' (right). Both sides are opened together as\n"
         "one class path, and each side's classes load from its own file.\n"
         "\n"
         "Classes are compared by meaning: every constant-pool index as what it resolves to (a pool\n"
         "in another order is no difference; the pool itself is not listed), fields and methods by\n"
         "name and descriptor (a changed descriptor is a removed and an added method), attributes by\n"
         "name, code instruction by instruction with operands by meaning and branch targets by the\n"
         "instructions they point at. Attributes the grammar keeps as raw bytes are compared as\n"
         "decoded (StackMapTable, BootstrapMethods, ...) or else byte for byte.\n"
         "  --raw            compare the class trees item by item as 'tree' prints them\n"
         "  --ignore NAMES   leave out the attributes of these names, for example\n"
         "                   --ignore LineNumberTable,LocalVariableTable,LocalVariableTypeTable,SourceFile\n"
         "\n"
         "Output: for each class that differs, a line '== CLASS', then one line per difference: its\n"
         "path in the structure (METHODS / size()I / Code / 12: invokevirtual ...), '- ' for the left\n"
         "side and '+ ' for the right, ' = value' where the item has one; parts that agree are left\n"
         "out. A class that did not load is a line '! CLASS: reason'. The last line sums up.\n"
         "Exit status as diff: 0 no difference, 1 differences, 2 trouble (arguments, files, a class\n"
         "that did not load).\n",
         runDiff},
        {"check",
         "usage: quillon-cli check FILE...\n"
         "Loads every listed class of the FILEs, opened together as one class path, each from its own\n"
         "file, as the viewer does. Prints FILE: CLASS: message for each class that fails, then\n"
         "'N passed, M failed'. Exit status 1 when any failed.\n",
         runCheck},
        {"roundtrip",
         "usage: quillon-cli roundtrip FILE...\n"
         "Parses every listed class of the FILEs, opened together, and writes it back with the\n"
         "class-file writer. Prints FILE: CLASS: first difference at offset K (or the parse error)\n"
         "for each class whose bytes differ, then 'N passed, M failed'. Exit status 1 when any failed.\n",
         runRoundtrip},
        {"edit",
         "usage: quillon-cli edit FILE [CLASS] OPERATION... (-o OUT | --in-place)\n"
         "Edits CLASS of FILE (a class file, archive or folder), each operation in turn, through the\n"
         "class-file writer, and saves: -o OUT writes a new file, --in-place replaces FILE (through a\n"
         "temporary file beside it). An archive is written anew with every other entry copied exactly\n"
         "as it is stored. Operations:\n"
         "  --set-pool N=VALUE          constant-pool entry #N, read as its kind needs: Java text for\n"
         "                              Utf8 (escapes as in a string literal), a number for Integer,\n"
         "                              Float, Long, Double, #I for String, Class, MethodType, #C.#NT\n"
         "                              for references, #N:#T for NameAndType, KIND:#R for MethodHandle\n"
         "  --set-flags TARGET=FLAGS    TARGET: class, a field's name, a method's name and descriptor\n"
         "                              (run(I)V); FLAGS: names (public,static or ACC_PUBLIC|ACC_STATIC)\n"
         "                              or a hex number (0x0009)\n"
         "  --set-version MAJOR[.MINOR] the class-file version\n"
         "  --remove-attribute NAME     every attribute called NAME in the class\n"
         "  --strip-debug               LineNumberTable, LocalVariableTable, LocalVariableTypeTable,\n"
         "                              SourceFile and SourceDebugExtension\n"
         "  --code NAME:DESCRIPTOR=TEXTFILE\n"
         "                              the method's code from TEXTFILE, a Code attribute as\n"
         "                              disasm FILE CLASS NAME:DESCRIPTOR prints it, edited; errors name\n"
         "                              its lines and columns\n"
         "Without CLASS, a class file's class is edited, and for an archive or folder --strip-debug and\n"
         "--remove-attribute apply to every class of its own; the archives nested in it (a Spring Boot\n"
         "jar's BOOT-INF/lib/*.jar) are copied as they are, each named in a line of the output.\n"
         "  --nested                    edit the classes of nested archives too (or the nested CLASS\n"
         "                              named, ENTRY!/NAME); each archive rewritten is stored\n"
         "  --unsign                    a signed archive loses its signature (META-INF/*.SF, *.RSA,\n"
         "                              *.DSA, *.EC and the digests of its manifest) and loads unsigned;\n"
         "                              without it, an edit of a signed archive is refused\n"
         "Prints one line per changed class: its name and what changed. Exit status: 0 done, 1 an edit\n"
         "was refused (nothing written, the reason on the standard error stream), 2 unusable arguments\n"
         "or files, or a save that failed.\n",
         runEdit},
        {"verify",
         "usage: quillon-cli verify [--jdk JAVA_HOME] [--jvm N] [--no-types] FILE... [CLASS]\n"
         "Checks every listed class of the FILEs, opened together (or only CLASS, named as list names it),\n"
         "as the JVM of Java N (8 to 25, default 17) would: what it checks when it defines a class (level\n"
         "format: ClassFormatError, UnsupportedClassVersionError for a version it does not take) and what\n"
         "its verifier checks when it links it (level code: VerifyError): the static constraints on code,\n"
         "and the types of the code, checked against the StackMapTable from version 50 (a version-50 class\n"
         "that fails is inferred, as the JVM does) and inferred before. The types need the class hierarchy:\n"
         "the classes of the FILEs, looked up as loading the class would (its own file or nested archive\n"
         "first), then the JDK's (--jdk JAVA_HOME, else $JAVA_HOME, else the java on the PATH, else\n"
         "/usr/lib/jvm/default-java). A check that needs a class neither holds is level unresolved\n"
         "('cannot decide: class X not found'), never taken as Object. A loose class file whose path does\n"
         "not spell its class's package (Wrong Path!) is a line of level path, which the JVM's defineClass\n"
         "does not mind; its class is checked as well.\n"
         "  --no-types   leave out the types (format and static constraints only; no hierarchy needed)\n"
         "One line per problem:\n"
         "  CLASS<TAB>[start,end)<TAB>LEVEL<TAB>ITEM<TAB>MESSAGE (JVMS \xc2\xa7N.N)\n"
         "where [start,end) are the bytes of the item at fault and ITEM its path as diff writes it; a type\n"
         "problem's ITEM ends in / Code / N: MNEMONIC, N the bci where the JVM reports it, and its MESSAGE\n"
         "gives the JVM's error and reason with names, the frame it was checked with and, for a frame that\n"
         "does not match, the declared frame and the branch or handler that brought the other. A class\n"
         "that does not parse is one problem at the byte where the parse stopped. The last line sums up.\n"
         "Exit status 0 no problem, 1 problems (unresolved ones too), 2 trouble (arguments, files, no\n"
         "such CLASS).\n",
         runVerify},
        {"frames",
         "usage: quillon-cli frames [--jdk JAVA_HOME] FILE... CLASS [METHOD]\n"
         "Lists the code of CLASS's methods (or those METHOD chooses: a name, or a name and descriptor) as\n"
         "javap -c does, each instruction after the frame before it: the types of the locals and of the\n"
         "operand stack that the data flow brings there ('frame: locals { ... } stack { ... }'), and where\n"
         "the StackMapTable declares a frame, that frame ('stack map: ...'). After each method, the JVM's\n"
         "verdict: 'verified', or where and why it refuses the method. The class hierarchy is found as\n"
         "verify finds it. Exit status 1 when a method is refused or undecided, or the class does not load.\n",
         runFrames},
        {"refs",
         "usage: quillon-cli refs FILE... TARGET [--hierarchy]\n"
         "Prints every use of TARGET in the listed classes of the FILEs, one line each:\n"
         "CLASS<TAB>MEMBER<TAB>PLACE<TAB>TEXT. TARGET is a class (java.util.List), a member with all its\n"
         "overloads (java.util.List.add), a method with its descriptor\n"
         "(java.util.List.add(Ljava/lang/Object;)Z), a constructor (java.util.ArrayList.<init>) or a field\n"
         "(java.lang.System.out); '/' may stand for '.'. A name that may be a class or a member is\n"
         "taken as a class when that finds something. References are matched as the class file names\n"
         "them; a class is used by every place that names it, the owner of a member reference and a\n"
         "descriptor or signature included.\n"
         "  --hierarchy  also count references to the member that name a subclass of its class (within\n"
         "               the FILEs) that inherits it, not declaring it itself\n"
         "CLASS is the name that list prints (classes in its order, uses in class-file order; with\n"
         "several FILEs, FILE: NAME);\n"
         "MEMBER the declaration of the field or method that holds the use as javap -p writes it ('-'\n"
         "at class level); PLACE 'code N' for the instruction at offset N, else the structure that\n"
         "holds the use ('super class', 'descriptor', 'Signature', 'exception table', 'annotation',\n"
         "'constant pool #N' for an entry nothing else uses, ...); TEXT the instruction as javap -c\n"
         "writes it without its offset, or the item's meaning.\n"
         "Exit status as grep: 0 found, 1 none, 2 trouble (arguments, files, a class that did not parse).\n",
         runRefs},
        {"search",
         "usage: quillon-cli search FILE... (--string TEXT | --regex RE | --number N | --text TEXT) [--ignore-case]\n"
         "Prints every use of a constant in the listed classes of the FILEs, as refs prints them (with\n"
         "several FILEs, each line begins FILE: NAME):\n"
         "  --string TEXT   string constants equal to TEXT (ldc, ConstantValue, annotation values)\n"
         "  --regex RE      string constants in which the regular expression RE finds a match (PCRE2,\n"
         "                  Perl-compatible, reading bytes; --ignore-case folds A to Z only)\n"
         "  --number N      number constants of value N (10, -3, 0x1F, 123L, 1.5f, 2.5d): ldc, bipush,\n"
         "                  sipush, iconst_N and the like, ConstantValue, annotation values\n"
         "  --text TEXT     every Utf8 entry that contains TEXT\n"
         "  --ignore-case   compare letters A to Z without regard to case\n"
         "Exit status as grep: 0 found, 1 none, 2 trouble.\n",
         runSearch},
    };
    // Returning a reference to the static is valid for the whole run.
    return all;
}

// Dispatches on the first argument. With no argument it is a usage error, a help word or --version
// is handled here, and anything else is looked up in commands() with the remaining arguments as
// input. An unknown name is a usage error as well.
int main(int argc, char** argv)
{
    // Unties the C++ standard streams from C stdio, which speeds up large outputs. From here on,
    // output should go only through the C++ streams, since mixing in C stdio calls could reorder
    // what is written.
    std::ios::sync_with_stdio(false);
    // argc counts the program name, so below 2 no command was given: plain "quillon-cli" has argc
    // 1.
    if (argc < 2) {
        // With no command, the overview goes to standard error, since this is an error exit and
        // not a requested help.
        std::cerr << kOverview;
        // This is the same status as an unknown command or a UsageError from a command.
        return kExitUsage;
    }
    const std::string name = argv[1];
    // Help words count only in first place here; after a command name they are handled by
    // wantsHelp, and the bare word help works only as the first argument.
    if (name == "--help" || name == "-h" || name == "help") {
        // Help that was asked for goes to standard output and succeeds.
        std::cout << kOverview;
        return kExitOk;
    }
    if (name == "--version") {
        // QUILLON_VERSION is a macro, so it must be defined when this file is compiled; it is
        // printed after the program name.
        std::cout << "quillon-cli " << QUILLON_VERSION << "\n";
        return kExitOk;
    }
    // The arguments after the command name, as strings. argv + 2 is in range because argc is at
    // least 2 here, and for argc 2 the range is empty.
    const Arguments args(argv + 2, argv + argc);
    for (const Command& command : commands()) {
        // Names compare exactly and case-sensitively, so "Tree" is unknown.
        if (name != command.name)
            continue;
        // Help is checked before running, so a command's run function never sees --help or -h
        // among its arguments. Only this command's usage is printed, and nothing runs, even if
        // other arguments would be unusable.
        if (wantsHelp(args)) {
            std::cout << command.usage;
            return kExitOk;
        }
        // Only UsageError is handled here. Its text is printed after the program and command name,
        // as in "quillon-cli refs: refs takes one or more FILEs and a TARGET", and the usage
        // status is returned.
        try {
            // The command's own status is returned unchanged; refs and search, for example, return
            // the listing's 0, 1 or 2.
            return command.run(args);
        } catch (const UsageError& error) {
            std::cerr << "quillon-cli " << name << ": " << error.text << "\n";
            return kExitUsage;
        }
    }
    // Reached only when no entry matched the name, as in "quillon-cli lst a.jar".
    std::cerr << "quillon-cli: unknown command '" << name << "' (try quillon-cli --help)\n";
    return kExitUsage;
}
