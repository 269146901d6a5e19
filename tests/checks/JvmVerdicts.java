// Asks this JVM what it makes of many class files, in one process: reads
// records (a count, then for each a length and the bytes) from the file
// named first, defines each class in a loader of its own whose parent reads
// the archives named after it (where the super classes are), links what it
// defined (which verifies it), and writes one line per class:
//   format<TAB>...   defineClass threw ClassFormatError (or a subclass)
//   verify<TAB>...   linking threw VerifyError
//   defined          defined and linked
//   link-format<TAB>...   defined, then ClassFormatError while linking (a
//                         StackMapTable the verifier cannot read)
//   linked-other<TAB>...  defined, then another error while linking
//   other<TAB>...    defineClass threw something else (a missing super
//                    class, a prohibited package name)
import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.FileInputStream;
import java.io.PrintStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;

public class JvmVerdicts {
    static final class OneClass extends ClassLoader {
        OneClass(ClassLoader parent) { super(parent); }
        Class<?> define(byte[] bytes) { return defineClass(null, bytes, 0, bytes.length); }
    }

    static String oneLine(Throwable t) {
        return (t.getClass().getName() + ": " + t.getMessage()).replaceAll("[\\r\\n\\t\\u2028\\u2029\\u0085]", " ");
    }

    public static void main(String[] args) throws Exception {
        URL[] archives = new URL[args.length - 1];
        for (int i = 1; i < args.length; i++)
            archives[i - 1] = Path.of(args[i]).toUri().toURL();
        ClassLoader parent = new URLClassLoader(archives, ClassLoader.getPlatformClassLoader());
        PrintStream out = new PrintStream(System.out, false, "UTF-8");
        try (DataInputStream in = new DataInputStream(new BufferedInputStream(new FileInputStream(args[0])))) {
            int count = in.readInt();
            for (int n = 0; n < count; n++) {
                byte[] bytes = new byte[in.readInt()];
                in.readFully(bytes);
                Class<?> defined;
                try {
                    defined = new OneClass(parent).define(bytes);
                } catch (ClassFormatError e) {
                    out.println(n + "\tformat\t" + oneLine(e));
                    continue;
                } catch (Throwable e) {
                    out.println(n + "\tother\t" + oneLine(e));
                    continue;
                }
                try {
                    // Reflection on the declared methods links the class
                    // first, without initialising it.
                    defined.getDeclaredMethods();
                    out.println(n + "\tdefined");
                } catch (VerifyError e) {
                    out.println(n + "\tverify\t" + oneLine(e));
                } catch (ClassFormatError e) {
                    out.println(n + "\tlink-format\t" + oneLine(e));
                } catch (Throwable e) {
                    out.println(n + "\tlinked-other\t" + oneLine(e));
                }
            }
        }
        out.flush();
    }
}
