#!/usr/bin/env python3
"""Checks that the forms a published fact takes elsewhere agree with the one
place it is declared.

  tables  The interface tables, declared once in <mpsdk/interfaces/...> (each
          operation's position is its place in its class). Checked against
          them: the tests' position table (tests/support/TablePositions.h),
          the C header (CInterfaces.h: one table struct per interface, in the
          same order, and every interface there), and docs/reference.md
          (a section per interface, a row per operation at its position).
  pins    The textfile class's pins, declared once in
          textfile/include/textfile/TextFilePins.h. Checked against them: the
          pin table of README.md.
  validator  The validator's defaults, declared once in ValidateDefaults
          (tools/module-host/validate/ValidateOptions.h; its help is made from
          them). Checked against them: what docs/validating.md says of them.

Each disagreement is printed with the file and line where it stands.

Usage: check_facts.py <source folder> tables|pins|validator
"""
import os
import re
import sys

CLASS = re.compile(r'^class\s+(I\w+)\s*(?:final\s*)?:\s*public\s+(?:gmpi::)?(\w+)')
OPERATION = re.compile(r'virtual\s+[\w\s\*]+?\s*MP_STDCALL\s+(\w+)\s*\(')


def read(root, relative):
    with open(os.path.join(root, relative), encoding='utf-8') as source:
        return source.read()


def declared_interfaces(root):
    """Every interface class: its base and its own operations, in order."""
    folder = os.path.join(root, 'mpsdk', 'interfaces')
    classes = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.h') or name == 'CInterfaces.h':
            continue
        lines = read(root, os.path.join('mpsdk', 'interfaces', name)).splitlines()
        current = None
        for line in lines:
            match = CLASS.match(line)
            if match:
                current = match.group(1)
                classes[current] = {'base': match.group(2), 'own': [], 'header': name}
                continue
            if line.startswith('class IMpUnknown'):
                current = 'IMpUnknown'
                classes[current] = {'base': None, 'own': [], 'header': name}
                continue
            if current and line.startswith('};'):
                current = None
                continue
            if current:
                for operation in OPERATION.findall(line):
                    classes[current]['own'].append(operation)
    if 'IMpUnknown' not in classes or classes['IMpUnknown']['own'] != ['queryInterface', 'addRef', 'release']:
        raise SystemExit('mpsdk/interfaces/Unknown.h: IMpUnknown with queryInterface, addRef, release not found')
    return classes


def table_of(classes, name):
    """All operations of an interface's table, its bases' first."""
    chain = []
    while name is not None:
        chain.append(name)
        name = classes[name]['base'] if name in classes else None
    operations = []
    for link in reversed(chain):
        operations += classes.get(link, {'own': []})['own']
    return operations


def derives_from(classes, name, base):
    while name is not None:
        if name == base:
            return True
        name = classes.get(name, {}).get('base')
    return False


def check_positions_table(root, classes, problems):
    relative = 'tests/support/TablePositions.h'
    namespaces = {}
    current = None
    for number, line in enumerate(read(root, relative).splitlines(), 1):
        match = re.match(r'^namespace (\w+)$', line)
        if match:
            current = match.group(1)
            namespaces[current] = {'line': number, 'entries': []}
            continue
        match = re.match(r'^inline constexpr int (\w+) = (\d+);', line)
        if match and current:
            namespaces[current]['entries'].append((match.group(1), int(match.group(2)), number))
    operations = {operation for declared in classes.values() for operation in declared['own']}
    covered = set()
    for namespace, found in namespaces.items():
        # Names that are no operation (a range, a list of positions) are the
        # tests' helpers, not positions of one operation.
        found['entries'] = [entry for entry in found['entries'] if entry[0] in operations]
        fitting = [name for name in classes
                   if all(position < len(table_of(classes, name)) and table_of(classes, name)[position] == entry
                          for entry, position, _ in found['entries'])]
        if not fitting:
            for entry, position, number in found['entries']:
                holders = [f'{name} at {table_of(classes, name).index(entry)}' for name in classes
                           if entry in table_of(classes, name)]
                if not any(h.endswith(f' at {position}') for h in holders):
                    problems.append(f'{relative}:{number}: {namespace}::{entry} = {position}, but the declarations '
                                    f'have it {"; ".join(holders) or "nowhere"}')
            continue
        for name in fitting:
            if {entry for entry, _, _ in found['entries']} & set(classes[name]['own']):
                covered.add(name)
    for name, declared in classes.items():
        if declared['own'] and name != 'IMpUnknown' and name not in covered and \
                not any(derives_from(classes, other, name) and other in covered for other in classes):
            problems.append(f'{relative}: no namespace gives the positions of {name} '
                            f'({", ".join(declared["own"])}; mpsdk/interfaces/{declared["header"]})')


