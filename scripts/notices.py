#!/usr/bin/env python3
"""The notices that every shipped file owes the libraries compiled into it.

  scripts/notices.py generate
      writes THIRD-PARTY-NOTICES.txt and packaging/copyright (the Debian
      package's machine-readable copyright) from the sources the build uses:
      Debian's source packages in build-deps/src/, and the copyright files and
      licence texts that Debian's packages of CLI11, the GNU C Library, GCC,
      MinGW-w64 and emscripten install.
  scripts/notices.py check-current
      fails when either committed file differs from what generate writes.
  scripts/notices.py check-links FILE=PROGRAM ...
      fails when the linker put a library into PROGRAM that the notices do not
      list for the shipped FILE, or when they list one it did not put in.
      PROGRAM was linked through scripts/link-inputs.sh, which kept the
      linker's own list of inputs beside it; header-only libraries are found
      in the headers that ninja recorded for the program's objects.
"""
import glob
import json
import os
import re
import subprocess
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sources = os.path.join(top, 'build-deps', 'src')
notices_path = os.path.join(top, 'THIRD-PARTY-NOTICES.txt')
copyright_path = os.path.join(top, 'packaging', 'copyright')
common = '/usr/share/common-licenses'
emscripten = '/usr/share/emscripten'


def read(path):
    with open(path, encoding='utf-8') as file:
        return file.read()


def upstream_version(version):
    """1.2.13 from 1:1.2.13.dfsg-1: no epoch, Debian revision or repacking mark."""
    version = version.split(':', 1)[-1].rsplit('-', 1)[0]
    return re.sub(r'[.+~](dfsg|ds)\d*$', '', version)


def installed_version(package):
    out = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout:
        raise SystemExit(f'notices: Debian package {package} is not installed')
    return upstream_version(out.stdout)


def source_package(name):
    """The unpacked Debian source package that scripts/build-deps.sh fetched, and its version."""
    version_file = os.path.join(sources, name, 'version')
    if not os.path.exists(version_file):
        raise SystemExit(f'notices: {version_file} is missing: run scripts/build-deps.sh native first')
    version = read(version_file).strip().split('_', 1)[1]
    folders = [path for path in glob.glob(os.path.join(sources, name, '*')) if os.path.isdir(path)]
    return folders[0], upstream_version(version)


# Debian's machine-readable copyright files: paragraphs of fields.

def paragraphs(text):
    """Each paragraph as (raw text, {field: value}); a value keeps its continuation lines."""
    result = []
    for raw in re.split(r'\n[ \t]*\n', text.strip('\n')):
        fields = {}
        name = None
        for line in raw.split('\n'):
            if line[:1] in (' ', '\t') and name:
                fields[name] += '\n' + line
            elif ':' in line:
                name, value = line.split(':', 1)
                fields[name] = value.strip()
        result.append((raw, fields))
    return result


def licence_names(expression):
    """The licence names in a License expression's first line."""
    names = re.split(r'\s+(?:and|or)\s+', expression.split('\n', 1)[0].strip().strip('()'))
    return [name.strip('() ') for name in names if name.strip('() ')]


class Paragraphs:
    """The paragraphs of one Debian copyright file for the files built into a program."""

    def __init__(self, path, files):
        """files: Files patterns as the file writes them; one ending in / takes
        every paragraph of a pattern under that folder."""
        self.path = path
        every = paragraphs(read(path))
        self.chosen = []
        for pattern in files:
            found = [p for p in every if 'Files' in p[1] and any(
                written == pattern or (pattern.endswith('/') and written.startswith(pattern))
                for written in p[1]['Files'].split())]
            if not found:
                raise SystemExit(f'notices: {path} has no Files paragraph for {pattern}')
            self.chosen += [p for p in found if p not in self.chosen]
        # The stand-alone License paragraphs that those name without a text.
        self.licences = []
        for _, fields in self.chosen:
            if '\n' in fields['License']:
                continue
            for name in licence_names(fields['License']):
                texts = [p for p in every if 'Files' not in p[1] and
                         p[1].get('License', '').split('\n')[0].lower() == name.lower()]
                if texts and texts[0] not in self.licences:
                    self.licences.append(texts[0])

    def text(self):
        return '\n\n'.join(raw for raw, _ in self.chosen + self.licences)


