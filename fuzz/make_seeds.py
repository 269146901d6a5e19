#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/FuzzChecks.hpp).

Usage: make_seeds.py OUTDIR
       make_seeds.py --small OUTDIR TARGET FUZZER [MAX_LEN]
       make_seeds.py --save-recipes OUTDIR

OUTDIR/class_roundtrip, OUTDIR/archive and OUTDIR/loose_class receive:
- class files taken from the jars of /usr/share/java and the JDK's
  java.base module, as far as the machine has them (a spread of sizes, each
  at most MAX_CLASS bytes);
- small jars made of those classes, and of the hand-made class files of
  fuzz/seeds, with entries stored and deflated, and with names spelled the
  ways archives spell them;
- a class followed by its super class (the loose_class input format);
- the hand-made files of fuzz/seeds and every input of fuzz/regressions.
OUTDIR/save receives archive recipes (fuzz/ArchiveRecipe.hpp): the
hand-made ones of --save-recipes, and one per jar of the real classes.
The same machine gives the same seeds: the choice is seeded, not random.

With --save-recipes, OUTDIR receives the hand-made recipes alone, each an
archive of a kind a save once handled wrongly (several entries of one
name, a class in a nested jar, a signed jar, ...); fuzz/regressions/save
holds them.

With --small, OUTDIR/small/TARGET receives the few of TARGET's seeds that
reach every branch the full seeds reach: libFuzzer's -merge=1, run by the
built fuzz program FUZZER over the full seeds (made first when absent), goes
through the inputs from the smallest and keeps each that reaches a branch
none before it reached (hit counts are left out, -use_counters=0, or nearly
every seed would count as new), MAX_SMALL at most. The same seeds and the
same program give the same choice: the merge runs without address-space
randomisation (setarch -R), since where objects lie can change the branches
hash tables take. Short runs start from these, so that their seconds go to
mutating rather than to running thousands of seeds; long campaigns start
from the full seeds.
"""
import glob
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_CLASS = 16 * 1024        # libFuzzer mutates small inputs best
CLASSES_PER_JAR = 12
SEPARATOR = b"QSEP"          # kClassSeparator
MAX_SMALL = 300              # inputs of a small seed corpus at most
# The full seeds each target reads: inspection reads single class files.
SEED_FOLDER = {"class_roundtrip": "class_roundtrip", "inspection": "class_roundtrip",
               "archive": "archive", "loose_class": "loose_class", "save": "save"}
# The flags of an archive recipe (RecipeFlags of fuzz/ArchiveRecipe.hpp).
PREFIX, COMMENT, SIGNED, UNSIGN, NESTED_EDITS, WAR, ZIP64 = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40
# The edits of a recipe, and the kinds and marks of its entries.
STRIP_DEBUG, SET_VERSION, SET_FLAGS = 0, 1, 2
DATA, NESTED, AGAIN, IN_CLASS_FOLDER = 0, 1, 2, 3
STORED, FOLDER_NAME, ENTRY_COMMENT, EXTRA = 0x04, 0x08, 0x10, 0x20


def class_names(data):
    """(this, super) internal names of a class file, or None when it does not read."""
    try:
        if data[:4] != b"\xca\xfe\xba\xbe":
            return None
        count = struct.unpack(">H", data[8:10])[0]
        pos, index, utf8, classes = 10, 1, {}, {}
        while index < count:
            tag = data[pos]
            if tag == 1:
                length = struct.unpack(">H", data[pos + 1:pos + 3])[0]
                utf8[index] = data[pos + 3:pos + 3 + length].decode("utf-8", "replace")
                pos += 3 + length
            elif tag == 7:
                classes[index] = struct.unpack(">H", data[pos + 1:pos + 3])[0]
                pos += 3
            elif tag in (8, 16, 19, 20):
                pos += 3
            elif tag == 15:
                pos += 4
            elif tag in (3, 4, 9, 10, 11, 12, 17, 18):
                pos += 5
            elif tag in (5, 6):
                pos += 9
                index += 1
            else:
                return None
            index += 1
        this_index, super_index = struct.unpack(">HH", data[pos + 2:pos + 6])
        name = lambda i: utf8.get(classes.get(i), "")
        return name(this_index), name(super_index)
    except (IndexError, struct.error):
        return None


def real_classes():
    """{jar: {entry name: bytes}} of a sample of every jar's classes."""
    sources = sorted(p for p in glob.glob("/usr/share/java/*.jar") if not os.path.islink(p))
    sources += sorted(glob.glob("/usr/lib/jvm/*/jmods/java.base.jmod"))[:1]
    chosen = {}
    for path in sources:
        try:
            raw = open(path, "rb").read()
            if path.endswith(".jmod"):
                raw = raw[4:]  # a zip behind a 4-byte header
            with zipfile.ZipFile(io.BytesIO(raw)) as jar:
                infos = [i for i in jar.infolist()
                         if i.filename.endswith(".class") and 0 < i.file_size <= MAX_CLASS]
                rng = random.Random(path)
                picked = rng.sample(infos, min(len(infos), CLASSES_PER_JAR))
                chosen[path] = {i.filename: jar.read(i) for i in picked}
                # The super class of each, when the same jar has it.
                by_name = {i.filename: i for i in infos}
                for entry, data in list(chosen[path].items()):
                    names = class_names(data)
                    if names and names[1]:
                        prefix = entry[: len(entry) - len(names[0] + ".class")]
                        super_entry = prefix + names[1] + ".class"
                        if super_entry in by_name:
                            chosen[path][super_entry] = jar.read(by_name[super_entry])
        except (OSError, zipfile.BadZipFile, ValueError):
            continue
    return chosen


