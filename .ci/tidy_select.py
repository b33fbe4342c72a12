#!/usr/bin/env python3
"""Chooses the sources the naming check runs clang-tidy on (.ci/tidy).

Reads "<compile database folder> <source>" lines on standard input (every source of the
tree's compile databases) and prints the lines to check. With --all, or without a record of
an earlier full run, that is every line. Otherwise it is the sources whose text changed since
the record, and for every changed header one source that includes it (directly or through
other headers): the check judges each declaration in the file that declares it, so one
source that reaches a header checks all of the header's names.

The record (.ci/tidy.checked) holds the git object id of every source, header and
.clang-tidy file of the tree as a full run found them; `--record` writes it anew. A change of
any .clang-tidy file means every source is checked.
"""
import os
import re
import subprocess
import sys

RECORD = ".ci/tidy.checked"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def tree_files():
    out = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--",
         "*.cpp", "*.h", ".clang-tidy", "*/.clang-tidy"],
        check=True, capture_output=True).stdout
    return sorted({p for p in out.decode().split("\0") if p and os.path.isfile(p)})


def object_ids(paths):
    out = subprocess.run(["git", "hash-object", "--stdin-paths"], input="\n".join(paths) + "\n",
                         check=True, capture_output=True, text=True).stdout.split()
    return dict(zip(paths, out))


def read_record():
    try:
        with open(RECORD, encoding="utf-8") as f:
            return dict(reversed(line.split(" ", 1)) for line in f.read().splitlines() if line)
    except FileNotFoundError:
        return None


def includers(paths):
    """Maps each file of the tree to the files that include it by a quoted include."""
    by_tail = {}
    for path in paths:
        parts = path.split("/")
        for i in range(len(parts)):
            by_tail.setdefault("/".join(parts[i:]), []).append(path)
    result = {}
    for path in paths:
        if not path.endswith((".cpp", ".h")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for spelled in INCLUDE.findall(f.read()):
                for target in by_tail.get(spelled, []):
                    result.setdefault(target, set()).add(path)
    return result


def source_for(header, graph, sources):
    """A source that reaches the header, preferring one of the header's own folder."""
    folder = header.split("/")[0]
    seen, frontier, found = {header}, [header], []
    while frontier and not found:
        following = []
        for path in frontier:
            for user in sorted(graph.get(path, ())):
                if user in seen:
                    continue
                seen.add(user)
                (found if user in sources else following).append(user)
        frontier = following
    found.sort(key=lambda p: (p.split("/")[0] != folder, p))
    return found[0] if found else None


def main():
    top = os.getcwd()
    lines = [line.split(" ", 1) for line in sys.stdin.read().splitlines() if line]
    paths = tree_files()
    ids = object_ids(paths)
    if "--record" in sys.argv:
        with open(RECORD + ".part", "w", encoding="utf-8") as f:
            f.writelines(f"{ids[p]} {p}\n" for p in paths)
        os.replace(RECORD + ".part", RECORD)
        return
    record = read_record()
    everything = "--all" in sys.argv or record is None or any(
        ids.get(p) != record.get(p) for p in set(ids) | set(record)
        if p.endswith(".clang-tidy"))
    if everything:
        for db, source in lines:
            print(db, source)
        return
    changed = [p for p in paths if ids[p] != record.get(p)]
    by_source = {}
    for db, source in lines:
        by_source.setdefault(os.path.relpath(source, top), []).append((db, source))
    chosen = {p for p in changed if p in by_source}
    headers = [p for p in changed if p.endswith(".h")]
    if headers:
        graph = includers(paths)
        for header in headers:
            source = source_for(header, graph, by_source)
            if source is None:
                print(f"tidy: no source includes {header}; its names go unchecked",
                      file=sys.stderr)
            else:
                chosen.add(source)
    print(f"tidy: {len(changed)} files changed since the last full run; checking "
          f"{len(chosen)} sources", file=sys.stderr)
    for source in sorted(chosen):
        for db, full in by_source[source]:
            print(db, full)


if __name__ == "__main__":
    main()
