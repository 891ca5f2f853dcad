#!/usr/bin/env python3
"""Fails when the core reaches display, network, FFmpeg or system code.

The core's unit tests run with no display, and the decoder, dialogs and HTTPS
client are loaded apart from it, so none of its sources may include an SDL, GL,
ImGui, GTK, curl or FFmpeg header (directly, or through one of our own headers),
nor a header of the layers above it, and its link closure may name none of those
libraries. Nor may it include a system header (POSIX, glibc, Windows, X11):
that code lives in src/os, each file named by its system, behind headers
that name none. Those headers sit on the default include path, so the compiler alone
does not stop a stray include.

usage: check_core_boundary.py --src SRC_DIR [--source FILE]... [--link ITEM]...
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Header names (as written after #include) that belong to the display,
# network or decoder side.
FORBIDDEN_HEADERS = re.compile(
    r'^(SDL|SDL2/|GL/|GLES|EGL/|KHR/|glad/|imgui|backends/imgui|imconfig|stb_|gtk|gdk|glib|gio/|'
    r'gtk-3\.0/|glib-2\.0/|curl/|libavformat/|libavcodec/|libavutil/|libswscale/|libswresample/|'
    r'libavfilter/|libavdevice/|libpostproc/)')
# The operating systems' own headers, where the C++ library has no equivalent.
SYSTEM_HEADERS = re.compile(
    r'^((unistd|fcntl|malloc|dlfcn|pthread|poll|signal|spawn|dirent|termios|semaphore|syslog|pwd|grp|'
    r'netdb|io|direct|process|windows|winbase|winhttp|winsock2|ws2tcpip|shellapi|shlobj|objbase|'
    r'combaseapi|wincrypt|processthreadsapi|synchapi|psapi|tlhelp32)\.h|(sys|X11|linux|arpa|netinet|net)/.*)$',
    re.IGNORECASE)
# Our own folders above the core.
FORBIDDEN_OWN = re.compile(r'^(ui|platform|modules|decoder|net|update|dialogs)/')
# Link items of those libraries: imported targets and plain library names.
FORBIDDEN_LINK = re.compile(
    r'(SDL2|OpenGL|IMGUI|imgui|GTK|gtk|gdk|CURL|curl|FFMPEG|avformat|avcodec|avfilter|avutil|swscale|swresample|'
    r'tessivo_ui|tessivo_platform|tessivo_https|tessivo_dialogs|tessivo_decoder)')


def includes_of(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) == '"', m.group(2)


def resolve(name, including_file, search):
    for folder in [os.path.dirname(including_file)] + search:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def check_sources(sources, search):
    """Every forbidden include reachable from the sources, with the chain that reaches it."""
    faults = []
    seen = set()
    stack = [(os.path.normpath(s), [os.path.normpath(s)]) for s in sources]
    while stack:
        path, chain = stack.pop()
        if path in seen:
            continue
        seen.add(path)
        for number, quoted, name in includes_of(path):
            where = ' -> '.join(chain[:-1] + [f'{chain[-1]}:{number}'])
            if FORBIDDEN_HEADERS.match(name) or FORBIDDEN_OWN.match(name):
                faults.append(f'{where} includes {name}')
                continue
            if not quoted and SYSTEM_HEADERS.match(name):
                faults.append(f'{where} includes the system header {name} (system code goes in src/os)')
                continue
            if quoted:
                found = resolve(name, path, search)
                if found:
                    stack.append((found, chain + [found]))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--src', required=True, help='folder our own quoted includes are found in')
    parser.add_argument('--include', action='append', default=[], help='more folders for quoted includes')
    parser.add_argument('--source', action='append', default=[], help="a source file of the core")
    parser.add_argument('--link', action='append', default=[], help="an item of the core's link closure")
    args = parser.parse_args()
    if not args.source:
        print('no core sources given', file=sys.stderr)
        return 2
    faults = check_sources(args.source, [args.src] + args.include)
    faults += [f'the core links {item}' for item in args.link if FORBIDDEN_LINK.search(item)]
    for fault in faults:
        print(f'core boundary: {fault}')
    if faults:
        return 1
    print(f'core boundary: {len(args.source)} sources and {len(args.link)} link items checked, none crosses it')
    return 0


if __name__ == '__main__':
    sys.exit(main())
