#!/usr/bin/python3
"""arena.conf is replaced safely, proved on the real program, native or under Wine.

    replace_test.py GROUP --program VELKIN
                    [--wine WINE64 [--ctrl-c HELPER.exe] [--hold HELPER.exe]
                     [--hold-lock HELPER.exe]]

GROUP is one of:
  faults      each step of a replacement failed in turn on a fault-injecting
              file system (faultfs.py): the run ends with its one right outcome
  order       the steps in their order, with fresh hidden temporary names
  poller      arena.conf never missing or torn while it is replaced again and again
  concurrent  several runs at once in one directory: they take turns on one
              output; a run waits for the lock's holder, and goes once the
              holder lets go or ends without letting go
  ctrl_c      Ctrl-C (SIGINT, or a console Ctrl-C under Wine) while a write is slowed
  fat_image   a FAT file system (mkfs.fat, fusefat): convert, re-run, a full disk
  windows     what Windows alone has, under Wine: a file another program holds
              open, links as Wine shows Unix ones, a name in another drive's
              current folder, the dots and spaces Windows drops from a name

Exit status 0 when every case passed, 1 when one failed, 77 when the group was
skipped (FUSE or fusefat missing).
"""

import argparse
import errno
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faultfs  # noqa: E402

SKIPPED = 77
PROGRAM = None
WINE = None
CTRL_C = None
HOLD = None
HOLD_LOCK = None

CONFIG = "[Flag]\nMaxFlags=3\n[Notes]\nMapName=alpha\n"
EARLIER = b"; the earlier arena.conf\n[Flag]\nSpawnRadius = 40\n"
EARLIER_BACKUP = b"; the earlier backup\n"
EARLIER_MODE = 0o640
EARLIER_GROUP = 65534  # not the group a file of root's gets, so that losing it shows
BACKUP_LINE = "saving the earlier arena.conf as arena.conf.bak.\n"
CANNOT_CREATE = "cannot create arena.conf.\n"
CANNOT_WRITE = "cannot write arena.conf.\n"
TEMPORARY_NAME = re.compile(r"^/\.velkin-[A-Za-z0-9]{6}$")
STATUS_CONTROL_C_EXIT = 0xC000013A
STEP_BOUND = 60  # seconds a step under Wine may take before a test fails: far beyond any load
WAITING = "waiting for another run on %s to finish.\n"


def on_windows():
    return WINE is not None


class Result:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err

    def __repr__(self):
        return "status %s, stdout %r, stderr %r" % (self.status, self.out, self.err[-400:])

    def __eq__(self, other):
        return (self.status, self.out, self.err) == (other.status, other.out, other.err)


def windows_path(path):
    """The path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def fold_crlf(data):
    return data.replace(b"\r\n", b"\n").decode("latin-1")


def command(arguments):
    if on_windows():
        return [WINE, PROGRAM] + arguments
    return [PROGRAM] + arguments


def run_velkin(arguments, directory):
    done = subprocess.run(command(arguments), cwd=directory, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    return Result(done.returncode, fold_crlf(done.stdout), fold_crlf(done.stderr))


def without_waiting(err, name="arena.conf"):
    """Standard error less the note that the run waited for another: whether
    runs started at once meet is up to the scheduler."""
    return err.replace(WAITING % name, "", 1)


def read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def write(path, data, mode=None):
    with open(path, "wb") as file:
        file.write(data if isinstance(data, bytes) else data.encode())
    if mode is not None:
        os.chmod(path, mode)


_references = {}


def reference(config, name="svs.cfg"):
    """(stdout, arena.conf) of a run on `config` in a fresh directory."""
    key = (config, name)
    if key not in _references:
        directory = tempfile.mkdtemp(prefix="velkin-reference-")
        try:
            write(os.path.join(directory, name), config)
            result = run_velkin([name], directory)
            conf = read(os.path.join(directory, "arena.conf"))
            assert result.status == 0 and conf, "a plain conversion failed: %r" % result
            _references[key] = (result.out, conf)
        finally:
            shutil.rmtree(directory)
    return _references[key]


class Poller(threading.Thread):
    """Reads arena.conf in `directory` over and over until stopped; counts the
    times it was missing and the contents not among `wholes`."""

    def __init__(self, directory, wholes):
        super().__init__(daemon=True)
        self.path = os.path.join(directory, "arena.conf")
        self.wholes = set(wholes)
        self.missing = 0
        self.torn = []
        self.reads = 0
        self.running = True

    def run(self):
        while self.running:
            try:
                descriptor = os.open(self.path, os.O_RDONLY)
            except FileNotFoundError:
                self.missing += 1
                continue
            try:
                data = os.read(descriptor, 1 << 16)
            finally:
                os.close(descriptor)
            self.reads += 1
            if data not in self.wholes and len(self.torn) < 5:
                self.torn.append(data)

    def stop(self):
        self.running = False
        self.join()


def needs_fuse():
    missing = faultfs.fuse_missing()
    if missing:
        raise unittest.SkipTest(missing)


class ReplacementCase(unittest.TestCase):
    """A directory with svs.cfg, an earlier arena.conf (mode 0640) and an
    earlier arena.conf.bak, and the checks of what a run left there."""

    maxDiff = None

    def prepare(self, directory, backup_is_link=False):
        for name in os.listdir(directory):
            os.unlink(os.path.join(directory, name))
        write(os.path.join(directory, "svs.cfg"), CONFIG)
        write(os.path.join(directory, "arena.conf"), EARLIER, EARLIER_MODE)
        if os.geteuid() == 0:
            os.chown(os.path.join(directory, "arena.conf"), -1, EARLIER_GROUP)
        if backup_is_link:
            os.link(os.path.join(directory, "arena.conf"), os.path.join(directory, "arena.conf.bak"))
        else:
            write(os.path.join(directory, "arena.conf.bak"), EARLIER_BACKUP)

    def expect_names(self, directory, extra=()):
        self.assertEqual(sorted(os.listdir(directory)),
                         sorted(["svs.cfg", "arena.conf", "arena.conf.bak"] + list(extra)),
                         "names left in the directory")

    def expect_quiet(self, result):
        if not on_windows():  # Wine writes notes of its own
            self.assertEqual(result.err, "")

    def expect_reason(self, result, error):
        """Standard error says why, in the system's words for `error` (an
        errno name); under Wine, in Windows' words for what Wine made of it."""
        if on_windows():
            self.assertRegex(result.err, r"(^|\n)velkin: arena\.conf: [^\n]+\n")
        else:
            self.assertEqual(result.err,
                             "velkin: arena.conf: %s\n" % os.strerror(getattr(errno, error)))

    def expect_unchanged(self, directory, result, messages, modes=True, left=(), error=None):
        """The run failed with `messages` after the usual head, said why
        (`error`, an errno name), and left everything as it was."""
        head, _ = reference(CONFIG)
        self.assertEqual((result.status, result.out), (1, head + messages), result)
        if error:
            self.expect_reason(result, error)
        else:
            self.expect_quiet(result)
        self.assertEqual(read(os.path.join(directory, "arena.conf")), EARLIER)
        self.assertEqual(read(os.path.join(directory, "arena.conf.bak")), EARLIER_BACKUP)
        if modes and not on_windows():
            mode = os.stat(os.path.join(directory, "arena.conf")).st_mode & 0o7777
            self.assertEqual(oct(mode), oct(EARLIER_MODE))
        self.expect_names(directory, left)

    def expect_kept_aside(self, directory, result, error):
        """Neither the backup nor the way back could be had: the new file is
        in place, and the earlier one stays under its second name, not lost,
        which the run names."""
        head, conf = reference(CONFIG)
        left = sorted(set(os.listdir(directory)) - {"svs.cfg", "arena.conf", "arena.conf.bak"})
        self.assertEqual(len(left), 1, left)
        self.assertRegex("/" + left[0], TEMPORARY_NAME)
        self.assertEqual((result.status, result.out),
                         (1, head + BACKUP_LINE + CANNOT_WRITE +
                          "the earlier arena.conf is kept as %s.\n" % left[0]), result)
        self.expect_reason(result, error)
        self.assertEqual(read(os.path.join(directory, "arena.conf")), conf)
        self.assertEqual(read(os.path.join(directory, "arena.conf.bak")), EARLIER_BACKUP)
        self.assertEqual(read(os.path.join(directory, left[0])), EARLIER)

    def expect_replaced(self, directory, result, modes=True, backup=EARLIER):
        """The run replaced arena.conf; with `modes` the new file has the
        earlier one's mode, and its group where root could give it."""
        head, conf = reference(CONFIG)
        self.assertEqual((result.status, result.out), (0, head + BACKUP_LINE), result)
        self.expect_quiet(result)
        self.assertEqual(read(os.path.join(directory, "arena.conf")), conf)
        self.assertEqual(read(os.path.join(directory, "arena.conf.bak")), backup)
        if modes and not on_windows():
            status = os.stat(os.path.join(directory, "arena.conf"))
            self.assertEqual(oct(status.st_mode & 0o7777), oct(EARLIER_MODE))
            if os.geteuid() == 0:
                self.assertEqual(status.st_gid, EARLIER_GROUP)
        self.expect_names(directory)


