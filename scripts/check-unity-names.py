#!/usr/bin/env python3
"""Lists the file-local names of a unity build that can silently change
meaning: a function (in an anonymous namespace, or `static` at namespace
scope) that two or more source files of one target define, and a local
function, class or alias whose name a project header declares at namespace
scope while another file of the target includes that header. Joined into
one translation unit, the functions overload each other and the local type
hides the header's where the other file names it, so a call or a
declaration may pick the other file's thing without a word from the
compiler. Every target is checked as a whole, not batch by batch, so that a
file added later cannot bring two such files into one batch.

    scripts/check-unity-names.py BUILD_DIR

Reads each target's files from the unity sources of BUILD_DIR
(CMakeFiles/<target>.dir/Unity/). The scan counts braces and does not
compile, so a hit is a place to read: rename the local one.
Exits 1 when there is a hit.
"""
import collections
import glob
import os
import re
import sys

# Words that stand before a parenthesis without naming a function.
NOT_NAMES = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'catch', 'decltype', 'alignof',
             'static_assert', 'TEST', 'TEST_F', 'TEST_P', 'INSTANTIATE_TEST_SUITE_P', 'Q_DECLARE_METATYPE',
             'operator'}
FUNCTION_HEAD = re.compile(r'(?:^|[\s*&:>])(~?[A-Za-z_]\w*)\s*\([^()]*(\([^()]*\)[^()]*)*\)\s*(const)?\s*'
                           r'(noexcept)?\s*(->[^{]*)?$', re.S)