def between(text, start, end):
    """The lines of text from the one that starts with start to before the one that starts with end."""
    begin = text.index(start)
    return text[begin:text.index(end, begin)].rstrip('\n')


def indent(text):
    """A licence text as the body of a Debian copyright field."""
    return '\n'.join(' ' + line.rstrip() if line.strip() else ' .' for line in text.strip('\n').split('\n'))


class Library:
    def __init__(self, key, name, version, licence, origin, notice, debian, inputs=(), headers=()):
        self.key = key                  # the name of its Files paragraphs in packaging/copyright
        self.name = name
        self.version = version
        self.licence = licence          # SPDX expression
        self.origin = origin            # where its notice was taken from
        self.notice = notice            # the notice in full
        self.debian = debian            # Paragraphs, or (copyright, licence name, licence body)
        self.inputs = [re.compile(pattern) for pattern in inputs]
        self.headers = [re.compile(pattern) for pattern in headers]


def libraries():
    zlib, zlib_version = source_package('zlib')
    spng, spng_version = source_package('libspng')
    lcms2, lcms2_version = source_package('lcms2')
    gcc_copyright = read('/usr/share/doc/gcc-12-base/copyright')
    gcc_terms = '\n\n'.join([
        between(gcc_copyright, 'GCC is Copyright', 'GCC is free software'),
        between(gcc_copyright, 'The following runtime libraries are licensed', 'The libbacktrace library'),
        between(gcc_copyright, 'GCC RUNTIME LIBRARY EXCEPTION', 'libquadmath/*.[hc]:'),
    ])
    llvm_version = re.search(r'based on release (\d[\d.]*\d)', read(f'{emscripten}/system/lib/libcxx/readme.txt')).group(1)
    emscripten_version = installed_version('emscripten')
    emscripten_copyright = '/usr/share/doc/emscripten/copyright'
    apache = read(f'{common}/Apache-2.0')
    mingw_copyright = '/usr/share/doc/mingw-w64-x86-64-dev/copyright'
    mingw_crt = [pattern for _, fields in paragraphs(read(mingw_copyright)) if 'Files' in fields
                 for pattern in fields['Files'].split() if pattern.startswith('mingw-w64-crt/')]
    emscripten_lib = r'/wasm32-emscripten/lib'

    def llvm(key, name, folder, archive):
        return Library(
            key, name, llvm_version, 'Apache-2.0 WITH LLVM-exception',
            f"emscripten {emscripten_version}'s copy of it: Debian's copyright file of emscripten "
            f"({emscripten_copyright}, system/lib/{folder}/), and the Apache License 2.0 from {common}/Apache-2.0",
            Paragraphs(emscripten_copyright, [f'system/lib/{folder}/']).text() + '\n\n' + apache,
            Paragraphs(emscripten_copyright, [f'system/lib/{folder}/']),
            inputs=[emscripten_lib + archive + r'(-[\w-]+)?\.a$'])

    # npm packages the page bundles: their version from web/package-lock.json,
    # their notice from the package as npm installed it.
    lock = json.loads(read(os.path.join(top, 'web', 'package-lock.json')))['packages']
    fflate_licence = read(os.path.join(top, 'web', 'node_modules', 'fflate', 'LICENSE')).rstrip('\n')

    return [
        Library(
            'zlib', 'zlib', zlib_version, 'Zlib',
            "Debian's source package zlib: its LICENSE and debian/copyright",
            read(f'{zlib}/LICENSE').rstrip('\n') + '\n\n' + Paragraphs(f'{zlib}/debian/copyright', ['*']).text(),
            Paragraphs(f'{zlib}/debian/copyright', ['*']),
            inputs=[r'/libz\.a$'], headers=[r'/z(lib|conf)\.h$']),
        Library(
            'libspng', 'libspng', spng_version, 'BSD-2-Clause AND Libpng-2.0',
            "Debian's source package libspng: its LICENSE and debian/copyright",
            read(f'{spng}/LICENSE').rstrip('\n') + '\n\n' +
            Paragraphs(f'{spng}/debian/copyright', ['*', 'spng/spng.c']).text(),
            Paragraphs(f'{spng}/debian/copyright', ['*', 'spng/spng.c']),
            inputs=[r'/libspng(_static)?\.a$'], headers=[r'/spng\.h$']),
        Library(
            'lcms2', 'Little CMS', lcms2_version, 'MIT',
            "Debian's source package lcms2: its COPYING and debian/copyright (the library's src/ and include/)",
            read(f'{lcms2}/COPYING').rstrip('\n') + '\n\n' + Paragraphs(f'{lcms2}/debian/copyright', ['*']).text(),
            Paragraphs(f'{lcms2}/debian/copyright', ['*']),
            inputs=[r'/liblcms2\.a$'], headers=[r'/lcms2(_plugin)?\.h$']),
        Library(
            'cli11', 'CLI11', installed_version('libcli11-dev'), 'BSD-3-Clause',
            "Debian's package libcli11-dev: /usr/share/doc/libcli11-dev/copyright (header-only, compiled in)",
            Paragraphs('/usr/share/doc/libcli11-dev/copyright', ['*']).text(),
            Paragraphs('/usr/share/doc/libcli11-dev/copyright', ['*']),
            headers=[r'/CLI/[^/]+\.hpp$']),
        Library(
            'glibc', 'GNU C Library', installed_version('libc6-dev'), 'LGPL-2.1-or-later',
            f"Debian's package libc6: /usr/share/doc/libc6/copyright, and the licence from {common}/LGPL-2.1",
            read('/usr/share/doc/libc6/copyright').rstrip('\n') + '\n\n' + read(f'{common}/LGPL-2.1'),
            ('1991-2023 Free Software Foundation, Inc. and others (see /usr/share/doc/libc6/copyright)',
             'LGPL-2.1+',
             'The GNU C Library is free software; you can redistribute it and/or modify it under the terms of\n'
             'the GNU Lesser General Public License as published by the Free Software Foundation; either\n'
             'version 2.1 of the License, or (at your option) any later version.\n\n'
             'On Debian systems, the complete text of the GNU Lesser General Public License version 2.1\n'
             f'can be found in "{common}/LGPL-2.1".'),
            inputs=[r'-linux-gnu/(.*/)?lib(c|m|m-[\d.]+|mvec|pthread|dl|rt)\.a$',
                    r'-linux-gnu/(.*/)?(crt1|rcrt1)\.o$']),
        Library(
            'mingw-w64', 'MinGW-w64 runtime', installed_version('mingw-w64-x86-64-dev'),
            'ZPL-2.1 AND other permissive licences',
            f"Debian's package mingw-w64-x86-64-dev: {mingw_copyright}, the paragraphs of mingw-w64-crt",
            Paragraphs(mingw_copyright, ['*'] + mingw_crt).text(),
            Paragraphs(mingw_copyright, ['*'] + mingw_crt),
            inputs=[r'-mingw32/lib/(?!lib(win)?pthread\.a$)[^/]+\.(a|o)$']),
        Library(
            'winpthreads', 'winpthreads (MinGW-w64)', installed_version('mingw-w64-x86-64-dev'), 'ZPL-2.1',
            f"Debian's package mingw-w64-x86-64-dev: {mingw_copyright}, whose general terms cover winpthreads",
            Paragraphs(mingw_copyright, ['*']).text(),
            Paragraphs(mingw_copyright, ['*']),
            inputs=[r'-mingw32/lib/lib(win)?pthread\.a$']),
        Library(
            'gcc', 'GCC runtime libraries (libstdc++, libgcc)', installed_version('gcc-12-base'),
            'GPL-3.0-or-later WITH GCC-exception-3.1',
            f"Debian's package gcc-12-base: /usr/share/doc/gcc-12-base/copyright, and the GPL from {common}/GPL-3",
            gcc_terms + '\n\n' + read(f'{common}/GPL-3'),
            ('1986-2022 Free Software Foundation, Inc.', 'GPL-3+ with GCC-exception-3.1',
             between(gcc_copyright, 'GCC RUNTIME LIBRARY EXCEPTION', 'libquadmath/*.[hc]:') + '\n\n'
             'On Debian systems, the complete text of the GNU General Public License version 3\n'
             f'can be found in "{common}/GPL-3".'),
            inputs=[r'/lib(stdc\+\+|supc\+\+|gcc|gcc_eh|atomic)\.a$', r'/gcc(-cross)?/.*/crt(begin|end)\w*\.o$']),
        Library(
            'emscripten', 'emscripten runtime, embind and system libraries', emscripten_version, 'MIT OR NCSA',
            f"Debian's package emscripten: {emscripten_copyright}; dlmalloc's own terms from the head of "
            f"{emscripten}/system/lib/dlmalloc.c",
            Paragraphs(emscripten_copyright, ['*']).text() + '\n\n'
            'libdlmalloc, Doug Lea\'s malloc as emscripten builds it (system/lib/dlmalloc.c), says of itself:\n\n' +
            between(read(f'{emscripten}/system/lib/dlmalloc.c'), ' This is a version (aka dlmalloc)',
                    ' * Version').rstrip(),
            Paragraphs(emscripten_copyright, ['*']),
            inputs=[emscripten_lib + r'(?!c\+\+|c\+\+abi|unwind|compiler_rt)[\w+-]+\.a$']),
        Library(
            'musl', 'musl libc', read(f'{emscripten}/system/lib/libc/musl/VERSION').strip(), 'MIT AND other permissive licences',
            f"emscripten {emscripten_version}'s copy of it: {emscripten}/system/lib/libc/musl/COPYRIGHT",
            read(f'{emscripten}/system/lib/libc/musl/COPYRIGHT'),
            Paragraphs(emscripten_copyright, ['system/lib/libc/musl/']),
            inputs=[emscripten_lib + r'c\.a$']),
        llvm('libcxx', 'libc++ (LLVM)', 'libcxx', r'c\+\+'),
        llvm('libcxxabi', 'libc++abi (LLVM)', 'libcxxabi', r'c\+\+abi'),
        llvm('compiler-rt', 'compiler-rt builtins (LLVM)', 'compiler-rt', r'compiler_rt'),
        Library(
            'libunwind', 'libunwind (LLVM)', llvm_version, 'MIT OR NCSA',
            f"emscripten {emscripten_version}'s copy of it: {emscripten_copyright}, system/lib/libunwind/",
            Paragraphs(emscripten_copyright, ['system/lib/libunwind/']).text(),
            Paragraphs(emscripten_copyright, ['system/lib/libunwind/']),
            inputs=[emscripten_lib + r'unwind(-[\w-]+)?\.a$']),
        Library(
            'fflate', 'fflate', lock['node_modules/fflate']['version'], lock['node_modules/fflate']['license'],
            "npm's package fflate, as web/package-lock.json pins it: its LICENSE",
            fflate_licence,
            (fflate_licence.split('\n')[2].removeprefix('Copyright (c) '), 'Expat',
             '\n'.join(fflate_licence.split('\n')[4:])),
            inputs=[r'/node_modules/fflate/']),
    ]


