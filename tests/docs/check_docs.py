#!/usr/bin/env python3
"""Runs what a page of the documentation shows.

Every fenced block of the page is taken as the page has it:

  console   lines beginning "$ " are commands (a line ending in "\\" or "|",
            or an indented line after a command, continues it); the lines
            after a command, up to the next one, are its output. Each command
            runs in bash in a scratch copy of the tree (below), standard
            output and error together as a terminal shows them, and what it
            prints must be the lines shown. A console block without commands
            shows the output of the block before it, and is compared with it.
  sh        each line (continued by "\\") is a command; each runs, and must
            succeed. Comments after "#" are not run.
  c, c++    compiled on their own (syntax and types, against the tree's
            headers): the #include lines first, then the rest inside a
            function, or as a whole file with "compile: file".

A comment on the line before the fence says more of a block:

  <!-- docs-test: KEY: VALUE; KEY: VALUE -->
  <!-- docs-test:
  KEY: VALUE
  KEY: VALUE -->

  not run: WHY       the block is not run here (a display, Windows, a build of
                     the whole project); its commands are still checked: each
                     names a program that exists (a script of the tree, a
                     program the build makes, a preset, a program on PATH)
  synopsis           a command's form: every option it names is one that the
                     command's --help names
  in: FOLDER         where the commands start, as the tree's folder names it
                     (build/main/bin); the default is the tree's top
  as: PATH=PATH      a path the page uses (an install prefix) stands for one of
                     the scratch copy's (repeatable, comma-separated)
  varies: REGEX      what matches differs from run to run (a time, a seed); it
                     is left out of both sides before they are compared
  given: CODE        declarations a snippet takes as made before it (one line
                     of code per "given:"; a comment of several lines holds one
                     option a line)
  name: NAME         names the block, for a later one's "after"
  after: NAME        the snippet continues the named one, in a scope of its own
  compile: file      the snippet is a whole file (so is one that a line
                     "<!-- compiled: NAME -->" precedes: tests/doc_snippets
                     builds and validates those as modules)
  not compiled: WHY  an outline ("..." for bodies): only the names it uses of
                     the framework are checked to be declared
  needs: PROGRAM     a program of the system that may be missing here: then
                     the block's check of it is skipped and said so

The scratch copy: examples/ copied from the tree, and build/main, build/linux
and build/sdk each holding the build's programs (module-host and every
module it made) at the places the build puts them, so a command may write
beside them. The copy's folder is shown as /home/me/textfile in the output.

Each finding names the page, the block (the line of its fence) and the line.

Usage: check_docs.py --source DIR --build DIR --cxx COMPILER --cc COMPILER PAGE...
"""
import argparse
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SHOWN_ROOT = '/home/me/textfile'
PRESET_FOLDERS = ('main', 'linux', 'sdk')
# Words that begin a command line without naming a program.
SHELL_WORDS = {'cd', 'export', 'set', 'if', 'then', 'fi', 'for', 'do', 'done', 'echo', 'printf', 'true', 'false'}


class Block:
    def __init__(self, page, line, kind, lines, options):
        self.page = page
        self.line = line          # the line of the opening fence
        self.kind = kind
        self.lines = lines        # (line number, text)
        self.options = options

    def where(self, line=None):
        return f'{self.page}:{line or self.line} (block at line {self.line})'


def parse_options(comment):
    options = {}
    parts = comment.split('\n') if '\n' in comment else comment.split(';')
    for part in parts:
        part = part.strip()
        if not part:
            continue
        key, _, value = part.partition(':')
        key, value = key.strip(), value.strip()
        if key in ('varies', 'as', 'needs', 'given'):
            options.setdefault(key, []).extend(v.strip() for v in (value.split(',') if key in ('as', 'needs')
                                                                   else [value]))
        else:
            options[key] = value
    return options