def without_comments_and_literals(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", text)


TYPE_HEAD = re.compile(r'^(?:template\s*<[^{]*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?'
                       r'([A-Za-z_]\w*)\b(?!\s*::)')
ALIAS = re.compile(r'^using\s+([A-Za-z_]\w*)\s*=')


def scope_kind(head):
    """What a block opened after head is: 'anonymous', 'namespace' (named, or
    extern "C") or 'other' (a class, function or initialiser)."""
    if re.search(r'\bnamespace\s*$', head):
        return 'anonymous'
    if re.search(r'\bnamespace\s+[\w:]+\s*$', head) or re.search(r'extern\s+""\s*$', head):
        return 'namespace'
    return 'other'


def statements(path):
    """Yields (head, end, scopes) for each statement and block of a file: its
    text up to the ';' or '{' that ends it, that character, and the kinds of
    the blocks around it, outermost first."""
    text = without_comments_and_literals(open(path, errors='replace').read())
    scopes, statement = [], ''
    for token in re.finditer(r'[{};]|[^{};]+', text):
        t = token.group(0)
        if t in '{;':
            head = statement.strip()
            statement = ''
            yield head, t, tuple(scopes)
            if t == '{':
                scopes.append(scope_kind(head))
        elif t == '}':
            if scopes:
                scopes.pop()
            statement = ''
        else:
            statement += t


def is_function_head(head, m, extra_words):
    return (m and m.group(1) not in NOT_NAMES and '=' not in head.split('(')[0]
            and not re.match(r'(class|struct|enum|union' + extra_words + r')\b', head)
            and head[max(0, m.start(1) - 2):m.start(1)] != '::')


def local_types(path):
    """The names of the classes, enumerations and aliases a file's anonymous namespaces hold."""
    names = set()
    for head, end, scopes in statements(path):
        m = TYPE_HEAD.match(head) or (ALIAS.match(head) if end == ';' else None)
        if m and scopes and scopes[-1] == 'anonymous':
            names.add(m.group(1))
    return names


def local_functions(path):
    """The names of the functions a file defines with internal linkage."""
    names = set()
    for head, end, scopes in statements(path):
        if end != '{' or scope_kind(head) != 'other' or 'other' in scopes:
            continue
        if 'anonymous' in scopes or re.match(r'(inline\s+)?static\b', head):
            m = FUNCTION_HEAD.search(head)
            if is_function_head(head, m, ''):
                names.add(m.group(1))
    return names


# Where "#include" finds the project's headers, besides the including file's folder.
INCLUDE_ROOTS = ['src/Engine', 'src/Views', 'src/Tonalis', 'tests', 'tests/Engine']


def namespace_functions(path):
    """The names of the functions, classes and aliases a header declares or
    defines at namespace scope."""
    names = set()
    for head, end, scopes in statements(path):
        if 'other' in scopes or (end == '{' and scope_kind(head) != 'other'):
            continue
        m = TYPE_HEAD.match(head) or (ALIAS.match(head) if end == ';' else None)
        if m and (end == '{' or ALIAS.match(head)):
            names.add(m.group(1))
            continue
        m = FUNCTION_HEAD.search(head)
        if is_function_head(head, m, '|using|typedef|friend|return') and not re.match(r'Q_[A-Z_]+$', m.group(1)):
            names.add(m.group(1))
    return names


def included_headers(path, source_root, cache):
    """The project headers a file includes, directly or through other headers."""
    seen, todo = set(), [path]
    while todo:
        current = todo.pop()
        if current not in cache:
            found = []
            for m in re.finditer(r'^\s*#\s*include\s+"([^"]+)"', open(current, errors='replace').read(), re.M):
                folders = [os.path.dirname(current)] + [os.path.join(source_root, r) for r in INCLUDE_ROOTS]
                for folder in folders:
                    candidate = os.path.realpath(os.path.join(folder, m.group(1)))
                    if os.path.isfile(candidate):
                        found.append(candidate)
                        break
            cache[current] = found
        for header in cache[current]:
            if header not in seen:
                seen.add(header)
                todo.append(header)
    return seen


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: check-unity-names.py BUILD_DIR')
    build = sys.argv[1]
    source_root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    build_root = os.path.realpath(build)
    targets = collections.defaultdict(list)
    pattern = os.path.join(build, '**', 'CMakeFiles', '*.dir', 'Unity', 'unity_*_cxx.cxx')
    for unity in sorted(glob.glob(pattern, recursive=True)):
        target = os.path.basename(os.path.dirname(os.path.dirname(unity)))[:-len('.dir')]
        for line in open(unity):
            m = re.match(r'#include "(.*)"', line)
            # Generated sources (moc, resources) live in the build folder.
            path = os.path.realpath(m.group(1)) if m else ''
            if path.startswith(source_root + os.sep) and not path.startswith(build_root + os.sep):
                targets[target].append(m.group(1))
    if not targets:
        sys.exit(f'check-unity-names: no unity sources in {build}')
    hits = 0
    include_cache, header_names = {}, {}
    for target in sorted(targets):
        files_of = collections.defaultdict(set)
        local_names = {}
        for path in targets[target]:
            local_names[path] = local_functions(path)
            for name in local_names[path]:
                files_of[name].add(os.path.relpath(path, source_root))
            # Two files' local types of one name are a compile error already;
            # a local type that hides a header's is not.
            local_names[path] = local_names[path] | local_types(path)
        for name in sorted(files_of):
            if len(files_of[name]) > 1:
                hits += 1
                print(f'{target}: {name}: ' + ', '.join(sorted(files_of[name])))
        # The headers some file of the target brings into the joined unit.
        headers_of = {path: included_headers(os.path.realpath(path), source_root, include_cache)
                      for path in targets[target]}
        for header in set().union(*headers_of.values()):
            if header not in header_names:
                header_names[header] = namespace_functions(header)
        for path in targets[target]:
            # Another file of the target that names the header's function or
            # type now meets this file's local one first.
            others = set().union(*(h for p, h in headers_of.items() if p != path))
            for name in sorted(local_names[path]):
                for header in sorted(others):
                    if name in header_names[header]:
                        hits += 1
                        print(f'{target}: {name}: {os.path.relpath(path, source_root)} ~ '
                              f'{os.path.relpath(header, source_root)}')
    print(f'check-unity-names: {len(targets)} targets, {hits} file-local names that another file\'s may '
          f'overload or hide')
    return 1 if hits else 0


if __name__ == '__main__':
    sys.exit(main())
