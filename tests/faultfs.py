#!/usr/bin/python3
"""A pass-through file system that fails or slows chosen operations.

    faultfs.py BACKING MOUNTPOINT --control FILE --log FILE

mirrors the directory BACKING at MOUNTPOINT (FUSE, through python3-fusepy;
Debian: fuse3 python3-fusepy) and stays in the foreground until it is
unmounted (fusermount3 -u MOUNTPOINT).

The control file, JSON, is read again whenever it is replaced (write it
elsewhere and rename it into place); each reading starts every count afresh:

    {"fat": false,
     "rules": [{"op": "write", "path": "/.velkin-*", "errno": "ENOSPC"},
               {"op": "rename", "to": "/arena.conf.bak", "errno": "EIO"},
               {"op": "write", "created": 1, "delay_ms": 800, "times": 1}]}

A rule applies to the calls of the operation `op` (the names are fusepy's:
create, open, read, write, flush, fsync, release, link, rename, unlink, chmod,
chown, truncate, utimens, symlink, mkdir, ...) whose path matches the glob
`path` (a path inside the mount, beginning with "/"; default any) and whose
second path matches `to` (the new name of rename, link and symlink; default
any). With `created: N` only the N-th file created since the control file was
read matches, under whatever name it has been renamed to since. Of the
matching calls the first `after` (default 0) pass untouched; each later one,
up to `times` of them (default all), waits `delay_ms` (default 0), then, with
`hold` (a path outside the mount), until that file exists, and then fails
with the error `errno` (a name such as "EIO"; without it the call goes on).
The first rule that matches a call decides.

ENOSYS is no error to inject into link, fsync, flush and a few more: the
kernel then takes the operation for one the file system lacks, and answers
every later call itself (link with EPERM, fsync and flush with success).

"fat": true makes the file system refuse what FAT refuses: link and symlink
fail with EPERM, chmod and chown with ENOSYS (rules still come first).

The log file gets one line per operation once it is done, "op path [to]
result" (result 0 or an errno name, "EIO injected" for an injected failure),
and a line "delay op path [to]" as a delay or a hold begins; getattr and the
extended attributes are not logged.

Tests use FaultFs, a context manager that mounts, waits for the mount,
configures, and always unmounts.
"""

import atexit
import errno
import fnmatch
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

FAT_REFUSALS = {"link": errno.EPERM, "symlink": errno.EPERM,
                "chmod": errno.ENOSYS, "chown": errno.ENOSYS}
QUIET_OPS = {"getattr", "getxattr", "listxattr", "setxattr", "removexattr",
             "statfs", "init", "destroy"}
# Operations whose arguments name a second path, and where it stands.
SECOND_PATH = {"rename": 1, "link": 0, "symlink": 0}


def paths_of(op, args):
    """The path an operation acts on and the new name it makes, if any.

    fusepy passes link(new, existing) and symlink(new, contents); a rule's
    `path` is the existing file, as in link(2)."""
    if op == "link":
        return args[1], args[0]
    if op == "symlink":
        return args[0], None
    if op == "rename":
        return args[0], args[1]
    return (args[0] if args else None), None


class Rules:
    """The control file's rules, with the counts of the calls they matched."""

    def __init__(self, control):
        self.control = control
        self.stamp = None
        self.fat = False
        self.rules = []
        self.seen = []
        self.created = []
        self.lock = threading.Lock()

    def reload_if_replaced(self):
        try:
            status = os.stat(self.control)
            stamp = (status.st_ino, status.st_mtime_ns, status.st_size)
        except FileNotFoundError:
            stamp = None
        if stamp == self.stamp:
            return
        config = {}
        if stamp is not None:
            with open(self.control, encoding="utf-8") as file:
                config = json.load(file)
        self.stamp = stamp
        self.fat = bool(config.get("fat", False))
        self.rules = config.get("rules", [])
        self.seen = [0] * len(self.rules)
        self.created = []

    def decide(self, op, path, to):
        """(delay in seconds, the file to wait for or None, errno or 0) for
        one call."""
        with self.lock:
            self.reload_if_replaced()
            for index, rule in enumerate(self.rules):
                if rule["op"] != op:
                    continue
                if path is None or not fnmatch.fnmatchcase(path, rule.get("path", "*")):
                    continue
                if to is not None and not fnmatch.fnmatchcase(to, rule.get("to", "*")):
                    continue
                if to is None and "to" in rule:
                    continue
                if "created" in rule:
                    number = rule["created"]
                    if len(self.created) < number or self.created[number - 1] != path:
                        continue
                self.seen[index] += 1
                count = self.seen[index] - rule.get("after", 0)
                if count <= 0 or ("times" in rule and count > rule["times"]):
                    return 0.0, None, 0
                code = getattr(errno, rule["errno"]) if "errno" in rule else 0
                return rule.get("delay_ms", 0) / 1000.0, rule.get("hold"), code
            if self.fat and op in FAT_REFUSALS:
                return 0.0, None, FAT_REFUSALS[op]
            return 0.0, None, 0

    def note_done(self, op, path, to):
        with self.lock:
            if op in ("create", "mknod"):
                self.created.append(path)
            elif op == "rename":
                self.created = [to if name == path else name for name in self.created]