# What a program linked against the shared C library takes from glibc's own
# archives and start files: glibc gives unlimited permission to link these
# into any program, so they carry no notice, and the C library itself stays
# in Debian's package libc6. check-links passes over them.
shared_c_library_link = [re.compile(pattern) for pattern in (
    r'-linux-gnu/(.*/)?(Scrt1|crti|crtn)\.o$', r'-linux-gnu/(.*/)?libc_nonshared\.a$')]

# What each shipped file carries: checked against the link by check-links.
# The Debian package links the shared C library, and tonemill-preview Debian's
# shared zlib, libspng and Little CMS; tonemill links in the C++ runtime.
shipped = [
    ('tonemill', 'Linux, in the Debian package: /usr/bin/tonemill', ['gcc']),
    ('tonemill-preview', 'Linux, in the Debian package: /usr/bin/tonemill-preview', ['cli11', 'gcc']),
    ('tonemill.exe', 'Windows, in the zip', ['mingw-w64', 'winpthreads', 'gcc']),
    ('tonemill-preview.exe', 'Windows, in the zip',
     ['zlib', 'libspng', 'lcms2', 'cli11', 'mingw-w64', 'winpthreads', 'gcc']),
    ('tonemill.html', 'the browser page, in both packages: WebAssembly and JavaScript',
     ['zlib', 'libspng', 'lcms2', 'emscripten', 'musl', 'libcxx', 'libcxxabi', 'libunwind', 'compiler-rt',
      'fflate']),
]
# The files the Debian package installs.
in_deb = ['tonemill', 'tonemill-preview', 'tonemill.html']
rule = '-' * 78