# The outcomes a row may name.
REPLACED = "replaced"
REPLACED_ANY_MODE = "replaced, mode not settable"
NOT_CREATED = "cannot create, nothing changed"
NOT_WRITTEN = "cannot write before the announcement, nothing changed"
NOT_WRITTEN_ANNOUNCED = "cannot write after the announcement, nothing changed"
NOT_WRITTEN_LEFT_BEHIND = "cannot write, the new file left where its removal was refused"
EARLIER_KEPT_ASIDE = "cannot write; the new file in place, the earlier one under its second name"

NEW_FILE = 1   # the first file a run creates: the new arena.conf
COPY = 2       # the second, where links do not exist: the copy of the earlier one

# (name, platforms, FAT-like, rules, outcome); platforms "pw": POSIX and Windows.
FAULT_ROWS = [
    ("nothing fails", "pw", False, [], REPLACED),
    ("create of the new file", "pw", False,
     [{"op": "create", "errno": "EIO"}], NOT_CREATED),
    ("create refused for lack of room", "pw", False,
     [{"op": "create", "errno": "ENOSPC"}], NOT_CREATED),
    ("write of the new file", "pw", False,
     [{"op": "write", "created": NEW_FILE, "errno": "ENOSPC"}], NOT_WRITTEN),
    ("write of the new file, and its removal refused", "pw", False,
     [{"op": "write", "created": NEW_FILE, "errno": "ENOSPC"},
      {"op": "unlink", "created": NEW_FILE, "errno": "EIO"}], NOT_WRITTEN_LEFT_BEHIND),
    ("fsync of the new file", "pw", False,
     [{"op": "fsync", "created": NEW_FILE, "errno": "EIO"}], NOT_WRITTEN),
    ("close of the new file", "p", False,
     [{"op": "flush", "created": NEW_FILE, "errno": "EIO"}], NOT_WRITTEN),
    ("fchmod of the new file", "p", False,
     [{"op": "chmod", "created": NEW_FILE, "errno": "EIO"}], NOT_WRITTEN),
    ("fchmod without modes: ENOSYS", "p", False,
     [{"op": "chmod", "created": NEW_FILE, "errno": "ENOSYS"}], REPLACED_ANY_MODE),
    # a file system that keeps modes refusing one: the mode would be lost
    ("fchmod refused: EPERM", "p", False,
     [{"op": "chmod", "created": NEW_FILE, "errno": "EPERM"}], NOT_WRITTEN),
    ("fchmod without modes: ENOTSUP", "p", False,
     [{"op": "chmod", "created": NEW_FILE, "errno": "ENOTSUP"}], REPLACED_ANY_MODE),
    ("fchown of the owner refused: the group alone", "p", False,
     [{"op": "chown", "created": NEW_FILE, "times": 1, "errno": "EPERM"}], REPLACED),
    ("link of the earlier file", "pw", False,
     [{"op": "link", "path": "/arena.conf", "errno": "EIO"}], NOT_WRITTEN_ANNOUNCED),
    ("link of an earlier file that is gone", "pw", False,
     [{"op": "link", "path": "/arena.conf", "errno": "ENOENT"}], NOT_WRITTEN_ANNOUNCED),
    ("link refused with ENOSPC", "p", False,
     [{"op": "link", "path": "/arena.conf", "errno": "ENOSPC"}], NOT_WRITTEN_ANNOUNCED),
    ("no links: EPERM", "pw", False,
     [{"op": "link", "errno": "EPERM"}], REPLACED),
    ("no links: EXDEV", "p", False,
     [{"op": "link", "errno": "EXDEV"}], REPLACED),
    ("no links: ENOTSUP", "p", False,
     [{"op": "link", "errno": "ENOTSUP"}], REPLACED),
    ("no links: EMLINK", "p", False,
     [{"op": "link", "errno": "EMLINK"}], REPLACED),
    ("rename of the new file onto arena.conf", "pw", False,
     [{"op": "rename", "created": NEW_FILE, "to": "/arena.conf", "errno": "EIO"}],
     NOT_WRITTEN_ANNOUNCED),
    ("rename of the earlier file onto arena.conf.bak", "pw", False,
     [{"op": "rename", "to": "/arena.conf.bak", "errno": "EIO"}], NOT_WRITTEN_ANNOUNCED),
    ("rename onto arena.conf.bak, and the way back, fail", "pw", False,
     [{"op": "rename", "to": "/arena.conf.bak", "errno": "EIO"},
      {"op": "rename", "to": "/arena.conf", "after": 1, "errno": "EIO"}], EARLIER_KEPT_ASIDE),
    ("FAT: nothing fails", "pw", True, [], REPLACED_ANY_MODE),
    ("FAT: create of the copy", "pw", True,
     [{"op": "create", "after": 1, "errno": "EIO"}], NOT_WRITTEN_ANNOUNCED),
    ("FAT: write of the copy", "pw", True,
     [{"op": "write", "created": COPY, "errno": "ENOSPC"}], NOT_WRITTEN_ANNOUNCED),
    ("FAT: fsync of the copy", "pw", True,
     [{"op": "fsync", "created": COPY, "errno": "EIO"}], NOT_WRITTEN_ANNOUNCED),
    ("FAT: rename of the new file onto arena.conf", "pw", True,
     [{"op": "rename", "created": NEW_FILE, "to": "/arena.conf", "errno": "EIO"}],
     NOT_WRITTEN_ANNOUNCED),
    ("FAT: rename of the copy onto arena.conf.bak", "pw", True,
     [{"op": "rename", "to": "/arena.conf.bak", "errno": "EIO"}], NOT_WRITTEN_ANNOUNCED),
    ("FAT: rename of the copy onto arena.conf.bak, and the way back, fail", "pw", True,
     [{"op": "rename", "to": "/arena.conf.bak", "errno": "EIO"},
      {"op": "rename", "to": "/arena.conf", "after": 1, "errno": "EIO"}], EARLIER_KEPT_ASIDE),
]