def check_c_header(root, classes, problems):
    relative = 'mpsdk/interfaces/CInterfaces.h'
    text = read(root, relative)
    named = set()
    for match in re.finditer(r'/\*((?:(?!\*/).)*)\*/\s*typedef struct (\w+_table)\s*\{(.*?)\}\s*\2;', text, re.S):
        comment, table, body = match.groups()
        number = text.count('\n', 0, match.start(2)) + 1
        fields = []
        for item in re.finditer(r'MP_UNKNOWN_OPERATIONS\(\w+\)|\(MP_STDCALL\s*\*\s*(\w+)\)', body):
            fields += ['queryInterface', 'addRef', 'release'] if item.group(1) is None else [item.group(1)]
        # The interfaces a table serves are named in parentheses in the
        # comment before it: "(IMpFactory2)", "(IMpUserInterface2 and ...)"
        # (or the comment begins with it: "IMpModuleDiagnostics2: ...").
        groups = re.findall(r'\(([^)]*)\)', comment) + re.findall(r'^\s*(I[A-Z]\w+):', comment)
        interfaces = [name for group in groups for name in re.findall(r'\b(I[A-Z]\w+)', group) if name in classes]
        if not interfaces:
            problems.append(f'{relative}:{number}: {table} names no declared interface in the comment before it')
        for name in interfaces:
            named.add(name)
            expected = table_of(classes, name)
            if fields != expected:
                problems.append(f'{relative}:{number}: {table} holds {", ".join(fields)}; {name} '
                                f'(mpsdk/interfaces/{classes[name]["header"]}) is {", ".join(expected)}')
    for name, declared in classes.items():
        if name not in named and (declared['own'] or name == 'IMpUnknown'):
            problems.append(f'{relative}: no table for {name} (mpsdk/interfaces/{declared["header"]})')


def check_reference(root, classes, problems):
    relative = 'docs/reference.md'
    sections = {}
    current = None
    for number, line in enumerate(read(root, relative).splitlines(), 1):
        match = re.match(r'^## `(I\w+)`', line)
        if match:
            current = match.group(1)
            sections[current] = {'line': number, 'rows': []}
            continue
        if line.startswith('## '):
            current = None
            continue
        match = re.match(r'^\|\s*(\d+)\s*\|\s*`[^`]*?\b(\w+)\(', line)
        if match and current:
            sections[current]['rows'].append((int(match.group(1)), match.group(2), number))
    for name, section in sections.items():
        if name not in classes:
            problems.append(f'{relative}:{section["line"]}: a section for {name}, which no header declares')
            continue
        table = table_of(classes, name)
        for position, operation, number in section['rows']:
            if position >= len(table) or table[position] != operation:
                at = table.index(operation) if operation in table else None
                problems.append(f'{relative}:{number}: {name} position {position} is {operation}, but the '
                                f'declaration has ' + (f'it at {at}' if at is not None else 'no such operation'))
        shown = {operation for _, operation, _ in section['rows']}
        for operation in classes[name]['own']:
            if operation not in shown:
                problems.append(f'{relative}:{section["line"]}: {name} has no row for {operation} '
                                f'(position {table.index(operation)})')
    for name, declared in classes.items():
        if declared['own'] and name not in sections:
            problems.append(f'{relative}: no section for {name} (mpsdk/interfaces/{declared["header"]})')


def check_tables(root):
    classes = declared_interfaces(root)
    problems = []
    check_positions_table(root, classes, problems)
    check_c_header(root, classes, problems)
    check_reference(root, classes, problems)
    print(f'{len(classes)} interfaces declared in mpsdk/interfaces/, '
          f'{sum(len(c["own"]) for c in classes.values())} operations')
    return problems


def check_pins(root):
    header = 'textfile/include/textfile/TextFilePins.h'
    text = read(root, header)
    numbers = {name: int(value) for name, value in re.findall(r'inline constexpr int32_t (\w+) = (\d+);', text)}
    pins = [(numbers.get(index, index), name, field, kind.lower())
            for index, name, field, kind in re.findall(r'\{(\w+), "(\w+)", "(\w+)", Kind::(\w+),', text)]
    if not pins:
        raise SystemExit(f'{header}: no pin found in its table')
    problems = []
    rows = []
    for number, line in enumerate(read(root, 'README.md').splitlines(), 1):
        match = re.match(r'^\|\s*(\d+)\s*\|\s*`(\w+)`\s*\|\s*(\w+)', line)
        if match:
            rows.append((int(match.group(1)), match.group(2), match.group(3).lower(), number))
    if [(i, f, k) for i, f, k, _ in rows] != [(i, f, k) for i, _, f, k in pins]:
        problems.append(f'README.md:{rows[0][3] if rows else 1}: its pin table says '
                        f'{[(i, f, k) for i, f, k, _ in rows]}; {header} says {[(i, f, k) for i, _, f, k in pins]}')
    print(f'{len(pins)} pins declared in {header}, {len(rows)} rows in README.md')
    return problems


def check_validator(root):
    header = 'tools/module-host/validate/ValidateOptions.h'
    text = read(root, header)
    block = re.search(r'struct ValidateDefaults\s*\{(.*?)\};', text, re.S)
    if not block:
        raise SystemExit(f'{header}: no struct ValidateDefaults')
    value = {name: int(number) for name, number in
             re.findall(r'static constexpr \w+ (\w+) = (\d+);', block.group(1))}
    page = 'docs/validating.md'
    prose = re.sub(r'\s+', ' ', read(root, page))
    said = [
        (f'limit ({value["groupSeconds"]} s, {value["groupSecondsLevel3"]} s at level 3', 'the time limit of a group'),
        (f'One call may take {value["callBudgetMilliseconds"] // 1000} s '
         f'({value["callBudgetLevel1Milliseconds"] // 1000} s at level 1', 'the time one call may take'),
        (f'level {value["level"]} (the default)', 'the default level'),
    ]
    problems = [f'{page}: does not say "{phrase}" ({what}, from {header})' for phrase, what in said
                if phrase not in prose]
    print(f'{len(value)} defaults in {header}, {len(said)} statements of them looked for in {page}')
    return problems


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('tables', 'pins', 'validator'):
        print(__doc__)
        return 2
    root, what = sys.argv[1], sys.argv[2]
    problems = {'tables': check_tables, 'pins': check_pins, 'validator': check_validator}[what](root)
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} disagreements')
        return 1
    print('every form agrees with the declarations')
    return 0


if __name__ == '__main__':
    sys.exit(main())
