#!/usr/bin/env python3
"""Each library reaches only the headers of the libraries the table of layers lets it use.

The table is ORVID_LAYERS in the top CMakeLists.txt; the configuration already stops on a link it
does not allow and writes the table, with each library's header folder and one of its sources, to
layers.json. Here a file compiled with the flags the build gives that source must find the headers
of every library it links, and none of a library outside what the table lets it reach (the rows it
names, and theirs in turn). The table of ARCHITECTURE.md must be the same table.

    layers_test.py <build folder> <source folder>
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

build, source = sys.argv[1], sys.argv[2]

with open(os.path.join(build, "layers.json")) as f:
    table = json.load(f)
layers = table["layers"]

with open(os.path.join(build, "compile_commands.json")) as f:
    commands = {os.path.realpath(entry["file"]): entry for entry in json.load(f)}


def header_of(layer):
    """A header of the layer's folder: the one named like the source, else the first."""
    folder = layers[layer]["headers"]
    if not folder:
        return None
    names = sorted(n for n in os.listdir(os.path.join(source, folder)) if n.endswith(".h"))
    own = os.path.splitext(os.path.basename(layers[layer]["source"]))[0] + ".h"
    return "%s/%s" % (folder, own if own in names else names[0])


def reach(layer):
    """The layers the table lets `layer` reach: what it may link, and what those may link."""
    seen, todo = set(), list(layers[layer]["may_link"])
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo.extend(layers[other]["may_link"] if other in layers else [])
    return seen


def flags_of(path):
    entry = commands[os.path.realpath(os.path.join(source, path))]
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-c", "-MT", "-MF"):
            skip = True
        elif word == "-MD" or word.endswith("ccache"):
            continue
        else:
            kept.append(word)
    return kept, entry["directory"]


def reaches(flags, directory, header):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write('#include "%s"\n' % header)
    try:
        run = subprocess.run(flags + ["-fsyntax-only", probe.name], cwd=directory,
                             capture_output=True, text=True)
    finally:
        os.unlink(probe.name)
    if run.returncode == 0:
        return True
    if "No such file or directory" in run.stderr and header in run.stderr:
        return False
    sys.exit("%s: the probe failed for another reason:\n%s" % (header, run.stderr))


faults = 0

# The map for the maintainer shows the same table: its rows between the markers, in order, with
# the same "may link" column.
with open(os.path.join(source, "ARCHITECTURE.md"), encoding="utf-8") as f:
    text = f.read()
start = text.index("<!-- The table below is ORVID_LAYERS")
end = text.index("<!-- end of the table of layers -->")
documented = []
for line in text[start:end].splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) < 3 or not cells[0].startswith("`"):
        continue
    uses = [] if cells[2] in ("—", "") else [u.strip() for u in cells[2].split(",")]
    documented.append((cells[0].strip("`"), uses))
built = [(layer, table["table"][layer]) for layer in table["order"]]
if documented != built:
    print("FAIL ARCHITECTURE.md's table of layers differs from ORVID_LAYERS:")
    for row in documented:
        if row not in built:
            print("  ARCHITECTURE.md: %s may link %s" % (row[0], ", ".join(row[1]) or "nothing"))
    for row in built:
        if row not in documented:
            print("  ORVID_LAYERS:    %s may link %s" % (row[0], ", ".join(row[1]) or "nothing"))
    faults += 1
else:
    print("ARCHITECTURE.md shows the table of layers as ORVID_LAYERS has it (%d rows)" % len(built))

for layer in table["order"]:
    if layer not in layers or not layers[layer]["source"]:
        continue
    path = layers[layer]["source"]
    if not path.endswith(".cpp") or os.path.realpath(os.path.join(source, path)) not in commands:
        continue
    flags, directory = flags_of(path)
    allowed = reach(layer)
    # Libraries that share a header folder (workstation and workstation_core) are one folder here.
    allowed_folders = {layers[l]["headers"] for l in allowed | {layer} if l in layers}
    must, must_not = [], []
    for other in layers:
        header = header_of(other)
        if other == layer or header is None:
            continue
        if other in layers[layer]["links"]:
            must.append(header)
        elif other not in allowed and layers[other]["headers"] not in allowed_folders:
            must_not.append(header)
    for header in must:
        if not reaches(flags, directory, header):
            print("FAIL %s (%s) cannot include %s" % (layer, path, header))
            faults += 1
    for header in must_not:
        if reaches(flags, directory, header):
            print("FAIL %s (%s) can include %s" % (layer, path, header))
            faults += 1
    print("%s: reaches the %d libraries it links, not the %d outside its layers"
          % (layer, len(must), len(must_not)))
sys.exit(1 if faults else 0)