def hand_made():
    """{file name: bytes} of fuzz/seeds and fuzz/regressions/class_roundtrip."""
    files = {}
    for folder in (os.path.join(HERE, "seeds"), os.path.join(HERE, "regressions", "class_roundtrip")):
        for path in sorted(glob.glob(os.path.join(folder, "*"))):
            if os.path.isfile(path) and not path.endswith(".py"):
                files[os.path.basename(path)] = open(path, "rb").read()
    return files


def jar_bytes(entries, stored=False):
    out = io.BytesIO()
    method = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, "w", method) as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
        for name, data in entries:
            jar.writestr(name, data)
    return out.getvalue()


def recipe_entry(kind, name, data):
    """One entry of an archive recipe: DATA or IN_CLASS_FOLDER and marks."""
    name = name.encode() if isinstance(name, str) else name
    return bytes([kind, len(name)]) + name + struct.pack(">H", len(data)) + data


def recipe_again(which, data, marks=0):
    """An entry of the name of the earlier entry number `which`."""
    return bytes([AGAIN | marks, which]) + struct.pack(">H", len(data)) + data


def recipe_nested(name, inner, marks=0):
    """A nested jar of the (name, data) pairs `inner`."""
    body = b"".join(bytes([len(n)]) + n.encode() + struct.pack(">H", len(d)) + d for n, d in inner)
    return bytes([NESTED | marks, len(name)]) + name.encode() + bytes([len(inner)]) + body


def recipe(flags, edit, argument, entries):
    return bytes([flags, edit, argument]) + b"".join(entries)


def save_recipes():
    """{file name: recipe} of the hand-made archive recipes."""
    seeds = os.path.join(HERE, "seeds")
    a, b, c = (open(os.path.join(seeds, n), "rb").read() for n in ("every-kind.class", "minimal.class", "interface.class"))
    return {
        "duplicate-entries": recipe(0, SET_VERSION, 60, [
            recipe_entry(DATA, "p/Every.class", a), recipe_entry(DATA | STORED, "p/A.class", b),
            recipe_again(0, b), recipe_again(1, c, STORED)]),
        "folder-named-entry": recipe(0, STRIP_DEBUG, 0, [
            recipe_entry(DATA | FOLDER_NAME, "p/Every.class", a), recipe_entry(DATA, "p/A.class", b),
            recipe_again(1, c, FOLDER_NAME)]),
        "class-folder-and-top": recipe(PREFIX | COMMENT, SET_FLAGS, 0x31, [
            recipe_entry(IN_CLASS_FOLDER, "p/A.class", a), recipe_entry(DATA | EXTRA | ENTRY_COMMENT, "p/A.class", b),
            recipe_entry(IN_CLASS_FOLDER | STORED, "p/B.class", c)]),
        "war-classes": recipe(WAR, SET_VERSION, 52, [
            recipe_entry(DATA, "p/A.class", b), recipe_entry(IN_CLASS_FOLDER, "p/A.class", a)]),
        "nested-jar-class-edited": recipe(NESTED_EDITS, STRIP_DEBUG, 0, [
            recipe_entry(IN_CLASS_FOLDER, "app/Every.class", a),
            recipe_nested("BOOT-INF/lib/n.jar", [("p/Every.class", a), ("p/A.class", b)], STORED),
            recipe_nested("BOOT-INF/lib/d.jar", [("p/Every.class", a)])]),
        "nested-jar-left-alone": recipe(0, STRIP_DEBUG, 0, [
            recipe_entry(DATA, "p/Every.class", a), recipe_nested("lib/n.jar", [("p/Every.class", a)], STORED)]),
        "signed-unsigned": recipe(SIGNED | UNSIGN, SET_VERSION, 61, [
            recipe_entry(DATA, "p/Every.class", a), recipe_entry(DATA, "notes.txt", b"kept")]),
        "signed-refused": recipe(SIGNED, SET_VERSION, 61, [recipe_entry(DATA, "p/Every.class", a)]),
        "zip64-entries": recipe(ZIP64 | PREFIX, STRIP_DEBUG, 0, [
            recipe_entry(DATA, "p/Every.class", a), recipe_entry(DATA | STORED, "p/A.class", b)]),
    }