class Mounted(ReplacementCase):
    """A faultfs mount shared by the cases of a class: cls.fs."""

    @classmethod
    def setUpClass(cls):
        needs_fuse()
        cls.fs = faultfs.FaultFs()
        try:
            cls.fs.__enter__()
        except faultfs.Unavailable as why:
            raise unittest.SkipTest(str(why))

    @classmethod
    def tearDownClass(cls):
        cls.fs.__exit__(None, None, None)


class Faults(Mounted):
    """Each step of a replacement failed in turn."""

    def test_each_step_fails(self):
        platform = "w" if on_windows() else "p"
        for name, platforms, fat, rules, outcome in FAULT_ROWS:
            if platform not in platforms:
                continue
            with self.subTest(name):
                self.fs.configure()
                self.prepare(self.fs.mount)
                self.fs.configure(rules, fat=fat)
                result = run_velkin(["svs.cfg"], self.fs.mount)
                self.fs.configure()
                modes = not fat
                error = rules[0]["errno"] if rules else None
                if outcome == REPLACED:
                    self.expect_replaced(self.fs.backing, result, modes=modes)
                elif outcome == REPLACED_ANY_MODE:
                    self.expect_replaced(self.fs.backing, result, modes=False)
                elif outcome == NOT_CREATED:
                    self.expect_unchanged(self.fs.backing, result, CANNOT_CREATE, modes,
                                          error=error)
                elif outcome == NOT_WRITTEN:
                    self.expect_unchanged(self.fs.backing, result, CANNOT_WRITE, modes,
                                          error=error)
                elif outcome == EARLIER_KEPT_ASIDE:
                    self.expect_kept_aside(self.fs.backing, result, error)
                elif outcome == NOT_WRITTEN_LEFT_BEHIND:
                    left = sorted(set(os.listdir(self.fs.backing)) - {"svs.cfg", "arena.conf",
                                                                      "arena.conf.bak"})
                    self.assertEqual(len(left), 1, left)
                    self.assertRegex("/" + left[0], TEMPORARY_NAME)
                    self.expect_unchanged(self.fs.backing, result, CANNOT_WRITE, modes, left,
                                          error=error)
                else:
                    self.expect_unchanged(self.fs.backing, result, BACKUP_LINE + CANNOT_WRITE,
                                          modes, error=error)

    def test_backup_linked_to_arena_conf(self):
        """arena.conf.bak another name of arena.conf: renaming the earlier file's
        second name onto it does nothing, and that name must still go."""
        for fat in (False, True):
            with self.subTest("FAT-like" if fat else "links"):
                self.fs.configure()
                self.prepare(self.fs.mount, backup_is_link=True)
                self.fs.configure(fat=fat)
                result = run_velkin(["svs.cfg"], self.fs.mount)
                self.expect_replaced(self.fs.backing, result, modes=not fat)


class Order(Mounted):
    """The steps of a replacement as the file system sees them."""

    def steps(self, fat):
        self.fs.configure()
        self.prepare(self.fs.mount)
        self.fs.configure(fat=fat)
        result = run_velkin(["svs.cfg"], self.fs.mount)
        self.expect_replaced(self.fs.backing, result, modes=not fat)
        steps = []
        for line in self.fs.log_lines():
            parts = line.split()
            if parts[0] in ("create", "write", "fsync", "link", "rename", "unlink", "symlink",
                            "mknod", "truncate"):
                steps.append((parts[0], parts[1:-1], parts[-1]))
        return steps

    def check_order(self, steps, fat):
        done = [(op, names) for op, names, outcome in steps if outcome == "0"]
        created = [names[0] for op, names in done if op == "create"]
        for name in created:
            self.assertRegex(name, TEMPORARY_NAME, "a temporary name")
        self.assertEqual(len(created), 2 if fat else 1, "files created: %s" % created)
        new = created[0]

        def last(op, path):
            found = [i for i, (o, names) in enumerate(done) if o == op and names[0] == path]
            self.assertTrue(found, "no %s of %s in %s" % (op, path, done))
            return found[-1]

        def only(op, names):
            found = [i for i, (o, n) in enumerate(done) if o == op and n == names]
            self.assertEqual(len(found), 1, "%s %s in %s" % (op, names, done))
            return found[0]

        new_flushed = last("fsync", new)
        self.assertLess(last("write", new), new_flushed, "the new file written, then flushed")
        if fat:
            second = created[1]
            second_made = last("fsync", second)
            self.assertLess(last("write", second), second_made, "the copy written, then flushed")
        else:
            links = [names for op, names in done if op == "link"]
            self.assertEqual(len(links), 1, "links: %s" % links)
            self.assertEqual(links[0][0], "/arena.conf")
            second = links[0][1]
            self.assertRegex(second, TEMPORARY_NAME, "the second name")
            second_made = only("link", ["/arena.conf", second])
        new_in_place = only("rename", [new, "/arena.conf"])
        backup_in_place = only("rename", [second, "/arena.conf.bak"])
        self.assertLess(new_flushed, second_made)
        self.assertLess(second_made, new_in_place, "the second name made before the change")
        self.assertLess(new_in_place, backup_in_place, "the backup after the change")
        changes = [(op, names) for op, names in done if op in ("rename", "unlink", "link")]
        expected = [("rename", [new, "/arena.conf"]), ("rename", [second, "/arena.conf.bak"])]
        if not fat:
            expected.insert(0, ("link", ["/arena.conf", second]))
        self.assertEqual(changes, expected, "no other link, rename or unlink")

    def test_with_links(self):
        self.check_order(self.steps(fat=False), fat=False)

    def test_fat_like(self):
        self.check_order(self.steps(fat=True), fat=True)


class PollerTest(unittest.TestCase):
    """arena.conf is never missing, nor anything but a whole file, while it is
    replaced again and again."""

    def test_never_missing(self):
        runs = 8 if on_windows() else 60
        directory = tempfile.mkdtemp(prefix="velkin-poller-")
        try:
            configs = [CONFIG, CONFIG.replace("MaxFlags=3", "MaxFlags=5")]
            wholes = [reference(config)[1] for config in configs]
            write(os.path.join(directory, "arena.conf"), wholes[1])
            poller = Poller(directory, wholes)
            poller.start()
            statuses = []
            try:
                for run in range(runs):
                    write(os.path.join(directory, "svs.cfg"), configs[run % 2])
                    statuses.append(run_velkin(["svs.cfg"], directory).status)
            finally:
                poller.stop()
            self.assertEqual(statuses, [0] * runs)
            self.assertEqual(read(os.path.join(directory, "arena.conf")), wholes[(runs - 1) % 2])
            self.assertEqual(read(os.path.join(directory, "arena.conf.bak")), wholes[runs % 2])
            self.assertGreater(poller.reads, runs)
            self.assertEqual(poller.missing, 0, "times arena.conf was missing")
            self.assertEqual(poller.torn, [], "contents neither old nor new")
            self.assertEqual(sorted(os.listdir(directory)),
                             ["arena.conf", "arena.conf.bak", "svs.cfg"])
        finally:
            shutil.rmtree(directory)


