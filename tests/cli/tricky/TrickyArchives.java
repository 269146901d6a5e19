// Builds archives whose entries read differently in different tools, and
// compares what quillon-cli lists and checks in each with what the JDK's zip
// reader finds (ZipFile.getEntry of each class's path, as a class loader
// asks) and what a URLClassLoader over the archive defines.
//
// Usage: java TrickyArchives.java QUILLON_CLI WORK_FOLDER
// Prints one line per archive, then "N archives agree, M differ"; exits 1
// when any archive differs beyond the two readings the viewer keeps on
// purpose ('\' and a '.' before ".class" as package separators).
import java.io.*;
import java.net.*;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import java.util.zip.*;
import javax.tools.*;

public class TrickyArchives {
    // One entry as it is written: the central directory's view and, where
    // it differs, the local header's.
    static final class Entry {
        String name;           // in the central directory
        String localName;      // in the local header (null: the same)
        byte[] data;
        boolean deflate = true;
        Integer localMethod;   // null: as in the central directory
        boolean lyingLocalSizes;
        boolean wrongCrc;
        int gapBefore;         // junk bytes before the local header
        Entry(String name, byte[] data) { this.name = name; this.data = data; }
        Entry stored() { deflate = false; return this; }
    }

    static byte[] compiled(Path work, String name, String source) throws IOException {
        Path src = work.resolve("src");
        Path file = src.resolve(name.replace('.', '/') + ".java");
        Files.createDirectories(file.getParent());
        Files.writeString(file, source);
        JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
        if (javac.run(null, null, null, "-d", work.resolve("classes").toString(), "-cp", work.resolve("classes").toString(),
                      file.toString()) != 0)
            throw new IOException("javac failed on " + name);
        return Files.readAllBytes(work.resolve("classes").resolve(name.replace('.', '/') + ".class"));
    }

    static void le16(ByteArrayOutputStream out, int v) { out.write(v); out.write(v >>> 8); }
    static void le32(ByteArrayOutputStream out, long v) { le16(out, (int) (v & 0xFFFF)); le16(out, (int) (v >>> 16)); }

    static byte[] deflated(byte[] data) {
        Deflater deflater = new Deflater(Deflater.DEFAULT_COMPRESSION, true);
        deflater.setInput(data);
        deflater.finish();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        while (!deflater.finished()) out.write(buffer, 0, deflater.deflate(buffer));
        return out.toByteArray();
    }