def blocks_of(page, text):
    lines = text.split('\n')
    blocks = []
    pending = None
    i = 0
    while i < len(lines):
        line = lines[i]
        built = re.match(r'^<!-- compiled: (\S+)(.*?)-->\s*$', line)
        if built:
            # A module skeleton that tests/doc_snippets builds and validates:
            # compiled here as the whole file it is (on Windows only, when it
            # says so: then only its names are checked).
            pending = dict(pending or {})
            if 'windows' in built.group(2):
                pending['not compiled'] = f'Windows only (tests/doc_snippets builds "{built.group(1)}" there)'
            else:
                pending['compile'] = 'file'
            i += 1
            continue
        if line.startswith('<!-- docs-test:'):
            j = i
            while '-->' not in lines[j] and j + 1 < len(lines):
                j += 1
            comment = '\n'.join(lines[i:j + 1])
            comment = comment[len('<!-- docs-test:'):comment.rindex('-->')]
            pending = parse_options(comment)
            i = j + 1
            continue
        fence = re.match(r'^```(\S*)\s*$', line)
        if fence:
            start = i + 1
            j = start
            while j < len(lines) and not lines[j].startswith('```'):
                j += 1
            blocks.append(Block(page, i + 1, fence.group(1), [(k + 1, lines[k]) for k in range(start, j)],
                                pending or {}))
            pending = None
            i = j + 1
            continue
        if line.strip():
            pending = None
        i += 1
    return blocks


def console_commands(block):
    """(line number, command, [(line number, expected output line)])."""
    commands = []
    continuing = False
    for number, text in block.lines:
        if text.startswith('$ '):
            commands.append([number, text[2:], []])
            continuing = text.rstrip().endswith(('\\', '|'))
        elif commands and (continuing or (text.startswith('    ') and not commands[-1][2])):
            commands[-1][1] += '\n' + text
            continuing = text.rstrip().endswith(('\\', '|'))
        elif commands:
            commands[-1][2].append((number, text))
            continuing = False
    return commands


def shell_commands(block):
    commands = []
    current = None
    for number, text in block.lines:
        if current is None:
            if not text.strip() or text.lstrip().startswith('#'):
                continue
            current = [number, text]
        else:
            current[1] += '\n' + text
        if not text.rstrip().endswith('\\'):
            commands.append(tuple(current))
            current = None
    if current:
        commands.append(tuple(current))
    return commands


class Scratch:
    def __init__(self, source, build):
        self.source = source
        self.build = build
        self.root = tempfile.mkdtemp(prefix='docs-test-')
        shutil.copytree(os.path.join(source, 'examples'), os.path.join(self.root, 'examples'), symlinks=True)
        # module-host, and every module the build made, wherever it put it.
        programs = glob.glob(os.path.join(build, 'bin', 'module-host*'))
        for folder, subfolders, files in os.walk(build):
            subfolders[:] = [f for f in subfolders if f not in ('CMakeFiles', 'Testing', 'wineprefix', 'googletest')]
            programs += [os.path.join(folder, f) for f in files if f.endswith(('.so', '.dll'))]
        for preset in PRESET_FOLDERS:
            for program in programs:
                relative = os.path.relpath(program, build)
                target = os.path.join(self.root, 'build', preset, relative)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(program, target)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def shown(text, scratch):
    return text.replace(os.path.realpath(scratch.root), SHOWN_ROOT).replace(scratch.root, SHOWN_ROOT)


def mapped(command, block, scratch):
    for pair in block.options.get('as', []):
        page_path, _, ours = pair.partition('=')
        command = command.replace(page_path.strip(), os.path.join(scratch.root, ours.strip()))
    return command


# A validate run shown on a page is judged by its report, not by how busy the
# machine is: it runs with the same budget for one call and time limit of one
# group as the validator's own tests (neither option shows in the report).
CALL_BUDGET_MS = None
GROUP_TIME_LIMIT_S = None
VALIDATE_COMMAND = re.compile(r'((?:^|[\s;&|(])(?:\S*/)?module-host(?:\.exe)?\s+validate)(?=\s)')