def version():
    return re.search(r'project\(tonemill VERSION ([\d.]+)', read(os.path.join(top, 'CMakeLists.txt'))).group(1)


def notices_text(found):
    out = [
        f'tonemill {version()}: third-party notices',
        '',
        'tonemill itself is under the MIT licence (LICENSE). The files it ships also carry code of the',
        'libraries below, compiled or linked into them; each is listed with its version, its licence and',
        'its notice in full, as the source that the build uses states them.',
        '',
        'What each file carries:',
    ]
    for name, where, keys in shipped:
        out.append(f'  {name} ({where}):')
        out += [f'    {library.name} {library.version} ({library.licence})' for library in found if library.key in keys]
    for library in found:
        carried = [name for name, _, keys in shipped if library.key in keys]
        if not carried:
            continue  # known, so that check-links names it if a build puts it in
        # The rule separates the notices for web/assemble.mjs, which reads them.
        if rule in library.notice.split('\n'):
            raise SystemExit(f'notices: the notice of {library.name} holds a line of {len(rule)} dashes')
        out += ['', rule,
                f'{library.name} {library.version}',
                f'Licence: {library.licence}',
                f'In: {", ".join(carried)}',
                f'From: {library.origin}',
                '',
                library.notice.rstrip('\n')]
    return '\n'.join(out) + '\n'