    // A zip written by hand, so that its parts can disagree.
    static void writeZip(Path path, byte[] prefix, List<Entry> entries) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream cen = new ByteArrayOutputStream();
        out.write(prefix);
        for (Entry e : entries) {
            out.write(new byte[e.gapBefore]);
            byte[] body = e.deflate ? deflated(e.data) : e.data;
            CRC32 crc = new CRC32();
            crc.update(e.data);
            long crcValue = e.wrongCrc ? crc.getValue() ^ 0x5A5A5A5AL : crc.getValue();
            int method = e.deflate ? 8 : 0;
            byte[] name = e.name.getBytes(StandardCharsets.ISO_8859_1);
            byte[] localName = (e.localName != null ? e.localName : e.name).getBytes(StandardCharsets.ISO_8859_1);
            long offset = out.size();
            le32(out, 0x04034b50); le16(out, 20); le16(out, 0);
            le16(out, e.localMethod != null ? e.localMethod : method);
            le16(out, 0); le16(out, 0x21);
            le32(out, e.lyingLocalSizes ? crcValue ^ 1 : crcValue);
            le32(out, e.lyingLocalSizes ? body.length + 7 : body.length);
            le32(out, e.lyingLocalSizes ? e.data.length + 9 : e.data.length);
            le16(out, localName.length); le16(out, 0);
            out.write(localName);
            out.write(body);
            le32(cen, 0x02014b50); le16(cen, 20); le16(cen, 20); le16(cen, 0); le16(cen, method);
            le16(cen, 0); le16(cen, 0x21); le32(cen, crcValue); le32(cen, body.length); le32(cen, e.data.length);
            le16(cen, name.length); le16(cen, 0); le16(cen, 0); le16(cen, 0); le16(cen, 0); le32(cen, 0);
            le32(cen, offset - prefix.length);
            cen.write(name);
        }
        long cenOffset = out.size() - prefix.length;
        out.write(cen.toByteArray());
        le32(out, 0x06054b50); le16(out, 0); le16(out, 0); le16(out, entries.size()); le16(out, entries.size());
        le32(out, cen.size()); le32(out, cenOffset); le16(out, 0);
        Files.write(path, out.toByteArray());
    }

    static List<String> run(List<String> command, StringBuilder stderr) throws Exception {
        Process process = new ProcessBuilder(command).start();
        byte[] err = process.getErrorStream().readAllBytes();
        List<String> lines = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))
                                 .lines().collect(java.util.stream.Collectors.toList());
        process.waitFor();
        if (stderr != null) stderr.append(new String(err, StandardCharsets.UTF_8).trim());
        return lines;
    }

    // The class a class loader would ask for an entry name, or null.
    static String classOf(String entry) {
        String name = entry.endsWith(".class/") ? entry.substring(0, entry.length() - 1) : entry;
        if (!name.endsWith(".class")) return null;
        return name.substring(0, name.length() - 6).replace('\\', '.').replace('/', '.');
    }

    // Whether a class loader can ask for `dotted` at all: a binary name has no
    // empty part ("q..A" is refused when a class of it is defined, whatever
    // the entry holds).
    static boolean isBinaryName(String dotted) {
        for (String part : dotted.split("\\.", -1))
            if (part.isEmpty()) return false;
        return true;
    }

    // Classes the viewer lists on purpose that the JVM does not find.
    static boolean keptReading(String entryStem) {
        return entryStem.contains("\\") || entryStem.contains(".");
    }

    public static void main(String[] args) throws Exception {
        String cli = args[0];
        Path work = Paths.get(args[1]);
        Files.createDirectories(work);
        byte[] a = compiled(work, "p.A", "package p; public class A {}");
        byte[] b = compiled(work, "p.B", "package p; public class B extends A {}");
        byte[] garbage = "not a class file".getBytes(StandardCharsets.US_ASCII);

        Map<String, List<Entry>> archives = new LinkedHashMap<>();
        Map<String, byte[]> prefixes = new HashMap<>();
        archives.put("folder-named.jar", List.of(new Entry("p/A.class/", a), new Entry("p/B.class", b)));
        archives.put("empty-folder-named.jar", List.of(new Entry("p/A.class/", new byte[0]).stored()));
        archives.put("duplicate-last-good.jar", List.of(new Entry("p/A.class", garbage), new Entry("p/A.class", a)));
        archives.put("duplicate-last-bad.jar", List.of(new Entry("p/A.class", a), new Entry("p/A.class", garbage)));
        archives.put("plain-before-folder-named.jar",
                     List.of(new Entry("p/A.class/", a), new Entry("p/A.class", garbage)));
        archives.put("backslash.jar", List.of(new Entry("p\\A.class", a)));
        archives.put("dot-separated.jar", List.of(new Entry("p.A.class", a)));
        archives.put("other-case.jar", List.of(new Entry("p/A.class", a), new Entry("P/a.class", garbage)));
        archives.put("dot-dot.jar", List.of(new Entry("p/../p/A.class", a), new Entry("q//A.class", a)));
        archives.put("nul-in-name.jar", List.of(new Entry("p/A.class\0.txt", a)));
        Entry longerLocalName = new Entry("p/A.class", a);
        longerLocalName.localName = "p/A.class.local-name";
        archives.put("local-name-differs.jar", List.of(longerLocalName));
        Entry otherMethod = new Entry("p/A.class", a);
        otherMethod.localMethod = 0;
        archives.put("local-method-differs.jar", List.of(otherMethod));
        Entry lyingSizes = new Entry("p/A.class", a);
        lyingSizes.lyingLocalSizes = true;
        archives.put("local-sizes-differ.jar", List.of(lyingSizes));
        Entry wrongCrc = new Entry("p/A.class", a);
        wrongCrc.wrongCrc = true;
        archives.put("wrong-crc.jar", List.of(wrongCrc));
        Entry gap = new Entry("p/B.class", b);
        gap.gapBefore = 100;
        archives.put("bytes-between.jar", List.of(new Entry("p/A.class", a).stored(), gap));
        archives.put("bytes-before.jar", List.of(new Entry("p/A.class", a)));
        prefixes.put("bytes-before.jar", "#!/bin/sh\nexec java -jar \"$0\"\n".getBytes(StandardCharsets.US_ASCII));

        int agree = 0, differ = 0;
        for (Map.Entry<String, List<Entry>> archive : archives.entrySet()) {
            Path path = work.resolve(archive.getKey());
            writeZip(path, prefixes.getOrDefault(archive.getKey(), new byte[0]), archive.getValue());

            // What the JVM finds and defines.
            TreeSet<String> candidates = new TreeSet<>(), kept = new TreeSet<>();
            for (Entry e : archive.getValue()) {
                String dotted = classOf(e.name);
                if (dotted == null || !isBinaryName(dotted)) continue;
                candidates.add(dotted);
                String stem = e.name.replaceAll("\\.class/?$", "");
                if (keptReading(stem)) kept.add(dotted);
            }
            TreeSet<String> found = new TreeSet<>(), defined = new TreeSet<>();
            try (ZipFile zip = new ZipFile(path.toFile());
                 URLClassLoader loader = new URLClassLoader(new URL[] {path.toUri().toURL()}, null)) {
                for (String dotted : candidates) {
                    if (zip.getEntry(dotted.replace('.', '/') + ".class") == null) continue;
                    found.add(dotted);
                    try {
                        loader.loadClass(dotted);
                        defined.add(dotted);
                    } catch (Throwable t) {
                        // not defined
                    }
                }
            } catch (IOException e) {
                // the JDK cannot open it: it finds nothing
            }

            // What the viewer lists and checks.
            StringBuilder notes = new StringBuilder();
            TreeSet<String> listed = new TreeSet<>(run(List.of(cli, "list", path.toString()), notes));
            TreeSet<String> failed = new TreeSet<>();
            for (String line : run(List.of(cli, "check", path.toString()), null))
                if (line.startsWith(path + ": ")) failed.add(line.substring(path.toString().length() + 2).replaceAll(": .*", ""));
            TreeSet<String> passed = new TreeSet<>(listed);
            passed.removeAll(failed);

            TreeSet<String> listedOnlyByViewer = new TreeSet<>(listed);
            listedOnlyByViewer.removeAll(found);
            TreeSet<String> unexplained = new TreeSet<>(listedOnlyByViewer);
            unexplained.removeAll(kept);
            TreeSet<String> missed = new TreeSet<>(found);
            missed.removeAll(listed);
            TreeSet<String> passedAmongFound = new TreeSet<>(passed);
            passedAmongFound.retainAll(found);
            boolean same = unexplained.isEmpty() && missed.isEmpty() && passedAmongFound.equals(defined);
            if (same) ++agree; else ++differ;
            System.out.println((same ? "agree  " : "DIFFER ") + archive.getKey() + ": list " + listed + ", JDK finds " + found
                               + "; check passes " + passed + ", JVM defines " + defined
                               + (listedOnlyByViewer.isEmpty() ? "" : "; kept readings list " + listedOnlyByViewer)
                               + (notes.length() == 0 ? "" : "; reported: " + notes.toString().replace('\n', ' ')));
        }
        System.out.println(agree + " archives agree, " + differ + " differ");
        System.exit(differ == 0 ? 0 : 1);
    }
}
