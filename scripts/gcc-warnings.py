#!/usr/bin/env python3
"""Compiles every translation unit of a clang build once more with gcc,
syntax only, with -Werror: the test build is made with clang, and gcc (the
compiler of the program's own build) warns about things clang does not.

    scripts/gcc-warnings.py BUILD_DIR [--jobs N] [FOLDER ...]

With FOLDERs (relative to the build folder, e.g. "src"), only the
translation units whose objects are built below them.

Reads BUILD_DIR/compile_commands.json (so the build's generated headers must
exist: run it after the build). Each command keeps its defines, include
folders and language flags; what only clang or the sanitizers understand is
dropped, and the precompiled header is included as the header itself.
Prints gcc's diagnostics and exits 1 when any translation unit has one.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# Options that take the next argument as their value and are dropped with it.
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}


def gcc_command(entry):
    args = entry.get('arguments') or shlex.split(entry['command'])
    # The launcher (cmake -E env ... ccache) stands before the compiler.
    while args and not os.path.basename(args[0]).startswith(('clang', 'gcc', 'g++', 'cc', 'c++')):
        args.pop(0)
    if not args:
        return None
    cxx = '++' in os.path.basename(args[0])
    out = ['g++' if cxx else 'gcc']
    i = 1
    while i < len(args):
        arg = args[i]
        i += 1
        if arg in DROPPED_WITH_VALUE:
            i += 1
        elif arg == '-Xclang':
            # -Xclang -include-pch -Xclang X.pch / -Xclang -include -Xclang X.hxx
            option = args[i] if i < len(args) else ''
            value = args[i + 2] if i + 2 < len(args) else ''
            i += 3
            if option == '-include':
                out += ['-include', value]
        elif arg in ('-c', '-MD', '-MMD', '-Winvalid-pch') or arg.startswith(('-fsanitize', '-fno-sanitize')):
            pass
        elif arg.startswith(('-fcolor-diagnostics', '-ferror-limit', '-fuse-ld', '-fpch-instantiate-templates')):
            pass
        elif arg == entry['file']:
            pass
        else:
            out.append(arg)
    return out + ['-fsyntax-only', '-Werror', '-fdiagnostics-color=never', entry['file']]


def object_of(entry):
    args = entry.get('arguments') or shlex.split(entry['command'])
    return args[args.index('-o') + 1] if '-o' in args else ''


def run(entry):
    command = gcc_command(entry)
    if command is None:
        return entry['file'], 0, ''
    result = subprocess.run(command, cwd=entry['directory'], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    return entry['file'], result.returncode, result.stdout


def main():
    argv = sys.argv[1:]
    if not argv:
        sys.exit('usage: gcc-warnings.py BUILD_DIR [--jobs N] [FOLDER ...]')
    build = argv.pop(0)
    jobs = len(os.sched_getaffinity(0))
    if argv[:1] == ['--jobs']:
        jobs = int(argv[1])
        argv = argv[2:]
    folders = [folder.rstrip('/') + '/' for folder in argv]
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    # Generated resource bundles hold only data.
    entries = [e for e in entries if not os.path.basename(e['file']).startswith('qrc_')]
    if folders:
        entries = [e for e in entries if object_of(e).startswith(tuple(folders))]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, status, text in pool.map(run, entries):
            if status != 0 or text.strip():
                failed += 1
                sys.stdout.write(text)
    print(f'gcc-warnings: {len(entries)} translation units, {failed} with diagnostics')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