def copyright_text(found):
    """Debian's copyright format 1.0: tonemill, then each library in the package's files."""
    keys = {key for name, _, keys in shipped if name in in_deb for key in keys}
    licence = read(os.path.join(top, 'LICENSE'))
    holder = re.search(r'Copyright \(c\) (.*)', licence).group(1)
    body = licence.split(holder, 1)[1].strip('\n')
    out = ['Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
           'Upstream-Name: tonemill',
           'Comment: The programs and the page carry code of the libraries below, statically linked or',
           ' compiled in. Their Files paragraphs name them as third-party/<library>/ followed by the',
           " library's own paths. The programs use the shared C library, Little CMS, libspng and zlib",
           " of Debian's packages, which are not inside this one.",
           '',
           'Files: *',
           f'Copyright: {holder}',
           'License: Expat',
           indent(body)]
    # The stand-alone License paragraphs so far, by name without case: (name, text).
    # tonemill's own text is in its Files paragraph, under the name Expat.
    emitted = {'expat': ('Expat', body)}

    def licence_name(name, text, library):
        # One paragraph per name (names ignore case): the same name with
        # another text takes the library's name after a tilde, unless an
        # earlier library's paragraph has that very text.
        for key, (written, earlier) in emitted.items():
            if (key == name.lower() or key.startswith(name.lower() + '~')) and earlier == text:
                return written
        return name if name.lower() not in emitted else f'{name}~{library.key}'

    standalone = []
    contents = {name: keys for name, _, keys in shipped}
    for library in found:
        if library.key not in keys:
            continue
        carried = [name for name in in_deb if library.key in contents[name]]
        comment = (f'{library.name} {library.version}, in {", ".join(carried)}; from {library.origin}.')
        if isinstance(library.debian, tuple):
            holders, name, text = library.debian
            name = licence_name(name, text, library)
            if name.lower() not in emitted:
                emitted[name.lower()] = (name, text)
                standalone.append((name, text))
            out += ['', f'Files: third-party/{library.key}/*', f'Copyright: {holders}', f'License: {name}',
                    'Comment: ' + comment]
            continue
        renames = {}
        for raw, fields in library.debian.licences:
            name = fields['License'].split('\n')[0]
            text = fields['License'].split('\n', 1)[1] if '\n' in fields['License'] else ''
            new = licence_name(name, text, library)
            renames[name] = new
            if new.lower() not in emitted:
                emitted[new.lower()] = (new, text)
                standalone.append((new, text, raw))
        first = True
        for raw, fields in library.debian.chosen:
            files = ' '.join(f'third-party/{library.key}/{pattern}' for pattern in fields['Files'].split())
            expression = fields['License']
            head = expression.split('\n')[0]
            for old, new in renames.items():
                head = re.sub(rf'(?<![\w~.+-]){re.escape(old)}(?![\w~.+-])', new, head)
            out += ['', f'Files: {files}', 'Copyright: ' + fields.get('Copyright', 'see the library\'s notice').strip(),
                    'License: ' + head + ('\n' + expression.split('\n', 1)[1] if '\n' in expression else '')]
            if first:
                out.append('Comment: ' + comment)
                first = False
    for entry in standalone:
        name, text = entry[0], entry[1]
        if len(entry) == 3:
            raw_body = entry[2].split('\n', 1)[1] if '\n' in entry[2] else ''
            out += ['', f'License: {name}', raw_body] if raw_body else ['', f'License: {name}']
        else:
            out += ['', f'License: {name}', indent(text)]
    text = '\n'.join(out).rstrip('\n') + '\n'
    # Every licence a Files paragraph names without its text has a paragraph.
    for _, fields in paragraphs(text):
        if 'Files' in fields and '\n' not in fields['License']:
            for name in licence_names(fields['License']):
                if name.lower() not in emitted:
                    raise SystemExit(f'notices: packaging/copyright would name {name} without its text')
    return text


