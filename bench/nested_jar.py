#!/usr/bin/env python3
"""Builds a Spring Boot style jar from the jars of /usr/share/java, for
scripts/bench.sh: jars stored under BOOT-INF/lib/ (as Spring Boot stores
them), the largest first,
taken again under new names when the machine has too few, until there are
at least NESTED jars holding at least CLASSES classes.

Usage: nested_jar.py OUT NESTED CLASSES
Prints the number of nested jars and of classes they hold."""
import glob
import os
import sys
import zipfile


def class_count(path):
    try:
        with zipfile.ZipFile(path) as jar:
            return sum(1 for entry in jar.infolist() if entry.filename.endswith(".class"))
    except (zipfile.BadZipFile, OSError):
        return 0


def main():
    out, nested, classes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    jars = [(class_count(p), p) for p in glob.glob("/usr/share/java/*.jar") if not os.path.islink(p)]
    jars = sorted((j for j in jars if j[0] > 0), reverse=True)
    if not jars:
        print("no jars under /usr/share/java")
        return 1
    with zipfile.ZipFile(out, "w") as boot:
        count = total = 0
        while count < nested or total < classes:
            size, path = jars[count % len(jars)]
            entry = zipfile.ZipInfo("BOOT-INF/lib/%04d-%s" % (count, os.path.basename(path)))
            entry.compress_type = zipfile.ZIP_STORED
            with open(path, "rb") as jar:
                boot.writestr(entry, jar.read())
            count += 1
            total += size
    print("%d nested jars, %d classes" % (count, total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
