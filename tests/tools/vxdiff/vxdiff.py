#!/usr/bin/env python3
"""vxdiff: runs seeded random programs under two vxrun binaries and compares their whole output.

usage: vxdiff.py NEW OLD (absolute paths: each program runs in a folder of its own) [--count N] [--seed S] [--jobs J] [--keep DIR]

Each program is made from its seed alone, so a mismatch is reproduced by its seed (printed with the two
outputs' first differing lines). The programs stress what a compiler of commands can get wrong: the same
command run many times while the stack changes under it, numeric and string variables of one name, arrays of
different sizes under one name, deep recursion, errors raised at the Nth run of a command, one-line IF/ELSE
reached through GOSUB, receiver reads and sets, and string functions at their edges.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

NUM_SCALARS = ["A", "B", "I", "J", "X", "N"]
STR_SCALARS = ["A$", "B$", "T$"]
ARRAYS = ["D", "E"] * 5 + ["C"]
STR_ARRAYS = ["D$"] * 5 + ["C$"]
RECEIVER_READS = ["RSS", "RFREQ", "RVOL", "RSQ", "RSSDBM", "RATT"]
RECEIVER_SETS = ["RFREQ", "RVOL", "RSQ", "RATT", "RAGC", "RIFG"]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.labels = []

    def pick(self, seq):
        return self.r.choice(seq)

    def number(self):
        k = self.r.random()
        if k < 0.5:
            return str(self.r.randint(0, 12))
        if k < 0.7:
            return self.pick(["0.5", "2.25", "1e3", "1E-2", "0.125", "3.0"])
        if k < 0.75:
            return self.pick(["1e300", "1e301", "1e-200", "99999999999"])
        return str(self.r.randint(0, 2000))

    def index(self, depth):
        if self.r.random() < 0.9:
            if self.r.random() < 0.97:
                return self.pick(["0", "1", "2", "1", "0", "2.5", "J - J", "TRUNC(I / 5)"])
            return self.pick(["3", "I", "J", "-1", "10", "-0.5"])
        return self.num(depth + 1)

    def num(self, depth=0):
        k = self.r.random()
        if depth > 3 or k < 0.25:
            return self.number()
        if k < 0.45:
            return self.pick(NUM_SCALARS)
        if k < 0.55:
            return "%s[%s]" % (self.pick(ARRAYS), self.index(depth))
        if k < 0.6:
            return self.pick(RECEIVER_READS)
        if k < 0.75:
            op = self.pick(["+", "-", "*", "/", "+", "-", "*"])
            return "%s %s %s" % (self.num(depth + 1), op, self.num(depth + 1))
        if k < 0.8:
            op = self.pick(["<", ">", "=", "<>", ">=", "<="])
            return "(%s %s %s)" % (self.num(depth + 1), op, self.num(depth + 1))
        if k < 0.84:
            op = self.pick(["AND", "OR"])
            return "(%s %s %s)" % (self.num(depth + 1), op, self.num(depth + 1))
        if k < 0.86:
            return "(NOT %s)" % self.num(depth + 1)
        if k < 0.9:
            return "(%s)" % self.num(depth + 1)
        if k < 0.93:
            return "(-%s)" % self.num(depth + 1)
        f = self.pick(["SQR", "SQRT", "ABS", "EXP", "LOG", "SIN", "COS", "TAN", "LN", "TRUNC", "ARCTAN",
                       "ARCSIN", "ARCCOS", "VAL", "LENGTH", "ASC", "POW", "COMP", "PI"])
        if f in ("VAL", "LENGTH", "ASC"):
            return "%s(%s)" % (f, self.str(depth + 1))
        if f == "POW":
            return "POW(%s, %s)" % (self.num(depth + 1), self.num(depth + 1))
        if f == "COMP":
            return "COMP(%s, %s)" % (self.str(depth + 1), self.str(depth + 1))
        if f in ("RND", "PI"):
            return f
        return "%s(%s)" % (f, self.num(depth + 1))

    def literal(self):
        return '"%s"' % self.pick(["", "x", "abc", "1e5x", " 7", "AM", "fmn", "LSB", "Hello", "-3.5"])

    def str(self, depth=0):
        k = self.r.random()
        if depth > 3 or k < 0.3:
            return self.literal()
        if k < 0.45:
            return self.pick(STR_SCALARS)
        if k < 0.5:
            return "%s[%s]" % (self.pick(STR_ARRAYS), self.index(depth))
        if k < 0.62:
            return "%s + %s" % (self.str(depth + 1), self.str(depth + 1))
        if k < 0.65:
            return "(%s)" % self.str(depth + 1)
        if k < 0.68:
            return self.pick(["NL$", "TAB$", "RMODE$", "RXMODEL$", "RXSN$"])
        f = self.pick(["STR$", "CHR$", "SPC$", "SUB$", "FORMAT$"])
        if f == "SUB$":
            return "SUB$(%s, %s, %s)" % (self.str(depth + 1), self.pick(["0", "1", "2", "(-1)", "5", "1000000"]),
                                         self.pick(["0", "1", "3", "(-2)", "99"]))
        if f == "FORMAT$":
            return "FORMAT$(%s, %s, %s)" % (self.num(depth + 1), self.pick(["0", "3", "8", "-1"]),
                                            self.pick(["0", "2", "5", "(-1)"]))
        if f == "SPC$":
            return "SPC$(%s)" % self.pick(["0", "3", "-1", "I", "(-1)"])
        if f == "CHR$":
            return "CHR$(%s)" % self.pick(["65", "97", "300", "-1", "I + 64"])
        return "STR$(%s)" % self.num(depth + 1)

    def dim(self):
        if self.r.random() < 0.7:
            return "DIM %s(%s)" % (self.pick(ARRAYS), self.pick(["3", "5", "4", "I + 1", "3, 3", "J + 2"]))
        return "DIM %s(%s)" % (self.pick(STR_ARRAYS), self.pick(["3", "4", "2, 2"]))

    def simple(self, depth=0):
        if self.r.random() < 0.1:
            return self.device()
        k = self.r.random()
        if k < 0.3:
            return "%s = %s" % (self.pick(NUM_SCALARS), self.num())
        if k < 0.42:
            return "%s = %s" % (self.pick(STR_SCALARS), self.str())
        if k < 0.5:
            return "%s[%s] = %s" % (self.pick(ARRAYS), self.index(0), self.num())
        if k < 0.54:
            return "%s[%s] = %s" % (self.pick(STR_ARRAYS), self.index(0), self.str())
        if k < 0.64:
            return "PRINT " + self.pick([self.str(), "STR$(%s)" % self.num()])
        if k < 0.7:
            return self.dim()
        if k < 0.74:
            return "%s = %s" % (self.pick(RECEIVER_SETS), self.num())
        if k < 0.76:
            return "RMODE$ = %s" % self.pick(['"AM"', '"fm"', '"LSB"', '"zz"', "B$"])
        if k < 0.82 and self.labels and depth < 2:
            return "GOSUB " + self.pick(self.labels)
        if k < 0.9 and depth < 2:
            s = "IF %s THEN %s" % (self.num(), self.simple(depth + 1))
            if self.r.random() < 0.6:
                s += " ELSE " + self.simple(depth + 1)
            return s
        if k < 0.93:
            return "DISP " + self.str()
        if k < 0.95:
            # an error at the Nth run of the command
            return "X = X + 1 / (I - %d)" % self.r.randint(2, 14)
        return "X = X + 1"

    def device(self):
        """A command of the Graph windows, the Console, the dialogs or the clock."""
        g = self.pick(['"G"', '"G"', '"H"', "T$"])
        return self.pick([
            "OPENGRAPH(%s, %s, %s)" % (g, self.pick(["20", "8", "I + 4"]), self.pick(["10", "6", "3000"])),
                "SETPOINT(%s, %s, %s)" % (g, self.num(2), self.num(2)),
                "PLOT(%s, %s, %s)" % (g, self.num(2), self.num(2)),
                "LINE(%s, 0, 0, %s, %s)" % (g, self.num(2), self.num(2)),
                "SETCOLOR(%s, %s, 128, 7)" % (g, self.num(2)),
                "CLEARH(%s, %s)" % (g, self.num(2)),
                "CLOSEGRAPH(%s)" % g,
                "X = POINT(%s, %s, %s)" % (g, self.num(2), self.num(2)),
                "DELAY %s" % self.num(2),
                "GET %s, %s" % (self.str(2), self.pick(["X", "A$", "D[1]", "D$[I]"])),
                "INPUT %s" % self.pick(["X", "A$", "E[0]"]),
                "MESSAGE %s" % self.str(2),
                'OPENWRITE("f.txt")', 'OPENREAD("f.txt")', 'CLOSE("f.txt")', 'REMOVEFILE("f.txt")',
                'WRITE("f.txt", %s)' % self.str(2), 'A$ = READ$("f.txt")', 'X = EOF("f.txt")',
                'SETFILEPOS("f.txt", %s)' % self.pick(["0", "2", "-1", "I"]),
            ])

    def program(self):
        n_subs = self.r.randint(0, 3)
        self.labels = ["S%d" % i for i in range(n_subs)]
        lines = ["DIM D(3) : DIM E(3) : DIM D$(3)"]
        if self.r.random() < 0.7:
            lines.append('OPENGRAPH("G", 20, 10) : T$ = "G"')
        if self.r.random() < 0.5:
            lines.append(self.dim())
        for _ in range(self.r.randint(2, 8)):
            k = self.r.random()
            if k < 0.35:
                body = " : ".join(self.simple() for _ in range(self.r.randint(1, 3)))
                lines.append("FOR I = 1 TO %d : %s : NEXT I" % (self.r.randint(1, 12), body))
            elif k < 0.45:
                lines.append("FOR J = %s TO %s STEP %s" % (self.pick(["1", "5", "0"]), self.pick(["3", "1", "6"]),
                                                          self.pick(["1", "-1", "2", "0.5"])))
                for _ in range(self.r.randint(1, 3)):
                    lines.append(self.simple())
                lines.append("NEXT J")
            else:
                lines.append(" : ".join(self.simple() for _ in range(self.r.randint(1, 3))))
        if self.r.random() < 0.2:
            # recursion: a subroutine that calls itself until a counter runs out or the stack overflows
            lines.append("N = %d : GOSUB REC" % self.pick([5, 50, 2000, 200000]))
        lines.append("PRINT STR$(A) + \" \" + STR$(B) + \" \" + STR$(X) + \" \" + A$ + B$ + T$")
        lines.append("END")
        for label in self.labels:
            lines.append("LABEL " + label)
            for _ in range(self.r.randint(1, 3)):
                lines.append(" : ".join(self.simple(1) for _ in range(self.r.randint(1, 2))))
            lines.append("RETURN")
        lines.append("LABEL REC")
        lines.append("IF N > 0 THEN N = N - 1 : DIM C(2) : C[1] = N : GOSUB REC ELSE X = X + 1")
        lines.append("RETURN")
        return "\n".join(lines) + "\n"


def run(binary, path, script, folder):
    # Each run in a folder of its own, for the files that the program writes.
    os.makedirs(folder, exist_ok=True)
    p = subprocess.run([binary, "--max-steps", "200000", "--resume-stop", "--script", script,
                        "--show-file", "f.txt", path],
                       capture_output=True, timeout=60, cwd=folder,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8"))
    return p.returncode, p.stdout


def check(args, seed, work):
    text = Gen(seed).program()
    path = os.path.join(work, "p%d.vxp" % seed)
    with open(path, "w") as f:
        f.write(text)
    a = run(args.new, path, args.script, path + ".new")
    b = run(args.old, path, args.script, path + ".old")
    if a == b:
        os.unlink(path)
        shutil.rmtree(path + ".new")
        shutil.rmtree(path + ".old")
        return None
    la, lb = a[1].decode("latin-1").splitlines(), b[1].decode("latin-1").splitlines()
    i = next((k for k in range(min(len(la), len(lb))) if la[k] != lb[k]), min(len(la), len(lb)))
    return "seed %d (%s): exit %d vs %d; line %d: %r vs %r" % (
        seed, path, a[0], b[0], i + 1, la[i] if i < len(la) else None, lb[i] if i < len(lb) else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("new")
    ap.add_argument("old")
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", default=None, help="folder for the programs that differ")
    ap.add_argument("--print", action="store_true", help="print the program of --seed and stop")
    args = ap.parse_args()
    if args.print:
        sys.stdout.write(Gen(args.seed).program())
        return 0
    work = args.keep or tempfile.mkdtemp(prefix="vxdiff.")
    os.makedirs(work, exist_ok=True)
    args.script = os.path.join(work, "script")
    with open(args.script, "w") as f:
        f.write("".join("input %d\nmessage ok\nconsole %d\n" % (i, i) for i in range(50)))
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for result in pool.map(lambda s: check(args, s, work), range(args.seed, args.seed + args.count)):
            if result:
                failures += 1
                print(result)
    print("%d programs, %d differ" % (args.count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