def outputs():
    found = libraries()
    return {notices_path: notices_text(found), copyright_path: copyright_text(found)}


# Which libraries went into a program.

def link_inputs(program):
    """The files the linker took (objects, and archives it took a member of),
    the archive members as archive(member), and the kind of link."""
    inputs, members = set(), set()
    if os.path.exists(program + '.link-map'):
        for line in read(program + '.link-map').split('\n'):
            member = re.match(r'^(\S+\.a)\([^)]+\)', line)
            if member:
                inputs.add(member.group(1))
                members.add(member.group(0))
            elif re.match(r'^LOAD \S+\.(o|obj)$', line):
                inputs.add(line.split(' ', 1)[1])
        return inputs, members, 'gnu'
    if os.path.exists(program + '.link-trace'):
        for line in read(program + '.link-trace').split('\n'):
            line = line.strip()
            member = re.match(r'^(.+\.a)\((.+)\)$', line)
            if member:
                inputs.add(member.group(1))
                members.add(line)
            elif line.endswith('.o'):
                inputs.add(line)
        return inputs, members, 'wasm'
    raise SystemExit(f'notices: {program} has no .link-map or .link-trace beside it: '
                     'was it linked through scripts/link-inputs.sh?')


def member_objects(build, archive_members):
    """The project's own objects in the link: CMakeFiles/<library>.dir/.../<member>."""
    objects = []
    for entry in archive_members:
        match = re.match(r'^(?:.*/)?lib([\w-]+)\.a\((.+)\)$', entry)
        if not match or os.path.isabs(entry.split('(')[0]):
            continue
        library, member = match.groups()
        objects += [path for path in glob.glob(os.path.join(build, 'CMakeFiles', f'{library}.dir', '**', member),
                                               recursive=True)]
    return [os.path.relpath(path, build) for path in objects]


def headers_of(build, objects):
    out = subprocess.run(['ninja', '-C', build, '-t', 'deps'] + objects, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f'notices: ninja -t deps failed in {build}: {out.stderr}')
    headers = set()
    for line in out.stdout.split('\n'):
        if line.startswith('    '):
            headers.add(line.strip())
        elif 'deps not found' in line:
            raise SystemExit(f'notices: ninja recorded no headers for {line.split(":")[0]} in {build}')
    return headers


def toolchain_headers(directories):
    """Every file under the compiler's own include directories, as it resolves:
    MinGW-w64's folder holds links into another."""
    found = set()
    for directory in directories:
        for folder, _, files in os.walk(directory):
            found.update(os.path.realpath(os.path.join(folder, name)) for name in files)
    return found


def implicit_include_directories(build):
    """The compiler's own include directories: as CMake found them, and as the
    compiler lists them (emscripten's CMake support leaves CMake's list empty)."""
    listed = []
    for path in glob.glob(os.path.join(build, 'CMakeFiles', '*', 'CMakeCXXCompiler.cmake')):
        match = re.search(r'CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "([^"]*)"', read(path))
        if match:
            listed += match.group(1).split(';')
    compiler = re.search(r'^CMAKE_CXX_COMPILER:\w+=(.*)$', read(os.path.join(build, 'CMakeCache.txt')), re.M)
    if compiler:
        out = subprocess.run([compiler.group(1), '-E', '-v', '-x', 'c++', os.devnull],
                             capture_output=True, text=True)
        search = re.search(r'#include <\.\.\.> search starts here:\n(.*?)\nEnd of search list', out.stderr, re.S)
        if search:
            listed += [line.strip() for line in search.group(1).split('\n')]
    directories = []
    for directory in filter(None, listed):
        directories += [os.path.normpath(directory), os.path.realpath(directory)]
    return sorted(set(directories))


