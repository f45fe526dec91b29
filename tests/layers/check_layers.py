#!/usr/bin/env python3
"""Checks every include of the source tree against the layer graph the build
states (cmake/MpsdkLayers.cmake writes it at configure time).

A file belongs to the layer whose folder holds it (the longest one). Each of
its includes that leads to a file of another layer must lead to a layer that
its own one links: directly, or through the public links of those, as CMake
passes usage on. An include that leads only to a header kept at its 1.0 path
(compat/) is refused too, and no layer but compat's own may link compat. The
one include of compat allowed is the guarded one by which a framework header
gives a build that links compat the 1.0 names: the line before it is
"#if __has_include(<the same header>)", which nothing of this tree passes, as
compat/ is on no include path of its own.

Prints the graph, the folders it did not look at, and every include that
breaks it (file:line, the header, the layer it belongs to, what the file's
layer links). Fails on any break, and on a graph that names no layer.

Usage: check_layers.py <source folder> <graph.txt>
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.inl')
# The include folders of the build: the source folder (mpsdk/...), the host
# kit's (mpsdk/host/..., mpsdk/render/...) and the 1.0 paths (compat/).
INCLUDE_ROOTS = ('', 'host', 'compat')
# Folders that hold no layer's code, named so that what is not looked at is said.
NOT_CHECKED = ('tests', 'bench', 'fuzz', 'tools/module-host/tests', 'build', 'docs', 'scripts', 'cmake', '.git')


def read_graph(path):
    layers = {}
    with open(path, encoding='utf-8') as graph:
        for line in graph:
            line = line.rstrip('\n')
            if not line:
                continue
            name, folders, links, public = line.split('|')
            layers[name] = {
                'folders': [f for f in folders.split(',') if f],
                'links': [l for l in links.split(',') if l],
                'public': [l for l in public.split(',') if l],
            }
    return layers


def public_closure(layers, name, seen=None):
    seen = set() if seen is None else seen
    if name in seen or name not in layers:
        return seen
    seen.add(name)
    for link in layers[name]['public']:
        public_closure(layers, link, seen)
    return seen


def allowed(layers, name):
    result = {name}
    for link in layers[name]['links']:
        result |= public_closure(layers, link)
    return result


def owner_of(folder_of_layer, relative):
    best = None
    for folder, name in folder_of_layer.items():
        if relative == folder or relative.startswith(folder + '/'):
            if best is None or len(folder) > len(best[0]):
                best = (folder, name)
    return best[1] if best else None


def resolve(root, including_file, kind, header):
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(including_file), header))
    candidates += [os.path.join(root, base, header) for base in INCLUDE_ROOTS]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root).replace(os.sep, '/')
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, graph_path = sys.argv[1], sys.argv[2]
    layers = read_graph(graph_path)
    if not layers:
        print(f'{graph_path} names no layer: nothing was checked')
        return 1
    folder_of_layer = {}
    for name, layer in layers.items():
        for folder in layer['folders']:
            folder_of_layer[folder] = name

    print('The layer graph (each layer, its folders, the layers it links; * marks a public link):')
    for name in sorted(layers, key=lambda n: layers[n]['folders']):
        layer = layers[name]
        links = ', '.join(l + ('*' if l in layer['public'] else '') for l in sorted(layer['links'])) or 'nothing'
        print(f'  {name:22} {", ".join(layer["folders"]):36} links {links}')

    breaks = []
    checked = 0
    unchecked = set()
    for directory, subfolders, files in os.walk(root):
        relative_folder = os.path.relpath(directory, root).replace(os.sep, '/')
        if relative_folder in NOT_CHECKED or any(relative_folder.startswith(f + '/') for f in NOT_CHECKED):
            subfolders[:] = []
            continue
        subfolders.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            relative = (file if relative_folder == '.' else relative_folder + '/' + file)
            layer = owner_of(folder_of_layer, relative)
            owner_folder = next((f for f, n in folder_of_layer.items() if n == layer and
                                 relative.startswith(f + '/')), None) if layer else None
            if layer is None or (owner_folder is not None and
                                 '/tests/' in '/' + relative[len(owner_folder) + 1:]):
                # A module's own tests belong to their test target; a build
                # without one (a cross build without GoogleTest) checks them not.
                unchecked.add(relative_folder)
                continue
            checked += 1
            permitted = allowed(layers, layer)
            path = os.path.join(directory, file)
            with open(path, encoding='utf-8', errors='replace') as source:
                previous = ''
                for number, line in enumerate(source, 1):
                    line_before, previous = previous, line
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, header = match.groups()
                    target = resolve(root, path, kind, header)
                    if target is None:
                        continue  # a system or third-party header
                    used = owner_of(folder_of_layer, target)
                    guarded = re.match(r'^\s*#\s*if\s+__has_include\s*\(\s*<' + re.escape(header) + r'>\s*\)\s*$',
                                       line_before)
                    if used == 'mpsdk_compat' and layer != 'mpsdk_compat' and guarded:
                        continue
                    if used == 'mpsdk_compat' and layer != 'mpsdk_compat' and target.startswith('compat/mpsdk/compat/'):
                        breaks.append(f'{relative}:{number}: <{header}> holds the 1.0 names only; a framework '
                                      f'header includes it on the line after #if __has_include(<{header}>)')
                    elif used == 'mpsdk_compat' and layer != 'mpsdk_compat':
                        breaks.append(f'{relative}:{number}: <{header}> is kept at its 1.0 path only '
                                      f'({target}); include the header it forwards to')
                    elif used is not None and used not in permitted:
                        links = ', '.join(sorted(permitted - {layer})) or 'nothing'
                        breaks.append(f'{relative}:{number}: <{header}> belongs to {used}, which {layer} '
                                      f'does not link (it links {links})')
    for name, layer in layers.items():
        if name != 'mpsdk_compat' and 'mpsdk_compat' in layer['links']:
            breaks.append(f'{name} links mpsdk_compat: the 1.0 paths are for code written against 1.0 only')

    if unchecked:
        print('Not in any layer, not checked: ' + ', '.join(sorted(unchecked)))
    print('Not checked (tests, benchmarks, fuzzers): ' + ', '.join(f for f in NOT_CHECKED[:4]))
    if checked == 0:
        print('no file of any layer was found: nothing was checked')
        return 1
    if breaks:
        print(f'{len(breaks)} includes break the layer graph:')
        for line in breaks:
            print('  ' + line)
        return 1
    print(f'{checked} files of {len(layers)} layers include only what their layers link')
    return 0


if __name__ == '__main__':
    sys.exit(main())