def with_call_budget(command):
    added = ''
    if CALL_BUDGET_MS is not None and '--call-budget' not in command:
        added += f' --call-budget {CALL_BUDGET_MS}'
    if GROUP_TIME_LIMIT_S is not None and '--timeout' not in command:
        added += f' --timeout {GROUP_TIME_LIMIT_S}'
    if not added:
        return command
    return VALIDATE_COMMAND.sub(lambda m: m.group(1) + added, command)


def run_command(command, folder, scratch):
    """Runs one command in bash; answers (output, exit code, folder after)."""
    command = with_call_budget(command)
    after = os.path.join(scratch.root, '.folder-after')
    environment = dict(os.environ)
    environment['PATH'] = os.path.join(scratch.root, 'build', 'linux', 'bin') + os.pathsep + environment['PATH']
    environment['HOME'] = os.path.join(scratch.root, 'home')
    os.makedirs(environment['HOME'], exist_ok=True)
    script = command + '\nstatus=$?\npwd > ' + shlex.quote(after) + '\nexit $status\n'
    result = subprocess.run(['bash', '-c', script], cwd=folder, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=600)
    folder_after = folder
    if os.path.exists(after):
        with open(after) as place:
            folder_after = place.read().strip() or folder
        os.remove(after)
    return result.stdout.decode('utf-8', errors='replace'), result.returncode, folder_after


def start_folder(block, scratch):
    folder = os.path.join(scratch.root, block.options.get('in', '.'))
    os.makedirs(folder, exist_ok=True)
    return folder


def compare(block, command_line, expected, actual, problems):
    patterns = [re.compile(p) for p in block.options.get('varies', [])]

    def even(text):
        for pattern in patterns:
            text = pattern.sub('<varies>', text)
        return text.rstrip()

    got = [even(line) for line in actual.rstrip('\n').split('\n')] if actual.strip() else []
    want = [(number, even(line)) for number, line in expected]
    while want and not want[-1][1]:
        want.pop()
    for index, (number, line) in enumerate(want):
        if index >= len(got):
            problems.append(f'{block.where(number)}: the output ends before this line: {line!r}')
            return
        if got[index] != line:
            problems.append(f'{block.where(number)}: the page shows {line!r}, the run printed {got[index]!r}')
            return
    if len(got) > len(want):
        at = want[-1][0] if want else command_line
        problems.append(f'{block.where(at)}: the run printed more lines than the page shows, from '
                        f'{got[len(want)]!r} ({len(got) - len(want)} more)')


def program_words(command):
    """The programs a command line names: the first word of each part."""
    words = []
    for part in re.split(r'\|\||&&|[|;]|\$\(', command.replace('\\\n', ' ')):
        try:
            tokens = shlex.split(part, comments=True)
        except ValueError:
            tokens = part.split()
        while tokens and re.match(r'^\w+=', tokens[0]):
            tokens.pop(0)
        if tokens and tokens[0] not in SHELL_WORDS and not tokens[0].startswith(('>', '<', ')')):
            words.append(tokens)
    return words


def check_names(block, number, command, context, problems, skipped):
    for tokens in program_words(command):
        program = tokens[0]
        for pair in block.options.get('as', []):
            page_path, _, ours = pair.partition('=')
            if program.startswith(page_path.strip()):
                program = ours.strip() + program[len(page_path.strip()):]
        name = os.path.basename(program).removesuffix('.exe')
        if '--preset' in tokens:
            at = tokens.index('--preset') + 1
            preset = tokens[at] if at < len(tokens) else ''
            if preset not in context['presets']:
                problems.append(f'{block.where(number)}: no preset "{preset}" in CMakePresets.json')
        if name == 'module-host':
            if len(tokens) > 1:
                check_module_host_command(block, number, tokens[1:], context, problems)
        elif program.startswith(('build/', './', '../')) or '/bin/' in program:
            if name not in context['targets']:
                problems.append(f'{block.where(number)}: the build makes no program "{name}"')
        elif '/' in program and not os.path.isabs(program) and not program.startswith('$'):
            if not os.path.exists(os.path.join(context['source'], program)):
                problems.append(f'{block.where(number)}: {program} is not in the tree')
        elif shutil.which(program) is None and not (os.path.isabs(program) and os.path.exists(program)):
            if program in block.options.get('needs', []):
                skipped.append(f'{block.where(number)}: {program} is not installed here: not checked')
            else:
                problems.append(f'{block.where(number)}: no program "{program}" on PATH')


