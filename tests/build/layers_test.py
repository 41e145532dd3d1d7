#!/usr/bin/env python3
"""Each layer reaches only the headers of the layers it links: a file compiled with the flags the
build gives one of the layer's own sources finds the headers it may use and none of the others.

    layers_test.py <build folder> <source folder>
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

build, source = sys.argv[1], sys.argv[2]

EXAM = "exam/ports.h"
CONTENT = "content/content.h"
WORKSTATION = "station/workstation/workstation.h"
ARCHIVE = "station/archive/record.h"
SIGNIN = "station/signin/settingssignin.h"
WINDOW = "station/window/errorbox.h"
COMMANDLINE = "station/commandline/commandline.h"

# (a source of the layer, headers it reaches, headers it must not reach)
LAYERS = [
    ("exam/report.cpp", [EXAM], [CONTENT, WORKSTATION, ARCHIVE, SIGNIN, WINDOW, COMMANDLINE]),
    ("content/content.cpp", [EXAM, CONTENT], [WORKSTATION, ARCHIVE, SIGNIN, WINDOW]),
    ("station/workstation/workstation.cpp", [EXAM, CONTENT, WORKSTATION], [ARCHIVE, SIGNIN, WINDOW]),
    ("station/archive/record.cpp", [EXAM, ARCHIVE], [CONTENT, WORKSTATION, SIGNIN, WINDOW]),
    ("station/signin/settingssignin.cpp", [EXAM, SIGNIN], [CONTENT, WORKSTATION, ARCHIVE, WINDOW]),
    ("station/commandline/commandline.cpp", [ARCHIVE, SIGNIN, COMMANDLINE], [WINDOW]),
    ("station/window/mainform.cpp", [EXAM, CONTENT, WORKSTATION, WINDOW], [COMMANDLINE]),
]

with open(os.path.join(build, "compile_commands.json")) as f:
    commands = {os.path.realpath(entry["file"]): entry for entry in json.load(f)}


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
for path, allowed, forbidden in LAYERS:
    flags, directory = flags_of(path)
    for header in allowed:
        if not reaches(flags, directory, header):
            print("FAIL %s cannot include %s" % (path, header))
            faults += 1
    for header in forbidden:
        if reaches(flags, directory, header):
            print("FAIL %s can include %s" % (path, header))
            faults += 1
    print("%s: reaches %d layers' headers, not the %d others" % (path, len(allowed), len(forbidden)))
sys.exit(1 if faults else 0)
