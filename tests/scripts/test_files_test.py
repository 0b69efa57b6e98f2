#!/usr/bin/env python3
"""Every test of every test program runs in exactly one ctest entry: the entries of a program's files
together list each of its tests once, and none lists nothing."""
import collections
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def listed(command):
    """The full names that a test program would run, from --gtest_list_tests."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(command + ["--gtest_list_tests"], capture_output=True, text=True, env=env, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(" ".join(command) + " failed:\n" + done.stdout + done.stderr)
    names, suite = [], None
    for line in done.stdout.splitlines():
        text = line.split("#")[0].rstrip()
        if not text:
            continue
        if line.startswith(" "):
            names.append(suite + text.strip())
        else:
            suite = text.strip()
    return names


def main(build, ctest):
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    entries = collections.defaultdict(dict)
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command", [])
        selection = [a for a in command if a.startswith("--test-file=")]
        if selection:
            program = [a for a in command if not a.startswith("--test-file=")]
            entries[tuple(program)][test["name"]] = command
    if not entries:
        print("no test program with per-file entries")
        return 1
    faults = []
    with ThreadPoolExecutor(max_workers=4) as pool:
        for program, files in sorted(entries.items()):
            whole = pool.submit(listed, list(program))
            parts = {name: pool.submit(listed, command) for name, command in files.items()}
            seen = collections.Counter()
            for name, part in parts.items():
                names = part.result()
                if not names:
                    faults.append(f"{name} runs no test")
                seen.update(names)
            everything = collections.Counter(whole.result())
            if seen != everything:
                missing = sorted((everything - seen).elements())
                twice = sorted((seen - everything).elements())
                faults.append(f"{program[0]}: not run {missing[:5]}, run more than once {twice[:5]}")
            print(f"{os.path.basename(program[0])}: {sum(everything.values())} tests in {len(files)} entries")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