def check_module_host_command(block, number, arguments, context, problems):
    known = context['module_host_commands']
    if any(argument in known for argument in arguments) or '--help' in arguments or '--version' in arguments:
        return
    # The command is the first word that is no option and no option's value.
    command = None
    for index, argument in enumerate(arguments):
        if argument.startswith('-') or (index > 0 and arguments[index - 1].startswith('--') and
                                         '=' not in arguments[index - 1]):
            continue
        command = argument
        break
    if command is not None and re.fullmatch(r'[a-z]+', command):
        problems.append(f'{block.where(number)}: module-host has no command "{command}" '
                        f'(its help names {", ".join(sorted(known))})')


def module_host_help(context, command):
    program = context['module_host']
    result = subprocess.run([program, command, '--help'] if command else [program, '--help'],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.stdout.decode('utf-8', errors='replace')


def check_synopsis(block, context, problems):
    text = ' '.join(line for _, line in block.lines)
    match = re.match(r'\s*module-host\s+(\w+)', text)
    if not match:
        problems.append(f'{block.where()}: a synopsis that names no module-host command')
        return
    command = match.group(1)
    usage = module_host_help(context, command)
    documented = set(re.findall(r'--[a-z][\w-]*', text))
    helped = set(re.findall(r'--[a-z][\w-]*', usage))
    for option in sorted(documented - helped):
        problems.append(f'{block.where()}: "module-host {command}" has no option {option} (its --help names none)')
    first_usage = usage.split('\n\n')[0]
    for option in sorted(set(re.findall(r'--[a-z][\w-]*', first_usage)) - documented):
        problems.append(f'{block.where()}: the synopsis leaves out {option}, which '
                        f'"module-host {command} --help" shows in its usage')


def compile_snippet(block, context, problems):
    language = 'c' if block.kind == 'c' else 'c++'
    lines = [text for _, text in block.lines]
    includes = [line for line in lines if line.startswith('#include')]
    usings = [line for line in lines if line.startswith('using namespace')]
    rest = [line for line in lines if line not in includes and line not in usings]
    given = '\n'.join(block.options.get('given', []))
    earlier = block.options.get('after')
    if earlier:
        before = context['named'].get((block.page, earlier))
        if before is None:
            problems.append(f'{block.where()}: "after: {earlier}" names no block of the page before it')
            return
        earlier_lines = [text for _, text in before.lines]
        includes = [line for line in earlier_lines if line.startswith('#include')] + includes
        usings = [line for line in earlier_lines if line.startswith('using namespace')] + usings
        given = '\n'.join(before.options.get('given', []) + [given])
        rest = [line for line in earlier_lines if not line.startswith(('#include', 'using namespace'))] + \
            ['{'] + rest + ['}']
    if any('EXPECT_' in line for line in lines + rest):
        # A test's checks, without the test framework's headers (which would
        # bring in what the snippet itself must include).
        given = ('#define EXPECT_EQ(a, b) static_cast<void>((a) == (b))\n'
                 '#define EXPECT_TRUE(a) static_cast<void>(a)\n' + given)
    if block.options.get('compile') == 'file':
        body = '\n'.join(lines)
        source = given + '\n' + body if given else body
    else:
        prelude = '\n'.join(includes + usings)
        source = (prelude + '\n' + given + '\n' + ('int docs_snippet(void)\n{\n' if language == 'c' else
                  'int docs_snippet()\n{\n') + '\n'.join(rest) + '\nreturn 0;\n}\n')
    suffix = '.c' if language == 'c' else '.cpp'
    with tempfile.NamedTemporaryFile('w', suffix=suffix, delete=False, encoding='utf-8') as file:
        file.write(source)
        path = file.name
    compiler = context['cc'] if language == 'c' else context['cxx']
    standard = '-std=c99' if language == 'c' else '-std=c++20'
    include = ['-I' + os.path.join(context['source'], folder) for folder in ('', 'host', 'textfile/include')]
    definitions = ['-DLEVEL_MODULE="level.so"', '-DLINE_NUMBERS_MODULE="line_numbers.so"']
    result = subprocess.run([compiler, standard, '-fsyntax-only', '-Wall', '-Wextra'] + include + definitions +
                            [path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    os.remove(path)
    if result.returncode != 0:
        errors = [line for line in result.stdout.decode('utf-8', errors='replace').split('\n') if 'error' in line]
        problems.append(f'{block.where()}: the snippet does not compile: ' +
                        ' | '.join(line.split(': error: ', 1)[-1] for line in errors[:3]))


def check_outline(block, context, problems):
    text = '\n'.join(line for _, line in block.lines)
    for name in sorted(set(re.findall(r'\b(?:gmpi|gmpi_sdk|gmpi_gui|mpsdk_render|mpsdk::host)::(\w+)', text))):
        if name not in context['declared']:
            problems.append(f'{block.where()}: {name} is declared nowhere in the framework or the host kit')


def declared_names(source):
    names = set()
    for folder in ('mpsdk', 'host'):
        for path in glob.glob(os.path.join(source, folder, '**', '*.h'), recursive=True):
            with open(path, encoding='utf-8', errors='replace') as header:
                names.update(re.findall(r'\b\w+\b', header.read()))
    return names


def build_targets(source):
    targets = set()
    paths = []
    for folder, subfolders, files in os.walk(source):
        # The tree's own folders only: not its builds (a Wine prefix holds
        # thousands of files) nor its history.
        subfolders[:] = [f for f in subfolders if f not in ('build', '.git') and not f.startswith('build-')]
        paths += [os.path.join(folder, f) for f in files if f == 'CMakeLists.txt']
    for path in paths:
        with open(path, encoding='utf-8') as lists:
            text = lists.read()
        targets.update(re.findall(r'add_executable\(\s*([\w-]+)', text))
        targets.update(re.findall(r'mpsdk_add_module\(\s*([\w-]+)', text))
        targets.update(re.findall(r'fuzz_\w+', text))
    return targets


def check_page(page, context, scratch):
    with open(os.path.join(context['source'], page), encoding='utf-8') as file:
        blocks = blocks_of(page, file.read())
    problems, skipped, ran = [], [], 0
    previous_output = None
    # A page is read as one session: each block starts where the one before
    # left (a "cd" of a block not run is followed too), unless it says "in".
    folder = scratch.root
    for block in blocks:
        options = block.options
        if 'name' in options:
            context['named'][(page, options['name'])] = block
        if block.kind in ('c', 'c++', 'cpp'):
            if 'not compiled' in options:
                check_outline(block, context, problems)
                skipped.append(f'{block.where()}: not compiled: {options["not compiled"]}')
            else:
                compile_snippet(block, context, problems)
                ran += 1
            previous_output = None
            continue
        if block.kind not in ('sh', 'console'):
            if 'not run' not in options and block.kind not in ('cmake', 'text', ''):
                problems.append(f'{block.where()}: a "{block.kind}" block this test does not know')
            if block.kind == 'text' and 'not run' not in options:
                problems.append(f'{block.where()}: a text block: mark it "not run: WHY" or show it as output')
            elif 'not run' in options:
                skipped.append(f'{block.where()}: not run: {options["not run"]}')
            previous_output = None
            continue
        if 'synopsis' in options:
            check_synopsis(block, context, problems)
            ran += 1
            continue
        if block.kind == 'console' and not any(text.startswith('$ ') for _, text in block.lines):
            if 'not run' in options:
                skipped.append(f'{block.where()}: not run: {options["not run"]}')
            elif previous_output is None:
                problems.append(f'{block.where()}: output shown without the commands that print it: '
                                f'the block before runs nothing here, or is none')
            else:
                compare(block, block.line, block.lines, previous_output, problems)
            previous_output = None
            continue
        commands = console_commands(block) if block.kind == 'console' else \
            [(n, c, []) for n, c in shell_commands(block)]
        for number, command, _ in commands:
            check_names(block, number, command, context, problems, skipped)
        if 'in' in options:
            folder = start_folder(block, scratch)
        if 'not run' in options:
            skipped.append(f'{block.where()}: not run: {options["not run"]}')
            for _, command, _ in commands:
                moved = re.fullmatch(r'cd\s+(\S+)', command.strip())
                if moved:
                    folder = os.path.normpath(os.path.join(folder, moved.group(1)))
                    os.makedirs(folder, exist_ok=True)
            previous_output = None
            continue
        output_of_block = ''
        for number, command, expected in commands:
            output, status, folder = run_command(mapped(command, block, scratch), folder, scratch)
            output = shown(output, scratch)
            output_of_block += output
            ran += 1
            if block.kind == 'console':
                compare(block, number, expected, output, problems)
            elif status != 0:
                tail = ' | '.join(line[:200] + ('...' if len(line) > 200 else '')
                                  for line in output.strip().split('\n')[-3:])
                problems.append(f'{block.where(number)}: the command failed (exit {status}): {tail}')
        previous_output = output_of_block
    return problems, skipped, ran


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--source', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--cxx', required=True)
    parser.add_argument('--cc', required=True)
    parser.add_argument('--call-budget', type=int, help="one call's budget in ms for the validate runs shown")
    parser.add_argument('--group-time-limit', type=int, help="one group's time limit in s for the validate runs shown")
    parser.add_argument('pages', nargs='+')
    arguments = parser.parse_args()
    global CALL_BUDGET_MS, GROUP_TIME_LIMIT_S
    CALL_BUDGET_MS = arguments.call_budget
    GROUP_TIME_LIMIT_S = arguments.group_time_limit
    module_host = os.path.join(arguments.build, 'bin', 'module-host')
    if not os.path.exists(module_host):
        print(f'{module_host} is not built: no page was run')
        return 1
    with open(os.path.join(arguments.source, 'CMakePresets.json'), encoding='utf-8') as presets:
        preset_names = {p['name'] for p in json.load(presets).get('configurePresets', [])}
    help_text = subprocess.run([module_host, '--help'], stdout=subprocess.PIPE).stdout.decode('utf-8', 'replace')
    commands = set(re.findall(r'^  (\w+) MODULE', help_text, re.M)) | set(re.findall(r'module-host (\w+) MODULE',
                                                                                     help_text))
    context = {
        'source': arguments.source, 'build': arguments.build, 'cxx': arguments.cxx, 'cc': arguments.cc,
        'presets': preset_names, 'targets': build_targets(arguments.source) | {'module-host'},
        'module_host': module_host, 'module_host_commands': commands, 'declared': declared_names(arguments.source),
        'named': {},
    }
    failed = 0
    scratch = Scratch(arguments.source, arguments.build)
    try:
        for page in arguments.pages:
            problems, skipped, ran = check_page(page, context, scratch)
            for line in skipped:
                print('skipped: ' + line)
            for line in problems:
                print('FAIL: ' + line)
            print(f'{page}: {ran} commands and snippets run, {len(skipped)} blocks or checks skipped, '
                  f'{len(problems)} findings')
            failed += len(problems)
    finally:
        scratch.close()
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