class Concurrent(unittest.TestCase):
    """Four runs at once in one directory, round after round, each with its own
    configuration: each one replaces arena.conf, taking its turn; arena.conf
    is always one whole file, and nothing else remains."""

    def test_runs_at_once(self):
        rounds, width = (2, 4) if on_windows() else (16, 4)
        directory = tempfile.mkdtemp(prefix="velkin-concurrent-")
        try:
            names = {(r, i): "svs-%d-%d.cfg" % (r, i) for r in range(rounds) for i in range(width)}
            expected = {key: reference(CONFIG, name) for key, name in names.items()}
            for name in names.values():
                write(os.path.join(directory, name), CONFIG)
            wholes = {conf for _, conf in expected.values()} | {EARLIER}
            write(os.path.join(directory, "arena.conf"), EARLIER)
            poller = Poller(directory, wholes)
            poller.start()
            outcomes = []
            try:
                for r in range(rounds):
                    processes = [subprocess.Popen(command([names[r, i]]), cwd=directory,
                                                  stdin=subprocess.DEVNULL,
                                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                                 for i in range(width)]
                    for i, process in enumerate(processes):
                        out, err = process.communicate(timeout=120)
                        outcomes.append(((r, i), Result(process.returncode, fold_crlf(out),
                                                        fold_crlf(err))))
            finally:
                poller.stop()
            for key, result in outcomes:
                with self.subTest("run %d of round %d" % (key[1], key[0])):
                    head = expected[key][0]
                    self.assertEqual((result.status, result.out), (0, head + BACKUP_LINE),
                                     result)
                    if not on_windows():
                        self.assertEqual(without_waiting(result.err), "")
            self.assertEqual(poller.missing, 0, "times arena.conf was missing")
            self.assertEqual(poller.torn, [], "contents neither old nor new")
            self.assertIn(read(os.path.join(directory, "arena.conf")), wholes)
            self.assertIn(read(os.path.join(directory, "arena.conf.bak")), wholes)
            self.assertEqual(sorted(os.listdir(directory)),
                             sorted(list(names.values()) + ["arena.conf", "arena.conf.bak"]))
        finally:
            shutil.rmtree(directory)


class TargetGone(Mounted):
    """arena.conf removed by someone else while the run writes the new file:
    the run fails and says why, rather than make arena.conf anew as if there
    had never been one; it leaves no name of its own, and the backup stays."""

    def test_removed_during_the_write(self):
        release = os.path.join(self.fs.root, "release")
        for arguments, messages in ((["svs.cfg"], BACKUP_LINE + CANNOT_WRITE),
                                    (["--backup=none", "svs.cfg"], CANNOT_WRITE)):
            with self.subTest(arguments[0]):
                self.fs.configure()
                self.prepare(self.fs.mount)
                if os.path.exists(release):
                    os.unlink(release)
                self.fs.configure([{"op": "write", "created": NEW_FILE, "times": 1,
                                    "hold": release}])
                process = subprocess.Popen(command(arguments), cwd=self.fs.mount,
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                try:
                    while not any(line.startswith("delay ") for line in self.fs.log_lines()):
                        self.assertIsNone(process.poll(), "the run ended before the slowed step")
                        time.sleep(0.005)
                    os.unlink(os.path.join(self.fs.mount, "arena.conf"))
                finally:
                    write(release, "")
                out, err = process.communicate(timeout=120)
                self.fs.configure()
                result = Result(process.returncode, fold_crlf(out), fold_crlf(err))
                head, _ = reference(CONFIG)
                self.assertEqual((result.status, result.out), (1, head + messages), result)
                self.expect_reason(result, "ENOENT")
                self.assertEqual(sorted(os.listdir(self.fs.backing)), ["arena.conf.bak", "svs.cfg"])
                self.assertEqual(read(os.path.join(self.fs.backing, "arena.conf.bak")),
                                 EARLIER_BACKUP)


# An earlier arena.conf with a block of the operator's, which every run keeps.
KEPT_EARLIER = (b"; an arena.conf of my own\n[General]\nMap = old.lvl\n\n"
                b"; changed settings:\nKill:Reward = 5\r\nMisc:Greeting = hi\n")

# What a run started with the others does: (options, how messages name its
# output, whether it writes). "sub/../arena.conf" names the folder otherwise.
PLAIN = ([], "arena.conf", True)
HERE = (["-o", "."], None, True)  # ./arena.conf with the platform's separator
AROUND = (["--output=sub/../arena.conf"], "sub/../arena.conf", True)
CHECK = (["--check"], "arena.conf", False)

# (name, the earlier arena.conf or None, the runs started at once, rounds).
TURN_ROWS = [
    ("two runs, no earlier file", None, [PLAIN, PLAIN], 16),
    ("eight runs, no earlier file", None, [PLAIN] * 8, 6),
    ("a kept block, with --check and -o", KEPT_EARLIER, [PLAIN, HERE, AROUND, CHECK] * 3, 6),
    ("twenty runs", KEPT_EARLIER, [PLAIN] * 8 + [HERE, AROUND] * 4 + [CHECK] * 4, 3),
]
# Under Wine a small table: each velkin.exe start costs about a second.
WINE_TURN_ROWS = [
    ("a kept block, with --check and -o", KEPT_EARLIER, [HERE, AROUND, HERE, CHECK], 1),
]

_conversions = {}


def conversion(map_name, earlier):
    """(stdout, arena.conf) of `velkin --backup=none svs.cfg MAP` over `earlier`
    (None: no earlier file), alone in a fresh directory."""
    key = (map_name, earlier)
    if key not in _conversions:
        directory = tempfile.mkdtemp(prefix="velkin-reference-")
        try:
            write(os.path.join(directory, "svs.cfg"), CONFIG)
            if earlier is not None:
                write(os.path.join(directory, "arena.conf"), earlier)
            result = run_velkin(["--backup=none", "svs.cfg", map_name], directory)
            conf = read(os.path.join(directory, "arena.conf"))
            assert result.status == 0 and conf != earlier, "a conversion failed: %r" % result
            _conversions[key] = (result.out, conf)
        finally:
            shutil.rmtree(directory)
    return _conversions[key]


class Background:
    """A run of velkin going on, its standard error read as it comes."""

    def __init__(self, arguments, directory):
        self.process = subprocess.Popen(command(arguments), cwd=directory,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.err = b""
        self.ended = False
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read_err, daemon=True)
        self.reader.start()

    def read_err(self):
        while True:
            block = os.read(self.process.stderr.fileno(), 4096)
            with self.changed:
                self.err += block
                self.ended = not block
                self.changed.notify_all()
            if not block:
                return

    def wait_for_err(self, text):
        """Whether `text` came on standard error before the run ended (or
        STEP_BOUND seconds passed: far beyond any load)."""
        deadline = time.monotonic() + STEP_BOUND
        with self.changed:
            while text not in fold_crlf(self.err):
                left = deadline - time.monotonic()
                if self.ended or left <= 0:
                    return False
                self.changed.wait(left)
        return True

    def finish(self):
        try:
            out = self.process.stdout.read()
            self.process.wait(timeout=120)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        self.reader.join()
        return Result(self.process.returncode, fold_crlf(out), fold_crlf(self.err))


# The lock holder of POSIX tests: flock on the folder, as the lock is
# documented, by code that is not velkin's.
HOLD_FOLDER = """if True:
    import fcntl, os, sys
    folder = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(folder, fcntl.LOCK_EX)
    print("held", flush=True)
    if sys.stdin.readline() == "release\\n":
        fcntl.flock(folder, fcntl.LOCK_UN)
        print("released", flush=True)
    sys.stdin.read()
"""


class LockHolder:
    """Another process holding the lock of runs on `output`: on POSIX, flock on
    its folder; on Windows the helper program, which takes it as velkin does,
    given the full path in capitals. It lets go, or ends without letting go
    (killed on POSIX; on Windows ended without releasing the mutex)."""

    def __init__(self, output):
        if on_windows():
            holder = [WINE, HOLD_LOCK, windows_path(output).upper()]
        else:
            holder = [sys.executable, "-c", HOLD_FOLDER, os.path.dirname(output)]
        self.process = subprocess.Popen(holder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline()
        if line.strip() != b"held":
            self.end()
            raise AssertionError("the lock holder said %r" % line)

    def release(self):
        self.process.stdin.write(b"release\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if line.strip() != b"released":
            raise AssertionError("the lock holder said %r" % line)

    def end(self):
        """Ends the holder; one that still holds the lock ends holding it."""
        if self.process.stdin.closed:
            return
        if on_windows():
            self.process.stdin.write(b"abandon\n")
            self.process.stdin.flush()
        else:
            self.process.kill()
        self.process.stdin.close()
        self.process.wait(timeout=120)


class TakingTurns(unittest.TestCase):
    """Runs on one output take turns, each from reading the earlier file to the
    end of its replacement: started together, every run ends as it would
    alone, and with numbered backups arena.conf and its backups form one chain
    in which each run's output appears exactly once, kept block and all."""

    maxDiff = None

    def test_runs_at_once(self):
        for name, earlier, runs, rounds in WINE_TURN_ROWS if on_windows() else TURN_ROWS:
            directory = tempfile.mkdtemp(prefix="velkin-turns-")
            try:
                os.mkdir(os.path.join(directory, "sub"))
                maps = ["m%02d.lvl" % i for i in range(len(runs))]
                for r in range(rounds):
                    with self.subTest("%s, round %d" % (name, r)):
                        self.round(directory, earlier, runs, maps)
            finally:
                shutil.rmtree(directory)

    def round(self, directory, earlier, runs, maps):
        for entry in os.listdir(directory):
            if entry != "sub":
                os.unlink(os.path.join(directory, entry))
        write(os.path.join(directory, "svs.cfg"), CONFIG)
        if earlier is not None:
            write(os.path.join(directory, "arena.conf"), earlier)
        processes = [subprocess.Popen(command(["--backup=numbered", "svs.cfg", maps[i]] + options),
                                      cwd=directory, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                     for i, (options, _, _) in enumerate(runs)]
        results = []
        for process in processes:
            out, err = process.communicate(timeout=120)
            results.append(Result(process.returncode, fold_crlf(out), fold_crlf(err)))

        # The chain: arena.conf.~1~, ~2~ ... and arena.conf last.
        numbered = {}
        for entry in os.listdir(directory):
            match = re.fullmatch(r"arena\.conf\.~([0-9]+)~", entry)
            if match:
                numbered[int(match.group(1))] = entry
        self.assertEqual(sorted(os.listdir(directory)),
                         sorted(["svs.cfg", "sub", "arena.conf"] + list(numbered.values())),
                         "names left")
        self.assertEqual(sorted(numbered), list(range(1, len(numbered) + 1)))
        chain = [read(os.path.join(directory, numbered[n])) for n in sorted(numbered)]
        chain.append(read(os.path.join(directory, "arena.conf")))
        writers = [i for i, (_, _, writes) in enumerate(runs) if writes]
        self.assertEqual(len(chain), len(writers) + (earlier is not None),
                         "files in the chain after %r" % results)
        if earlier is not None:
            self.assertEqual(chain[0], earlier, "the earlier file, first backup")
        for i, ((_, name, writes), result) in enumerate(zip(runs, results)):
            with self.subTest("run %d" % i):
                name = name or "." + ("\\" if on_windows() else "/") + "arena.conf"
                head, conf = conversion(maps[i], earlier)
                kept = "keeping the changed settings of the earlier %s.\n"
                head = head.replace(kept % "arena.conf", kept % name)
                if writes:
                    # The one before it in the chain is what it read, and kept.
                    at = [n for n, whole in enumerate(chain) if whole == conf]
                    self.assertEqual(len(at), 1, "places of its output in the chain")
                    backup = "" if at[0] == 0 else "saving the earlier %s as %s.~%d~.\n" % (
                        name, name, at[0])
                    self.assertEqual((result.status, result.out), (0, head + backup), result)
                else:
                    self.assertEqual((result.status, result.out),
                                     (1, head + "%s would change.\n" % name), result)
                if not on_windows():
                    self.assertEqual(without_waiting(result.err, name), "")

    def test_holder_lets_go(self):
        """A run waits for the lock's holder, saying so, and goes on once it
        lets go or ends without letting go; under --each each file's run
        takes the lock of its own output in turn."""
        head, conf = reference(CONFIG)
        note = WAITING % "arena.conf"
        # (name, platforms, the holder's end, options, (status, stdout) once it has gone)
        rows = [
            ("released", "pw", LockHolder.release, [], (0, head + BACKUP_LINE)),
            ("ended holding it", "pw", LockHolder.end, [], (0, head + BACKUP_LINE)),
            ("--check, released", "p", LockHolder.release, ["--check"],
             (1, head + "arena.conf would change.\n")),
        ]
        for name, platforms, let_go, options, outcome in rows:
            if ("w" if on_windows() else "p") not in platforms:
                continue
            with self.subTest(name):
                directory = tempfile.mkdtemp(prefix="velkin-held-")
                holder = None
                try:
                    write(os.path.join(directory, "svs.cfg"), CONFIG)
                    write(os.path.join(directory, "arena.conf"), EARLIER)
                    holder = LockHolder(os.path.join(directory, "arena.conf"))
                    run = Background(["svs.cfg"] + options, directory)
                    waited = run.wait_for_err(note)
                    let_go(holder)
                    result = run.finish()
                    self.assertTrue(waited, "no note that it waits: %r" % result)
                    self.assertEqual((result.status, result.out), outcome, result)
                    if not on_windows():
                        self.assertEqual(result.err, note)
                    writes = outcome[0] == 0
                    self.assertEqual(read(os.path.join(directory, "arena.conf")),
                                     conf if writes else EARLIER)
                    self.assertEqual(read(os.path.join(directory, "arena.conf.bak")),
                                     EARLIER if writes else None)
                finally:
                    if holder:
                        holder.end()
                    shutil.rmtree(directory)

    def test_each_takes_turns_file_by_file(self):
        if on_windows():
            self.skipTest("the native run shows it; Wine is slow")
        directory = tempfile.mkdtemp(prefix="velkin-held-")
        holder = None
        try:
            for folder in ("a", "b"):
                os.mkdir(os.path.join(directory, folder))
                write(os.path.join(directory, folder, "svs.cfg"), CONFIG)
            alone = tempfile.mkdtemp(prefix="velkin-reference-")
            try:
                shutil.copytree(directory, alone, dirs_exist_ok=True)
                expected = run_velkin(["--each", "a/svs.cfg", "b/svs.cfg"], alone)
                self.assertEqual(expected.status, 0, expected)
            finally:
                shutil.rmtree(alone)
            _, conf = reference(CONFIG)
            holder = LockHolder(os.path.join(directory, "b", "arena.conf"))
            run = Background(["--each", "a/svs.cfg", "b/svs.cfg"], directory)
            waited = run.wait_for_err(WAITING % "b/arena.conf")
            # One at a time: a's run is over, its lock let go, before b's waits.
            first = read(os.path.join(directory, "a", "arena.conf"))
            holder.release()
            result = run.finish()
            self.assertTrue(waited, "no note that it waits: %r" % result)
            self.assertEqual(first, conf)
            self.assertEqual(result, Result(0, expected.out, WAITING % "b/arena.conf"))
            self.assertEqual(read(os.path.join(directory, "b", "arena.conf")), conf)
        finally:
            if holder:
                holder.end()
            shutil.rmtree(directory)

    def test_run_killed_holding_the_lock(self):
        """A run killed as it makes the backup's second name (the lock held)
        holds nothing: the next goes at once and keeps the earlier file."""
        if on_windows():
            self.skipTest("a holder ended without releasing stands for it under Wine")
        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace is not installed")
        directory = tempfile.mkdtemp(prefix="velkin-killed-")
        try:
            write(os.path.join(directory, "svs.cfg"), CONFIG)
            write(os.path.join(directory, "arena.conf"), EARLIER)
            trace = os.path.join(directory, "trace")
            killed = subprocess.run(
                [strace, "-f", "-qq", "-o", trace, "-e", "trace=flock,/^link(at)?$",
                 "-e", "inject=/^link(at)?$:signal=SIGKILL", PROGRAM, "svs.cfg"],
                cwd=directory, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            self.assertEqual(killed.returncode, -signal.SIGKILL, killed)
            calls = [line.split(None, 1)[1] for line in read(trace).decode().splitlines()]
            os.unlink(trace)
            self.assertRegex(calls[0], r"^flock\(\d+, LOCK_EX\|LOCK_NB\) += 0$")
            self.assertRegex(calls[1], r"^link(at)?\(.*\"arena\.conf\"")
            head, conf = reference(CONFIG)
            result = run_velkin(["svs.cfg"], directory)
            self.assertEqual(result, Result(0, head + BACKUP_LINE, ""))
            self.assertEqual(read(os.path.join(directory, "arena.conf")), conf)
            self.assertEqual(read(os.path.join(directory, "arena.conf.bak")), EARLIER)
            # The killed run's new file stays, as any run killed outright leaves it.
            left = sorted(set(os.listdir(directory)) - {"svs.cfg", "arena.conf", "arena.conf.bak"})
            self.assertEqual(len(left), 1, left)
            self.assertRegex("/" + left[0], TEMPORARY_NAME)
            self.assertEqual(read(os.path.join(directory, left[0])), conf)
        finally:
            shutil.rmtree(directory)


class CtrlC(Mounted):
    """Ctrl-C while the new file is being written, slowed by faultfs: the run
    ends by the interrupt, before the announcement, and leaves everything as it
    was. POSIX: SIGINT; Windows: a console Ctrl-C from the helper program, and
    the exit code STATUS_CONTROL_C_EXIT.

    Wine hands a console Ctrl-C to the process as a SIGINT, which waits while
    a file system request is unanswered: velkin.exe can note it only once the
    slowed write has returned. So on Windows the flush that follows is held
    too, until velkin.exe has noted the Ctrl-C (the file it creates for
    tests, VELKIN_TEST_NOTED_CTRL_C): the run then acts on the note before
    anything else, however late its handler thread runs."""

    @classmethod
    def setUpClass(cls):
        if on_windows() and not CTRL_C:
            raise unittest.SkipTest("no Ctrl-C helper program given")
        super().setUpClass()

    def wait_for_delay(self, process):
        while not any(line.startswith("delay ") for line in self.fs.log_lines()):
            if process.poll() is not None:
                self.fail("the run ended before the slowed step")
            time.sleep(0.005)

    def wait_for_file(self, path, process, bound, failure):
        """Waits until `path` exists; fails with `failure` when the run ends
        first or after `bound` seconds, far beyond what a loaded machine takes."""
        deadline = time.monotonic() + bound
        while not os.path.exists(path):
            if process.poll() is not None:
                self.fail(failure + " (the run ended)")
            if time.monotonic() > deadline:
                self.fail(failure)
            time.sleep(0.005)

    def slowed(self, rules):
        """The slowed steps wait until self.release (self.release_flush) exists."""
        self.fs.configure()
        self.prepare(self.fs.mount)
        for path in (self.release, self.release_flush, self.noted):
            if os.path.exists(path):
                os.unlink(path)
        self.fs.configure(rules)

    @property
    def release(self):
        return os.path.join(self.fs.root, "release")

    @property
    def release_flush(self):
        return os.path.join(self.fs.root, "release-flush")

    @property
    def noted(self):
        return os.path.join(self.fs.root, "noted")

    def test_during_the_write(self):
        rules = [{"op": "write", "created": NEW_FILE, "times": 1, "hold": self.release}]
        if on_windows():
            rules.append({"op": "fsync", "created": NEW_FILE, "times": 1,
                          "hold": self.release_flush})
        self.slowed(rules)
        if on_windows():
            result = self.interrupt_on_windows()
            self.assertEqual(result.status, STATUS_CONTROL_C_EXIT, result)
        else:
            result = self.interrupt_on_posix()
            self.assertEqual((result.status, result.err), (-signal.SIGINT, ""), result)
        # What came before may still sit in stdout's buffer when a signal ends
        # the run; the announcement never comes.
        self.assertNotIn(BACKUP_LINE, result.out)
        self.expect_untouched()

    def test_during_the_link(self):
        if on_windows():
            self.skipTest("Wine's server makes the link: slowing it stops Wine's console too")
        self.slowed([{"op": "link", "path": "/arena.conf", "times": 1, "hold": self.release}])
        head, _ = reference(CONFIG)
        result = self.interrupt_on_posix()
        self.assertEqual((result.status, result.out, result.err),
                         (-signal.SIGINT, head + BACKUP_LINE, ""))
        self.expect_untouched()

    def expect_untouched(self):
        self.assertEqual(read(os.path.join(self.fs.backing, "arena.conf")), EARLIER)
        self.assertEqual(read(os.path.join(self.fs.backing, "arena.conf.bak")), EARLIER_BACKUP)
        self.expect_names(self.fs.backing)

    def interrupt_on_posix(self):
        process = subprocess.Popen(command(["svs.cfg"]), cwd=self.fs.mount,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            self.wait_for_delay(process)
            process.send_signal(signal.SIGINT)  # pending at once: then the step may end
            write(self.release, b"")
            out, err = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return Result(process.returncode, fold_crlf(out), fold_crlf(err))

    def interrupt_on_windows(self):
        """Runs velkin.exe under the helper, which sends the Ctrl-C once the
        trigger file exists. Wine gives a program a console only when a
        standard handle is a terminal: standard input is a pseudo-terminal."""
        trigger = os.path.join(self.fs.root, "trigger")
        for path in (trigger, trigger + ".sent"):
            if os.path.exists(path):
                os.unlink(path)
        master, slave = os.openpty()
        drain = threading.Thread(target=self.drain, args=(master,), daemon=True)
        drain.start()
        helper = [WINE, CTRL_C, windows_path(trigger), windows_path(PROGRAM), "svs.cfg"]
        environment = dict(os.environ, VELKIN_TEST_NOTED_CTRL_C=windows_path(self.noted))
        process = subprocess.Popen(helper, cwd=self.fs.mount, stdin=slave,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment)
        os.close(slave)
        try:
            self.wait_for_delay(process)
            write(trigger, b"")
            # Sent: Wine's server has signalled velkin.exe before the helper
            # goes on, and the signal is acted on once the write returns.
            self.wait_for_file(trigger + ".sent", process, STEP_BOUND,
                               "the helper did not send Ctrl-C within %d s" % STEP_BOUND)
            write(self.release, b"")
            self.wait_for_file(self.noted, process, STEP_BOUND,
                               "velkin.exe did not note the Ctrl-C within %d s" % STEP_BOUND)
            write(self.release_flush, b"")
            out, err = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(master)
        out = fold_crlf(out)
        lines = out.splitlines(keepends=True)
        match = re.match(r"exit code 0x([0-9A-F]{8})$", lines[-1].strip() if lines else "")
        self.assertTrue(match, "the helper's output: %r %r" % (out, err))
        return Result(int(match.group(1), 16), "".join(lines[:-1]), fold_crlf(err))

    @staticmethod
    def drain(master):
        try:
            while os.read(master, 4096):
                pass
        except OSError:
            pass


class FatImage(unittest.TestCase):
    """A real FAT file system (an image made by mkfs.fat, mounted by fusefat):
    a conversion, a re-run that keeps a backup, another that replaces it, and
    a re-run on a full disk that changes nothing."""

    maxDiff = None

    def setUp(self):
        needs_fuse()
        search = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
        self.tools = {tool: shutil.which(tool, path=search) for tool in ("mkfs.fat", "fusefat")}
        for tool, path in self.tools.items():
            if not path:
                self.skipTest("no %s (Debian: dosfstools, fusefat)" % tool)
        self.root = tempfile.mkdtemp(prefix="velkin-fat-")
        self.image = os.path.join(self.root, "fat.img")
        self.mount = os.path.join(self.root, "mount")
        self.fusefat = None
        os.mkdir(self.mount)
        subprocess.run([self.tools["mkfs.fat"], "-C", self.image, "1024"], check=True,
                       capture_output=True)
        self.attach()

    def attach(self):
        # Its notes go to a file: a pipe nobody reads would fill and stop it.
        with open(os.path.join(self.root, "fusefat.txt"), "wb") as notes:
            self.fusefat = subprocess.Popen(
                [self.tools["fusefat"], "-f", "-o", "rw+", self.image, self.mount],
                stdin=subprocess.DEVNULL, stdout=notes, stderr=notes,
                start_new_session=True, preexec_fn=faultfs.die_with_parent)
        deadline = time.monotonic() + 30
        while not faultfs.is_mounted(self.mount):
            if self.fusefat.poll() is not None:
                self.fusefat = None
                with open(os.path.join(self.root, "fusefat.txt"), "rb") as notes:
                    errors = notes.read().decode(errors="replace")[-500:]
                self.skipTest("fusefat cannot mount: " + errors.strip())
            if time.monotonic() > deadline:
                self.fail("fusefat did not mount")
            time.sleep(0.01)

    def detach(self):
        if self.fusefat is not None:
            faultfs.unmount(self.mount, self.fusefat)
            self.fusefat = None

    def tearDown(self):
        self.detach()
        if not faultfs.is_mounted(self.mount):
            shutil.rmtree(self.root, ignore_errors=True)

    def names(self):
        return sorted(os.listdir(self.mount))

    def fill(self):
        """Fills the disk in a process of its own, which a hung file system
        cannot take the test down with."""
        subprocess.run([sys.executable, "-c", """if True:
            import os, sys
            filler = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT, 0o644)
            try:
                while os.write(filler, bytes(4096)) > 0:
                    pass
            except OSError:
                pass
            """, os.path.join(self.mount, "filler")], check=True, timeout=60)

    def test_convert_rerun_full(self):
        # A configuration of its own for each run, all written at the start:
        # fusefat loses the clusters of a file written over.
        names = ["svs%d.cfg" % run for run in range(4)]
        expected = [reference(CONFIG, name) for name in names]
        for name in names:
            write(os.path.join(self.mount, name), CONFIG)
        head = expected[0][0]
        conf = os.path.join(self.mount, "arena.conf")
        backup = os.path.join(self.mount, "arena.conf.bak")

        result = run_velkin([names[0]], self.mount)
        self.assertEqual((result.status, result.out), (0, head), result)
        self.assertEqual(read(conf), expected[0][1])
        self.assertEqual(self.names(), sorted(names + ["arena.conf"]))

        for earlier, later in ((0, 1), (1, 2)):
            with self.subTest("re-run %d" % later):
                result = run_velkin([names[later]], self.mount)
                self.assertEqual((result.status, result.out), (0, head + BACKUP_LINE), result)
                self.assertEqual(read(conf), expected[later][1])
                self.assertEqual(read(backup), expected[earlier][1])
                self.assertEqual(self.names(), sorted(names + ["arena.conf", "arena.conf.bak"]))

        with self.subTest("full disk"):
            before = {name: read(os.path.join(self.mount, name)) for name in self.names()}
            # fusefat miscounts free clusters after some removals, and loops
            # forever on a full disk: mounted afresh, it counts them again.
            self.detach()
            self.attach()
            self.fill()
            result = run_velkin([names[3]], self.mount)
            self.assertEqual((result.status, result.out), (1, head + CANNOT_WRITE), result)
            for name in ("arena.conf", "arena.conf.bak"):
                self.assertEqual(read(os.path.join(self.mount, name)), before.get(name), name)
            self.assertEqual(self.names(), sorted(list(before) + ["filler"]))


class WindowsNames(ReplacementCase):
    """What only Windows has, proved on velkin.exe under Wine."""

    @classmethod
    def setUpClass(cls):
        if not on_windows():
            raise unittest.SkipTest("velkin.exe under Wine only")

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="velkin-windows-")
        self.addCleanup(shutil.rmtree, self.directory)

    def path(self, name):
        return os.path.join(self.directory, name)

    def all_names(self, top):
        return sorted(os.path.relpath(os.path.join(folder, name), top)
                      for folder, folders, files in os.walk(top) for name in folders + files)

    def test_held_open(self):
        """Another program holds arena.conf open, sharing reading and writing
        but not its deletion (as fopen does): the rename over it would fail,
        so the run is refused before it makes any name."""
        if not HOLD:
            self.skipTest("no helper program to hold the file given")
        self.prepare(self.directory)
        holder = subprocess.Popen([WINE, HOLD, "arena.conf"], cwd=self.directory,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        try:
            held = holder.stdout.readline()
            self.assertEqual(held.strip(), b"held", holder.stderr.read1(400) if not held else "")
            result = run_velkin(["svs.cfg"], self.directory)
        finally:
            holder.stdin.close()
            holder.wait(timeout=120)
        self.expect_unchanged(self.directory, result, CANNOT_WRITE, modes=False)

    def test_symbolic_link(self):
        """arena.conf a symbolic link (Wine shows a Unix one as the file it
        leads to): the link stays, the file it leads to is replaced beside
        itself and kept as its own backup, announced by its full name."""
        head, conf = reference(CONFIG)
        for name, text, destination in [
                ("in the same folder", "t.conf", "t.conf"),
                ("relative, into another folder", os.path.join("real", "t.conf"),
                 os.path.join("real", "t.conf")),
                ("absolute", self.path(os.path.join("real", "t.conf")),
                 os.path.join("real", "t.conf"))]:
            with self.subTest(name):
                shutil.rmtree(self.directory)
                os.mkdir(self.directory)
                os.makedirs(os.path.dirname(self.path(destination)), exist_ok=True)
                write(self.path("svs.cfg"), CONFIG)
                write(self.path(destination), EARLIER)
                os.symlink(text, self.path("arena.conf"))
                result = run_velkin(["svs.cfg"], self.directory)
                backup = windows_path(os.path.realpath(self.path(destination))) + ".bak"
                self.assertEqual((result.status, result.out),
                                 (0, head + "saving the earlier arena.conf as %s.\n" % backup),
                                 result)
                self.assertEqual(os.readlink(self.path("arena.conf")), text)
                self.assertEqual(read(self.path(destination)), conf)
                self.assertEqual(read(self.path(destination + ".bak")), EARLIER)
                expected = {"svs.cfg", "arena.conf", destination, destination + ".bak"}
                expected |= {os.path.dirname(destination)} - {""}
                self.assertEqual(self.all_names(self.directory), sorted(expected))

    def test_dangling_link(self):
        """A dangling link gets its file created where it leads, and stays."""
        head, conf = reference(CONFIG)
        os.mkdir(self.path("real"))
        write(self.path("svs.cfg"), CONFIG)
        os.symlink(os.path.join("real", "t.conf"), self.path("arena.conf"))
        listed = subprocess.run([WINE, "cmd", "/c", "dir", "/b", "/a", "arena.conf"],
                                cwd=self.directory, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        if b"arena.conf" not in listed.stdout:
            self.skipTest("this Wine shows Windows programs no dangling link at all")
        result = run_velkin(["svs.cfg"], self.directory)
        self.assertEqual((result.status, result.out), (0, head), result)
        self.assertEqual(os.readlink(self.path("arena.conf")), os.path.join("real", "t.conf"))
        self.assertEqual(read(self.path(os.path.join("real", "t.conf"))), conf)
        self.assertEqual(self.all_names(self.directory),
                         sorted(["svs.cfg", "arena.conf", "real", os.path.join("real", "t.conf")]))

    def test_drive_relative(self):
        """-o C:arena.conf names arena.conf in drive C's current folder, not in
        the current one, which is on another drive: another volume, as on
        Windows, so that a new file made beside the wrong one cannot be
        renamed there. Re-run, its backup goes beside it."""
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        drive_c = os.path.realpath(os.path.join(prefix, "drive_c"))
        other = "/dev/shm"
        if not os.path.isdir(other) or os.stat(other).st_dev == os.stat(drive_c).st_dev:
            self.skipTest("no file system apart from the Wine prefix's at " + other)
        folder = tempfile.mkdtemp(prefix="velkin-drive-", dir=drive_c)
        self.addCleanup(shutil.rmtree, folder)
        work = tempfile.mkdtemp(prefix="velkin-work-", dir=other)
        self.addCleanup(shutil.rmtree, work)
        program = windows_path(PROGRAM)
        # cmd sets a drive's current folder as it leaves the drive.
        environment = dict(os.environ, VELKIN_C_FOLDER="C:\\" + os.path.basename(folder),
                           VELKIN_WORK=windows_path(work),
                           VELKIN_EXE='"%s"' % program if " " in program else program)
        line = "cd /d %VELKIN_C_FOLDER% && cd /d %VELKIN_WORK% && " \
               "%VELKIN_EXE% -o C:arena.conf svs.cfg"
        later = CONFIG.replace("MaxFlags=3", "MaxFlags=5")
        backup_line = "saving the earlier C:arena.conf as C:\\%s\\arena.conf.bak.\n" \
            % os.path.basename(folder)
        for config, backup, names in [(CONFIG, None, ["arena.conf"]),
                                      (later, CONFIG, ["arena.conf", "arena.conf.bak"])]:
            with self.subTest("re-run" if backup else "first run"):
                write(os.path.join(work, "svs.cfg"), config)
                done = subprocess.run([WINE, "cmd", "/c", line], cwd=work, env=environment,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                result = Result(done.returncode, fold_crlf(done.stdout), fold_crlf(done.stderr))
                head, conf = reference(config)
                self.assertEqual((result.status, result.out),
                                 (0, head + (backup_line if backup else "")), result)
                self.assertEqual(read(os.path.join(folder, "arena.conf")), conf)
                if backup:
                    self.assertEqual(read(os.path.join(folder, "arena.conf.bak")),
                                     reference(backup)[1])
                self.assertEqual(sorted(os.listdir(folder)), names)
                self.assertEqual(os.listdir(work), ["svs.cfg"])

    def test_name_windows_trims(self):
        """Windows drops the dots and spaces that end a name: -o arena.conf.
        writes arena.conf, and its backup is arena.conf.bak, not
        arena.conf..bak; messages name the output as given."""
        head, conf = reference(CONFIG)
        for given in ("arena.conf.", "arena.conf. ."):
            with self.subTest(given):
                self.prepare(self.directory)
                result = run_velkin(["-o", given, "svs.cfg"], self.directory)
                self.assertEqual((result.status, result.out),
                                 (0, head + "saving the earlier %s as arena.conf.bak.\n" % given),
                                 result)
                self.assertEqual(read(self.path("arena.conf")), conf)
                self.assertEqual(read(self.path("arena.conf.bak")), EARLIER)
                self.expect_names(self.directory)

    def test_numbered_backup_here(self):
        """--backup=numbered in the current folder counts on from the numbered
        backups there."""
        head, conf = reference(CONFIG)
        self.prepare(self.directory)
        write(self.path("arena.conf.~9~"), EARLIER_BACKUP)
        result = run_velkin(["--backup=numbered", "svs.cfg"], self.directory)
        self.assertEqual((result.status, result.out),
                         (0, head + "saving the earlier arena.conf as arena.conf.~10~.\n"), result)
        self.assertEqual(read(self.path("arena.conf")), conf)
        self.assertEqual(read(self.path("arena.conf.~10~")), EARLIER)
        self.expect_names(self.directory, ["arena.conf.~9~", "arena.conf.~10~"])


GROUPS = {"faults": [Faults, TargetGone], "order": [Order], "poller": [PollerTest],
          "concurrent": [Concurrent, TakingTurns], "ctrl_c": [CtrlC], "fat_image": [FatImage],
          "windows": [WindowsNames]}


def main():
    global PROGRAM, WINE, CTRL_C, HOLD, HOLD_LOCK
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("group", choices=sorted(GROUPS) + ["all"])
    parser.add_argument("--program", required=True, help="velkin, or velkin.exe with --wine")
    parser.add_argument("--wine", help="the wine64 loader, to run a Windows build")
    parser.add_argument("--ctrl-c", help="the Ctrl-C helper program (Windows)")
    parser.add_argument("--hold", help="the helper program that holds a file open (Windows)")
    parser.add_argument("--hold-lock", help="the lock-holding helper program (Windows)")
    options = parser.parse_args()
    PROGRAM = os.path.abspath(options.program)
    WINE, CTRL_C = options.wine, options.ctrl_c and os.path.abspath(options.ctrl_c)
    HOLD = options.hold and os.path.abspath(options.hold)
    HOLD_LOCK = options.hold_lock and os.path.abspath(options.hold_lock)
    if WINE:
        # The first program of a fresh Wine server starts the prefix's own
        # services, which would keep a run's output pipes open after it.
        subprocess.run([WINE, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    # A test run cut short ends as SIGTERM: stop, unmounting on the way out.
    def interrupt(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupt)

    classes = [c for name in sorted(GROUPS) for c in GROUPS[name]] \
        if options.group == "all" else GROUPS[options.group]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c)
                               for c in classes)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    # A class whose set-up skipped counts no test run.
    skipped_tests = [test for test, _ in result.skipped if isinstance(test, unittest.TestCase)]
    if result.skipped and result.testsRun == len(skipped_tests):
        print("SKIPPED: " + "; ".join(sorted({reason for _, reason in result.skipped})))
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