class PassThrough:
    """fusepy operations over a backing directory, each call first put to the
    rules and then logged."""

    use_ns = True

    def __init__(self, backing, rules, log):
        self.backing = os.path.realpath(backing)
        self.rules = rules
        self.log = log
        self.log_lock = threading.Lock()
        self.parent = os.getppid()

    def real(self, path):
        return self.backing + path

    def note(self, line):
        with self.log_lock:
            self.log.write(line + "\n")
            self.log.flush()

    def __call__(self, op, *args):
        path, to = paths_of(op, args)
        names = " ".join(name for name in (path, to) if name is not None)
        delay, hold, code = self.rules.decide(op, path, to)
        if delay or hold:
            self.note("delay %s %s" % (op, names))
            time.sleep(delay)
            # Bounded, and over once the test that started us is gone, so
            # that nothing keeps the mount from going.
            deadline = time.monotonic() + 60
            while hold and not os.path.exists(hold) and time.monotonic() < deadline \
                    and os.getppid() == self.parent:
                time.sleep(0.005)
        result = "0"
        try:
            if code:
                result = errno.errorcode[code] + " injected"
                raise OSError(code, os.strerror(code))
            try:
                value = getattr(self, op)(*args)
            except OSError as error:
                result = errno.errorcode.get(error.errno, str(error.errno))
                raise
            self.rules.note_done(op, path, to)
            return value
        finally:
            if op not in QUIET_OPS:
                self.note("%s %s %s" % (op, names, result))

    # The operations, each as the system call it stands for.
    def getattr(self, path, fi=None):
        if fi is not None:
            status = os.fstat(fi.fh)
        else:
            status = os.lstat(self.real(path))
        keys = ("st_mode", "st_ino", "st_dev", "st_nlink", "st_uid", "st_gid", "st_size",
                "st_blocks", "st_blksize")
        attrs = {key: getattr(status, key) for key in keys}
        attrs.update(st_atime=status.st_atime_ns, st_mtime=status.st_mtime_ns,
                     st_ctime=status.st_ctime_ns)
        return attrs

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise OSError(errno.EACCES, "")

    def readlink(self, path):
        return os.readlink(self.real(path))

    def mknod(self, path, mode, dev):
        os.mknod(self.real(path), mode, dev)

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def unlink(self, path):
        os.unlink(self.real(path))

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def symlink(self, path, contents):
        os.symlink(contents, self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, new, existing):
        os.link(self.real(existing), self.real(new))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self.real(path), uid, gid)

    def truncate(self, path, length, fi=None):
        if fi is not None:
            os.ftruncate(fi.fh, length)
        else:
            os.truncate(self.real(path), length)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self.real(path), follow_symlinks=False)
        else:
            os.utime(self.real(path), ns=times, follow_symlinks=False)

    def open(self, path, fi):
        fi.fh = os.open(self.real(path), fi.flags)

    def create(self, path, mode, fi):
        fi.fh = os.open(self.real(path), fi.flags | os.O_CREAT, mode)

    def read(self, path, size, offset, fi):
        return os.pread(fi.fh, size, offset)

    def write(self, path, data, offset, fi):
        return os.pwrite(fi.fh, data, offset)

    def flush(self, path, fi):
        # As close(2) would report a failed write-back: through a duplicate.
        os.close(os.dup(fi.fh))

    def fsync(self, path, datasync, fi):
        if datasync:
            os.fdatasync(fi.fh)
        else:
            os.fsync(fi.fh)

    def release(self, path, fi):
        os.close(fi.fh)

    def opendir(self, path):
        return 0

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def releasedir(self, path, fh):
        return 0

    def fsyncdir(self, path, datasync, fh):
        descriptor = os.open(self.real(path), os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(descriptor)
        finally:
            os.close(descriptor)

    def statfs(self, path):
        status = os.statvfs(self.real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(status, key) for key in keys}

    def getxattr(self, path, name, position=0):
        try:
            return os.getxattr(self.real(path), name, follow_symlinks=False)
        except OSError as error:
            if error.errno in (errno.ENODATA, errno.ENOTSUP):
                raise OSError(errno.ENODATA, "") from error
            raise

    def listxattr(self, path):
        return os.listxattr(self.real(path), follow_symlinks=False)

    def setxattr(self, path, name, value, options, position=0):
        os.setxattr(self.real(path), name, value, options, follow_symlinks=False)

    def removexattr(self, path, name):
        os.removexattr(self.real(path), name, follow_symlinks=False)


# Mounting from a test.

class Unavailable(Exception):
    """FUSE cannot be used here: the test that needs it is skipped."""


def die_with_parent():
    """For a mounting process started by a test (as its preexec_fn, in a
    session of its own, out of reach of a kill aimed at the test's process
    group): a test killed outright sends it SIGTERM, on which it unmounts."""
    import ctypes
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def fuse_missing():
    """Why FUSE cannot be used on this machine, or None when it can."""
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if not shutil.which("fusermount3"):
        return "no fusermount3 (Debian: fuse3)"
    probe = subprocess.run([sys.executable, "-c", "import fusepy"], capture_output=True)
    if probe.returncode != 0:
        return "python3-fusepy is not installed for %s" % sys.executable
    return None


def is_mounted(path):
    path = os.path.realpath(path)
    with open("/proc/self/mountinfo", encoding="utf-8", errors="replace") as mounts:
        for line in mounts:
            if line.split()[4].replace("\\040", " ") == path:
                return True
    return False


def unmount(mountpoint, process=None):
    """Unmounts, waits for the file system's process to end, and kills it if
    it does not; a busy mount is detached lazily."""
    for attempt in range(50):
        if not is_mounted(mountpoint):
            break
        done = subprocess.run(["fusermount3", "-u", "-q", mountpoint], capture_output=True)
        if done.returncode == 0:
            break
        time.sleep(0.02 * (attempt + 1) if attempt < 10 else 0.2)
    else:
        subprocess.run(["fusermount3", "-u", "-z", "-q", mountpoint], capture_output=True)
    if process is not None:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class FaultFs:
    """A faultfs mount for the length of a with-block:

        with FaultFs() as fs:
            fs.configure(rules=[{"op": "fsync", "errno": "EIO"}])
            run the program in fs.mount ...
            fs.log_lines()

    fs.backing is the mirrored directory; both live in a fresh temporary
    directory that goes at the end. Raises Unavailable where FUSE is missing."""

    def __init__(self, fat=False):
        self.fat = fat
        self.process = None

    def __enter__(self):
        missing = fuse_missing()
        if missing:
            raise Unavailable(missing)
        self.root = tempfile.mkdtemp(prefix="faultfs-")
        self.backing = os.path.join(self.root, "backing")
        self.mount = os.path.join(self.root, "mount")
        self.control = os.path.join(self.root, "control.json")
        self.log = os.path.join(self.root, "log")
        os.mkdir(self.backing)
        os.mkdir(self.mount)
        try:
            self.configure()
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start(self):
        self.errors = open(os.path.join(self.root, "stderr"), "w+b")
        self.process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), self.backing, self.mount,
             "--control", self.control, "--log", self.log],
            stdin=subprocess.DEVNULL, stdout=self.errors, stderr=self.errors,
            start_new_session=True, preexec_fn=die_with_parent)
        atexit.register(self.__exit__, None, None, None)
        deadline = time.monotonic() + 30
        while not is_mounted(self.mount):
            if self.process.poll() is not None:
                self.errors.seek(0)
                text = self.errors.read().decode(errors="replace")
                if "fuse:" in text or "fusermount" in text:
                    raise Unavailable("cannot mount: " + text.strip())
                raise RuntimeError("faultfs ended before mounting: " + text)
            if time.monotonic() > deadline:
                raise RuntimeError("faultfs did not mount")
            time.sleep(0.01)

    def __exit__(self, *exception):
        try:
            if self.process is not None:
                unmount(self.mount, self.process)
                self.errors.close()
                self.process = None
        finally:
            if not is_mounted(self.mount):
                shutil.rmtree(self.root, ignore_errors=True)
        return False

    def configure(self, rules=(), fat=None):
        """Replaces the rules; every count and the log start afresh."""
        config = {"fat": self.fat if fat is None else fat, "rules": list(rules)}
        staged = self.control + ".new"
        with open(staged, "w", encoding="utf-8") as file:
            json.dump(config, file)
        os.replace(staged, self.control)
        open(self.log, "w").close()

    def log_lines(self):
        with open(self.log, encoding="utf-8", errors="replace") as file:
            return file.read().splitlines()


def main():
    import argparse
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--control", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()
    import fusepy  # libfuse unmounts on SIGTERM, SIGINT and SIGHUP
    with open(options.log, "a", encoding="utf-8") as log:
        operations = PassThrough(options.backing, Rules(options.control), log)
        fusepy.FUSE(operations, options.mountpoint, foreground=True, raw_fi=True, use_ino=True,
                    hard_remove=True, entry_timeout=0, attr_timeout=0, negative_timeout=0,
                    fsname="faultfs", subtype="faultfs")


if __name__ == "__main__":
    main()