def make_save_recipes(out):
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(save_recipes().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def make_small(out, target, fuzzer, max_len):
    """OUTDIR/small/TARGET: the full seeds merged for coverage by FUZZER."""
    if target not in SEED_FOLDER:
        sys.exit("unknown target: %s" % target)
    full = os.path.join(out, SEED_FOLDER[target])
    if not os.path.isdir(full):
        make_full(out)
    small = os.path.join(out, "small", target)
    shutil.rmtree(small, ignore_errors=True)
    os.makedirs(small)
    # Without a dictionary or mutation, merging only runs the inputs.
    command = [fuzzer, "-merge=1", "-use_counters=0", "-max_len=%d" % max_len, "-timeout=60", "-rss_limit_mb=2048",
               small, full]
    without_randomisation = ["setarch", os.uname().machine, "-R"]
    if shutil.which("setarch") and subprocess.run(without_randomisation + ["true"]).returncode == 0:
        command = without_randomisation + command
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode("utf-8", "replace")[-4000:])
        sys.exit("merging the seeds of %s failed (exit status %d)" % (target, result.returncode))
    kept = sorted(os.listdir(small), key=lambda name: (os.path.getsize(os.path.join(small, name)), name))
    # More than the bound: the largest go, which reach least per second.
    for name in kept[MAX_SMALL:]:
        os.remove(os.path.join(small, name))
    print("small seeds of %s in %s: %d of %d" % (target, small, min(len(kept), MAX_SMALL), len(os.listdir(full))))


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "--small":
        max_len = int(sys.argv[5]) if len(sys.argv) > 5 else 65536
        make_small(sys.argv[2], sys.argv[3], sys.argv[4], max_len)
    elif len(sys.argv) == 3 and sys.argv[1] == "--save-recipes":
        make_save_recipes(sys.argv[2])
    elif len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        make_full(sys.argv[1])
    else:
        sys.exit(__doc__)


def make_full(out):
    dirs = {t: os.path.join(out, t) for t in ("class_roundtrip", "archive", "loose_class", "save")}
    for d in dirs.values():
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)

    def put(target, name, data):
        with open(os.path.join(dirs[target], name), "wb") as f:
            f.write(data)

    mine = hand_made()
    for name, data in mine.items():
        put("class_roundtrip", name, data)
        put("loose_class", name, data)
    hand_classes = [(n, d) for n, d in mine.items() if class_names(d) and class_names(d)[0]]
    put("archive", "hand-made.jar", jar_bytes([(class_names(d)[0] + ".class", d) for n, d in hand_classes]))
    put("archive", "hand-made-stored.jar", jar_bytes([(class_names(d)[0] + ".class", d) for n, d in hand_classes], True))
    # Entry names as some tools spell them: backslashes, dots, upper case.
    spelled = []
    for n, d in hand_classes:
        this = class_names(d)[0]
        spelled += [(this.replace("/", "\\") + ".class", d), (this.replace("/", ".") + ".class", d),
                    (this.upper() + ".CLASS", d)]
    put("archive", "hand-made-spellings.jar", jar_bytes(spelled))
    for name, data in save_recipes().items():
        put("save", name, data)
    for folder in ("archive", "loose_class", "save"):
        for path in glob.glob(os.path.join(HERE, "regressions", folder, "*")):
            if os.path.isfile(path) and not path.endswith(".gitkeep"):
                put(folder, os.path.basename(path), open(path, "rb").read())

    counts = {t: 0 for t in dirs}
    for number, (jar, classes) in enumerate(sorted(real_classes().items())):
        stem = "%03d-%s" % (number, os.path.splitext(os.path.basename(jar))[0])
        items = sorted(classes.items())
        for i, (entry, data) in enumerate(items):
            put("class_roundtrip", "%s-%02d.class" % (stem, i), data)
            counts["class_roundtrip"] += 1
            names = class_names(data)
            if names and names[1]:
                prefix = entry[: len(entry) - len(names[0] + ".class")]
                parent = classes.get(prefix + names[1] + ".class")
                if parent is not None:
                    put("loose_class", "%s-%02d.classes" % (stem, i), data + SEPARATOR + parent)
                    counts["loose_class"] += 1
        # Entries with their package prefix (classes/ in a jmod) taken off,
        # so that the listed names load.
        small = []
        for entry, data in items[:4]:
            names = class_names(data)
            small.append(((names[0] + ".class") if names else entry, data))
        put("archive", stem + ".jar", jar_bytes(small, stored=number % 2 == 1))
        counts["archive"] += 1
        # The same classes as a recipe, at the top and in a nested jar.
        flags = [0, PREFIX | COMMENT, NESTED_EDITS, SIGNED | UNSIGN][number % 4]
        entries = [recipe_entry(DATA | (STORED if i % 2 else 0), n, d) for i, (n, d) in enumerate(small)]
        if flags & NESTED_EDITS:
            entries.append(recipe_nested("BOOT-INF/lib/%s.jar" % stem[:40], small[:2], STORED))
        put("save", stem + ".recipe", recipe(flags, number % 3, 50 + number % 20, entries))
        counts["save"] += 1
    print("seeds in %s: %s" % (out, ", ".join("%s %d" % kv for kv in counts.items())))


if __name__ == "__main__":
    main()