def libraries_in(program, found):
    """The libraries in a program, and the inputs that no library claims."""
    build = os.path.dirname(os.path.abspath(program))
    inputs, members, kind = link_inputs(program)
    keys = set()
    unknown = []
    for path in sorted(inputs):
        claimed = [library.key for library in found if any(p.search(path) for p in library.inputs)]
        if claimed:
            keys.update(claimed)
        elif any(p.search(path) for p in shared_c_library_link):
            pass
        elif not os.path.isabs(path):
            pass  # the project's own objects and archives, inside the build directory
        else:
            unknown.append(f'linked {path}')
    if kind == 'wasm':
        keys.add('emscripten')  # the module's JavaScript half is emscripten's runtime
        # The npm files web/assemble.mjs wrote into the page beside the module.
        bundled = os.path.join(build, 'tonemill.html.bundled')
        if not os.path.exists(bundled):
            raise SystemExit(f'notices: {bundled} is missing: was the page assembled by web/assemble.mjs?')
        for path in read(bundled).split():
            claimed = [library.key for library in found if any(p.search(path) for p in library.inputs)]
            keys.update(claimed)
            if not claimed:
                unknown.append(f'bundled {path}')
    # Header-only code: the headers of the project's objects in the link.
    objects = [path for path in inputs if not os.path.isabs(path) and path.endswith(('.o', '.obj'))]
    objects += member_objects(build, members)
    system = implicit_include_directories(build)
    system_files = None
    for header in sorted(headers_of(build, objects)):
        claimed = [library for library in found if any(p.search(header) for p in library.headers)]
        path = os.path.normpath(os.path.join(build, header))
        # A header may be a link into another folder, as MinGW-w64's are.
        spellings = [path, os.path.realpath(path)]
        if claimed:
            # Only a header-only library is in the program through its headers;
            # the others are in it when the link takes their archives, and not
            # when the program loads them as shared libraries.
            keys.update(library.key for library in claimed if not library.inputs)
        elif any(p.startswith(os.path.join(top, 'src') + os.sep) for p in spellings):
            pass  # tonemill's own
        elif any(p.startswith(d + os.sep) for p in spellings for d in system):
            pass  # the toolchain's own headers: its libraries show in the link
        elif (system_files := system_files or toolchain_headers(system)) and spellings[1] in system_files:
            pass
        else:
            unknown.append(f'compiled in {header}')
    return keys, unknown


def check_links(arguments):
    found = libraries()
    listed = {name: set(keys) for name, _, keys in shipped}
    failures = 0
    for argument in arguments:
        name, program = argument.split('=', 1)
        if name not in listed:
            raise SystemExit(f'notices: {name} is not a shipped file ({", ".join(listed)})')
        keys, unknown = libraries_in(program, found)
        for what in unknown[:10]:
            print(f'FAIL: {name}: {what}, which no library in scripts/notices.py claims')
        if len(unknown) > 10:
            print(f'FAIL: {name}: {len(unknown) - 10} more like these')
        failures += len(unknown)
        for key in sorted(keys - listed[name]):
            print(f'FAIL: {name} carries {key}, which its notices do not list')
            failures += 1
        for key in sorted(listed[name] - keys):
            print(f'FAIL: the notices list {key} for {name}, which the build did not put into it')
            failures += 1
        if not unknown and keys == listed[name]:
            print(f'ok: {name} carries exactly the libraries its notices list: {", ".join(sorted(keys))}')
    return failures


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ''
    if command == 'generate':
        for path, text in outputs().items():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8', newline='\n') as file:
                file.write(text)
            print(f'notices: wrote {os.path.relpath(path, top)}')
    elif command == 'check-current':
        stale = [path for path, text in outputs().items() if not os.path.exists(path) or read(path) != text]
        for path in stale:
            print(f'FAIL: {os.path.relpath(path, top)} is not what scripts/notices.py generate writes')
        if not stale:
            print('ok: THIRD-PARTY-NOTICES.txt and packaging/copyright are current')
        sys.exit(1 if stale else 0)
    elif command == 'check-links' and len(sys.argv) > 2:
        sys.exit(1 if check_links(sys.argv[2:]) else 0)
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
