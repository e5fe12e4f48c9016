#!/usr/bin/python3
"""--diff's header names the output so that patch -p0 and git apply -p0 make
that very file, byte for byte what a run writes: native, or velkin.exe under
Wine (there only for names Windows can spell and that reach it unchanged).

    diff_names_test.py --program VELKIN [--wine WINE64]

Exit status 0 when every name came back, 1 when one did not.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

NATIVE_NAMES = ["my file.conf", "tab\there.conf", 'q"uote.conf', "back\\slash.conf",
                "-dash.conf", "new\nline.conf", "\u00e9t\u00e9.conf", "plain.conf"]
WINDOWS_NAMES = ["my file.conf", "-dash.conf", "semi;colon two.conf", "plain.conf"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wine")
    options = parser.parse_args()
    for tool in ("/usr/bin/patch", "/usr/bin/git"):
        if not os.access(tool, os.X_OK):
            print(tool, "is not installed")
            return 1
    program = os.path.abspath(options.program)
    command = [options.wine, program] if options.wine else [program]
    names = WINDOWS_NAMES if options.wine else NATIVE_NAMES
    failed = 0
    for name in names:
        for tool in (["/usr/bin/patch", "-s", "-p0", "-i", "change.diff"],
                     ["/usr/bin/git", "apply", "-p0", "change.diff"]):
            folder = tempfile.mkdtemp()
            try:
                with open(os.path.join(folder, "svs.cfg"), "w") as config:
                    config.write("[Notes]\nMapName=alpha\n")
                run = lambda arguments: subprocess.run(  # noqa: E731
                    command + arguments, cwd=folder, capture_output=True)
                converted = run(["-q", "-o", "-", "svs.cfg"]).stdout
                diff = run(["-q", "--diff", "--output=" + name, "svs.cfg"])
                with open(os.path.join(folder, "change.diff"), "wb") as out:
                    out.write(diff.stdout)
                applied = subprocess.run(tool, cwd=folder, capture_output=True)
                path = os.path.join(folder, name)
                made = open(path, "rb").read() if os.path.exists(path) else None
                if diff.returncode != 1 or applied.returncode != 0 or made != converted:
                    failed += 1
                    print("FAILED: %r with %s: velkin %d, %s %d %s" % (
                        name, tool[0], diff.returncode, tool[0], applied.returncode,
                        applied.stderr.decode(errors="replace").strip()))
                else:
                    print("ok: %r with %s" % (name, os.path.basename(tool[0])))
            finally:
                shutil.rmtree(folder)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
